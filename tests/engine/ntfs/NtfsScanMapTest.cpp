// Volumes whose master file table grew in many runs (record 0's runs reach past
// its first sector), written by the ntfs-3g driver, and copies whose map of
// the table is damaged (tests/fixtures/ntfs/mft-damage):
//   O: ntfs-map/odd.img          512-byte clusters, runs of odd start and length
//   P: ntfs-map/odd-torn.img     record 0's and the mirror's second sector zeroed
//   Q: ntfs-map/odd-shift.img    record 0's third run two clusters off
//   R: ntfs-map/odd-shift2.img   ... and the mirror's copy alike
//   S: ntfs-map/odd-bait.img     no map; the sector after each straddling
//                                record's first half ends with its sequence number
//   T: ntfs-map/many.img         4 KiB clusters, runs of a few clusters
//   U: ntfs-map/many-torn.img    record 0's and the mirror's second sector
//                                overwritten with another record's
//   V: ntfs-map/many-shift.img   record 0's third run two clusters off
//   W: ntfs-map/many-shift2.img  ... and the mirror's copy alike
//   X: ntfs-map/odd-torn0.img    record 0's second sector zeroed, the mirror's copy sound
//   Y: ntfs-map/odd-first.img    record 0's first run two clusters off, the mirror's copy sound
//   N: ntfs-map/odd-jump.img     in both copies, a run that begins mid-record
//                                pointed at the clusters of the run two after it
//   E: ntfs-map/odd-number.img   the folder grow's record naming another record's
//                                number in its header, the folder fill's a number
//                                past the table
//   F: ntfs-map/many-number.img  ... alike
//   G: ntfs-map/odd-renumber.img every record of record 0's fourth run naming
//                                its number + 1000000
//   H: ntfs-map/many-renumber.img ... alike
//   I: ntfs-map/odd-rival.img    record 0's third run two clusters off, the
//                                mirror's fifth run pointed at file data
//   J: ntfs-map/many-rival.img   ... alike
//   K: ntfs-map/odd-older.img    record 0's second sector torn, the mirror's copy
//                                an older record 0 (fewer runs), torn alike
//   L: ntfs-map/odd-cut.img      both copies' runs end inside a record whose name
//                                reaches past its first sector
//   M: ntfs-map/odd-stale.img    the mirror's copy an older record 0, sound; record
//                                0's second sector from a state between the two
//   A: ntfs-map/stored.img       1 KiB clusters, grown in rounds, holding an NTFS
//                                image and an exported table as files
//   B: ntfs-map/stored-long.img  a run's length two clusters too long (both
//                                copies), its tail over another run
//   D: ntfs-map/stored-run.img   a run pointed at the stored image (both copies)
// Sleuth Kit's listing of the sound volume (fls -r -p) is the truth: every row
// must carry a name fls lists at the row's number.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>

#include "Fixtures.h"
#include "RecoverSupport.h"
#include "ScanSupport.h"
#include "ScanTable.h"
#include "platform/Platform.h"

using namespace scantest;

