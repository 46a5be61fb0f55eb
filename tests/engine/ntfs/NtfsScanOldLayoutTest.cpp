// The NTFS scans on volumes whose FILE records are in the NTFS 3.0 layout (no
// record number in the header), made by rewriting every record of real volumes
// (tests/fixtures/ntfs/old-layout): the scans must find what they find on the
// volume copied, with the same ids, and a record whose number cannot be known
// keeps an id of its own in the lost-files folder.
//   V: ntfs-scan/tree.img        W: its 3.0 copy
//   X: ntfs-scan/tree-c512.img   Y: its 3.0 copy (512-byte clusters, 1 KiB records)
//   R: ntfs/fragmented.img       S: its 3.0 copy (a table of many runs)
//   T: W whose table's own record and the mirror's copy of it lost their magic
//   U: W whose mirror's record (record 1) lost its magic
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "Fixtures.h"
#include "NtfsVolume.h"
#include "RecoverSupport.h"
#include "ScanSupport.h"
#include "ScanTable.h"
#include "platform/Platform.h"

using namespace scantest;

namespace {

struct Pair {
    char source;  // the volume as the tools wrote it
    char copy;    // every record rewritten in the 3.0 layout
    const char* what;
};

const Pair kPairs[] = {{'V', 'W', "tree"}, {'X', 'Y', "tree-c512"}, {'R', 'S', "fragmented"}};

// One catalogue row, every column the scans fill.
struct Row {
    std::string name;
    uint64_t size = 0, created = 0, modified = 0, accessed = 0, attributes = 0, id = 0, pid = 0;
    int isDeleted = 0, isDir = 0;
    uint64_t record = 0, firSector = 0;

