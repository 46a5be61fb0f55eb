// Scans whose catalogue runs out of memory: SQLite's heap limit set below what
// the table of a volume of 10,000 records needs.
//   V: many.img
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Engine.h"
#include "ScanSupport.h"
#include "ScanTable.h"

using namespace scantest;

namespace {

// Sets SQLite's soft (the catalogue's planned ceiling) or hard heap limit and
// restores both when the test ends, however it ends. A hard limit lowers the
// soft one to it.
class HeapLimit {
public:
    HeapLimit(bool hard, int64_t limit)
        : m_hard(sqlite3_hard_heap_limit64(-1)), m_soft(sqlite3_soft_heap_limit64(-1)) {
        if (hard)
            sqlite3_hard_heap_limit64(limit);
        else
            sqlite3_soft_heap_limit64(limit);
    }
    ~HeapLimit() {
        sqlite3_hard_heap_limit64(m_hard);
        sqlite3_soft_heap_limit64(m_soft);
    }

private:
    int64_t m_hard;
    int64_t m_soft;
};

// The heap of the catalogue with the drive's table empty. The pages of a
// dropped table stay with the database for its next rows, until a vacuum.
int64_t HeapWithEmptyTable(char drive) {
    CScanTable table(drive);
    table.DropTable();
    table.Database().ExecDml("VACUUM");
    return sqlite3_memory_used();
}

}  // namespace

// Out of memory part-way, the scan still ends as a scan does (done once, rows
// committed and cleaned up) but answers false and leaves
// ENGINE_ERR_OUT_OF_MEMORY; the rows found until then list from the root, and
// the next scan with room finds everything again. Two limits: a planned
// ceiling whose share for rows ends the walk half-way, with room left for the
// indexes and the listing; and a hard limit below the reserve, where the walk
// ends at once.
TEST(NtfsScanMemory, RunningOutKeepsTheRowsFoundAndSaysSo) {
    struct Case {
        const char* what;
        bool deep;
        bool sqliteFails;
    } cases[] = {{"quick, the share for rows is full", false, false},
                 {"deep, the share for rows is full", true, false},
                 {"quick, hardly any room", false, true},
                 {"deep, hardly any room", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder full;
        ASSERT_TRUE(full.Scan('V', c.deep));
        const int64_t all = CountRows('V', "1");
        const size_t listedAll = ListTree('V').size();
        ASSERT_GT(all, 9000);
        const int64_t whole = sqlite3_memory_used();
        const int64_t empty = HeapWithEmptyTable('V');
        ASSERT_GT(whole, empty);
        const int64_t halfWay = empty + (whole - empty) / 2;
        // The share for rows ends half-way (the reserve is larger than the
        // rest of so small a limit).
        const int64_t limitBytes =
            c.sqliteFails ? empty + (whole - empty) * 3 / 4 : halfWay + CScanTable::kHeapReserveBytes;

        int64_t kept = 0;
        size_t listed = 0;
        {
            HeapLimit limit(c.sqliteFails, limitBytes);
            SetLastErrorCode(0);
            Recorder r;
            EXPECT_FALSE(r.Scan('V', c.deep));
            EXPECT_EQ(r.starts, 1);
            EXPECT_EQ(r.dones, 1);
            EXPECT_FALSE(r.callbackAfterDone);
            EXPECT_EQ(GetEngineError(), ENGINE_ERR_OUT_OF_MEMORY);
            kept = CountRows('V', "1");
            if (!c.sqliteFails) listed = ListTree('V').size();
        }
        EXPECT_GT(kept, 0);
        EXPECT_LT(kept, all);
        if (!c.sqliteFails) {
            EXPECT_GT(kept, all / 4);
            EXPECT_GT(listed, 100u) << "the rows found are listed from the root";
            EXPECT_LT(listed, listedAll);
        }
        // With room again the rows found stay listable (the indexes may be missing).
        EXPECT_FALSE(ListTree('V').empty());

        SetLastErrorCode(0);
        Recorder again;
        EXPECT_TRUE(again.Scan('V', c.deep));
        EXPECT_EQ(GetEngineError(), 0);
        EXPECT_EQ(CountRows('V', "1"), all);
    }
}
