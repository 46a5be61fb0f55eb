// Boot sector checks and geometry, on real boot sectors with a few bytes patched.
#include <gtest/gtest.h>

#include <cstring>

#include "Fat32Fixture.h"
#include "Fat32Volume.h"

using namespace fat32test;

namespace {

// Writes v little-endian, low byte first: Put16(b, 0x28, 0x81) stores 0x81 at 0x28 and 0x00 at
// 0x29.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
// Uses the same little-endian order over four bytes, so 1000001 (0x000F4241) becomes 0x41, 0x42,
// 0x0F, 0x00.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// Checks every parsed field against the geometry the fixture table records for files.img, so the
// parser and an outside tool must agree; sectorShift 9 expects 512-byte sectors.
TEST(Fat32BootSector, DecodesTheGeometryTheToolsReport) {
    const Geometry g = ImageGeometry("files.img");
    ASSERT_GT(g.bytesPerSector, 0u) << "fixture manifest missing: " << fixtures::Path("fat32/images.tsv");
    const std::vector<uint8_t> sector = ImageBytes("files.img", 0, 512);
    CFat32BootSector boot;
    ASSERT_TRUE(boot.Parse(sector.data()));
    EXPECT_EQ(boot.bytesPerSector, g.bytesPerSector);
    EXPECT_EQ(boot.sectorsPerCluster, g.sectorsPerCluster);
    EXPECT_EQ(boot.reservedSectors, g.reservedSectors);
    EXPECT_EQ(boot.totalSectors, g.totalSectors);
    EXPECT_EQ(boot.sectorsPerFat, g.fatSectors);
    EXPECT_EQ(boot.rootCluster, g.rootCluster);
    EXPECT_EQ(boot.firstDataSector, g.FirstDataSector());
    EXPECT_EQ(boot.bytesPerCluster, g.ClusterSize());
    EXPECT_EQ(boot.sectorShift, 9u);
    // The count covers all sectors of the volume, not just the data area, rounded up to whole
    // clusters.
    EXPECT_EQ(boot.clusterCount, (g.totalSectors + g.sectorsPerCluster - 1) / g.sectorsPerCluster);
    EXPECT_EQ(boot.ClusterToSector(5), int64_t(g.ClusterSector(5)));
    EXPECT_EQ(boot.ClusterToOffset(5), int64_t(g.ClusterOffset(5)));
    // Clusters are numbered from 2, so cluster 0 must fall before the first data sector.
    EXPECT_LT(boot.ClusterToSector(0), int64_t(g.FirstDataSector()));
    // A sector one past the start of cluster 77 still maps back to 77, so the mapping rounds down.
    EXPECT_EQ(boot.SectorToCluster(g.ClusterSector(77) + 1), 77u);
    // FAT32 entries are 4 bytes, so entry 3 sits 12 bytes into the first FAT, which starts right
    // after the reserved sectors.
    EXPECT_EQ(boot.FatEntryOffset(3), uint64_t(g.reservedSectors) * 512 + 12);
    EXPECT_EQ(boot.fatCount, g.fats);
    EXPECT_TRUE(boot.fatsMirrored);
    // Bit 7 of the extended flags (0x28) makes one FAT the only active one.
    std::vector<uint8_t> single = sector;
    // The same CFat32BootSector is parsed a second time, so fatsMirrored must be recomputed from
    // the new bytes rather than kept from the first parse.
    Put16(single, 0x28, 0x81);
    ASSERT_TRUE(boot.Parse(single.data()));
    EXPECT_FALSE(boot.fatsMirrored);
}

// Each case patches one copy of the real sector: width 1 writes a byte, width 2 a 16-bit value,
// and width 0 replaces the 8-byte type text at 0x52 with FAT16; 3, 0 and 255 sectors per cluster
// are refused while 128 is accepted.
TEST(Fat32BootSector, RefusesSizesOutsideTheFat32Layout) {
    struct Case {
        const char* what;
        size_t offset;
        int width;  // 1, 2 or 4 bytes; 0: the type text
        uint32_t value;
        bool accepted;
    };
    const Case cases[] = {
        {"as made", 0, 1, 0xEB, true},
        {"3 sectors per cluster", 0x0D, 1, 3, false},
        {"0 sectors per cluster", 0x0D, 1, 0, false},
        {"128 sectors per cluster", 0x0D, 1, 128, true},
        {"255 sectors per cluster", 0x0D, 1, 255, false},
        {"2048 bytes per sector", 0x0B, 2, 2048, false},
        {"1024 bytes per sector", 0x0B, 2, 1024, true},
        {"4096 bytes per sector", 0x0B, 2, 4096, false},
        {"no FAT32 type", 0x52, 0, 0, false},
    };
    const std::vector<uint8_t> original = ImageBytes("files.img", 0, 512);
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so no patch carries over into the next case.
        std::vector<uint8_t> sector = original;
        if (c.width == 1) sector[c.offset] = uint8_t(c.value);
        if (c.width == 2) Put16(sector, c.offset, uint16_t(c.value));
        if (c.width == 0) std::memcpy(&sector[0x52], "FAT16   ", 8);
        CFat32BootSector boot;
        EXPECT_EQ(boot.Parse(sector.data()), c.accepted) << c.what;
    }
}