    bool operator==(const Row& o) const {
        return name == o.name && size == o.size && created == o.created && modified == o.modified &&
               accessed == o.accessed && attributes == o.attributes && id == o.id && pid == o.pid &&
               isDeleted == o.isDeleted && isDir == o.isDir && record == o.record && firSector == o.firSector;
    }
    bool operator<(const Row& o) const {
        if (record != o.record) return record < o.record;
        if (id != o.id) return id < o.id;
        return name < o.name;
    }
};

std::ostream& operator<<(std::ostream& out, const Row& r) {
    return out << "{" << r.name << " size " << r.size << " id " << r.id << " pid " << r.pid << " deleted "
               << r.isDeleted << " dir " << r.isDir << " record " << r.record << " sector " << r.firSector
               << " attributes " << r.attributes << "}";
}

std::vector<Row> Rows(char drive) {
    CScanTable table(drive);
    CSqliteQuery q = table.Database().ExecQuery(table.Sql(
        "select fn,size,created,modified,accessed,attributes,id,pid,isDeleted,isDir,record,firSector from [%c]"));
    std::vector<Row> rows;
    for (; !q.Eof(); q.NextRow()) {
        Row r;
        r.name = q.GetStringField(0);
        r.size = q.GetUInt64Field(1);
        r.created = q.GetUInt64Field(2);
        r.modified = q.GetUInt64Field(3);
        r.accessed = q.GetUInt64Field(4);
        r.attributes = q.GetUInt64Field(5);
        r.id = q.GetUInt64Field(6);
        r.pid = q.GetUInt64Field(7);
        r.isDeleted = q.GetIntField(8);
        r.isDir = q.GetIntField(9);
        r.record = q.GetUInt64Field(10);
        r.firSector = q.GetUInt64Field(11);
        rows.push_back(r);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<Row> Scan(char drive, bool deep) {
    Recorder r;
    EXPECT_TRUE(r.Scan(drive, deep)) << drive;
    EXPECT_EQ(r.dones, 1);
    return Rows(drive);
}

// The id of the lost-files folder the clean-up made (0: none).
uint64_t LostFolderId(const std::vector<Row>& rows) {
    for (const Row& r : rows)
        if (r.pid == 5 && r.isDir && platform::Utf8ToWide(r.name) == kLostFolder) return r.id;
    return 0;
}

// The bytes RecoverEntry writes for the row at a record position.
std::string Recovered(char drive, uint64_t record) {
    const recovertest::Recording r =
        recovertest::Recover(record, recovertest::OutputFolder("ntfs-old-layout"), recovertest::Recording(), true,
                             drive, true);
    std::string bytes;
    if (!r.result || r.announced.size() != 1 || !recovertest::ReadOutput(r.announced[0], &bytes)) return "failed";
    return recovertest::Sha256Of(bytes);
}

// Record positions (record-size units) of the table's own record and of the
// mirror's copies, from the boot sector.
struct Places {
    uint64_t table = 0, mirror = 0;
};
Places PlacesOf(char drive) {
    CNtfsVolume* volume = GetNtfsVolume(drive, false);
    EXPECT_NE(volume, nullptr);
    if (!volume) return {};
    const CNtfsBootSector& g = volume->BootSector();
    return {g.mftPosition, (g.mirrorLcn << g.clusterShift) >> g.recordShift};
}

}  // namespace

// Every row of both scans is the row the same scan gives on the volume copied:
// name, times, sizes, flags, id, parent id, deleted mark, record position.
TEST(NtfsScanOldLayout, ScansListWhatTheyListOnTheVolumeCopied) {
    for (const Pair& p : kPairs) {
        for (bool deep : {false, true}) {
            SCOPED_TRACE(std::string(p.what) + (deep ? " deep" : " quick"));
            const std::vector<Row> expected = Scan(p.source, deep);
            const std::vector<Row> found = Scan(p.copy, deep);
            ASSERT_GT(expected.size(), 20u);
            EXPECT_EQ(found.size(), expected.size());
            size_t shown = 0;
            for (size_t i = 0; i < expected.size() && shown < 10; ++i) {
                if (i < found.size() && found[i] == expected[i]) continue;
                ++shown;
                ADD_FAILURE() << "expected " << expected[i] << "\n   found "
                              << (i < found.size() ? ::testing::PrintToString(found[i]) : "nothing");
            }
        }
    }
}

// Sleuth Kit lists each copy as it lists the volume copied (the fixture's
// builder checks that); the deep scan of the copy puts every entry it lists at
// its path with its record number and deleted mark.
TEST(NtfsScanOldLayout, DeepScanAgreesWithSleuthKit) {
    const struct {
        char drive;
        const char* fls;
        const char* manifest;
    } cases[] = {{'W', "ntfs-v30/tree.fls.tsv", "ntfs-scan/tree.tsv"},
                 {'Y', "ntfs-v30/tree-c512.fls.tsv", "ntfs-scan/tree-c512.tsv"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fls);
        Recorder r;
        ASSERT_TRUE(r.Scan(c.drive, true));
        const auto tree = ListTree(c.drive);
        const auto fls = FlsEntries(c.fls, c.drive);
        ASSERT_GE(fls.size(), 10u);
        for (const FlsEntry& e : fls) {
            SCOPED_TRACE(recovertest::Narrow(e.path));
            const auto found = tree.find(e.path);
            ASSERT_NE(found, tree.end());
            EXPECT_EQ(found->second.id, e.record);
            EXPECT_EQ(found->second.isDir != 0, e.folder);
            EXPECT_EQ(found->second.isDeleted == 1, e.deleted);
        }
        for (const Expected& e : ExpectedEntries(c.manifest, c.drive)) {
            SCOPED_TRACE(e.manifestPath);
            const auto found = tree.find(e.path);
            ASSERT_NE(found, tree.end());
            EXPECT_EQ(found->second.id, e.record);
        }
    }
}

// After a deep scan of a copy, every file with data that the deep scan of the
// volume copied lists is recovered from its row with the same bytes; live ones
// equal the manifest's.
TEST(NtfsScanOldLayout, FilesRecoverAfterADeepScan) {
    const char* manifests[] = {"ntfs-scan/tree.tsv", "ntfs-scan/tree-c512.tsv", "ntfs/fragmented.tsv"};
    for (size_t v = 0; v < 3; ++v) {
        const Pair& p = kPairs[v];
        SCOPED_TRACE(p.what);
        const std::vector<Row> expected = Scan(p.source, true);
        const std::vector<Row> found = Scan(p.copy, true);
        // The manifest's live files by record number: name and sha256.
        std::map<uint64_t, std::pair<std::string, std::string>> live;
        const fixtures::Table t = fixtures::ReadTable(manifests[v]);
        for (const auto& row : t.rows)
            if (row[5] == "file" && row[13] == "0") live[std::stoull(row[2])] = {row[1], row[7]};
        std::map<uint64_t, const Row*> byRecord;
        for (const Row& r : found) byRecord[r.record] = &r;
        size_t checked = 0, checkedLive = 0;
        // The fragmented volume holds a thousand files of one cluster: every
        // seventh of them is enough.
        const size_t stride = v == 2 ? 7 : 1;
        size_t candidate = 0;
        for (const Row& e : expected) {
            if (e.isDir || e.size == 0 || e.name[0] == '$' || candidate++ % stride) continue;
            SCOPED_TRACE(e.name);
            const auto f = byRecord.find(e.record);
            ASSERT_NE(f, byRecord.end());
            EXPECT_EQ(f->second->id, e.id);
            const std::string bytes = Recovered(p.copy, e.record);
            EXPECT_EQ(bytes, Recovered(p.source, e.record));
            // A live file's row may be marked deleted: its folder's row may be
            // missing, and then the file sits in the lost-files folder.
            const auto manifest = live.find(e.id);
            if (manifest != live.end() && manifest->second.first == e.name) {
                EXPECT_EQ(bytes, manifest->second.second);
                ++checkedLive;
            }
            ++checked;
        }
        EXPECT_GE(checked, 8u);
        EXPECT_GE(checkedLive, 4u);
    }
}

// With the table's own record and the mirror's copy of it spoilt, no record of
// the copy can be numbered: each keeps an id of its own, which meets no record
// number and no other row's id, and lands in the lost-files folder; every file
// with data the deep scan finds on the volume copied is found there and
// recovered with the same bytes.
TEST(NtfsScanOldLayout, UnnumberedRecordsKeepIdsOfTheirOwnInTheLostFiles) {
    const std::vector<Row> expected = Scan('V', true);
    const std::vector<Row> found = Scan('T', true);
    const Places places = PlacesOf('T');
    std::set<uint64_t> numbers, ids;
    for (const Row& e : expected) numbers.insert(e.id);
    const uint64_t lost = LostFolderId(found);
    ASSERT_NE(lost, 0u);
    std::map<uint64_t, const Row*> byRecord;
    for (const Row& r : found) {
        SCOPED_TRACE(::testing::PrintToString(r));
        EXPECT_TRUE(ids.insert(r.id).second) << "an id twice";
        EXPECT_EQ(numbers.count(r.id), 0u) << "the id of a record number";
        if (r.id == lost) continue;
        EXPECT_EQ(r.pid, lost);
        EXPECT_EQ(r.isDeleted, 1);
        byRecord[r.record] = &r;
    }
    size_t checked = 0;
    for (const Row& e : expected) {
        // The system files ($MFT and its mirror among them) hold the records
        // the copy rewrote: their names and sizes are compared, not their bytes.
        if (e.isDir || e.size == 0 || e.record == places.table || e.record == places.mirror) continue;
        SCOPED_TRACE(::testing::PrintToString(e));
        const auto f = byRecord.find(e.record);
        ASSERT_NE(f, byRecord.end()) << "dropped";
        EXPECT_EQ(f->second->name, e.name);
        EXPECT_EQ(f->second->size, e.size);
        if (e.name[0] != '$') {
            EXPECT_EQ(Recovered('T', e.record), Recovered('V', e.record));
            ++checked;
        }
    }
    EXPECT_GE(checked, 8u);
}

// With the mirror's record spoilt, the copies in the mirror cannot be told
// from records outside the table: they keep ids of their own in the lost-files
// folder, while every record of the table keeps its number and its place.
TEST(NtfsScanOldLayout, CopiesInAnUnmappedMirrorKeepIdsOfTheirOwn) {
    const std::vector<Row> expected = Scan('V', true);
    const std::vector<Row> found = Scan('U', true);
    const Places places = PlacesOf('U');
    const uint64_t spoilt = places.table + 1;
    const uint64_t lostExpected = LostFolderId(expected), lostFound = LostFolderId(found);
    ASSERT_NE(lostFound, 0u);
    std::set<uint64_t> numbers;
    for (const Row& e : expected) numbers.insert(e.id);
    std::map<uint64_t, const Row*> byRecord;
    for (const Row& r : found) byRecord[r.record] = &r;
    size_t inMirror = 0, inTable = 0;
    for (const Row& e : expected) {
        if (e.id == lostExpected || e.record == spoilt) continue;
        // The mirror holds copies of the first records (four on these volumes).
        const bool copy = e.record >= places.mirror && e.record < places.mirror + 4;
        // Empty files in the lost-files folder are not kept.
        if (copy && !e.isDir && e.size == 0) continue;
        SCOPED_TRACE(::testing::PrintToString(e));
        const auto f = byRecord.find(e.record);
        ASSERT_NE(f, byRecord.end()) << "dropped";
        const Row& r = *f->second;
        EXPECT_EQ(r.name, e.name);
        if (copy) {
            EXPECT_EQ(numbers.count(r.id), 0u) << "the id of a record number";
            EXPECT_EQ(r.pid, lostFound);
            EXPECT_EQ(r.isDeleted, 1);
            EXPECT_EQ(r.size, e.size);
            ++inMirror;
        } else {
            EXPECT_EQ(r.id, e.id);
            EXPECT_EQ(r.pid == lostFound, e.pid == lostExpected);
            if (e.pid != lostExpected) {
                EXPECT_EQ(r.pid, e.pid);
            }
            EXPECT_EQ(r.isDeleted, e.isDeleted);
            ++inTable;
        }
    }
    EXPECT_GE(inMirror, 3u);
    EXPECT_GE(inTable, 20u);
}
