// The lookups the recovery writer makes: counts, child records, child rows under
// the stop flag, the lost-files folder and rows by record.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CatalogueFixture.h"
#include "CatalogueText.h"
#include "Engine.h"
#include "RecoveryLookups.h"
#include "ScanDatabase.h"

using namespace catalogue_test;

namespace {

// Drive letter passed both to Scan and to every lookup, so each test's lookups read the table that
// its own scan wrote.
constexpr char kDrive = 'V';

// Records are list positions: docs 1, a 2, b 3, sub 4, c 5, d 6, e 7, top.txt 8, empty 9.
void ScanTree() {
    // Folder takes a name, an id and a parent id; File also takes a size and a deleted flag. So
    // docs (20) holds a, b and sub (21), sub holds c, deleted d and e, and the root holds top.txt
    // and the childless empty (22).
    Scan(kDrive, {
                     Folder(L"docs", 20, kNtfsRoot),
                     File(L"a", 30, 20),
                     File(L"b", 31, 20),
                     Folder(L"sub", 21, 20),
                     File(L"c", 32, 21),
                     File(L"d", 33, 21, 100, true),
                     File(L"e", 34, 21),
                     File(L"top.txt", 35, kNtfsRoot),
                     Folder(L"empty", 22, kNtfsRoot),
                 });
}

// Collects what OnChild is handed. A stopAfter of zero never raises the stop flag.
struct Visit {
    std::vector<std::wstring> names;
    std::vector<FatEntryInfo> entries;
    std::wstring destination;
    size_t stopAfter = 0;
};

// Callback for ForEachChildRow. It copies each entry and keeps the last destination it was given.
// Once stopAfter children have arrived, it sets the global stop flag, which stays set until a test
// clears it.
void OnChild(const FatEntryInfo* child, const wchar_t* destination, void* context) {
    auto* v = static_cast<Visit*>(context);
    v->names.push_back(child->name);
    v->entries.push_back(*child);
    v->destination = destination;
    if (v->stopAfter && v->names.size() == v->stopAfter) g_bStopRecovery = 1;
}

}  // namespace

// Only files count: docs gives a, b, c, d and e (5), sub gives 3, file a counts itself as 1, and
// both an empty folder and an unknown record give 0.
TEST(RecoveryLookups, CountFilesToRecover) {
    ScanTree();
    struct Case {
        uint64_t record;
        int files;
    } cases[] = {{1, 5}, {4, 3}, {2, 1}, {9, 0}, {999, 0}};
    for (const Case& c : cases) EXPECT_EQ(CountFilesToRecover(kDrive, c.record), c.files) << c.record;
}

TEST(RecoveryLookups, CountEndsOnCycles) {
    // back-to-a reuses a's id 10 under b, and self is id 11 under itself. Counting from a must
    // still end, and must count f1 and f2 once each.
    Scan(kDrive, {
                     Folder(L"a", 10, kNtfsRoot),
                     Folder(L"b", 11, 10),
                     Folder(L"back-to-a", 10, 11),
                     Folder(L"self", 11, 11),
                     File(L"f1", 30, 10),
                     File(L"f2", 31, 11),
                 });
    EXPECT_EQ(CountFilesToRecover(kDrive, 1), 2);
}

TEST(RecoveryLookups, QueryChildRecords) {
    ScanTree();
    // Starting with 42 shows that the call replaces the vector's contents rather than appending to
    // them.
    std::vector<uint64_t> records{42};
    EXPECT_TRUE(QueryChildRecords(kDrive, 1, &records));
    EXPECT_EQ(records, (std::vector<uint64_t>{2, 3, 4}));
    // A folder with no children reports false and leaves the vector empty.
    EXPECT_FALSE(QueryChildRecords(kDrive, 9, &records));
    EXPECT_TRUE(records.empty());
    EXPECT_FALSE(QueryChildRecords(kDrive, 999, &records));
}

