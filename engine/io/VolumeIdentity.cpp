#include "VolumeIdentity.h"

#include <cstring>

namespace {

// 0x03: OEM name (8 bytes), "NTFS    " on NTFS.
constexpr size_t kOemNameOffset = 0x03;
// 0x52: file-system type text (8 bytes), "FAT32   " on FAT32.
constexpr size_t kFat32TypeOffset = 0x52;
constexpr size_t kTypeLength = 8;

// The byte ranges [from, to) that identify a volume of each kind.
struct Range {
    size_t from, to;
};
// NTFS: OEM name, the BIOS parameter block (sector and cluster sizes, total
// sectors, the table's and its mirror's clusters, record and index sizes) and
// the 64-bit serial number at 0x48.
constexpr Range kNtfsIdentity[] = {{0x03, 0x50}};
// FAT32: OEM name and the parameter block to 0x40 (sector and cluster sizes,
// reserved sectors, FAT count and size, total sectors, root cluster, FSInfo and
// backup sectors); 0x42 the extended signature and 0x43 the 32-bit serial
// number; 0x52 the type text. Left out: 0x40 the drive number and 0x41 the
// flags a mounting system sets and clears, 0x47 the label (11 bytes).
constexpr Range kFat32Identity[] = {{0x03, 0x40}, {0x42, 0x47}, {0x52, 0x5A}};

template <size_t N>
bool SameRanges(const uint8_t* a, const uint8_t* b, const Range (&ranges)[N]) {
    for (const Range& r : ranges)
        if (std::memcmp(a + r.from, b + r.from, r.to - r.from) != 0) return false;
    return true;
}

}  // namespace

bool BootSectorKind(const uint8_t* bootSector, VolumeKind* kind) {
    if (!bootSector) return false;
    if (std::memcmp(bootSector + kOemNameOffset, "NTFS    ", kTypeLength) == 0) {
        *kind = VolumeKind::Ntfs;
        return true;
    }
    if (std::memcmp(bootSector + kFat32TypeOffset, "FAT32   ", kTypeLength) == 0) {
        *kind = VolumeKind::Fat32;
        return true;
    }
    return false;
}

bool IsSameVolume(const uint8_t* first, const uint8_t* second) {
    VolumeKind a = VolumeKind::Ntfs, b = VolumeKind::Ntfs;
    if (!BootSectorKind(first, &a) || !BootSectorKind(second, &b) || a != b) return false;
    return a == VolumeKind::Ntfs ? SameRanges(first, second, kNtfsIdentity) : SameRanges(first, second, kFat32Identity);
}
