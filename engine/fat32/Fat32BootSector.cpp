#include "Fat32BootSector.h"

#include <cstring>

namespace {

// The FAT32 BIOS parameter block, little-endian, offsets from the sector's start.
constexpr size_t kBytesPerSector = 0x0B;     // uint16
constexpr size_t kSectorsPerCluster = 0x0D;  // uint8
constexpr size_t kReservedSectors = 0x0E;    // uint16
constexpr size_t kFatCount = 0x10;           // uint8
constexpr size_t kTotalSectors = 0x20;       // uint32
constexpr size_t kSectorsPerFat = 0x24;      // uint32
constexpr size_t kExtendedFlags = 0x28;      // uint16: bit 7 set, only the FAT in bits 0-3 is active
constexpr uint16_t kMirroringOff = 0x80;
constexpr uint16_t kActiveFatBits = 0x0F;    // with mirroring off: the number of the FAT in use
constexpr size_t kRootCluster = 0x2C;        // uint32
constexpr size_t kFileSystemType = 0x52;     // 8 bytes, "FAT32   "

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

uint32_t CFat32BootSector::Log2(uint32_t value) {
    uint32_t n = 0;
    while (value > 1) {
        value >>= 1;
        ++n;
    }
    return n;
}

bool CFat32BootSector::Parse(const uint8_t* sector) {
    if (!sector || std::memcmp(sector + kFileSystemType, "FAT32   ", 8) != 0) return false;
    bytesPerSector = Le16(sector + kBytesPerSector);
    sectorsPerCluster = sector[kSectorsPerCluster];
    reservedSectors = Le16(sector + kReservedSectors);
    totalSectors = Le32(sector + kTotalSectors);
    sectorsPerFat = Le32(sector + kSectorsPerFat);
    rootCluster = Le32(sector + kRootCluster);
    fatCount = sector[kFatCount];
    const uint16_t extendedFlags = Le16(sector + kExtendedFlags);
    fatsMirrored = (extendedFlags & kMirroringOff) == 0;
    // A number beyond the FATs the volume has names none of them: the first
    // one, which every writer keeps, is read then.
    activeFat = fatsMirrored ? 0 : extendedFlags & kActiveFatBits;
    if (activeFat >= fatCount) activeFat = 0;
    // In 64 bits: a damaged sector must not wrap the data area round to the start.
    firstDataSector = static_cast<uint64_t>(sector[kFatCount]) * sectorsPerFat + reservedSectors;
    bytesPerCluster = static_cast<uint32_t>(sectorsPerCluster) * bytesPerSector;
    sectorShift = Log2(bytesPerSector);
    clusterCount = sectorsPerCluster
                       ? static_cast<uint32_t>((static_cast<uint64_t>(totalSectors) + sectorsPerCluster - 1) /
                                               sectorsPerCluster)
                       : 0;
    if (bytesPerSector != 512 && bytesPerSector != 1024) return false;
    switch (sectorsPerCluster) {
        case 1: case 2: case 4: case 8: case 16: case 32: case 64: case 128: return true;
        default: return false;
    }
}

int64_t CFat32BootSector::ClusterToSector(uint32_t cluster) const {
    return (static_cast<int64_t>(cluster) - 2) * sectorsPerCluster + static_cast<int64_t>(firstDataSector);
}

int64_t CFat32BootSector::ClusterToOffset(uint32_t cluster) const {
    return ClusterToSector(cluster) * (int64_t{1} << sectorShift);
}

uint32_t CFat32BootSector::SectorToCluster(uint64_t sector) const {
    if (!sectorsPerCluster) return 0;
    return static_cast<uint32_t>((sector - firstDataSector) / sectorsPerCluster + 2);
}

uint64_t CFat32BootSector::FatEntryOffset(uint32_t cluster) const {
    const uint64_t fatStart = static_cast<uint64_t>(reservedSectors) + static_cast<uint64_t>(activeFat) * sectorsPerFat;
    return (fatStart << sectorShift) + static_cast<uint64_t>(cluster) * 4;
}