TEST(RecoveryLookups, ForEachChildRowFillsEntriesAndHonoursTheStopFlag) {
    ScanTree();
    g_bStopRecovery = 0;
    Visit all;
    EXPECT_TRUE(ForEachChildRow(kDrive, 21, L"/out/sub", OnChild, &all));
    EXPECT_EQ(all.names, (std::vector<std::wstring>{L"c", L"d", L"e"}));
    EXPECT_EQ(all.destination, L"/out/sub");
    // d is the second child of sub. A file scanned without explicit attributes reads back as 0x20.
    const FatEntryInfo& d = all.entries[1];
    EXPECT_EQ(d.id, 33u);
    EXPECT_EQ(d.pid, 21u);
    EXPECT_EQ(d.size, 100u);
    EXPECT_EQ(d.attributes, 0x20u);
    EXPECT_TRUE(d.isDeleted);
    EXPECT_FALSE(all.entries[0].isDeleted);
    EXPECT_EQ(d.firSector, 1006u);

    Visit stopped;
    stopped.stopAfter = 2;
    // The callback raises the flag after the second child, so the third child is skipped, yet the
    // call still reports true.
    EXPECT_TRUE(ForEachChildRow(kDrive, 21, L"/out", OnChild, &stopped));
    EXPECT_EQ(stopped.names.size(), 2u);

    Visit none;
    // With the flag still raised, the walk visits nothing but still returns true. The childless
    // folder 22 returns false whether the flag is set or not.
    EXPECT_TRUE(ForEachChildRow(kDrive, 21, L"/out", OnChild, &none)) << "the flag is still set";
    EXPECT_TRUE(none.names.empty());
    EXPECT_FALSE(ForEachChildRow(kDrive, 22, L"/out", OnChild, &none));
    g_bStopRecovery = 0;
    EXPECT_FALSE(ForEachChildRow(kDrive, 22, L"/out", OnChild, &none));
}

// docs is scanned as present, but its child sub (record 4) holds the deleted d, so sub's entry
// reports isDeleted.
TEST(RecoveryLookups, PresentFolderHoldingDeletedEntriesCountsAsDeleted) {
    ScanTree();
    g_bStopRecovery = 0;
    Visit v;
    ASSERT_TRUE(ForEachChildRow(kDrive, 20, L"/out", OnChild, &v));
    ASSERT_EQ(v.names, (std::vector<std::wstring>{L"a", L"b", L"sub"}));
    EXPECT_TRUE(v.entries[2].isDeleted) << "isDeleted 2 is not 0";
}

TEST(RecoveryLookups, LostFilesFolderAndRowsByRecord) {
    // The name mixes CJK, Cyrillic and a character outside the Basic Multilingual Plane, so it
    // checks that names survive storage and reading intact.
    const std::wstring name = L"\u6587\u4EF6-\u0444\u0430\u0439\u043B-\U0001F600.bin";
    // Parent 0x900 is not in the scan. The file is scanned with no deleted flag, yet it reads back
    // as deleted below.
    Entry e = File(name, 0x1234, 0x900, 77);  // an orphan: gathered under the lost-files folder
    e.created = 11;
    e.modified = 12;
    e.accessed = 13;
    e.attributes = 0x21;
    Scan(kDrive, {Folder(L"docs", 20, kNtfsRoot), e});  // records 1 and 2; the lost-files folder gets 3

    std::wstring lostName;
    EXPECT_TRUE(IsLostFilesFolder(kDrive, 3, &lostName));
    EXPECT_EQ(lostName, kLostFilesFolderName);
    EXPECT_FALSE(IsLostFilesFolder(kDrive, 1, &lostName));
    EXPECT_FALSE(IsLostFilesFolder(kDrive, 99, &lostName));

    FatEntryInfo entry;
    ASSERT_TRUE(QueryRowByRecord(kDrive, 2, &entry));
    EXPECT_EQ(entry.name, name);
    EXPECT_EQ(entry.id, 0x1234u);
    // The largest id scanned is 0x1234, so the lost-files folder takes 0x1235 and becomes this
    // entry's parent.
    EXPECT_EQ(entry.pid, 0x1235u) << "moved under the lost-files folder (largest id + 1)";
    EXPECT_EQ(entry.size, 77u);
    EXPECT_EQ(entry.created, 11u);
    EXPECT_EQ(entry.modified, 12u);
    EXPECT_EQ(entry.accessed, 13u);
    EXPECT_EQ(entry.attributes, 0x21u);
    EXPECT_TRUE(entry.isDeleted);
    EXPECT_EQ(entry.firSector, 1002u);
    EXPECT_FALSE(QueryRowByRecord(kDrive, 99, &entry));
}

