// A test's own reading of a FAT32 image file, independent of the engine: the
// geometry from the boot sector, the first FAT's chains and directory clusters.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "FatDirEntry.h"

// Reads a FAT32 image through one input stream. The constructor reads the 512-byte boot sector and
// derives the geometry; `ok` stays false if that read comes back short or bytes per cluster is
// zero. `ClusterOffset` and `FatEntry` turn a cluster number into byte positions in the data area
// and the first FAT. `Chain` follows those FAT entries, and `Directory` reads the chain's clusters
// as 32-byte slots.
class FatImage {
public:
    explicit FatImage(const std::string& path) : file_(path, std::ios::binary) {
        const std::vector<uint8_t> boot = Read(0, 512);
        if (boot.size() != 512) return;
        bytesPerSector = Le16(&boot[0x0B]);
        sectorsPerCluster = boot[0x0D];
        reservedSectors = Le16(&boot[0x0E]);
        fatCount = boot[0x10];
        sectorsPerFat = Le32(&boot[0x24]);
        rootCluster = Le32(&boot[0x2C]);
        totalSectors = Le32(&boot[0x20]);
        bytesPerCluster = bytesPerSector * sectorsPerCluster;
        // Example: 32 reserved sectors plus 2 FATs of 1000 sectors each puts the data area at
        // sector 2032.
        firstDataSector = reservedSectors + uint64_t(fatCount) * sectorsPerFat;
        ok = bytesPerCluster != 0;
    }

    std::vector<uint8_t> Read(uint64_t offset, uint32_t length) {
        std::vector<uint8_t> bytes(length);
        // A short read leaves eof/fail set, and without clearing them later seeks and reads would
        // fail.
        file_.clear();
        file_.seekg(static_cast<std::streamoff>(offset));
        file_.read(reinterpret_cast<char*>(bytes.data()), length);
        bytes.resize(static_cast<size_t>(file_.gcount()));
        return bytes;
    }

    uint64_t ClusterOffset(uint32_t cluster) const {
        // Data clusters are numbered from 2. With 8 sectors per cluster and 512-byte sectors,
        // cluster 5 starts at (2032 + 24) * 512.
        return (firstDataSector + (uint64_t(cluster) - 2) * sectorsPerCluster) * bytesPerSector;
    }
    std::vector<uint8_t> Cluster(uint32_t cluster) { return Read(ClusterOffset(cluster), bytesPerCluster); }
    uint32_t FatEntry(uint32_t cluster) {
        const std::vector<uint8_t> b = Read(uint64_t(reservedSectors) * bytesPerSector + cluster * 4ull, 4);
        // The top four bits of a FAT32 entry are masked off. A short read gives 0, which `Chain`
        // treats as the end.
        return b.size() == 4 ? Le32(b.data()) & 0x0FFFFFFF : 0;
    }
    // The clusters of a chain, at most `limit` of them.
    std::vector<uint32_t> Chain(uint32_t first, size_t limit = 100000) {
        std::vector<uint32_t> chain{first};
        while (chain.size() < limit) {
            const uint32_t next = FatEntry(chain.back());
            // Free or reserved values (below 2) and end-of-chain marks stop the walk. `limit`
            // bounds a chain that loops.
            if (next < 2 || next >= 0x0FFFFFF8) break;
            chain.push_back(next);
        }
        return chain;
    }
    // Every 32-byte slot of a directory, in chain order, up to the end mark.
    std::vector<FatDirEntry> Directory(uint32_t first) {
        std::vector<FatDirEntry> entries;
        for (uint32_t cluster : Chain(first)) {
            const std::vector<uint8_t> bytes = Cluster(cluster);
            for (size_t i = 0; i + 32 <= bytes.size(); i += 32) {
                // A zero first byte ends the whole directory, not just the current cluster.
                if (bytes[i] == 0) return entries;
                entries.emplace_back(&bytes[i]);
            }
        }
        return entries;
    }

    static uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
    static uint32_t Le32(const uint8_t* p) {
        // `p[3]` is widened first so shifting it by 24 cannot overflow a signed int.
        return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }

    bool ok = false;
    uint32_t bytesPerSector = 0, sectorsPerCluster = 0, reservedSectors = 0, fatCount = 0;
    uint32_t sectorsPerFat = 0, rootCluster = 0, totalSectors = 0, bytesPerCluster = 0;
    uint64_t firstDataSector = 0;

private:
    std::ifstream file_;
};
