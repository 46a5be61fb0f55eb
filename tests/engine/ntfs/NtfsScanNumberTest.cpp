// A record in use whose header names (0x2C) the number of another record in
// use, nothing else changed (tests/fixtures/ntfs/mft-damage ... claim), in
// copies of a volume of 1 KiB clusters grown in rounds (make-ntfs-map-volumes):
//   O: ntfs-map/stored-claim-one.img     in a run in which one record begins
//   P: ntfs-map/stored-claim-moved.img   in a run moved two clusters on in
//                                        both copies of record 0 (the proof
//                                        moves it back)
//   Q: ntfs-map/stored-claim-bad.img     a folder in a run whose first
//                                        record's sector fails (the
//                                        failing-reads preload): no record
//                                        bears the run out
//   R: ntfs-map/stored-claim-proven.img  in a run its records bear out
// and every record of a whole run naming numbers inside the table, from 16
// on (mft-damage ... renumber 3 =16), in copies of the volumes grown through
// the ntfs-3g driver in many runs: first the reserved records 16-23, which
// mkntfs formats naming 0 and no file uses, then records in use:
//   S: ntfs-map/odd-lownumber.img   512-byte clusters
//   T: ntfs-map/many-lownumber.img  4 KiB clusters
// Sleuth Kit's listing of the sound volume (fls -r -p) is the truth.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "ScanSupport.h"
#include "ScanTable.h"
#include "platform/Platform.h"

using namespace scantest;

namespace {

const char* const kFls = "ntfs-map/stored.fls.tsv";

struct Case {
    const char* where;
    char drive;
    bool firstSectorFails;  // the first sector of the first record of the damaged record's run
};

// What mft-damage told of the copy: the record damaged, the number it names,
// the first record of its run and that record's byte offset.
struct Claim {
    uint64_t record = 0, named = 0, first = 0, firstOffset = 0;
};

Claim ReadClaim(const char* where) {
    Claim c;
    std::ifstream in(fixtures::Path(std::string("ntfs-map/stored-claim-") + where + ".count"));
    EXPECT_TRUE(in >> c.record >> c.named >> c.first >> c.firstOffset) << where;
    return c;
}

// Makes the sector at `offset` of an image fail while it lives.
class FailingSector {
public:
    FailingSector(const std::string& image, uint64_t offset) {
        setenv("YOL_FAIL_READS", (fixtures::Path(image) + ":" + std::to_string(offset) + "+512").c_str(), 1);
    }
    ~FailingSector() { unsetenv("YOL_FAIL_READS"); }
};

// The names of the rows under `id`.
std::vector<std::string> NamesOf(char drive, uint64_t id) {
    CScanTable table(drive);
    std::vector<std::string> names;
    for (CSqliteQuery q = table.Database().ExecQuery(table.Sql(("select fn from [%c] where id=" + std::to_string(id)).c_str()));
         !q.Eof(); q.NextRow())
        names.push_back(q.GetStringField(0));
    return names;
}

// Every record keeps the number the map gives it, the damaged one and the one
// whose number it names alike, in both scans: each is one row under its own
// number, every entry is at its path (a folder's children under it), no row
// is under a number fls does not list its name at, and no id is given to two
// records.
// Where the first record of the run fails, that record and what lies under
// it are lost: they are left out of the comparison.
TEST(NtfsScanNumber, ADamagedNumberKeepsTheMapsNumber) {
    const Case cases[] = {{"one", 'O', false}, {"moved", 'P', false}, {"bad", 'Q', true}, {"proven", 'R', false}};
    const auto names = FlsNames(kFls);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const Claim claim = ReadClaim(c.where);
        ASSERT_TRUE(names.count(claim.record) && names.count(claim.named));
        ASSERT_NE(claim.record, claim.named);
        std::vector<FlsEntry> fls;
        std::wstring lost;
        for (const FlsEntry& e : FlsEntries(kFls, c.drive))
            if (c.firstSectorFails && e.record == claim.first) lost = e.path;
        for (const FlsEntry& e : FlsEntries(kFls, c.drive))
            if (lost.empty() || (e.path != lost && e.path.compare(0, lost.size() + 1, lost + L"\\") != 0))
                fls.push_back(e);
        ASSERT_GT(fls.size(), 1500u);
        for (const bool deep : {false, true}) {
            SCOPED_TRACE(deep ? "deep scan" : "quick scan");
            std::string image = std::string("ntfs-map/stored-claim-") + c.where + ".img";
            {
                std::unique_ptr<FailingSector> failing;
                if (c.firstSectorFails) failing.reset(new FailingSector(image, claim.firstOffset));
                Recorder r;
                ASSERT_TRUE(r.Scan(c.drive, deep));
            }
            for (const uint64_t id : {claim.record, claim.named}) {
                const std::vector<std::string> rows = NamesOf(c.drive, id);
                EXPECT_EQ(rows.size(), 1u) << "rows under " << id;
                for (const std::string& name : rows) EXPECT_TRUE(names.at(id).count(name)) << id << " " << name;
            }
            const FlsComparison seen = CompareWithFls(ListTree(c.drive), fls);
            EXPECT_EQ(seen.missing, 0u) << seen.examples;
            EXPECT_EQ(seen.wrong, 0u) << seen.examples;
            std::string examples;
            EXPECT_EQ(RowsUnderWrongNumber(c.drive, kFls, &examples), 0u) << examples;
            // Rows that share an id are copies of one record (the deep scan
            // lists each copy it finds: the mirror's, a stored table's).
            EXPECT_EQ(CountRows(c.drive, "id in (select id from [" + std::string(1, c.drive) +
                                             "] group by id having count(distinct fn || '|' || pid) > 1)"),
                      0);
        }
    }
}