// Within one folder, a repeated name gains " (n)" before its extension. A number that is already
// taken by another row's name is skipped: record 3 owns "_BC (2).TXT", so record 4 becomes "(3)"
// and record 6 becomes "(4)". Records 4 and 5 are the same entry (id 44), so they share one name.
TEST(RecoveryLookups, EntriesOfOneFolderSharingANameAreNamedApart) {
    // Records are list positions from 1.
    Entry copy = File(L"_BC.TXT", 44, 20, 400, true);
    Entry present = File(L"a.txt", 51, 20, 200, false);
    // The present a.txt keeps the plain name, so the deleted a.txt (record 7), listed earlier,
    // becomes "a (2).txt".
    present.record = 0;
    Scan(kDrive, {
                     Folder(L"docs", 20, kNtfsRoot),
                     File(L"_BC.TXT", 40, 20, 100, true),     // 2
                     File(L"_BC (2).TXT", 41, 20, 100, true), // 3: a name of its own
                     copy,                                     // 4
                     copy,                                     // 5: the same entry found twice
                     File(L"_BC.TXT", 45, 20, 500, true),     // 6
                     File(L"a.txt", 50, 20, 100, true),       // 7
                     present,                                  // 8
                     File(L"b.txt", 52, 20),                  // 9
                     File(L"_BC.TXT", 46, kNtfsRoot, 600, true),  // 10: another folder
                 });
    struct Case { uint64_t record; const wchar_t* name; };
    const Case cases[] = {
        {2, L"_BC.TXT"},      {3, L"_BC (2).TXT"}, {4, L"_BC (3).TXT"}, {5, L"_BC (3).TXT"},
        {6, L"_BC (4).TXT"},  {7, L"a (2).txt"},   {8, L"a.txt"},       {9, L"b.txt"},
        {10, L"_BC.TXT"},
    };
    for (const Case& c : cases) {
        FatEntryInfo entry;
        ASSERT_TRUE(QueryRowByRecord(kDrive, c.record, &entry)) << c.record;
        EXPECT_EQ(entry.name, c.name) << c.record;
    }
    // The name given (the NTFS writer's, from the record) is numbered the same
    // way, skipping the names of the folder's rows.
    struct Given { uint64_t record; const wchar_t* name; };
    // The number follows the record's rank within its group of shared names. Records 2, 4 and 6
    // give x.y, x (2).y and x (3).y. Record 7 ranks second after the present record 8. An unknown
    // record gets the name back unchanged.
    const Given given[] = {{2, L"x.y"}, {4, L"x (2).y"}, {6, L"x (3).y"}, {7, L"x (2).y"}, {8, L"x.y"}, {99, L"x.y"}};
    for (const Given& g : given) EXPECT_EQ(DistinctOutputName(kDrive, g.record, L"x.y"), g.name) << g.record;
    // A folder's children come named the same way.
    Visit visit;
    ASSERT_TRUE(ForEachChildRow(kDrive, 20, L"out", OnChild, &visit));
    EXPECT_EQ(visit.names, (std::vector<std::wstring>{L"_BC.TXT", L"_BC (2).TXT", L"_BC (3).TXT", L"_BC (3).TXT",
                                                      L"_BC (4).TXT", L"a (2).txt", L"a.txt", L"b.txt"}));
}

// The names a folder's entries share are read once per state of the catalogue
// they were read from: a catalogue opened anew (here, another database file
// whose table of the drive holds other rows, no scan between) is read again.
TEST(RecoveryLookups, SharedNamesAreReadAgainFromACatalogueOpenedAnew) {
    // The folder is cleared before the test so that databases left by an earlier run cannot supply
    // rows.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "yol-lookups-reopened";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string alone = (folder / "alone.db").string();
    const std::string shared = (folder / "shared.db").string();
    // The test restores the global database path at its end, so later tests open their usual
    // catalogue.
    const std::string before = g_strScanDbPath;
    struct Catalogue {
        // This holds a reference to alone or shared, which must outlive catalogues.
        const std::string& path;
        std::vector<Entry> rows;
        const wchar_t* nameOfRecord3;
    };
    // Record 3 is the entry 41 in both, alone under its name in the first,
    // beside the entry 40 of the same name in the second.
    const Catalogue catalogues[] = {
        {alone, {Folder(L"docs", 20, kNtfsRoot), File(L"x.txt", 40, 20), File(L"_BC.TXT", 41, 20)}, L"_BC.TXT"},
        {shared, {Folder(L"docs", 20, kNtfsRoot), File(L"_BC.TXT", 40, 20), File(L"_BC.TXT", 41, 20)}, L"_BC (2).TXT"},
    };
    // Each database is opened and scanned once, so each one's table holds only its own rows.
    for (const Catalogue& c : catalogues) {
        g_strScanDbPath = c.path;
        ASSERT_TRUE(OpenScanDatabase());
        Scan(kDrive, c.rows);
    }
    // Each opened again in turn, and asked.
    for (int round = 0; round < 2; ++round)
        for (const Catalogue& c : {catalogues[1], catalogues[0]}) {
            g_strScanDbPath = c.path;
            ASSERT_TRUE(OpenScanDatabase());
            FatEntryInfo entry;
            ASSERT_TRUE(QueryRowByRecord(kDrive, 3, &entry));
            EXPECT_EQ(entry.name, c.nameOfRecord3) << c.path;
            EXPECT_EQ(DistinctOutputName(kDrive, 3, L"_BC.TXT"), c.nameOfRecord3) << c.path;
        }
    // The original path is reopened before the temporary files are removed.
    g_strScanDbPath = before;
    ASSERT_TRUE(OpenScanDatabase());
    std::filesystem::remove_all(folder);
}
