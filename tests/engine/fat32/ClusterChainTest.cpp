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
    FileDataState state;
    Chunks chunks;
};

ReadResult ReadFile(CFat32Volume& volume, uint64_t firstSector, uint32_t size, bool keepBytes = false,
                    bool live = false) {
    ReadResult r;
    r.chunks.keepBytes = keepBytes;
    CClusterChain chain;
    g_bStopRecovery = 0;
    r.ok = chain.ReadFileData(&volume, firstSector, size, Chunks::Take, &r.chunks, live);
    r.state = chain.State();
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
        ReadResult r = ReadFile(volume, sector, e.size, false, !e.deleted);
        EXPECT_EQ(r.state, FileDataState::kSound) << e.path;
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

// What a device loses of big-after.bin: it ends at `deviceEnd`, or the bytes
// [failFrom, failTo) of the volume fail to read. The file's bytes
// [zeroFrom, zeroTo) must come out as zeros, every other byte at its place,
// to the file's size; the file is damaged, and the volume, whose sector 0
// still reads back, still there.
struct Loss {
    std::string what;
    uint64_t deviceEnd = ~uint64_t(0);
    uint64_t failFrom = 0, failTo = 0;
    uint64_t zeroFrom = 0, zeroTo = 0;
};

void ExpectZerosWhereLost(const Loss& k, bool live) {
    const std::string image = "files.img";
    const Geometry geo = ImageGeometry(image);
    const Entry file = Find(image, "/big-after.bin");
    const uint64_t start = geo.ClusterOffset(file.firstCluster);
    SCOPED_TRACE(k.what + (live ? ", live" : ", deleted"));
    PatchedVolume volume;
    ASSERT_TRUE(volume.Open(kFilesDrive, true));
    ASSERT_TRUE(volume.KeepBootSector());
    volume.TrimCache(0);
    volume.deviceEnd = k.deviceEnd;
    volume.failFrom = k.failFrom;
    volume.failTo = k.failTo;
    ReadResult r = ReadFile(volume, geo.ClusterSector(file.firstCluster), file.size, true, live);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.state, FileDataState::kDamaged);
    EXPECT_EQ(g_bStopRecovery, 0);
    std::vector<uint8_t> expected = ImageBytes(image, start, static_cast<uint32_t>(file.size));
    std::fill(expected.begin() + k.zeroFrom, expected.begin() + std::min<uint64_t>(k.zeroTo, file.size), 0);
    ASSERT_EQ(r.chunks.bytes.size(), file.size);
    EXPECT_TRUE(r.chunks.bytes == expected);
}

// big-after.bin: more than 1,200 contiguous clusters of 4 KiB, read in runs of
// 512 KiB. Where the device ends inside the file (an image cut short), every
// byte before that point is handed on, zeros after it.
TEST(ClusterChain, ADeviceEndingInsideAFileGivesZerosFromThereToTheSize) {
    const Geometry geo = ImageGeometry("files.img");
    const Entry file = Find("files.img", "/big-after.bin");
    ASSERT_GT(file.chain.size(), 1200u);
    ASSERT_EQ(file.chain.back(), file.firstCluster + file.chain.size() - 1) << "the file must be contiguous";
    const uint64_t start = geo.ClusterOffset(file.firstCluster);
    const uint64_t c = geo.ClusterSize();
    // The device ends `read` bytes into the file.
    auto endsAfter = [&](const char* what, int64_t read) {
        Loss k;
        k.what = what;
        k.deviceEnd = start + read;
        k.zeroFrom = read < 0 ? 0 : static_cast<uint64_t>(read);
        k.zeroTo = file.size;
        return k;
    };
    const Loss cases[] = {
        endsAfter("device ends inside cluster 300", 300 * c + 1000),
        endsAfter("device ends at cluster 129", 129 * c),
        endsAfter("device ends inside the first run's last cluster", 127 * c + 1),
        endsAfter("device ends inside the file's last cluster", (file.chain.size() - 1) * c + 10),
        endsAfter("device ends before the file", -3 * static_cast<int64_t>(c)),
    };
    for (const Loss& k : cases)
        for (bool live : {false, true}) ExpectZerosWhereLost(k, live);
}

