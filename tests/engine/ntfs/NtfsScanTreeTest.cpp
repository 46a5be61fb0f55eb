// The NTFS scans on volumes built by mkntfs and the ntfs-3g library: everything
// the manifest and Sleuth Kit say is there appears at its path, with its size,
// deleted mark and folder kind; entries whose folder is gone sit under the
// lost-files folder; the callbacks follow their schedule.
//   V: tree.img (4 KiB clusters)   W: tree-c512.img (512-byte clusters, 1 KiB records)
#include <gtest/gtest.h>

#include "ScanSupport.h"

using namespace scantest;

namespace {

struct Volume {
    char drive;
    const char* manifest;
    const char* fls;
};

struct Case {
    Volume volume;
    bool deep;
};

const Volume kTree{'V', "ntfs-scan/tree.tsv", "ntfs-scan/tree.fls.tsv"};
const Volume kTreeC512{'W', "ntfs-scan/tree-c512.tsv", "ntfs-scan/tree-c512.fls.tsv"};

const Case kCases[] = {{kTree, false}, {kTree, true}, {kTreeC512, false}, {kTreeC512, true}};

std::string Describe(const Case& c) { return std::string(1, c.volume.drive) + (c.deep ? " deep" : " quick"); }

TEST(NtfsScan, EveryManifestEntryAtItsPath) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(Describe(c));
        Recorder r;
        ASSERT_TRUE(r.Scan(c.volume.drive, c.deep));
        const auto tree = ListTree(c.volume.drive);
        const auto expected = ExpectedEntries(c.volume.manifest, c.volume.drive);
        int orphans = 0, deleted = 0, deletedUnderDeletedFolder = 0;
        for (const Expected& e : expected) {
            SCOPED_TRACE(e.manifestPath);
            const auto found = tree.find(e.path);
            ASSERT_NE(found, tree.end());
            EXPECT_EQ(found->second.id, e.record);
            EXPECT_EQ(found->second.isDir != 0, e.folder);
            if (!e.folder) {
                EXPECT_EQ(found->second.size, e.size);
            }
            // Orphans are marked deleted; a present folder holding deleted
            // entries is marked 2.
            if (e.deleted || e.orphan) {
                EXPECT_EQ(found->second.isDeleted, 1);
            } else {
                EXPECT_NE(found->second.isDeleted, 1);
            }
            orphans += e.orphan;
            deleted += e.deleted;
            if (e.deleted && e.manifestPath.find("old/") == 0) ++deletedUnderDeletedFolder;
        }
        // The volume holds each case the checks are about.
        EXPECT_GE(orphans, 3);
        EXPECT_GE(deleted, 6);
        EXPECT_EQ(deletedUnderDeletedFolder, 3);
    }
}

TEST(NtfsScan, AgreesWithSleuthKit) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(Describe(c));
        Recorder r;
        ASSERT_TRUE(r.Scan(c.volume.drive, c.deep));
        const auto tree = ListTree(c.volume.drive);
        const auto fls = FlsEntries(c.volume.fls, c.volume.drive);
        ASSERT_GE(fls.size(), 10u);
        for (const FlsEntry& e : fls) {
            const auto found = tree.find(e.path);
            ASSERT_NE(found, tree.end()) << std::string(e.path.begin(), e.path.end());
            EXPECT_EQ(found->second.id, e.record);
            EXPECT_EQ(found->second.isDir != 0, e.folder);
            EXPECT_EQ(found->second.isDeleted == 1, e.deleted);
        }
    }
}

TEST(NtfsScan, LostFilesFolderHoldsOnlyWhatIsWorthGathering) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(Describe(c));
        Recorder r;
        ASSERT_TRUE(r.Scan(c.volume.drive, c.deep));
        const auto tree = ListTree(c.volume.drive);
        const std::wstring lost = std::wstring(1, wchar_t(c.volume.drive)) + L":\\" + kLostFolder;
        const auto folder = tree.find(lost);
        ASSERT_NE(folder, tree.end());
        EXPECT_EQ(folder->second.isDeleted, 1);
        EXPECT_EQ(folder->second.pid, 5u);
        // The empty orphan is dropped; the folder holds exactly what the manifest says.
        size_t inside = 0, expectedInside = 0;
        for (const auto& entry : tree) inside += entry.first.compare(0, lost.size() + 1, lost + L"\\") == 0;
        for (const Expected& e : ExpectedEntries(c.volume.manifest, c.volume.drive)) expectedInside += e.orphan;
        EXPECT_EQ(inside, expectedInside);
        EXPECT_EQ(CountRows(c.volume.drive, "fn='empty.txt'"), 0);
        // The root's own "." row is gone.
        EXPECT_EQ(CountRows(c.volume.drive, "fn='.' and isDir=1"), 0);
    }
}

