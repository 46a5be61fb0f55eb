// The geometry of a FAT32 volume, decoded from its boot sector.
#pragma once

#include <cstdint>

#include "VolumeGeometry.h"

class CFat32BootSector : public CVolumeGeometry {
public:
    // Checks and decodes the 512 bytes of a boot sector: "FAT32   " at 0x52,
    // 512 or 1024 bytes per sector, a power of two from 1 to 128 sectors per
    // cluster. The fields are stored even when the sizes are refused.
    bool Parse(const uint8_t* sector);
    // How often the value can be halved before it reaches 1.
    static uint32_t Log2(uint32_t value);

    // First sector of a cluster's data: (cluster - 2) x sectors per cluster +
    // first data sector; clusters 0 and 1 fall before the data area.
    int64_t ClusterToSector(uint32_t cluster) const;
    // Byte offset of a cluster's data on the volume.
    int64_t ClusterToOffset(uint32_t cluster) const;
    // The inverse of ClusterToSector, cut to 32 bits.
    uint32_t SectorToCluster(uint64_t sector) const;
    // Byte offset of a cluster's entry in the FAT in use: the first one, or
    // the one the extended flags name when mirroring is off.
    uint64_t FatEntryOffset(uint32_t cluster) const;

    uint16_t bytesPerSector = 512;
    uint16_t sectorsPerCluster = 8;
    uint32_t totalSectors = 0;
    uint16_t reservedSectors = 0;
    uint64_t firstDataSector = 0;  // FAT count x sectors per FAT + reserved sectors
    uint32_t sectorsPerFat = 0;
    uint32_t fatCount = 0;
    // Whether every FAT holds the same entries: false when the boot sector
    // makes one FAT the only active one (the others may be stale).
    bool fatsMirrored = true;
    // The FAT every chain is read from (0 = the first): with mirroring off the
    // one the extended flags name, the others being stale copies.
    uint32_t activeFat = 0;
    uint32_t rootCluster = 0;
    uint32_t bytesPerCluster = 0;
    uint32_t sectorShift = 0;
    // Total sectors / sectors per cluster, rounded up: the clusters of the whole
    // volume, reserved and FAT regions included. Every cluster number is checked
    // against it.
    uint32_t clusterCount = 0;
};
