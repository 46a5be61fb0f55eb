// EnumerateVolumes: one record per NTFS or FAT32 volume among the letters C to Z.
#include "Engine.h"
#include "VolumeEnumeration.h"
#include "VolumeIdentity.h"

#include <cstring>

#include "platform/Platform.h"

namespace {

constexpr size_t kFat32RootClusterOffset = 0x2C;  // uint32: root directory's first cluster
constexpr uint32_t kNtfsRootId = 5;          // record number of the NTFS root folder

// Assembles the value byte by byte as little-endian, so the result does not depend on the host's
// byte order.
uint32_t ReadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

platform::Handle OpenVolumeForRead(char letter) { return platform::OpenVolume(letter); }

// BootSectorKind tests for NTFS before FAT32; a sector announcing neither gives valid 0 and rootId
// 0.
void BuildVolumeRecord(const uint8_t bootSector[512], char letter, VolumeRecord* record) {
    std::memcpy(record->bootSector, bootSector, sizeof(record->bootSector));
    record->driveLetter = letter;
    record->itemSlot = 0;
    VolumeKind kind = VolumeKind::Ntfs;
    const bool known = BootSectorKind(bootSector, &kind);
    record->valid = known ? 1 : 0;
    record->isNTFS = known && kind == VolumeKind::Ntfs ? 1 : 0;
    // NTFS roots are always record 5; FAT32 takes the root's first cluster from the boot sector
    // itself.
    if (!known)
        record->rootId = 0;
    else
        record->rootId = kind == VolumeKind::Ntfs ? kNtfsRootId : ReadLe32(bootSector + kFat32RootClusterOffset);
    // Cleared first, so the label holds zeros wherever GetVolumeLabel writes nothing.
    std::memset(record->label, 0, sizeof(record->label));
    platform::GetVolumeLabel(letter, record->label, sizeof(record->label));
}

// False only for null arguments; `records` must have room for 24 records, one per letter from C to
// Z.
bool EnumerateVolumes(VolumeRecord* records, int* count) {
    if (!records || !count) return false;
    *count = 0;
    for (char letter = 'C'; letter <= 'Z'; ++letter) {
        platform::Handle volume = OpenVolumeForRead(letter);
        if (!volume) continue;
        uint8_t boot[512];
        uint32_t got = 0;
        // A volume shorter than one sector has no boot sector to test.
        if (!platform::ReadVolume(volume, 0, boot, sizeof(boot), &got) || got != sizeof(boot)) {
            platform::CloseVolume(volume);
            continue;
        }
        VolumeRecord record;
        // Zeroed so that fields BuildVolumeRecord never sets read as zeros.
        std::memset(&record, 0, sizeof(record));
        BuildVolumeRecord(boot, letter, &record);
        // Only recognised volumes are stored, packed from the array's start in letter order.
        if (record.valid) records[(*count)++] = record;
        platform::CloseVolume(volume);
    }
    return true;
}
