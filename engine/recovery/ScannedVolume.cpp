#include "ScannedVolume.h"

#include "Fat32Volume.h"
#include "NtfsVolume.h"
#include "ScanTable.h"
#include "VolumeIdentity.h"

namespace {
CVolumeDevice* NewNtfsVolume() { return new CNtfsVolume; }
CVolumeDevice* NewFat32Volume() { return new CFat32Volume; }
}  // namespace

bool IsScannedVolumeThere(char drive, bool isNTFS) {
    uint8_t scanned[CScanTable::kBootSectorBytes];
    CScanTable table(drive);
    if (!table.ScannedVolume(scanned)) return true;
    VolumeKind kind = VolumeKind::Ntfs;
    if (!BootSectorKind(scanned, &kind) || (kind == VolumeKind::Ntfs) != isNTFS) return false;
    // Read back, not only asked whether the letter still names the device:
    // a medium rewritten under an open handle reads anew without any failure.
    CVolumeDevice* now = GetVolumeRegistry().Get(drive, kind, VolumeRequest::kReadBack,
                                                 isNTFS ? NewNtfsVolume : NewFat32Volume);
    return now && IsSameVolume(scanned, now->KeptBootSector());
}