namespace {

std::string Narrow(const std::wstring& text) { return platform::WideToUtf8(text); }

struct Volume {
    char drive;
    const char* fls;  // the sound volume's listing
};
const Volume kOdd{'O', "ntfs-map/odd.fls.tsv"}, kOddTorn{'P', "ntfs-map/odd.fls.tsv"},
    kOddShift{'Q', "ntfs-map/odd.fls.tsv"}, kOddShift2{'R', "ntfs-map/odd.fls.tsv"},
    kOddBait{'S', "ntfs-map/odd.fls.tsv"}, kMany{'T', "ntfs-map/many.fls.tsv"},
    kManyTorn{'U', "ntfs-map/many.fls.tsv"}, kManyShift{'V', "ntfs-map/many.fls.tsv"},
    kManyShift2{'W', "ntfs-map/many.fls.tsv"}, kOddTorn0{'X', "ntfs-map/odd.fls.tsv"},
    kOddFirst{'Y', "ntfs-map/odd.fls.tsv"}, kOddJump{'N', "ntfs-map/odd.fls.tsv"},
    kOddNumber{'E', "ntfs-map/odd.fls.tsv"}, kManyNumber{'F', "ntfs-map/many.fls.tsv"},
    kOddRenumber{'G', "ntfs-map/odd.fls.tsv"}, kManyRenumber{'H', "ntfs-map/many.fls.tsv"},
    kOddRival{'I', "ntfs-map/odd.fls.tsv"}, kManyRival{'J', "ntfs-map/many.fls.tsv"},
    kOddOlder{'K', "ntfs-map/odd.fls.tsv"}, kOddCut{'L', "ntfs-map/odd.fls.tsv"},
    kOddStale{'M', "ntfs-map/odd.fls.tsv"}, kStored{'A', "ntfs-map/stored.fls.tsv"},
    kStoredLong{'B', "ntfs-map/stored.fls.tsv"}, kStoredRun{'D', "ntfs-map/stored.fls.tsv"};

// Every name fls lists at each record number (deleted and orphaned ones, and
// streams' files, included).
std::map<uint64_t, std::set<std::string>> FlsNames(const char* table) {
    std::ifstream in(fixtures::Path(table));
    std::map<uint64_t, std::set<std::string>> names;
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        // type, deleted, record, path
        const size_t a = line.find('\t'), b = line.find('\t', a + 1), c = line.find('\t', b + 1);
        if (c == std::string::npos) continue;
        std::string leaf = line.substr(c + 1);
        leaf = leaf.substr(leaf.rfind('/') == std::string::npos ? 0 : leaf.rfind('/') + 1);
        leaf = leaf.substr(0, leaf.find(':'));
        names[std::stoull(line.substr(b + 1, c - b - 1))].insert(leaf);
    }
    return names;
}

// Rows of the drive's table whose name fls does not list at the row's id (ids
// of the deep scan's unnumbered records aside); the first few in *examples.
size_t RowsUnderWrongNumber(char drive, const char* fls, std::string* examples) {
    const auto truth = FlsNames(fls);
    CScanTable table(drive);
    size_t wrong = 0;
    for (CSqliteQuery q = table.Database().ExecQuery(table.Sql("select fn,id from [%c]")); !q.Eof(); q.NextRow()) {
        const std::string name = q.GetStringField(0);
        const uint64_t id = uint64_t(q.GetInt64Field(1));
        if (name == Narrow(kLostFolder) || id >= (uint64_t(1) << 48)) continue;
        const auto at = truth.find(id);
        if (at != truth.end() && at->second.count(name)) continue;
        if (++wrong <= 3) *examples += "\n  " + std::to_string(id) + " " + name;
    }
    return wrong;
}

struct Case {
    const Volume* volume;
    bool deep;
};
std::string Describe(const Case& c) { return std::string(1, c.volume->drive) + (c.deep ? " deep" : " quick"); }

// Whatever the map, no row carries a name under a number that is not its
// record's: a record read where a wrong run puts another number goes under
// its own, and a record without a sound second half is not completed with a
// sector that only a matching sequence number vouches for.
TEST(NtfsScanMap, NoRowUnderAnotherRecordsNumber) {
    const Case cases[] = {{&kOdd, false},       {&kOdd, true},        {&kOddTorn, false},  {&kOddTorn, true},
                          {&kOddShift, false},  {&kOddShift2, false}, {&kOddBait, true},   {&kMany, false},
                          {&kManyTorn, false},  {&kManyTorn, true},   {&kManyShift, false}, {&kManyShift2, false},
                          {&kOddTorn0, false},  {&kOddFirst, false},  {&kOddJump, false}, {&kOddJump, true},
                          {&kStored, false},    {&kStoredLong, false}, {&kStoredRun, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c));
        Recorder r;
        if (!r.Scan(c.volume->drive, c.deep)) {
            ADD_FAILURE() << "the scan failed";
            continue;
        }
        EXPECT_GT(CountRows(c.volume->drive, "1"), 1500);
        std::string examples;
        EXPECT_EQ(RowsUnderWrongNumber(c.volume->drive, c.volume->fls, &examples), 0u) << examples;
    }
}