TEST(Fat32BootSector, CountsTheClustersOfTheWholeVolumeRoundedUp) {
    std::vector<uint8_t> sector = ImageBytes("files.img", 0, 512);
    struct Case {
        uint32_t total;
        uint8_t perCluster;
        uint32_t count;
    };
    // (0xFFFFFFFF + 127) / 128 would wrap in 32 bits, so expecting 0x2000000 requires the rounding
    // up to be done without that overflow.
    const Case cases[] = {{1000001, 8, 125001}, {1000000, 8, 125000}, {0xFFFFFFFF, 1, 0xFFFFFFFF},
                          {0xFFFFFFFF, 128, 0x2000000}};
    for (const Case& c : cases) {
        // The one sector is reused, but each case rewrites both fields the count depends on.
        Put32(sector, 0x20, c.total);
        sector[0x0D] = c.perCluster;
        CFat32BootSector boot;
        ASSERT_TRUE(boot.Parse(sector.data()));
        EXPECT_EQ(boot.clusterCount, c.count) << c.total;
    }
    // Log2 rounds down and maps both 0 and 1 to 0, so 1023 gives 9 and 1024 gives 10.
    const std::pair<uint32_t, uint32_t> logs[] = {{0, 0}, {1, 0}, {2, 1}, {512, 9}, {1024, 10}, {1023, 9}};
    for (const auto& l : logs) EXPECT_EQ(CFat32BootSector::Log2(l.first), l.second);
}

TEST(Fat32Volume, ABootSectorWithThreeSectorsPerClusterIsRefused) {
    CFat32Volume volume;
    EXPECT_FALSE(volume.Open('O', true));  // fat32/bad-spc3.img
    // Asked twice, both calls return null, so a refused volume is not handed out on a later call
    // either.
    EXPECT_EQ(GetFat32Volume('O', true), nullptr);
    EXPECT_EQ(GetFat32Volume('O', true), nullptr);
}

TEST(Fat32Volume, BuffersAreCopiesOfWhatTheVolumeHolds) {
    CFat32Volume volume;
    ASSERT_TRUE(volume.Open('M', true));
    const Geometry g = ImageGeometry("files.img");
    // The read starts 100 bytes into cluster 9, so the 5000 bytes begin mid-cluster and are
    // compared with an independent read of the image file.
    const uint64_t at = g.ClusterOffset(9) + 100;
    CFatBuffer* buffer = volume.NewBuffer(at, 5000);
    ASSERT_NE(buffer, nullptr);
    EXPECT_FALSE(buffer->IsView());
    EXPECT_EQ(buffer->DiskOffset(), at);
    EXPECT_EQ(buffer->Geometry(), &volume.BootSector());
    EXPECT_EQ(std::vector<uint8_t>(buffer->Data(), buffer->Data() + 5000), ImageBytes("files.img", at, 5000));
    delete buffer;
    // A zero-length buffer and one that would run past the end of the image are both refused with
    // null.
    EXPECT_EQ(volume.NewBuffer(at, 0), nullptr);
    EXPECT_EQ(volume.NewBuffer(ImageSize("files.img") - 10, 20), nullptr);  // runs past the end
    EXPECT_FALSE(volume.ReadBytes(nullptr, at, 10));
    EXPECT_LE(volume.CachedBlockCount(), 32u);
}

}  // namespace