// Sectors that fail to read inside a file (a bad spot on the card): zeros for
// exactly those sectors, every other byte at its place, to the file's size.
TEST(ClusterChain, UnreadableSectorsAreZerosAndTheRestIsRead) {
    const Geometry geo = ImageGeometry("files.img");
    const Entry file = Find("files.img", "/big-after.bin");
    const uint64_t start = geo.ClusterOffset(file.firstCluster);
    const uint64_t c = geo.ClusterSize(), s = geo.bytesPerSector;
    // The bytes [from, to) of the file fail, in whole sectors.
    auto fails = [&](const char* what, uint64_t from, uint64_t to) {
        Loss k;
        k.what = what;
        k.zeroFrom = from / s * s;
        k.zeroTo = (to + s - 1) / s * s;
        k.failFrom = start + k.zeroFrom;
        k.failTo = start + k.zeroTo;
        return k;
    };
    const Loss cases[] = {
        fails("one sector in the first run", 5 * c + 2 * s, 5 * c + 3 * s),
        fails("a cluster and a half across two runs", 127 * c + 4 * s, 129 * c),
        fails("the file's last sector", file.size - 1, file.size),
    };
    for (const Loss& k : cases) ExpectZerosWhereLost(k, true);
}

// Another medium put in during a file: its reads fail where the first
// volume's did not, and sector 0 reads back another serial number. The file
// stops there; nothing of it is made up. (A medium taken out with nothing in
// its place: Fat32DamagedData in the recovery tests.)
TEST(ClusterChain, AVolumeChangedDuringAFileStopsIt) {
    const std::string image = "files.img";
    const Geometry geo = ImageGeometry(image);
    const Entry file = Find(image, "/big-after.bin");
    const uint64_t start = geo.ClusterOffset(file.firstCluster);
    const uint64_t c = geo.ClusterSize();
    PatchedVolume volume;
    ASSERT_TRUE(volume.Open(kFilesDrive, true));
    ASSERT_TRUE(volume.KeepBootSector());
    volume.TrimCache(0);
    volume.failFrom = start + 200 * c;
    volume.failTo = ~uint64_t(0);
    volume.Patch32(0x43, 0x12345678);  // the volume serial number
    ReadResult r = ReadFile(volume, geo.ClusterSector(file.firstCluster), file.size, true, true);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.state, FileDataState::kVolumeGone);
    EXPECT_EQ(g_bStopRecovery, 0);
    EXPECT_EQ(r.chunks.bytes.size(), 128 * c);  // the first run, read before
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
        uint32_t failedFats = 0;  // the first FAT, or both, unreadable
        bool mirroringOff = false;  // the boot sector's flags make the first FAT the only active one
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
        {"unreadable first FAT, the second whole", {}, run(f, 8), run(f, 8), 1},
        {"both FATs unreadable", {}, {f}, run(f, 8), 2},
        {"unreadable first FAT, the only active one", {}, {f}, run(f, 8), 1, true},
    };
    // The boot sector's extended flags (0x28): bit 7 turns mirroring off, FAT1 active.
    const uint32_t mirroringOff = 0x80 | (ImageBytes(image, 0x2A, 1)[0] << 16) | (ImageBytes(image, 0x2B, 1)[0] << 24);
    for (const Case& c : cases) {
        PatchedVolume volume;
        if (c.mirroringOff) volume.Patch32(0x28, mirroringOff);
        ASSERT_TRUE(volume.Open(kFilesDrive, true));
        ASSERT_EQ(volume.BootSector().fatsMirrored, !c.mirroringOff);
        const uint64_t fat = uint64_t(geo.reservedSectors) * geo.bytesPerSector;
        for (const auto& p : c.entries) volume.Patch32(fat + uint64_t(p.first) * 4, p.second);
        if (c.failedFats) {
            volume.failFrom = fat;
            volume.failTo = fat + c.failedFats * uint64_t(geo.fatSectors) * geo.bytesPerSector;
        }
        EXPECT_EQ(Walk(volume, f), c.walk) << c.what;
        std::vector<uint8_t> expected;
        for (uint32_t cluster : c.read) {
            const std::vector<uint8_t> bytes = ImageBytes(image, geo.ClusterOffset(cluster), geo.ClusterSize());
            expected.insert(expected.end(), bytes.begin(), bytes.end());
        }
        expected.resize(file.size);
        // Read as a deleted file's, whose chain is cleared by design, it is the
        // normal road; read as a live file's, whose chain must hold every
        // cluster and end there in both FATs, it is damage (but where the
        // reserved top bits alone differ).
        const bool whole = c.walk == run(f, 8);
        for (bool live : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (live ? ", live" : ", deleted"));
            volume.TrimCache(0);
            ReadResult r = ReadFile(volume, geo.ClusterSector(f), file.size, true, live);
            const bool sound = !live || whole;
            EXPECT_EQ(r.ok, sound);
            EXPECT_EQ(r.state, sound ? FileDataState::kSound : FileDataState::kDamaged);
            EXPECT_TRUE(r.chunks.bytes == expected);
        }
    }
}

