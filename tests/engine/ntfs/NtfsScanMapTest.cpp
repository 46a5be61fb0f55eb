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
//   M: ntfs-map/odd-astray.img   in both copies, the run after that record's first
//                                half pointed at file data (no FILE record there)
//   D: ntfs-map/many-nomirror.img record 1 (the mirror's own record) without its magic
// Sleuth Kit's listing of the sound volume (fls -r -p) is the truth: every row
// must carry a name fls lists at the row's number.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>

#include "Fixtures.h"
#include "NtfsVolume.h"
#include "RecoverSupport.h"
#include "ScanSupport.h"
#include "ScanTable.h"
#include "platform/Platform.h"

using namespace scantest;

namespace {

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
    kOddAstray{'M', "ntfs-map/odd.fls.tsv"}, kManyNoMirror{'D', "ntfs-map/many.fls.tsv"};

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
                          {&kOddAstray, false}, {&kOddAstray, true}};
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
//   name spliced from a foreign sector; so also where the run it ends in
//   lies where no record does (nothing proves or contradicts that run).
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
                          {&kOddCut, true},        {&kOddAstray, true}};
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

// The mirror's copy of record 0 is record 0's, as every copy goes by its
// record's number: also where record 1 cannot be read to map the mirror and
// the boot sector alone says where it lies. No $MFT under another id (in the
// lost-files folder).
TEST(NtfsScanMap, MirrorsCopyOfRecordZeroIsRowZero) {
    for (const Volume* v : {&kOdd, &kMany, &kManyNoMirror}) {
        SCOPED_TRACE(std::string(1, v->drive));
        Recorder r;
        ASSERT_TRUE(r.Scan(v->drive, true));
        CNtfsVolume* volume = GetNtfsVolume(v->drive, false);
        ASSERT_NE(volume, nullptr);
        const CNtfsBootSector& g = volume->BootSector();
        const uint64_t copy = RecordPositionOfOffset(g.mirrorLcn << g.clusterShift, g.recordShift);
        ASSERT_NE(copy, volume->TableRecordPosition());
        EXPECT_EQ(CountRows(v->drive, "record=" + std::to_string(copy) + " and id=0 and pid=5 and fn='$MFT'"), 1);
        EXPECT_EQ(CountRows(v->drive, "fn='$MFT' and (id<>0 or pid<>5)"), 0);
        EXPECT_EQ(CountRows(v->drive, "fn='$MFTMirr' and (id<>1 or pid<>5)"), 0);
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

// A record that begins in one run of the table and ends in the next, where a
// damaged map gives the next run wrong (both copies torn where its mapping
// pair lies, pointed at file data, pointed at another run's clusters) or
// where there is no map and the sector after its first half is bait: the
// deep scan gathers it whole from where the table's numbering puts its
// second half, and its recovery reads it as gathered, not through the map
// (nor the bait) again. Every file of the folder grow, whose records
// straddle runs for their long names, comes out sound with the bytes the
// fixture wrote into it ("small K\n" for grow/sK_...txt): none refused as
// unreadable, none written with another's bytes.
TEST(NtfsScanMap, ARecordTheDeepScanGatheredIsRecoveredAsGathered) {
    std::vector<std::string> written;
    for (const FlsEntry& e : FlsEntries(kOdd.fls, kOdd.drive)) {
        const std::wstring folder = std::wstring(1, wchar_t(kOdd.drive)) + L":\\grow\\";
        if (e.folder || e.deleted || e.path.compare(0, folder.size(), folder) != 0) continue;
        written.push_back(recovertest::Narrow(e.path.substr(folder.size())));
    }
    ASSERT_GT(written.size(), 1000u);
    for (const Volume* v : {&kOddTorn, &kOddAstray, &kOddJump, &kOddBait}) {
        SCOPED_TRACE(std::string(1, v->drive));
        Recorder r;
        ASSERT_TRUE(r.Scan(v->drive, true));
        const auto tree = ListTree(v->drive);
        const auto grow = tree.find(std::wstring(1, wchar_t(v->drive)) + L":\\grow");
        ASSERT_NE(grow, tree.end());
        const std::wstring out = recovertest::OutputFolder(std::string("map-gathered-") + v->drive);
        const recovertest::Recording rec =
            recovertest::Recover(grow->second.record, out, recovertest::Recording(), true, v->drive, true);
        // A folder answers false when any file below it is damaged or lost.
        EXPECT_TRUE(rec.result) << GetLastErrorCode();
        const auto files = recovertest::FilesBelow(out);
        size_t wrong = 0;
        std::string examples;
        for (const std::string& name : written) {
            const auto file = files.find("grow/" + name);
            const std::string truth = "small " + name.substr(1, name.find('_') - 1) + "\n";
            if (file != files.end() && file->second == truth) continue;
            if (++wrong <= 3) examples += "\n  " + name + (file == files.end() ? " missing" : " wrong");
        }
        EXPECT_EQ(wrong, 0u) << examples;
    }
}

}  // namespace

