// The quick scan on a master file table of just over 10,000 records in two runs,
// whose first run has a middle piece the scan cannot read: mapped past the end of
// the volume, or mapped nowhere (sparse). The records after that piece keep their
// record numbers as ids, so their folders are found and their paths stay; the
// progress steps over the unreadable positions as over any other.
//   X: gap.img (sound)   V: gap-outside.img   W: gap-sparse.img
// Sleuth Kit's listing of the sound volume is the truth for all three.
#include <gtest/gtest.h>

#include <string>

#include "Fixtures.h"
#include "ScanSupport.h"

using namespace scantest;

namespace {

struct Case {
    char drive;
    const char* gap;  // the records the patch made unreadable; null: none
    bool deep;
};

const Case kCases[] = {
    {'X', nullptr, false}, {'V', "ntfs-scan/gap-outside.gap", false}, {'W', "ntfs-scan/gap-sparse.gap", false},
    // The deep scan does not follow the table: it finds the piece's records too.
    {'V', nullptr, true},  {'W', nullptr, true},
};

struct Gap {
    uint64_t first = 0, count = 0;
    bool Holds(uint64_t record) const { return record >= first && record - first < count; }
};

Gap ReadGap(const char* name) {
    Gap g;
    if (!name) return g;
    // One row: first, count.
    const fixtures::Table t = fixtures::ReadTable(name);
    g.first = std::stoull(t.rows.at(0).at(0));
    g.count = std::stoull(t.rows.at(0).at(1));
    return g;
}

std::string Describe(const Case& c) { return std::string(1, c.drive) + (c.deep ? " deep" : " quick"); }

TEST(NtfsScanGap, EveryEntryPastTheUnreadablePieceKeepsItsPathAndId) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(Describe(c));
        const Gap gap = ReadGap(c.gap);
        if (c.gap) {
            ASSERT_GT(gap.count, 4000u);
        }
        Recorder r;
        ASSERT_TRUE(r.Scan(c.drive, c.deep));
        const auto tree = ListTree(c.drive);
        const auto fls = FlsEntries("ntfs-scan/gap.fls.tsv", c.drive);
        ASSERT_GT(fls.size(), 9950u);
        size_t past = 0, late = 0;
        for (const FlsEntry& e : fls) {
            if (gap.Holds(e.record)) continue;
            const auto found = tree.find(e.path);
            ASSERT_NE(found, tree.end()) << std::string(e.path.begin(), e.path.end());
            EXPECT_EQ(found->second.id, e.record);
            EXPECT_EQ(found->second.isDir != 0, e.folder);
            EXPECT_EQ(found->second.isDeleted == 1, e.deleted);
            past += e.record >= gap.first + gap.count;
            late += e.path.find(L"\\late") != std::wstring::npos;
        }
        // Both the rest of the first run and the second run lie past the piece.
        EXPECT_GT(past, 3000u);
        EXPECT_EQ(late, 5u);  // late, late\sub, late\sub\child.txt, late\a.txt, late\gone.bin
        // The piece's positions give no rows, and nothing else takes their ids.
        if (c.gap) {
            EXPECT_EQ(CountRows(c.drive, "id>=" + std::to_string(gap.first) +
                                             " and id<" + std::to_string(gap.first + gap.count)),
                      0);
        }
        // Nothing lost its folder (no entry past the piece has its folder in
        // it), so the lost-files folder holds nothing.
        EXPECT_EQ(CountRows(c.drive, "pid in (select id from [" + std::string(1, c.drive) + "] where fn='" +
                                         std::string("$已删除和丢失的文件") + "')"),
                  0);
    }
}

// Every position of the table counts for the progress, the unreadable ones too:
// the steps come every 100 positions up to the record count.
TEST(NtfsScanGap, ProgressCountsTheUnreadablePositions) {
    for (char drive : {'X', 'V', 'W'}) {
        SCOPED_TRACE(drive);
        Recorder r;
        ASSERT_TRUE(r.Scan(drive, false));
        ASSERT_GE(r.total, 10000u);
        ASSERT_LT(r.total, 10100u);
        ASSERT_EQ(r.steps.size(), r.total / 100);
        for (size_t i = 0; i < r.steps.size(); ++i) EXPECT_EQ(r.steps[i], 100 * (i + 1));
        EXPECT_EQ(r.dones, 1);
    }
}

// A step that falls due inside the unreadable piece can stop the scan there: the
// rows of the positions before the piece are kept, none after it.
TEST(NtfsScanGap, StoppedInsideTheUnreadablePiece) {
    for (const Case& c : kCases) {
        if (!c.gap || c.deep) continue;
        SCOPED_TRACE(Describe(c));
        const Gap gap = ReadGap(c.gap);
        Recorder full;
        ASSERT_TRUE(full.Scan(c.drive, false));
        const int64_t before = CountRows(c.drive, "id<" + std::to_string(gap.first));
        ASSERT_GT(before, 1000);

        // The 30th step: at position 3000, inside the piece (2000-6187).
        Recorder r;
        r.stopAtStep = 30;
        ASSERT_TRUE(r.Scan(c.drive, false));
        ASSERT_EQ(r.steps.size(), 30u);
        EXPECT_EQ(r.steps.back(), 3000u);
        EXPECT_TRUE(gap.Holds(r.steps.back()));
        EXPECT_EQ(r.dones, 1);
        EXPECT_EQ(CountRows(c.drive, "id<" + std::to_string(gap.first)), before);
        EXPECT_EQ(CountRows(c.drive, "id>=" + std::to_string(gap.first) + " and fn<>'" +
                                         std::string("$已删除和丢失的文件") + "'"),
                  0);
    }
}

}  // namespace