// A run whose every record names another number inside the table, none of
// them its own and none the run's read a few records off, is still where the
// map puts those numbers: the numbers named are each held by the record at
// its own place (one in use naming it, or a reserved record mkntfs left naming
// 0 in a run its records bear out). Every record keeps the map's number in
// both scans, a folder of the run keeps its children under it, and no row
// goes under a number the header names.
TEST(NtfsScanNumber, AWholeRunNamingNumbersInTheTableKeepsTheMapsNumbers) {
    struct Run {
        char drive;
        const char* fls;
        const char* count;
    };
    const Run runs[] = {{'S', "ntfs-map/odd.fls.tsv", "ntfs-map/odd-lownumber.count"},
                        {'T', "ntfs-map/many.fls.tsv", "ntfs-map/many-lownumber.count"}};
    for (const Run& run : runs) {
        SCOPED_TRACE(run.drive);
        std::ifstream in(fixtures::Path(run.count));
        size_t renumbered = 0;
        ASSERT_TRUE(in >> renumbered);
        // Past the eight reserved numbers: records in use are named too.
        ASSERT_GT(renumbered, 8u);
        const auto fls = FlsEntries(run.fls, run.drive);
        ASSERT_GT(fls.size(), 1500u);
        for (const bool deep : {false, true}) {
            SCOPED_TRACE(deep ? "deep scan" : "quick scan");
            Recorder r;
            ASSERT_TRUE(r.Scan(run.drive, deep));
            const FlsComparison seen = CompareWithFls(ListTree(run.drive), fls);
            EXPECT_EQ(seen.checked, fls.size());
            EXPECT_EQ(seen.missing, 0u) << seen.examples;
            EXPECT_EQ(seen.wrong, 0u) << seen.examples;
            std::string examples;
            EXPECT_EQ(RowsUnderWrongNumber(run.drive, run.fls, &examples), 0u) << examples;
            EXPECT_EQ(CountRows(run.drive, "id in (select id from [" + std::string(1, run.drive) +
                                               "] group by id having count(distinct fn || '|' || pid) > 1)"),
                      0);
        }
    }
}

}  // namespace