// Every entry at its path, as on the sound volume, and no row under another
// record's number, whatever of the map is damaged:
// - a run moved in record 0 gives way to the mirror's copy; moved in both,
//   the records say where it lies (quick);
// - one damaged field, or one copy of record 0 worse than the other, never
//   outweighs what agrees around it: a record whose header alone names
//   another number (one elsewhere in the table, or one past it; every record
//   of a run so) stays where the map puts it, its folder's entries under it;
//   record 0 with a run the records move back wins over a mirror's copy that
//   maps table records on file data; a torn record 0 as written wins over an
//   older, shorter, torn mirror's copy;
// - without a map of the table (or beyond what a torn record 0 maps, also
//   for the record inside which the map ends), the deep scan finds a
//   straddling record's second half where the table's numbering puts it, no
//   name spliced from a foreign sector.
TEST(NtfsScanMap, EveryEntryAtItsPath) {
    std::ifstream in(fixtures::Path("ntfs-map/odd-bait.count"));
    size_t baited = 0;
    ASSERT_TRUE(in >> baited);
    ASSERT_GE(baited, 5u);
    const Case cases[] = {{&kOddShift, false},     {&kOddShift2, false},   {&kManyShift, false},
                          {&kManyShift2, false},   {&kOddFirst, false},    {&kOddNumber, false},
                          {&kOddNumber, true},     {&kManyNumber, false},  {&kManyNumber, true},
                          {&kOddRenumber, false},  {&kOddRenumber, true},  {&kManyRenumber, false},
                          {&kManyRenumber, true},  {&kOddRival, false},    {&kOddRival, true},
                          {&kManyRival, false},    {&kManyRival, true},    {&kOddOlder, false},
                          {&kOddOlder, true},      {&kOddBait, true},      {&kOddTorn, true},
                          {&kOddCut, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c));
        const auto fls = FlsEntries(c.volume->fls, c.volume->drive);
        ASSERT_GT(fls.size(), 1500u);
        Recorder r;
        ASSERT_TRUE(r.Scan(c.volume->drive, c.deep));
        const FlsComparison seen = CompareWithFls(ListTree(c.volume->drive), fls);
        EXPECT_EQ(seen.checked, fls.size());
        EXPECT_EQ(seen.missing, 0u) << seen.examples;
        EXPECT_EQ(seen.wrong, 0u) << seen.examples;
        std::string examples;
        EXPECT_EQ(RowsUnderWrongNumber(c.volume->drive, c.volume->fls, &examples), 0u) << examples;
    }
}

// A run that the records it holds contradict (they name numbers that another
// run holds) is never gathered across: the record that begins before it and
// ends in it is read to the end of its first half, and listed from that.
TEST(NtfsScanMap, RecordEndingInAContradictedRunKeepsItsFirstHalf) {
    std::ifstream in(fixtures::Path("ntfs-map/odd-jump.count"));
    uint64_t number = 0;
    ASSERT_TRUE(in >> number);
    const auto truth = FlsNames(kOddJump.fls);
    ASSERT_TRUE(truth.count(number));
    Recorder r;
    ASSERT_TRUE(r.Scan(kOddJump.drive, false));
    CScanTable table(kOddJump.drive);
    const std::string select = "select fn from [%c] where id=" + std::to_string(number);
    CSqliteQuery q = table.Database().ExecQuery(table.Sql(select.c_str()));
    ASSERT_FALSE(q.Eof());
    EXPECT_TRUE(truth.at(number).count(q.GetStringField(0))) << q.GetStringField(0);
}

// Record 0 and the mirror's copy both torn where their runs go on: the quick
// scan still reads the table, and lists at its path every entry whose record
// the runs in their sound first stride map.
TEST(NtfsScanMap, BothCopiesTornListWhatTheirSoundStridesMap) {
    for (const auto& [v, reach] : {std::make_pair(&kOddTorn, "ntfs-map/odd-torn.reach"),
                                   std::make_pair(&kManyTorn, "ntfs-map/many-torn.reach")}) {
        SCOPED_TRACE(std::string(1, v->drive));
        std::ifstream in(fixtures::Path(reach));
        uint64_t mapped = 0;
        ASSERT_TRUE(in >> mapped);
        ASSERT_GT(mapped, 500u);
        std::vector<FlsEntry> fls;
        for (const FlsEntry& e : FlsEntries(v->fls, v->drive))
            if (e.record < mapped) fls.push_back(e);
        ASSERT_GT(fls.size(), 400u);
        Recorder r;
        ASSERT_TRUE(r.Scan(v->drive, false));
        const FlsComparison seen = CompareWithFls(ListTree(v->drive), fls);
        EXPECT_EQ(seen.missing, 0u) << seen.examples;
        EXPECT_EQ(seen.wrong, 0u) << seen.examples;
    }
}

