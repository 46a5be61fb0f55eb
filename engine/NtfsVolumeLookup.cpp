// The registry's door to NTFS volumes: a letter opened as NTFS on first request.
#include "NtfsVolume.h"
#include "VolumeRegistry.h"

namespace {

CVolumeDevice* NewNtfsVolume() { return new CNtfsVolume; }

}  // namespace

CNtfsVolume* GetNtfsVolume(char letter, bool dropCache) {
    return static_cast<CNtfsVolume*>(GetVolumeRegistry().Get(letter, VolumeKind::Ntfs, dropCache, NewNtfsVolume));
}