// Chains the first FAT gives whole, but that do not hold the file as its entry
// says: the second FAT differs, the chain goes on past the size, or its last
// cluster holds no end mark. Every byte is the first FAT's; a live file is
// flagged.
TEST(ClusterChain, AWholeChainThatDisagreesWithTheSecondFatOrTheSizeIsDamage) {
    const std::string image = "files.img";
    const Geometry geo = ImageGeometry(image);
    const Entry file = Find(image, "/chain.bin");
    const Entry after = Find(image, "/big-after.bin");
    ASSERT_EQ(file.chain.size(), 8u);
    ASSERT_EQ(geo.fats, 2u);
    const uint32_t f = file.firstCluster;
    const uint64_t fat1 = uint64_t(geo.reservedSectors) * geo.bytesPerSector;
    const uint64_t fat2 = fat1 + uint64_t(geo.fatSectors) * geo.bytesPerSector;
    struct Case {
        const char* what;
        std::map<uint64_t, uint32_t> entries;  // byte offset -> value
        uint32_t size;
        bool sound;
    };
    // The boot sector's extended flags (0x28): bit 7 turns mirroring off, FAT1 active.
    const uint32_t mirroringOff = 0x80 | (ImageBytes(image, 0x2A, 1)[0] << 16) | (ImageBytes(image, 0x2B, 1)[0] << 24);
    const std::vector<Case> cases = {
        {"intact", {}, file.size, true},
        {"the other end mark in FAT2", {{fat2 + (f + 7) * 4ull, 0x0FFFFFF8}}, file.size, true},
        {"FAT2 ends early", {{fat2 + (f + 3) * 4ull, 0x0FFFFFFF}}, file.size, false},
        {"FAT2 links elsewhere", {{fat2 + (f + 1) * 4ull, after.firstCluster}}, file.size, false},
        {"FAT2 free at the end", {{fat2 + (f + 7) * 4ull, 0}}, file.size, false},
        {"FAT2 ends early, mirroring off", {{fat2 + (f + 3) * 4ull, 0x0FFFFFFF}, {0x28, mirroringOff}}, file.size,
         true},
        {"the chain goes on past the size", {{fat1 + (f + 7) * 4ull, after.firstCluster}}, file.size, false},
        {"a shorter size", {}, file.size - 2 * geo.ClusterSize(), false},
        {"no end mark after the last cluster", {{fat1 + (f + 7) * 4ull, 0}}, file.size, false},
    };
    const std::vector<uint8_t> whole = ImageBytes(image, geo.ClusterOffset(f), file.size);
    for (const Case& c : cases) {
        for (bool live : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (live ? ", live" : ", deleted"));
            PatchedVolume volume;
            for (const auto& p : c.entries) volume.Patch32(p.first, p.second);
            ASSERT_TRUE(volume.Open(kFilesDrive, true));
            ReadResult r = ReadFile(volume, geo.ClusterSector(f), c.size, true, live);
            const bool sound = !live || c.sound;
            EXPECT_EQ(r.ok, sound);
            EXPECT_EQ(r.state, sound ? FileDataState::kSound : FileDataState::kDamaged);
            EXPECT_TRUE(r.chunks.bytes == std::vector<uint8_t>(whole.begin(), whole.begin() + c.size));
        }
    }
}

