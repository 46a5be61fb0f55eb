#include "ScannedVolume.h"

#include "Fat32Volume.h"
#include "NtfsVolume.h"
#include "RecoveryCaches.h"
#include "ScannedIdentity.h"
#include "VolumeIdentity.h"

bool IsScannedVolumeThere(char drive, bool isNTFS, CVolumeDevice** now) {
    if (now) *now = nullptr;
    // Kept in memory beside the catalogue: the check costs the one read of sector 0.
    const uint8_t* scanned = ScannedVolumeOf(drive);
    if (!scanned) return true;
    VolumeKind kind = VolumeKind::Ntfs;
    if (!BootSectorKind(scanned, &kind) || (kind == VolumeKind::Ntfs) != isNTFS) return false;
    // Read back, not only asked whether the letter still names the device:
    // a medium rewritten under an open handle reads anew without any failure.
    CVolumeDevice* device =
        GetVolumeRegistry().Get(drive, kind, VolumeRequest::kReadBack, isNTFS ? NewNtfsVolume : NewFat32Volume);
    if (now) *now = device;
    if (device && IsSameVolume(scanned, device->KeptBootSector())) return true;
    // Nothing worked out on the rows and the volume outlives the volume's
    // going; the scanned one put back works it out anew.
    ForgetRecoveryCaches(drive);
    return false;
}
