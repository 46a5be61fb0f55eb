// The rule of who owns a cluster (CClusterOwners), case by case, on a real
// FAT32 image (fat32/files.img) whose FAT entries are patched for each case:
// the live tree, the rows outside it and the FAT in use each claim clusters,
// and a row is sound only where every cluster read for it is its own. The
// bytes read are the same whatever the verdict.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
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

// Stamps (FILETIME, UTC): T(n) is n minutes after a working day's noon in
// 2024, the scan is taken at T(1000). The others no write time can be.
constexpr uint64_t kTicksPerMinute = 600000000ull;
constexpr uint64_t kNoon20240612 = 133626672000000000ull;
constexpr uint64_t T(uint64_t n) { return kNoon20240612 + n * kTicksPerMinute; }
constexpr uint64_t kScan = T(1000);
constexpr uint64_t kEmpty = 0;
constexpr uint64_t kReset2000 = 125911584000000000ull + 7 * kTicksPerMinute;  // 2000-01-01 00:07
constexpr uint64_t kReset1980 = 119600064000000000ull;                       // 1980-01-01 00:00
constexpr uint64_t kLater = T(2000);                                         // after the scan

uint32_t NameOf(const wchar_t* name) { return CClusterOwners::NameKey(name, std::wcslen(name)); }

// A row with data, listed in folder 7 under "FILE.BIN" unless a case says.
Row File(uint32_t first, uint32_t size, uint64_t created = T(1), uint64_t modified = T(1)) {
    Row r;
    r.first = first;
    r.size = size;
    r.created = created;
    r.modified = modified;
    r.attributes = 0x20;
    r.parent = 7;
    r.name = NameOf(L"FILE.BIN");
    return r;
}