// Entries whose first cluster or size the volume cannot hold: nothing, or no
// more than the volume holds from the first cluster on; always damage.
TEST(ClusterChain, NoByteComesFromBeyondTheVolumesLastCluster) {
    CFat32Volume volume;
    ASSERT_TRUE(volume.Open(kFilesDrive, true));
    const Geometry g = ImageGeometry("files.img");
    const uint32_t end = static_cast<uint32_t>((g.totalSectors - g.FirstDataSector()) / g.sectorsPerCluster + 2);
    ASSERT_EQ(volume.DataClusterEnd(), end);
    const uint32_t c = g.ClusterSize();
    struct Case {
        const char* what;
        uint32_t first, size;
        uint32_t handed;  // clusters
    };
    const Case cases[] = {
        {"first cluster past the data area", end, 100, 0},
        {"first cluster at the cluster count", volume.BootSector().clusterCount, 100, 0},
        {"last cluster, a size of three", end - 1, 3 * c, 1},
        {"three before the end, size 0xFFFFFFFF", end - 3, 0xFFFFFFFF, 3},
        {"three before the end, exactly three", end - 3, 3 * c, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ReadResult r = ReadFile(volume, g.ClusterSector(k.first), k.size, true);
        const bool fits = uint64_t(k.handed) * c >= k.size;
        EXPECT_EQ(r.ok, fits);
        EXPECT_EQ(r.state, fits ? FileDataState::kSound : FileDataState::kDamaged);
        EXPECT_EQ(r.chunks.bytes.size(), std::min<uint64_t>(uint64_t(k.handed) * c, k.size));
        if (k.handed) {
            EXPECT_TRUE(r.chunks.bytes == ImageBytes("files.img", g.ClusterOffset(k.first),
                                                     static_cast<uint32_t>(r.chunks.bytes.size())));
        }
    }
}


// A live chain that takes the volume's last three clusters and goes on at
// chain.bin's eight (a writer whose next-free hint lay near the end): every
// cluster is on the volume, so the file reads whole and sound, the
// last clusters first.
TEST(ClusterChain, ALiveChainThatWrapsToTheVolumesStartReadsWhole) {
    const std::string image = "files.img";
    const Geometry geo = ImageGeometry(image);
    const Entry file = Find(image, "/chain.bin");
    ASSERT_EQ(file.chain.size(), 8u);
    PatchedVolume volume;
    ASSERT_TRUE(volume.Open(kFilesDrive, true));
    const uint32_t end = volume.DataClusterEnd();
    const std::vector<uint32_t> clusters = {end - 3, end - 2, end - 1};
    for (uint64_t fat : {geo.FatOffset(0), geo.FatOffset(1)}) {
        volume.Patch32(fat + (end - 3) * 4ull, end - 2);
        volume.Patch32(fat + (end - 2) * 4ull, end - 1);
        volume.Patch32(fat + (end - 1) * 4ull, file.firstCluster);
    }
    volume.TrimCache(0);
    const uint32_t size = 3 * geo.ClusterSize() + file.size;
    ReadResult r = ReadFile(volume, geo.ClusterSector(end - 3), size, true, true);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.state, FileDataState::kSound);
    std::vector<uint8_t> expected = ImageBytes(image, geo.ClusterOffset(end - 3), 3 * geo.ClusterSize());
    const std::vector<uint8_t> rest = ImageBytes(image, geo.ClusterOffset(file.firstCluster), file.size);
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_TRUE(r.chunks.bytes == expected);
}

}  // namespace