// Names keep every character from scan to listing, whatever the code page.
TEST(NtfsScan, NamesKeepTheirCharacters) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(Describe(c));
        Recorder r;
        ASSERT_TRUE(r.Scan(c.volume.drive, c.deep));
        const auto tree = ListTree(c.volume.drive);
        const std::wstring root = std::wstring(1, wchar_t(c.volume.drive)) + L":\\";
        const struct {
            const wchar_t* path;
            const wchar_t* name;
        } names[] = {{L"文档\\报告-Отчёт-😀.txt", L"报告-Отчёт-😀.txt"},
                     {L"old\\sub\\Удалён-删除-🗑.bin", L"Удалён-删除-🗑.bin"},
                     {L"Папка\\данные.bin", L"данные.bin"},
                     {L"文档\\gone-已删除.bin", L"gone-已删除.bin"}};
        for (const auto& n : names) {
            const auto found = tree.find(root + n.path);
            ASSERT_NE(found, tree.end());
            EXPECT_EQ(found->second.name, n.name);
        }
        // fn_ext is taken from the whole name.
        EXPECT_EQ(CountRows(c.volume.drive, "fn_ext='txt' and fn like '报告-Отчёт-%'"), 1);
    }
}

TEST(NtfsScan, FewerThanAHundredRecordsStepEveryRecord) {
    Recorder r;
    ASSERT_TRUE(r.Scan('V', false));
    EXPECT_EQ(r.starts, 1);
    EXPECT_EQ(r.scale, 100u);
    ASSERT_GT(r.total, 16u);
    ASSERT_LT(r.total, 100u);
    ASSERT_EQ(r.steps.size(), r.total);
    for (size_t i = 0; i < r.steps.size(); ++i) EXPECT_EQ(r.steps[i], i + 1);
    EXPECT_EQ(r.dones, 1);
    EXPECT_FALSE(r.callbackAfterDone);
}

TEST(NtfsScan, DeepScanStepsOverClustersFromZero) {
    for (const Volume& v : {kTree, kTreeC512}) {
        Recorder r;
        ASSERT_TRUE(r.Scan(v.drive, true));
        EXPECT_EQ(r.scale, 1000u);
        // The sectors of 16 MiB but the last (the backup boot sector), in whole clusters.
        const uint64_t sectorsPerCluster = v.drive == 'V' ? 8 : 1;
        EXPECT_EQ(r.total, ((16u << 20) / 512 - 1) / sectorsPerCluster);
        const uint64_t every = r.total / 1000 ? r.total / 1000 : 1;
        ASSERT_FALSE(r.steps.empty());
        EXPECT_EQ(r.steps[0], 0u);
        ASSERT_EQ(r.steps.size(), (r.total + every - 1) / every);
        for (size_t i = 0; i < r.steps.size(); ++i) EXPECT_EQ(r.steps[i], i * every);
        EXPECT_EQ(r.dones, 1);
    }
}

// The deep scan finds a record wherever a copy lies: the mirror holds the first
// records of the table again, each its own row with its own position. (On the
// 512-byte-cluster volume mkntfs puts the mirror at an odd cluster, off the
// record grid that record positions can name.)
TEST(NtfsScan, DeepScanKeepsEveryCopyOfARecord) {
    for (const Volume& v : {kTree}) {
        Recorder r;
        ASSERT_TRUE(r.Scan(v.drive, true));
        EXPECT_EQ(CountRows(v.drive, "id=0 and fn='$MFT'"), 2);
        EXPECT_EQ(CountRows(v.drive, "id=0 and fn='$MFT' and record=(select min(record) from [" +
                                         std::string(1, v.drive) + "] where fn='$MFT')"),
                  1);
    }
}

TEST(NtfsScan, StoppedAtTheFirstStepKeepsNothingReadAfterIt) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(Describe(c));
        Recorder full;
        ASSERT_TRUE(full.Scan(c.volume.drive, c.deep));
        ASSERT_GT(CountRows(c.volume.drive, "1"), 20);
        // Both first steps come before any row: the quick scan's after its first
        // record (step 1), the deep scan's before cluster 0.
        Recorder r;
        r.stopAtStep = 1;
        ASSERT_TRUE(r.Scan(c.volume.drive, c.deep));
        EXPECT_EQ(r.steps.size(), 1u);
        EXPECT_EQ(r.dones, 1);
        EXPECT_FALSE(r.callbackAfterDone);
        // A second scan of the letter starts from an empty table.
        EXPECT_EQ(CountRows(c.volume.drive, "1"), 0);
    }
}

TEST(NtfsScan, RefusesWithoutEveryCallback) {
    Recorder full;
    ASSERT_TRUE(full.Scan('V', false));
    const int64_t rows = CountRows('V', "1");
    ASSERT_GT(rows, 20);
    const bool given[][3] = {{false, true, true}, {true, false, true}, {true, true, false}};
    for (bool deep : {false, true})
        for (const auto& g : given) {
            Recorder r;
            EXPECT_FALSE(r.ScanWith('V', deep, g[0], g[1], g[2]));
            EXPECT_EQ(r.starts + r.dones, 0);
            EXPECT_TRUE(r.steps.empty());
            EXPECT_EQ(CountRows('V', "1"), rows);
        }
}

}  // namespace
