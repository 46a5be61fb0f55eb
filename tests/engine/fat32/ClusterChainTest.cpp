// Files read through their cluster chains from real FAT32 images, and chains
// damaged by patching a few FAT entries of a real image.
#include <gtest/gtest.h>

#include <algorithm>

#include "ClusterChain.h"
#include "Fat32Fixture.h"

using namespace fat32test;

namespace {

constexpr char kFilesDrive = 'M';       // fat32/files.img
constexpr char kFragmentedDrive = 'N';  // fat32/fragmented.img

struct ReadResult {
    bool ok;
    Chunks chunks;
};

ReadResult ReadFile(CFat32Volume& volume, uint64_t firstSector, uint32_t size, bool keepBytes = false) {
    ReadResult r;
    r.chunks.keepBytes = keepBytes;
    CClusterChain chain;
    g_bStopRecovery = 0;
    r.ok = chain.ReadFileData(&volume, firstSector, size, Chunks::Take, &r.chunks);
    return r;
}

std::vector<uint32_t> Walk(CFat32Volume& volume, uint32_t first) {
    std::vector<uint32_t> clusters;
    CClusterChain chain;
    if (!chain.Start(&volume, first)) return clusters;
    uint32_t cluster = first;
    clusters.push_back(cluster);
    while (chain.Next(cluster)) {
        clusters.push_back(cluster);
        if (clusters.size() > 100000) break;
    }
    return clusters;
}

void ExpectFilesReadWhole(char drive, const std::string& image) {
    CFat32Volume volume;
    ASSERT_TRUE(volume.Open(drive, true)) << image;
    const Geometry g = ImageGeometry(image);
    const std::vector<Entry> entries = Entries(image);
    ASSERT_FALSE(entries.empty()) << "no manifest rows for " << image;
    int files = 0;
    for (const Entry& e : entries) {
        if (e.isDir || e.overwritten) continue;
        ++files;
        const uint64_t sector = e.firstCluster ? g.ClusterSector(e.firstCluster) : 0;
        ReadResult r = ReadFile(volume, sector, e.size);
        if (e.size == 0) {
            EXPECT_FALSE(r.ok) << e.path;
            EXPECT_TRUE(r.chunks.lengths.empty()) << e.path;
            continue;
        }
        EXPECT_TRUE(r.ok) << e.path;
        EXPECT_EQ(r.chunks.sha.HexDigest(), e.sha256) << e.path;
        // One chunk per run of clusters that follow each other on the disk (at
        // most 512 KiB), whole clusters but for the rest in the last one. A
        // deleted file's data are read on from its first cluster.
        const uint32_t c = g.ClusterSize();
        const size_t n = (e.size + c - 1) / c;
        std::vector<uint32_t> clusters = e.chain;
        if (e.deleted) {
            clusters.clear();
            for (uint32_t i = 0; i < n; ++i) clusters.push_back(e.firstCluster + i);
        }
        ASSERT_GE(clusters.size(), n) << e.path;
        EXPECT_EQ(r.chunks.lengths, RunLengths(clusters, n, c, e.size)) << e.path;
        if (!e.deleted) {
            EXPECT_EQ(Walk(volume, e.firstCluster), e.chain) << e.path;
        }
    }
    EXPECT_GT(files, 5);
}

TEST(ClusterChain, FilesOfEverySizeReadBackWhole) { ExpectFilesReadWhole(kFilesDrive, "files.img"); }

TEST(ClusterChain, AFragmentedFileReadsBackWholeThroughItsChain) {
    const Entry e = Find("fragmented.img", "/fragmented.bin");
    ASSERT_GT(e.chain.size(), 10u);
    ExpectFilesReadWhole(kFragmentedDrive, "fragmented.img");
}

TEST(ClusterChain, DeletedFilesReadBackThroughTheFollowingClusters) {
    CFat32Volume volume;
    ASSERT_TRUE(volume.Open(kFilesDrive, true));
    const Geometry g = ImageGeometry("files.img");
    for (const char* path : {"/deleted.bin", "/gone/inside.bin"}) {
        const Entry e = Find("files.img", path);
        ASSERT_TRUE(e.deleted) << path;
        ASSERT_GT(e.chain.size(), 1u) << path;
        // Its FAT entries were cleared: the chain ends at once.
        EXPECT_EQ(Walk(volume, e.firstCluster), std::vector<uint32_t>{e.firstCluster}) << path;
        ReadResult r = ReadFile(volume, g.ClusterSector(e.firstCluster), e.size);
        EXPECT_TRUE(r.ok) << path;
        EXPECT_EQ(r.chunks.sha.HexDigest(), e.sha256) << path;
    }
}

TEST(ClusterChain, AFileWithoutDataOfItsOwnReadsNothing) {
    CFat32Volume volume;
    ASSERT_TRUE(volume.Open(kFilesDrive, true));
    const Geometry g = ImageGeometry("files.img");
    struct Case {
        const char* what;
        uint64_t sector;
        uint32_t size;
    };
    const Case cases[] = {
        {"sector 0", 0, 100},
        {"size 0", g.ClusterSector(3), 0},
        {"cluster 1", g.FirstDataSector() - g.sectorsPerCluster, 100},
        {"cluster 0", g.FirstDataSector() - 2 * g.sectorsPerCluster, 100},
        {"inside the FAT", g.reservedSectors + 1, 100},
        {"past the volume", uint64_t(g.totalSectors) * 4, 100},
    };
    for (const Case& c : cases) {
        ReadResult r = ReadFile(volume, c.sector, c.size);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_TRUE(r.chunks.lengths.empty()) << c.what;
        EXPECT_EQ(g_bStopRecovery, 0) << c.what;
    }
}

TEST(ClusterChain, ARefusedChunkStopsTheRead) {
    // fragmented.bin lies in 16 pieces: the second chunk is refused.
    CFat32Volume volume;
    ASSERT_TRUE(volume.Open(kFragmentedDrive, true));
    const Entry e = Find("fragmented.img", "/fragmented.bin");
    Chunks chunks;
    chunks.refuseAt = 1;
    CClusterChain chain;
    g_bStopRecovery = 0;
    EXPECT_FALSE(chain.ReadFileData(&volume, ImageGeometry("fragmented.img").ClusterSector(e.firstCluster), e.size,
                                    Chunks::Take, &chunks));
    EXPECT_EQ(chunks.lengths.size(), 2u);
    EXPECT_EQ(g_bStopRecovery, 1);
    g_bStopRecovery = 0;
}

// big-after.bin: more than 1,200 contiguous clusters of 4 KiB, read in runs of
// 512 KiB. Where the device ends inside a run, every whole cluster before that
// point is still handed on, then the read fails.
TEST(ClusterChain, ARunStopsAtTheDevicesEndAfterTheClustersBeforeIt) {
    const std::string image = "files.img";
    const Geometry geo = ImageGeometry(image);
    const Entry file = Find(image, "/big-after.bin");
    ASSERT_GT(file.chain.size(), 1200u);
    ASSERT_EQ(file.chain.back(), file.firstCluster + file.chain.size() - 1) << "the file must be contiguous";
    const uint64_t start = geo.ClusterOffset(file.firstCluster);
    const uint64_t c = geo.ClusterSize();
    struct Case {
        const char* what;
        uint64_t deviceEnd;
        uint64_t clustersHanded;
    };
    const Case cases[] = {
        {"device ends inside cluster 300", start + 300 * c + 1000, 300},
        {"device ends at cluster 129", start + 129 * c, 129},
        {"device ends inside the first run's last cluster", start + 127 * c + 1, 127},
        {"device ends inside the file's last cluster", start + (file.chain.size() - 1) * c + 10,
         file.chain.size() - 1},
    };
    const std::vector<uint8_t> whole = ImageBytes(image, start, static_cast<uint32_t>(file.size));
    for (const Case& k : cases) {
        PatchedVolume volume;
        ASSERT_TRUE(volume.Open(kFilesDrive, true));
        volume.TrimCache(0);
        volume.deviceEnd = k.deviceEnd;
        ReadResult r = ReadFile(volume, geo.ClusterSector(file.firstCluster), file.size, true);
        EXPECT_FALSE(r.ok) << k.what;
        EXPECT_EQ(g_bStopRecovery, 0) << k.what;
        ASSERT_EQ(r.chunks.bytes.size(), k.clustersHanded * c) << k.what;
        EXPECT_TRUE(std::equal(r.chunks.bytes.begin(), r.chunks.bytes.end(), whole.begin())) << k.what;
    }
}

TEST(ClusterChain, StartAcceptsClustersUpToTheClusterCount) {
    CFat32Volume volume;
    ASSERT_TRUE(volume.Open(kFilesDrive, true));
    const uint32_t count = volume.BootSector().clusterCount;
    CClusterChain chain;
    EXPECT_TRUE(chain.Start(&volume, count));
    EXPECT_FALSE(chain.Start(&volume, count + 1));
    EXPECT_TRUE(chain.StartAtRoot(&volume));
    EXPECT_EQ(chain.CurrentCluster(), ImageGeometry("files.img").rootCluster);
    EXPECT_FALSE(chain.Start(nullptr, 3));
}

TEST(ClusterChain, IsNextClusterValue) {
    const std::pair<uint32_t, bool> cases[] = {
        {0, false}, {1, false}, {2, true}, {0x0FFFFFF7, true}, {0x0FFFFFF8, false}, {0x0FFFFFF9, true},
        {0x0FFFFFFF, false}, {0x10000000, true}, {0xFFFFFFEF, true}, {0xFFFFFFF0, false}, {0xFFFFFFFF, false}};
    for (const auto& c : cases) EXPECT_EQ(IsNextClusterValue(c.first), c.second) << std::hex << c.first;
}

// chain.bin: 8 contiguous clusters at f, between two files of 5 MiB (1280 and
// more clusters each): g lies in the one before, below the FAT window that starts
// at f; h in the one after, beyond that window's 1024 entries.
TEST(ClusterChain, DamagedChainsEndAndTheFileGoesOnWithTheFollowingClusters) {
    const std::string image = "files.img";
    const Geometry geo = ImageGeometry(image);
    const Entry file = Find(image, "/chain.bin");
    const Entry before = Find(image, "/big-before.bin");
    const Entry after = Find(image, "/big-after.bin");
    ASSERT_EQ(file.chain.size(), 8u);
    const uint32_t f = file.firstCluster;
    const uint32_t g = before.chain[100];
    const uint32_t h = after.chain[1100];
    ASSERT_LT(g + 8, f);
    ASSERT_GT(h, f + 1024);
    const uint32_t count = (geo.totalSectors + geo.sectorsPerCluster - 1) / geo.sectorsPerCluster;
    const uint32_t kEnd = 0x0FFFFFFF;

    struct Case {
        const char* what;
        std::map<uint32_t, uint32_t> entries;  // cluster -> FAT value
        std::vector<uint32_t> walk;
        std::vector<uint32_t> read;
        bool failFat = false;
    };
    auto run = [](uint32_t from, uint32_t n) {
        std::vector<uint32_t> v;
        for (uint32_t i = 0; i < n; ++i) v.push_back(from + i);
        return v;
    };
    auto join = [](std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<Case> cases = {
        {"intact", {}, run(f, 8), run(f, 8)},
        {"self link", {{f + 2, f + 2}}, run(f, 3), run(f, 8)},
        {"a->b->a", {{f + 1, g}, {g, f + 1}}, join(run(f, 2), {g}), join(run(f, 2), run(g, 6))},
        {"a->b->c->a", {{f + 1, g}, {g, h}, {h, f}}, join(run(f, 2), {g, h}), join(run(f, 2), join({g}, run(h, 5)))},
        {"back below the window", {{f + 1, g}, {g, kEnd}}, join(run(f, 2), {g}), join(run(f, 2), run(g, 6))},
        {"on beyond the window", {{f + 1, h}, {h, 0x0FFFFFF8}}, join(run(f, 2), {h}), join(run(f, 2), run(h, 6))},
        {"high bits on a link", {{f + 1, 0xF0000000 | h}, {h, 0xFFFFFFFF}}, join(run(f, 2), {h}),
         join(run(f, 2), run(h, 6))},
        {"high bits on every link", {{f, 0x10000000 | (f + 1)}, {f + 3, 0xA0000000 | (f + 4)}}, run(f, 8), run(f, 8)},
        {"bad-cluster mark", {{f + 3, 0x0FFFFFF7}}, run(f, 4), run(f, 8)},
        {"reserved mark", {{f + 3, 0x0FFFFFF0}}, run(f, 4), run(f, 8)},
        {"end mark with high bits", {{f + 3, 0xFFFFFFF5}}, run(f, 4), run(f, 8)},
        {"free", {{f + 3, 0}}, run(f, 4), run(f, 8)},
        {"link to 1", {{f + 3, 1}}, run(f, 4), run(f, 8)},
        {"link to the cluster count", {{f + 3, count}}, run(f, 4), run(f, 8)},
        {"link far past the end", {{f + 3, 0x0FFFFF00}}, run(f, 4), run(f, 8)},
        {"unreadable FAT", {}, {f}, run(f, 8), true},
    };
    for (const Case& c : cases) {
        PatchedVolume volume;
        ASSERT_TRUE(volume.Open(kFilesDrive, true));
        const uint64_t fat = uint64_t(geo.reservedSectors) * geo.bytesPerSector;
        for (const auto& p : c.entries) volume.Patch32(fat + uint64_t(p.first) * 4, p.second);
        if (c.failFat) {
            volume.failFrom = fat;
            volume.failTo = fat + uint64_t(geo.fatSectors) * geo.bytesPerSector;
        }
        EXPECT_EQ(Walk(volume, f), c.walk) << c.what;
        volume.TrimCache(0);
        ReadResult r = ReadFile(volume, geo.ClusterSector(f), file.size, true);
        EXPECT_TRUE(r.ok) << c.what;
        std::vector<uint8_t> expected;
        for (uint32_t cluster : c.read) {
            const std::vector<uint8_t> bytes = ImageBytes(image, geo.ClusterOffset(cluster), geo.ClusterSize());
            expected.insert(expected.end(), bytes.begin(), bytes.end());
        }
        expected.resize(file.size);
        EXPECT_TRUE(r.chunks.bytes == expected) << c.what;
    }
}

}  // namespace