Row In(Row r, uint32_t parent, const wchar_t* name) {
    r.parent = parent;
    r.name = NameOf(name);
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
    // Whether the rows outside besides the row itself are sound as well:
    // every row that reads a contested cluster is weighed, not only one.
    enum Other { kUnweighed, kOtherSound, kOtherFlagged };
    constexpr uint64_t kMarch2024 = 1393718400;  // seconds from 1980-01-01 to 2024-03-01, before the scan
    const uint64_t t = ScanStamp(kMarch2024, 37), w = ScanStamp(kMarch2024 + 60), ms10 = 100000, second = 10000000;
    // Two seconds on, and the second before with a 10-ms byte of 2.55 s: later still.
    const uint64_t t2 = ScanStamp(kMarch2024 + 2), late = ScanStamp(kMarch2024, 255);
    struct Case {
        const char* what;
        Entry file;
        bool live;                             // listed live
        uint64_t created;                      // the row's stamps (creation = write)
        std::vector<Row> tree;                 // the live tree
        std::vector<Row> outside;              // rows outside it besides the row itself
        std::map<uint32_t, uint32_t> entries;  // cluster -> value, in both FATs
        bool sound;
        Other other;
        uint64_t modified = 0;  // the row's write stamp, where not its creation stamp
    };
    const Row elsewhere = In(chainLive, 9, L"OTHER.BIN");  // the live file's entry, another folder and name
    const std::vector<Case> cases = {
        {"deleted, its clusters free", deleted, false, T(1), {}, {}, {}, true, kUnweighed},
        {"deleted, a later cluster in a chain no entry reaches", deleted, false, T(1), {}, {}, {{d + 1, kEnd}},
         false, kUnweighed},
        {"deleted, its first cluster in a chain no entry reaches", deleted, false, T(1), {}, {}, {{d, kEnd}}, false,
         kUnweighed},
        {"deleted, its own unfreed chain", deleted, false, T(1), {}, {}, ChainOf(d, dCount), true, kUnweighed},
        {"deleted, a chain from its first cluster one cluster short", deleted, false, T(1), {}, {},
         ChainOf(d, dCount - 1), false, kUnweighed},
        {"deleted, a chain from its first cluster one cluster longer", deleted, false, T(1), {}, {},
         ChainOf(d, dCount + 1), false, kUnweighed},
        {"deleted, its own unfreed chain with live files elsewhere", deleted, false, T(1), {chainLive, beforeLive},
         {}, ChainOf(d, dCount), true, kUnweighed},
        {"deleted, its clusters free, live files elsewhere", deleted, false, T(1), {chainLive, beforeLive}, {}, {},
         true, kUnweighed},
        {"deleted, a live file's chain through it", deleted, false, T(1), {chainLive, File(d + 1, 600)}, {},
         {{d + 1, kEnd}}, false, kUnweighed},
        // The same file: the whole entry alike but the name, in the same
        // folder, or under the same name in another (a rename keeps one).
        {"deleted, the whole entry of a live file", chainFile, false, T(1), {chainLive}, {}, {}, true, kUnweighed},
        {"deleted, a live file's entry, its folder, another name", chainFile, false, T(1),
         {In(chainLive, 7, L"RENAMED.BIN")}, {}, {}, true, kUnweighed},
        {"deleted, a live file's entry, its name, another folder", chainFile, false, T(1),
         {In(chainLive, 9, L"FILE.BIN")}, {}, {}, true, kUnweighed},
        {"deleted, a live file's entry, a deleted short name's lost first character", chainFile, false, T(1),
         {In(chainLive, 9, L"_ILE.BIN")}, {}, {}, true, kUnweighed},
        {"deleted, a live file's entry in another folder under another name", chainFile, false, T(1), {elsewhere},
         {}, {}, false, kUnweighed},
        {"deleted, a live file's first cluster and size, stamps of its own", chainFile, false, T(2), {chainLive}, {},
         {}, false, kUnweighed},
        {"deleted, a live file's first cluster, another size", chainFile, false, T(1),
         {File(f, chainFile.size + 1)}, {}, {}, false, kUnweighed},
        {"deleted, the same file, its chain crossed by another", chainFile, false, T(1), {chainLive, beforeLive}, {},
         {{before.chain[3], f + 5}}, false, kUnweighed},
        // Rows outside the live tree against each other. Where both entries
        // name the cluster, by their stamps.
        {"deleted, an older deleted row on its first cluster", deleted, false, T(2), {}, {File(d, 100, T(1))}, {},
         true, kOtherFlagged},
        {"deleted, a newer deleted row on its first cluster", deleted, false, T(1), {}, {File(d, 100, T(2))}, {},
         false, kOtherSound},
        {"deleted, a newer write stamp on its first cluster", deleted, false, T(1), {}, {File(d, 100, T(1), T(2))},
         {}, false, kOtherSound},
        {"deleted, a deleted row of the same stamps on its first cluster", deleted, false, T(1), {},
         {File(d, 100)}, {}, false, kOtherFlagged},
        {"deleted, a deleted row of the same stamps on its first cluster, in another folder", deleted, false, T(1),
         {}, {In(File(d, deleted.size), 9, L"OTHER.BIN")}, {}, false, kOtherFlagged},
        {"deleted, its own row listed twice", deleted, false, T(1), {}, {File(d, deleted.size)}, {}, true,
         kOtherSound},
        {"deleted, its own row renamed in its folder, both entries deleted", deleted, false, T(1), {},
         {In(File(d, deleted.size), 7, L"NEW.BIN")}, {}, true, kOtherSound},
        {"deleted, a newer deleted folder on its first cluster", deleted, false, T(1), {}, {Folder(d, T(2))}, {},
         false, kUnweighed},
        {"deleted, an older deleted folder on its first cluster", deleted, false, T(2), {}, {Folder(d, T(1))}, {},
         true, kUnweighed},
        {"deleted, a newer row's own chain over it", deleted, false, T(1), {}, {File(d, deleted.size, T(2))},
         ChainOf(d, dCount), false, kOtherSound},
        {"deleted, its own chain, an older row's claim under it", deleted, false, T(2), {},
         {File(d, deleted.size, T(1))}, ChainOf(d, dCount), true, kOtherFlagged},
        // Stamps no write time can be order nothing: on a cluster both
        // entries name, neither row owns it.
        {"deleted, a row of an empty creation stamp on its first cluster", deleted, false, T(1), {},
         {File(d, 100, kEmpty, T(2))}, {}, false, kOtherFlagged},
        {"deleted, a row stamped at a clock's reset to 2000 on its first cluster", deleted, false, T(1), {},
         {File(d, 100, kReset2000, kReset2000)}, {}, false, kOtherFlagged},
        {"deleted, a row stamped at the DOS epoch on its first cluster", deleted, false, T(1), {},
         {File(d, 100, kReset1980, kReset1980)}, {}, false, kOtherFlagged},
        {"deleted, a row stamped after the scan on its first cluster", deleted, false, T(1), {},
         {File(d, 100, kLater, kLater)}, {}, false, kOtherFlagged},
        {"deleted, stamped at a clock's reset, an older row of real stamps on its first cluster", deleted, false,
         kReset2000, {}, {File(d, 100, T(1))}, {}, false, kOtherFlagged},
        {"deleted, one creation stamp, a write stamp at a reset on its first cluster", deleted, false, T(1), {},
         {File(d, 100, T(1), kReset2000)}, {}, false, kOtherFlagged},
        {"deleted, an empty stamp on a cluster no other row claims", deleted, false, kEmpty, {},
         {File(d + dCount + 2, 100, T(1))}, {}, true, kOtherSound},
        // A read run on along the disk past what its entry names is a guess:
        // where it meets another row's claim, whatever the stamps, neither
        // row owns the cluster (a later file written in pieces around an
        // older one, or a later file written over it).
        {"deleted, its read runs on into an older deleted row's first cluster", deleted, false, T(2), {},
         {File(d + 1, 600, T(1))}, {}, false, kOtherFlagged},
        {"deleted, its read runs on into a newer deleted row's first cluster", deleted, false, T(1), {},
         {File(d + 1, 600, T(2))}, {}, false, kOtherFlagged},
        {"deleted, its read runs on into a deleted row of the same stamps", deleted, false, T(1), {},
         {File(d + 1, 600)}, {}, false, kOtherFlagged},
        {"deleted, an older deleted row's read runs on into its first cluster", deleted, false, T(2), {},
         {File(d - 1, 2 * geo.ClusterSize(), T(1))}, {{d - 1, 0}}, false, kOtherFlagged},
        {"deleted, a newer deleted row's read runs on into its first cluster", deleted, false, T(1), {},
         {File(d - 1, 2 * geo.ClusterSize(), T(2))}, {{d - 1, 0}}, false, kOtherFlagged},
        {"deleted, an older row's read runs on into its own unfreed chain", deleted, false, T(2), {},
         {File(d - 1, 3 * geo.ClusterSize(), T(1))}, [&] {
             auto e = ChainOf(d, dCount);
             e[d - 1] = 0;
             return e;
         }(),
         true, kOtherFlagged},
        {"deleted, two rows of the same stamps on one cluster past its end", deleted, false, T(1), {},
         {File(d + dCount, 100), File(d + dCount, 200)}, {}, true, kOtherFlagged},
        {"deleted, a row past its end, its read run on to the end of its own", deleted, false, T(1), {},
         {File(d + dCount, 100, T(2))}, {}, true, kOtherSound},
        // The live tree's own files.
        {"live, alone", chainFile, true, T(1), {chainLive, beforeLive}, {}, {}, true, kUnweighed},
        {"live, the same first cluster listed twice", chainFile, true, T(1), {chainLive, chainLive}, {}, {}, true,
         kUnweighed},
        {"live, another chain runs into it", chainFile, true, T(1), {chainLive, beforeLive}, {},
         {{before.chain[3], f + 5}}, false, kUnweighed},
        {"live, another entry starts inside it", chainFile, true, T(1), {chainLive, File(f + 4, 100)}, {}, {},
         false, kUnweighed},
        {"live, a newer deleted row on its clusters", chainFile, true, T(1), {chainLive}, {File(f, 100, T(9))}, {},
         true, kOtherFlagged},
        {"live, a row of its entry in another folder under another name", chainFile, true, T(1), {chainLive},
         {elsewhere}, {}, true, kOtherFlagged},
        // Outside the live tree, listed live: its chain its own, or another file's.
        {"outside the live tree, its chain held by no live file", chainFile, true, T(1), {beforeLive}, {}, {}, true,
         kUnweighed},
        {"outside the live tree, its chain a live file's", chainFile, true, T(1), {File(f, chainFile.size + 1)}, {},
         {}, false, kUnweighed},
        {"outside the live tree, its first cluster free", deleted, true, T(1), {chainLive, beforeLive}, {}, {}, true,
         kUnweighed},
        {"outside the live tree, its first cluster free, a later one a live file's", deleted, true, T(1),
         {chainLive, File(d + 2, 100)}, {}, {{d + 2, kEnd}}, false, kUnweighed},
        // Stamps as scans give them (the creation stamp to the 10 ms, the
        // write stamp to the second), weighed as exactly as stamps no scan
        // gives (100-ns steps, 1601), on a cluster both entries name.
        {"deleted, a deleted row 10 ms newer on its first cluster", deleted, false, t, {},
         {File(d, 100, t + ms10, w)}, {}, false, kOtherSound, w},
        {"deleted, a deleted row 10 ms older on its first cluster", deleted, false, t + ms10, {},
         {File(d, 100, t, w)}, {}, true, kOtherFlagged, w},
        {"deleted, a deleted row of an earlier second, newer by its 10-ms byte", deleted, false, t2, {},
         {File(d, 100, late, w)}, {}, false, kOtherSound, w},
        {"deleted, newer by a second than a row of a large 10-ms byte", deleted, false, t2 + second, {},
         {File(d, 100, late, w)}, {}, true, kOtherFlagged, w},
        {"deleted, a deleted row of its creation stamp written a second later", deleted, false, t, {},
         {File(d, 100, t, w + second)}, {}, false, kOtherSound, w},
        {"deleted, a deleted row of its creation stamp written a second earlier", deleted, false, t, {},
         {File(d, 100, t, w)}, {}, true, kOtherFlagged, w + second},
        {"deleted, a deleted row 100 ns newer on its first cluster", deleted, false, t, {},
         {File(d, 100, t + 1, w)}, {}, false, kOtherSound, w},
        {"deleted, a deleted row 100 ns older on its first cluster", deleted, false, t + 1, {}, {File(d, 100, t, w)},
         {}, true, kOtherFlagged, w},
        // 1601 is no write time: a stamp kept whole decides nothing either.
        {"deleted, a deleted row stamped in 1601 on its first cluster", deleted, false, t, {},
         {File(d, 100, 2, 2)}, {}, false, kOtherFlagged, w},
        {"deleted, a 10-ms stamp on 1 January, a row of December before on its first cluster", deleted, false,
         ScanStamp(kMarch2024 - 60 * 86400, 37), {}, {File(d, 100, ScanStamp(kMarch2024 - 90 * 86400), w)}, {}, false, kOtherFlagged, w},
        {"deleted, newer than two rows of one stamp on its first cluster", deleted, false, t + ms10, {},
         {File(d, 100, t, w), File(d, 200, t, w)}, {}, true, kOtherFlagged, w},
        {"deleted, one of two rows of one stamp over an older one", deleted, false, t, {},
         {File(d, 100, t, w), File(d, 200, t - ms10, w)}, {}, false, kOtherFlagged, w},
        {"deleted, the whole entry of a live file, scan stamps", chainFile, false, t, {File(f, chainFile.size, t, w)},
         {}, {}, true, kUnweighed, w},
        {"deleted, a live file's entry but a creation stamp 10 ms apart", chainFile, false, t + ms10,
         {File(f, chainFile.size, t, w)}, {}, {}, false, kUnweighed, w},
        {"deleted, a live file's entry but a creation stamp 100 ns apart", chainFile, false, t + 1,
         {File(f, chainFile.size, t, w)}, {}, {}, false, kUnweighed, w},
        {"deleted, a live file's entry, scan stamps, another folder and name", chainFile, false, t,
         {In(File(f, chainFile.size, t, w), 9, L"OTHER.BIN")}, {}, {}, false, kUnweighed, w},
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
        owners.SetScanClock(kScan);
        owners.Build(&volume, c.tree, outside);
        const CClusterOwners::Weighed weighed = owners.Weigh(&volume, row, c.live);
        if (c.other != kUnweighed) {
            for (const Row& other : c.outside) {
                EXPECT_EQ(owners.Weigh(&volume, other, false).own, c.other == kOtherSound) << "another row";
            }
        }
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