// The table's row after a scan of the drive: its size, and its data recovered
// (*recovered: whether the recovery answered true).
void RecoverTable(char drive, bool deep, uint64_t* size, std::string* bytes, bool* recovered) {
    Recorder r;
    ASSERT_TRUE(r.Scan(drive, deep));
    const auto tree = ListTree(drive);
    const auto row = tree.find(std::wstring(1, wchar_t(drive)) + L":\\$MFT");
    ASSERT_NE(row, tree.end());
    *size = row->second.size;
    const std::wstring out = recovertest::OutputFolder(std::string("map-mft-") + drive + (deep ? "d" : "q"));
    *recovered = recovertest::Recover(row->second.record, out, recovertest::Recording(), true, drive, true).result;
    ASSERT_TRUE(recovertest::ReadOutput(recovertest::Join(out, L"$MFT"), bytes));
}

// The table's own row where record 0 gave way to the mirror's copy (torn, or
// its first run moved): the copy's size, and the copy's runs recover the
// table as the sound volume holds it (record 0 itself aside, which the damage
// changed on the disk).
TEST(NtfsScanMap, TableRowAndDataFromTheCopyUsed) {
    auto recoverTable = [](char drive, bool deep, uint64_t* size, std::string* bytes) {
        bool recovered = false;
        RecoverTable(drive, deep, size, bytes, &recovered);
        EXPECT_TRUE(recovered);
    };
    uint64_t soundSize = 0;
    std::string sound;
    recoverTable(kOdd.drive, false, &soundSize, &sound);
    ASSERT_GT(soundSize, 1u << 20);
    ASSERT_EQ(sound.size(), soundSize);
    for (const Volume* v : {&kOddTorn0, &kOddFirst}) {
        for (bool deep : {false, true}) {
            SCOPED_TRACE(std::string(1, v->drive) + (deep ? " deep" : " quick"));
            uint64_t size = 0;
            std::string bytes;
            recoverTable(v->drive, deep, &size, &bytes);
            EXPECT_EQ(size, soundSize);
            EXPECT_EQ(bytes.size(), sound.size());
            EXPECT_TRUE(bytes.size() > 1024 &&
                        bytes.compare(1024, std::string::npos, sound, 1024, std::string::npos) == 0);
        }
    }
}

// Both copies of record 0 torn: the table's row and data are the map's, read
// from record 0 as written (its size, its runs as far as they were proven):
// the table's size, and its records as the sound volume holds them as far as
// the runs in the sound first stride reach.
TEST(NtfsScanMap, TableRowAndDataFromTheMapWhereBothCopiesAreTorn) {
    uint64_t soundSize = 0;
    std::string sound;
    bool recovered = false;
    RecoverTable(kOdd.drive, false, &soundSize, &sound, &recovered);
    ASSERT_EQ(sound.size(), soundSize);
    for (const auto& [v, reach] : {std::make_pair(&kOddTorn, "ntfs-map/odd-torn.reach"),
                                   std::make_pair(&kManyTorn, "ntfs-map/many-torn.reach")}) {
        uint64_t manySize = 0;
        std::string many;
        if (v == &kManyTorn) RecoverTable(kMany.drive, false, &manySize, &many, &recovered);
        const std::string& truth = v == &kManyTorn ? many : sound;
        std::ifstream in(fixtures::Path(reach));
        uint64_t mapped = 0;
        ASSERT_TRUE(in >> mapped);
        for (bool deep : {false, true}) {
            SCOPED_TRACE(std::string(1, v->drive) + (deep ? " deep" : " quick"));
            uint64_t size = 0;
            std::string bytes;
            RecoverTable(v->drive, deep, &size, &bytes, &recovered);
            EXPECT_EQ(size, truth.size());
            const size_t sure = std::min<size_t>(mapped * 1024, truth.size());
            ASSERT_GE(bytes.size(), sure);
            // Record 0 aside, which the damage changed on the disk.
            EXPECT_EQ(bytes.compare(1024, sure - 1024, truth, 1024, sure - 1024), 0);
        }
    }
}

}  // namespace

