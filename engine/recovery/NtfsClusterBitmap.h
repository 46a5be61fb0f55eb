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
// without it nothing speaks against the data.
bool DataClustersMarkedInUse(CNtfsVolume* volume, CMftRecord& record);
