// Run once per geometry (bytes per sector x sectors per cluster): drive P holds
// the image named by YOL_GEOMETRY.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ClusterChain.h"
#include "Fat32Fixture.h"

using namespace fat32test;

namespace {

TEST(Geometry, FilesAroundTheClusterSizeReadBackWhole) {
    const char* name = std::getenv("YOL_GEOMETRY");
    if (!name) GTEST_SKIP() << "run by the geometry tests only";
    const std::string image = std::string(name) + ".img";
    const Geometry g = ImageGeometry(image);
    ASSERT_GT(g.bytesPerSector, 0u) << image;
    CFat32Volume volume;
    ASSERT_TRUE(volume.Open('P', true)) << image;
    const CFat32BootSector& boot = volume.BootSector();
    EXPECT_EQ(boot.bytesPerSector, g.bytesPerSector);
    EXPECT_EQ(boot.sectorsPerCluster, g.sectorsPerCluster);
    EXPECT_EQ(boot.bytesPerCluster, g.ClusterSize());
    EXPECT_EQ(boot.firstDataSector, g.FirstDataSector());
    EXPECT_EQ(1u << boot.sectorShift, g.bytesPerSector);
    EXPECT_EQ(boot.clusterCount, (uint64_t(g.totalSectors) + g.sectorsPerCluster - 1) / g.sectorsPerCluster);
    int files = 0;
    for (const Entry& e : Entries(image)) {
        if (e.isDir || e.size == 0) continue;
        ++files;
        Chunks chunks;
        chunks.keepBytes = false;
        CClusterChain chain;
        EXPECT_TRUE(chain.ReadFileData(&volume, g.ClusterSector(e.firstCluster), e.size, Chunks::Take, &chunks))
            << e.path;
        EXPECT_EQ(chunks.sha.HexDigest(), e.sha256) << e.path;
        // One chunk per run of up to 512 KiB: each file lies in one piece.
        EXPECT_EQ(chunks.lengths, RunLengths(e.chain, (e.size + g.ClusterSize() - 1) / g.ClusterSize(), g.ClusterSize(),
                                             e.size))
            << e.path;
    }
    EXPECT_EQ(files, 5);
}

}  // namespace
