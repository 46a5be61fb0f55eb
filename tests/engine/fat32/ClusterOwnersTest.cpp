// The rule of who owns a cluster (CClusterOwners), case by case, on a real
// FAT32 image (fat32/files.img) whose FAT entries are patched for each case:
// the live tree, the rows outside it and the FAT in use each claim clusters,
// and a row is sound only where every cluster read for it is its own. The
// bytes read are the same whatever the verdict.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "ClusterChain.h"
#include "ClusterOwners.h"
#include "Fat32Fixture.h"

using namespace fat32test;

namespace {

constexpr char kFilesDrive = 'M';  // fat32/files.img
constexpr uint32_t kEnd = 0x0FFFFFFF;

using Row = CClusterOwners::Row;

// A row with data; its stamps (creation, write) in whole FILETIME units, as
// far apart as the case needs.
Row File(uint32_t first, uint32_t size, uint64_t created = 1, uint64_t modified = 1) {
    Row r;
    r.first = first;
    r.size = size;
    r.created = created;
    r.modified = modified;
    r.attributes = 0x20;
    return r;
}

Row Folder(uint32_t first, uint64_t created) {
    Row r = File(first, 0, created, created);
    r.folder = true;
    r.attributes = 0x10;
    return r;
}

// A stamp as a scan gives it: local seconds from 1980 (here UTC), the creation
// stamp's 10-ms byte added (FILETIME: 100-ns units from 1601).
constexpr uint64_t kFileTime1980 = 119600064000000000ull;
uint64_t ScanStamp(uint64_t seconds, uint64_t tenMs = 0) { return kFileTime1980 + seconds * 10000000 + tenMs * 100000; }

// A chain of `count` clusters from `first`, one after another, ended.
std::map<uint32_t, uint32_t> ChainOf(uint32_t first, uint32_t count) {
    std::map<uint32_t, uint32_t> out;
    for (uint32_t i = 0; i < count; ++i) out[first + i] = i + 1 == count ? kEnd : first + i + 1;
    return out;
}

TEST(ClusterOwners, ARowIsSoundOnlyWhereEveryClusterReadIsItsOwn) {
    const std::string image = "files.img";
    const Geometry geo = ImageGeometry(image);
    const Entry chainFile = Find(image, "/chain.bin");
    const Entry deleted = Find(image, "/deleted.bin");
    const Entry before = Find(image, "/big-before.bin");
    ASSERT_TRUE(deleted.deleted);
    ASSERT_FALSE(deleted.overwritten);
    const uint32_t f = chainFile.firstCluster;
    const uint32_t d = deleted.firstCluster;
    const uint32_t dCount = (deleted.size + geo.ClusterSize() - 1) / geo.ClusterSize();
    ASSERT_GE(dCount, 2u);
    const Row chainLive = File(f, chainFile.size), beforeLive = File(before.firstCluster, before.size);
    constexpr uint64_t kYear2025 = 1420156800;  // seconds from 1980-01-01 to 2025-01-01
    const uint64_t t = ScanStamp(kYear2025, 37), w = ScanStamp(kYear2025 + 60), ms10 = 100000, second = 10000000;
    // Two seconds on, and the second before with a 10-ms byte of 2.55 s: later still.
    const uint64_t t2 = ScanStamp(kYear2025 + 2), late = ScanStamp(kYear2025, 255);
    struct Case {
        const char* what;
        Entry file;
        bool live;                             // listed live
        uint64_t created;                      // the row's stamps (creation = write)
        std::vector<Row> tree;                 // the live tree
        std::vector<Row> outside;              // rows outside it besides the row itself
        std::map<uint32_t, uint32_t> entries;  // cluster -> value, in both FATs
        bool sound;
        uint64_t modified = 0;  // the row's write stamp, where not its creation stamp
    };
    const std::vector<Case> cases = {
        {"deleted, its clusters free", deleted, false, 1, {}, {}, {}, true},
        {"deleted, a later cluster in a chain no entry reaches", deleted, false, 1, {}, {}, {{d + 1, kEnd}}, false},
        {"deleted, its first cluster in a chain no entry reaches", deleted, false, 1, {}, {}, {{d, kEnd}}, false},
        {"deleted, its own unfreed chain", deleted, false, 1, {}, {}, ChainOf(d, dCount), true},
        {"deleted, a chain from its first cluster one cluster short", deleted, false, 1, {}, {},
         ChainOf(d, dCount - 1), false},
        {"deleted, a chain from its first cluster one cluster longer", deleted, false, 1, {}, {},
         ChainOf(d, dCount + 1), false},
        {"deleted, its own unfreed chain with live files elsewhere", deleted, false, 1, {chainLive, beforeLive}, {},
         ChainOf(d, dCount), true},
        {"deleted, its clusters free, live files elsewhere", deleted, false, 1, {chainLive, beforeLive}, {}, {},
         true},
        {"deleted, a live file's chain through it", deleted, false, 1, {chainLive, File(d + 1, 600)}, {},
         {{d + 1, kEnd}}, false},
        // The same file: the whole entry alike but the name (a rename's old entry).
        {"deleted, the whole entry of a live file", chainFile, false, 1, {chainLive}, {}, {}, true},
        {"deleted, a live file's first cluster and size, stamps of its own", chainFile, false, 2, {chainLive}, {},
         {}, false},
        {"deleted, a live file's first cluster, another size", chainFile, false, 1,
         {File(f, chainFile.size + 1)}, {}, {}, false},
        {"deleted, the same file, its chain crossed by another", chainFile, false, 1, {chainLive, beforeLive}, {},
         {{before.chain[3], f + 5}}, false},
        // Rows outside the live tree against each other, by their stamps.
        {"deleted, an older deleted row on its clusters", deleted, false, 2, {}, {File(d + 1, 600, 1)}, {}, true},
        {"deleted, a newer deleted row on its clusters", deleted, false, 1, {}, {File(d + 1, 600, 2)}, {}, false},
        {"deleted, a newer write stamp on its clusters", deleted, false, 1, {}, {File(d + 1, 600, 1, 2)}, {}, false},
        {"deleted, a deleted row of the same stamps on its clusters", deleted, false, 1, {}, {File(d + 1, 600)}, {},
         false},
        {"deleted, its own row listed twice", deleted, false, 1, {}, {File(d, deleted.size)}, {}, true},
        {"deleted, a newer deleted folder on its first cluster", deleted, false, 1, {}, {Folder(d, 2)}, {}, false},
        {"deleted, an older deleted folder on its first cluster", deleted, false, 2, {}, {Folder(d, 1)}, {}, true},
        {"deleted, a newer row's own chain over it", deleted, false, 1, {}, {File(d, deleted.size, 2)},
         ChainOf(d, dCount), false},
        {"deleted, its own chain, an older row's claim under it", deleted, false, 2, {}, {File(d, deleted.size, 1)},
         ChainOf(d, dCount), true},
        // The live tree's own files.
        {"live, alone", chainFile, true, 1, {chainLive, beforeLive}, {}, {}, true},
        {"live, the same first cluster listed twice", chainFile, true, 1, {chainLive, chainLive}, {}, {}, true},
        {"live, another chain runs into it", chainFile, true, 1, {chainLive, beforeLive}, {},
         {{before.chain[3], f + 5}}, false},
        {"live, another entry starts inside it", chainFile, true, 1, {chainLive, File(f + 4, 100)}, {}, {}, false},
        {"live, a newer deleted row on its clusters", chainFile, true, 1, {chainLive}, {File(f, 100, 9)}, {}, true},
        // Outside the live tree, listed live: its chain its own, or another file's.
        {"outside the live tree, its chain held by no live file", chainFile, true, 1, {beforeLive}, {}, {}, true},
        {"outside the live tree, its chain a live file's", chainFile, true, 1, {File(f, chainFile.size + 1)}, {},
         {}, false},
        {"outside the live tree, its first cluster free", deleted, true, 1, {chainLive, beforeLive}, {}, {}, true},
        {"outside the live tree, its first cluster free, a later one a live file's", deleted, true, 1,
         {chainLive, File(d + 2, 100)}, {}, {{d + 2, kEnd}}, false},
        // Stamps as scans give them (2025: the creation stamp to the 10 ms,
        // the write stamp to the second), weighed as exactly as stamps no
        // scan gives (100-ns steps, 1601).
        {"deleted, a deleted row 10 ms newer on its clusters", deleted, false, t, {},
         {File(d + 1, 600, t + ms10, w)}, {}, false, w},
        {"deleted, a deleted row 10 ms older on its clusters", deleted, false, t + ms10, {}, {File(d + 1, 600, t, w)},
         {}, true, w},
        {"deleted, a deleted row of an earlier second, newer by its 10-ms byte", deleted, false, t2, {},
         {File(d + 1, 600, late, w)}, {}, false, w},
        {"deleted, newer by a second than a row of a large 10-ms byte", deleted, false, t2 + second, {},
         {File(d + 1, 600, late, w)}, {}, true, w},
        {"deleted, a deleted row of its creation stamp written a second later", deleted, false, t, {},
         {File(d + 1, 600, t, w + second)}, {}, false, w},
        {"deleted, a deleted row of its creation stamp written a second earlier", deleted, false, t, {},
         {File(d + 1, 600, t, w)}, {}, true, w + second},
        {"deleted, a deleted row 100 ns newer on its clusters", deleted, false, t, {}, {File(d + 1, 600, t + 1, w)},
         {}, false, w},
        {"deleted, a deleted row 100 ns older on its clusters", deleted, false, t + 1, {}, {File(d + 1, 600, t, w)},
         {}, true, w},
        {"deleted, a deleted row stamped in 1601 on its clusters", deleted, false, t, {}, {File(d + 1, 600, 2, 2)},
         {}, true, w},
        {"deleted, newer than two rows of one stamp on its clusters", deleted, false, t + ms10, {},
         {File(d + 1, 600, t, w), File(d, 600, t, w)}, {}, true, w},
        {"deleted, one of two rows of one stamp over an older one", deleted, false, t, {},
         {File(d, 600, t, w), File(d + 1, 600, t - ms10, w)}, {}, false, w},
        {"deleted, the whole entry of a live file, scan stamps", chainFile, false, t, {File(f, chainFile.size, t, w)},
         {}, {}, true, w},
        {"deleted, a live file's entry but a creation stamp 10 ms apart", chainFile, false, t + ms10,
         {File(f, chainFile.size, t, w)}, {}, {}, false, w},
        {"deleted, a live file's entry but a creation stamp 100 ns apart", chainFile, false, t + 1,
         {File(f, chainFile.size, t, w)}, {}, {}, false, w},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PatchedVolume volume;
        ASSERT_TRUE(volume.Open(kFilesDrive, true));
        for (const auto& p : c.entries)
            for (uint64_t fat : {geo.FatOffset(0), geo.FatOffset(1)})
                volume.Patch32(fat + uint64_t(p.first) * 4, p.second);
        volume.TrimCache(0);
        const Row row = File(c.file.firstCluster, c.file.size, c.created, c.modified ? c.modified : c.created);
        std::vector<Row> outside = c.outside;
        if (!c.live || std::find(c.tree.begin(), c.tree.end(), row) == c.tree.end()) outside.push_back(row);
        CClusterOwners owners;
        owners.Build(&volume, c.tree, outside);
        const CClusterOwners::Weighed weighed = owners.Weigh(&volume, row, c.live);
        Chunks chunks;
        CClusterChain chain;
        g_bStopRecovery = 0;
        const bool ok = chain.ReadFileData(&volume, geo.ClusterSector(c.file.firstCluster), c.file.size,
                                           Chunks::Take, &chunks, weighed.live);
        EXPECT_EQ(ok && weighed.own, c.sound);
        EXPECT_EQ(chunks.bytes.size(), c.file.size);
        if (c.entries.empty()) {
            EXPECT_EQ(chunks.sha.HexDigest(), c.file.sha256);
        }
    }
}

}  // namespace