namespace {

// A run whose length is too long (its tail over the start of another run), or
// one pointed at an NTFS image stored as a file: the deep scan lists what it
// lists on the sound volume, every row at its path with its id, size and
// place. A record in the tail is not listed under the number the long run
// gives it (its own number stands where the map places one cluster at two
// numbers), and the stored image's records, in a run no record of the table
// bears out, keep their own numbers and take no host's row.
TEST(NtfsScanMap, DeepScanAsOnTheSoundVolumeWhereARunIsTooLongOrMapsAStoredImage) {
    Recorder sound;
    ASSERT_TRUE(sound.Scan(kStored.drive, true));
    const auto truth = ListTree(kStored.drive);
    ASSERT_GT(truth.size(), 1500u);
    for (const Volume* v : {&kStoredLong, &kStoredRun}) {
        SCOPED_TRACE(std::string(1, v->drive));
        Recorder r;
        ASSERT_TRUE(r.Scan(v->drive, true));
        const auto tree = ListTree(v->drive);
        size_t differ = 0;
        std::string examples;
        for (const auto& [path, row] : truth) {
            const auto at = tree.find(std::wstring(1, wchar_t(v->drive)) + path.substr(1));
            if (at != tree.end() && at->second.id == row.id && at->second.size == row.size &&
                at->second.record == row.record)
                continue;
            if (++differ <= 3) examples += "\n  " + Narrow(path);
        }
        EXPECT_EQ(differ, 0u) << examples;
        EXPECT_EQ(tree.size(), truth.size());
    }
}

// Row 0 is the record at the table's first cluster: a record naming 0 in the
// image or the table stored as files is no row of the host's table, in the
// deep scan of the sound volume and of copies whose map of the table is
// damaged; no host row other than row 0 is named $MFT.
TEST(NtfsScanMap, TableRowIsTheHostsOwn) {
    Recorder quick;
    ASSERT_TRUE(quick.Scan(kStored.drive, false));
    const auto tree = ListTree(kStored.drive);
    const auto mft = tree.find(L"A:\\$MFT");
    ASSERT_NE(mft, tree.end());
    ASSERT_GT(mft->second.size, 1u << 20);
    for (const Volume* v : {&kStored, &kStoredLong, &kStoredRun}) {
        SCOPED_TRACE(std::string(1, v->drive));
        Recorder r;
        ASSERT_TRUE(r.Scan(v->drive, true));
        EXPECT_GE(CountRows(v->drive, "fn='$MFT' and id=0 and pid=5"), 1);
        EXPECT_EQ(CountRows(v->drive, "fn='$MFT' and id<" + std::to_string(uint64_t(1) << 48) +
                                          " and not (id=0 and pid=5 and size=" +
                                          std::to_string(mft->second.size) + ")"),
                  0);
    }
}

// Record 0 torn, its second sector from an older state (runs that end
// halfway), the mirror's copy older still and sound: the quick scan lists at
// its path every entry whose record the runs of record 0 as written reach,
// not only those the mirror's copy maps.
TEST(NtfsScanMap, RecordZerosProvenRunsBeatAnOlderMirror) {
    std::ifstream in(fixtures::Path("ntfs-map/odd-stale.count"));
    uint64_t older = 0, current = 0, written = 0;
    ASSERT_TRUE(in >> older >> current >> written);
    ASSERT_GT(written, older + 200);
    std::vector<FlsEntry> fls;
    for (const FlsEntry& e : FlsEntries(kOddStale.fls, kOddStale.drive))
        if (e.record < written) fls.push_back(e);
    Recorder r;
    ASSERT_TRUE(r.Scan(kOddStale.drive, false));
    const FlsComparison seen = CompareWithFls(ListTree(kOddStale.drive), fls);
    EXPECT_EQ(seen.missing, 0u) << seen.examples;
    EXPECT_EQ(seen.wrong, 0u) << seen.examples;
    std::string examples;
    EXPECT_EQ(RowsUnderWrongNumber(kOddStale.drive, kOddStale.fls, &examples), 0u) << examples;
}

}  // namespace
