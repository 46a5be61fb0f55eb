// The volume's allocation bitmap ($Bitmap, record 6) asked about the clusters
// of a deleted NTFS file: clusters the bitmap marks in use were given to
// another file after the deletion, so the bytes found there are that file's.
#pragma once

class CMftRecord;
class CNtfsVolume;

// Whether the $Bitmap of the volume marks any cluster of the record's $DATA
// runs as in use, or cannot tell: a bit that cannot be read (its sector of the
// bitmap fails) cannot show its cluster free. Only the bitmap's bytes that
// cover those clusters are read. False for a record with no clusters
// (resident or sparse data) and where the volume has no bitmap to read:
// without it nothing speaks against the data. The bitmap's runs are read from
// record 6 once for the drive's scanned identity and that opening of the
// volume (see RecoveryCaches.h), every time where no identity is kept.
bool DataClustersMarkedInUse(char drive, CNtfsVolume* volume, CMftRecord& record);
