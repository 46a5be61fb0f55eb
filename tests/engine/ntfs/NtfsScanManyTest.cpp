// The quick scan's schedule on a table of just over 10,000 records, and a table
// whose 100th record is damaged.
//   V: many.img   W: many-torn.img (the record at the 100th position lost its magic)
#include <gtest/gtest.h>

#include <set>

#include "ScanSupport.h"
#include "ScanTable.h"

using namespace scantest;

namespace {

std::set<uint64_t> Ids(char drive, const std::string& where) {
    CScanTable table(drive);
    std::set<uint64_t> ids;
    CSqliteQuery q = table.Database().ExecQuery(table.Sql(("select id from [%c] where " + where).c_str()));
    for (; !q.Eof(); q.NextRow()) ids.insert(q.GetUInt64Field(0));
    return ids;
}

TEST(NtfsScanMany, TenThousandRecordsStepEveryHundred) {
    for (char drive : {'V', 'W'}) {
        SCOPED_TRACE(drive);
        Recorder r;
        ASSERT_TRUE(r.Scan(drive, false));
        ASSERT_GE(r.total, 10000u);
        ASSERT_LT(r.total, 10100u);
        EXPECT_EQ(r.scale, 100u);
        // A step falls due on the damaged position as on any other.
        ASSERT_EQ(r.steps.size(), r.total / 100);
        for (size_t i = 0; i < r.steps.size(); ++i) EXPECT_EQ(r.steps[i], 100 * (i + 1));
        EXPECT_EQ(r.dones, 1);
    }
}

TEST(NtfsScanMany, EveryFileFoundWithItsDeletedMark) {
    Recorder r;
    ASSERT_TRUE(r.Scan('V', false));
    const auto expected = ExpectedEntries("ntfs-scan/many.tsv", 'V');
    ASSERT_GE(expected.size(), 9950u);
    const auto tree = ListTree('V');
    size_t deleted = 0;
    for (const Expected& e : expected) {
        const auto found = tree.find(e.path);
        ASSERT_NE(found, tree.end()) << e.manifestPath;
        EXPECT_EQ(found->second.isDeleted == 1, e.deleted) << e.manifestPath;
        EXPECT_EQ(found->second.id, e.record) << e.manifestPath;
        deleted += e.deleted;
    }
    EXPECT_GE(deleted, 9950u / 4);
    EXPECT_EQ(CountRows('V', "isDeleted=1"), int64_t(deleted));
}

// Stopped at its first step (after the 100th position), the scan keeps exactly
// the rows of the 99 positions before it, committed and cleaned up.
TEST(NtfsScanMany, StoppedAtTheFirstStepKeepsTheRowsBeforeIt) {
    for (char drive : {'V', 'W'}) {
        SCOPED_TRACE(drive);
        Recorder full;
        ASSERT_TRUE(full.Scan(drive, false));
        const std::set<uint64_t> before = Ids(drive, "id<99 and fn<>'" + std::string("$已删除和丢失的文件") + "'");
        ASSERT_GT(before.size(), 40u);

        Recorder r;
        r.stopAtStep = 1;
        ASSERT_TRUE(r.Scan(drive, false));
        ASSERT_EQ(r.steps, std::vector<uint64_t>{100});
        EXPECT_EQ(r.dones, 1);
        EXPECT_EQ(Ids(drive, "1"), before);
        // Cleaned up: the folder of the files has its depth and path, and is
        // marked as holding deleted files.
        EXPECT_EQ(CountRows(drive, "fn='m' and isDir=1 and isDeleted=2 and depth=1 and path='" +
                                       std::string(1, drive) + ":\\'"),
                  1);
    }
}

TEST(NtfsScanMany, DamagedRecordIsSkipped) {
    Recorder r;
    ASSERT_TRUE(r.Scan('W', false));
    EXPECT_TRUE(Ids('W', "id=99").empty());
    ASSERT_TRUE(r.Scan('V', false));
    EXPECT_EQ(Ids('V', "id=99").size(), 1u);
    EXPECT_EQ(CountRows('W', "1"), CountRows('V', "1") - 1);
}

}  // namespace
