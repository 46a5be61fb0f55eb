// ListFolder: order, merging, step flags, filters, hidden empty folders and the
// callbacks' contract.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "CatalogueFixture.h"
#include "FolderListing.h"
#include "ScanTable.h"

using namespace catalogue_test;

namespace {

constexpr char kDrive = 'S';

}  // namespace

// The names run from ASCII through two- and three-byte UTF-8 forms to a four-byte one, so the
// expected order shows byte order.
TEST(FolderListing, OrderIsFoldersHoldingFoldersThenFoldersThenFilesByName) {
    Scan(kDrive, {
                     File(L"b.txt", 30, kNtfsRoot),
                     Folder(L"A", 20, kNtfsRoot),  // holds only files
                     File(L"in-a.txt", 21, 20),
                     Folder(L"Z", 22, kNtfsRoot),  // holds a folder
                     Folder(L"sub", 23, 22),
                     File(L"\U0001F600.txt", 31, kNtfsRoot),
                     File(L"\u4E2D.txt", 32, kNtfsRoot),
                     File(L"\uFF01.txt", 33, kNtfsRoot),
                     File(L"a.txt", 34, kNtfsRoot),
                     File(L"B.txt", 35, kNtfsRoot),
                     File(L"\u00E9.txt", 36, kNtfsRoot),
                 });
    const Listing listing = List(kDrive, kNtfsRoot);
    // Names sort by code point (UTF-8 byte order): upper case before lower case,
    // U+FF01 before an emoji (UTF-16 unit order would put the emoji first).
    const std::vector<std::wstring> expected = {L"Z",           L"A",           L"B.txt",         L"a.txt",
                                                L"b.txt",       L"\u00E9.txt",  L"\u4E2D.txt",    L"\uFF01.txt",
                                                L"\U0001F600.txt"};
    EXPECT_EQ(Names(listing), expected);
    // isDir carries the group: 2 for Z, which holds a folder, and 1 for A, which does not. Files
    // carry 0.
    EXPECT_EQ(listing.rows[0].row.isDir, 2);
    EXPECT_EQ(listing.rows[1].row.isDir, 1);
}

TEST(FolderListing, RowsOfOneNameMergeButAFileAndAFolderOfOneNameBothShow) {
    Scan(kDrive, {
                     File(L"a.txt", 30, kNtfsRoot, 111, true),
                     File(L"a.txt", 31, kNtfsRoot, 222, false),
                     File(L"a.txt", 32, kNtfsRoot, 333, true),
                     Folder(L"x", 20, kNtfsRoot),
                     File(L"x", 33, kNtfsRoot),
                 });
    const Listing listing = List(kDrive, kNtfsRoot);
    // The three a.txt rows merge into one, so the start count is 3, not 5.
    EXPECT_EQ(listing.startCount, 3);
    // The folder x comes first with the folders, and the file x comes among the files, after
    // a.txt.
    ASSERT_EQ(Names(listing), (std::vector<std::wstring>{L"x", L"a.txt", L"x"}));
    EXPECT_EQ(listing.rows[0].row.isDir, 1);
    EXPECT_EQ(listing.rows[2].row.isDir, 0);
    EXPECT_EQ(listing.rows[1].row.size, 222u) << "the present row stands for the merged name";
    EXPECT_EQ(listing.rows[1].row.isDeleted, 0);
}

TEST(FolderListing, EntriesWhoseNamesAreOnlyPartlyKnownAreEachListedButCopiesOfOneMerge) {
    // Deleted 8.3 names have lost their first letter; U+FFFD stands for bytes
    // the code page could not read. Only copies of one entry (same id, size and
    // times, as a folder walked twice gives them) merge; names known whole
    // merge as before.
    Entry copy = File(L"_OPY.TXT", 44, kNtfsRoot, 400, true);
    Scan(kDrive, {
                     File(L"_BC.TXT", 40, kNtfsRoot, 100, true),
                     File(L"_BC.TXT", 41, kNtfsRoot, 200, true),
                     File(L"\uFFFD\uFFFD.TXT", 42, kNtfsRoot, 300, false),
                     File(L"\uFFFD\uFFFD.TXT", 43, kNtfsRoot, 310, false),
                     copy,
                     copy,
                     File(L"_long deleted name.txt", 45, kNtfsRoot, 500, true),
                     File(L"_long deleted name.txt", 46, kNtfsRoot, 510, true),
                     File(L"whole.txt", 47, kNtfsRoot, 600, true),
                     File(L"whole.txt", 48, kNtfsRoot, 610, false),
                 });
    const Listing listing = List(kDrive, kNtfsRoot);
    EXPECT_EQ(Names(listing), (std::vector<std::wstring>{L"_BC.TXT", L"_BC.TXT", L"_OPY.TXT",
                                                         L"_long deleted name.txt", L"whole.txt",
                                                         L"\uFFFD\uFFFD.TXT", L"\uFFFD\uFFFD.TXT"}));
    // Both _BC.TXT rows and both U+FFFD rows stay apart, having different ids and sizes. The two
    // copies of one entry give a single _OPY.TXT, and the long deleted name and whole.txt merge as
    // whole names do.
    EXPECT_EQ(listing.startCount, 7);
    std::set<uint64_t> sizes;
    for (const ListedRow& r : listing.rows) sizes.insert(r.row.size);
    // Six sizes are pinned. The seventh is 500 or 510, whichever deleted _long row stands for the
    // merge, and whole.txt shows its present row's 610.
    for (uint64_t size : {100, 200, 300, 310, 400, 610}) EXPECT_EQ(sizes.count(size), 1u) << size;
    EXPECT_EQ(sizes.size(), 7u);
}

// Each column gets a distinct value, so a swapped or truncated column shows up.
TEST(FolderListing, RowCarriesEveryColumn) {
    Entry e = File(L"r.bin", 0x123456789ull, kNtfsRoot, 0x100000000ull);
    e.created = 0x01D0000000000001ull;
    e.modified = 0x01D0000000000002ull;
    e.accessed = 0x01D0000000000003ull;
    e.attributes = 0x21;
    // An explicit record overrides the fixture's positional default. Values above 32 bits in size,
    // id and record check that no half is lost.
    e.record = 0x200000001ull;
    Scan(kDrive, {e});
    const Listing listing = List(kDrive, kNtfsRoot);
    ASSERT_EQ(listing.rows.size(), 1u);
    const FileRow& r = listing.rows[0].row;
    EXPECT_EQ(listing.rows[0].path, L"S:\\");
    EXPECT_EQ(r.size, 0x100000000ull);
    EXPECT_EQ(r.created, e.created);
    EXPECT_EQ(r.modified, e.modified);
    EXPECT_EQ(r.accessed, e.accessed);
    EXPECT_EQ(r.attributes, 0x21u);
    EXPECT_EQ(r.id, 0x123456789ull);
    EXPECT_EQ(r.pid, kNtfsRoot);
    EXPECT_EQ(r.isDeleted, 0);
    EXPECT_EQ(r.isDir, 0);
    EXPECT_EQ(r.record, 0x200000001ull);
    // firSector is the fixture's 1000 + n for the only entry, with n being 1.
    EXPECT_EQ(r.firSector, 1001u);
}

TEST(FolderListing, StepFlagComesAboutAHundredTimes) {
    struct Case {
        int rows;
        int step;
    } cases[] = {{250, 2}, {50, 1}, {100, 1}, {1000, 10}};
    for (const Case& c : cases) {
        std::vector<Entry> entries;
        for (int i = 0; i < c.rows; ++i) entries.push_back(File(L"f" + std::to_wstring(10000 + i), 100 + i, kNtfsRoot));
        // Each case rescans, replacing the previous case's rows.
        Scan(kDrive, entries);
        const Listing listing = List(kDrive, kNtfsRoot);
        ASSERT_EQ(static_cast<int>(listing.rows.size()), c.rows);
        EXPECT_EQ(listing.startCount, c.rows);
        EXPECT_EQ(listing.startScale, 100);
        int flagged = 0;
        for (const ListedRow& r : listing.rows) {
            // Indexes count from 0. With step 2 over 250 rows, indexes 0, 2, ..., 248 are flagged,
            // 125 in all, which the check below computes as a rounded-up division.
            EXPECT_EQ(r.step, r.index % c.step == 0) << c.rows << " rows, index " << r.index;
            flagged += r.step;
        }
        EXPECT_EQ(flagged, (c.rows + c.step - 1) / c.step);
    }
}

TEST(FolderListing, CallbackOrderAndStop) {
    Scan(kDrive, {File(L"a", 30, kNtfsRoot), File(L"b", 31, kNtfsRoot), File(L"c", 32, kNtfsRoot)});
    const Listing whole = List(kDrive, kNtfsRoot);
    EXPECT_TRUE(whole.result);
    EXPECT_EQ(whole.events, (std::vector<std::string>{"start 3", "row", "row", "row", "done"}));
    // stopAfter 2 answers false to the second row. No third row is asked for, yet done still comes
    // and the result stays true.
    const Listing stopped = List(kDrive, kNtfsRoot, 0, nullptr, false, 2);
    EXPECT_TRUE(stopped.result);
    EXPECT_EQ(stopped.events, (std::vector<std::string>{"start 3", "row", "row", "done"}));
}

TEST(FolderListing, EmptyFolderOrNeverScannedDriveGivesNoCallback) {
    Scan(kDrive, {Folder(L"empty", 20, kNtfsRoot)});
    // An empty folder gives false, without even the start or done callback.
    const Listing empty = List(kDrive, 20);
    EXPECT_FALSE(empty.result);
    EXPECT_TRUE(empty.events.empty());

    // probe is opened without a drive, only to reach the database.
    CScanTable probe;
    // The drive's table is dropped first so the drive counts as never scanned.
    probe.Database().ExecDml("drop table if exists [B]");
    const Listing never = List('B', 0);
    EXPECT_FALSE(never.result);
    EXPECT_TRUE(never.events.empty());
    EXPECT_TRUE(probe.Database().TableExists("B")) << "listing creates the drive's empty table";
}

TEST(FolderListing, FolderIdZeroMeansFive) {
    Scan(kDrive, {File(L"under5", 30, 5), Folder(L"f", 2, 5), File(L"under2", 31, 2)}, 5);
    // f (id 2) and under5 sit under 5 and are listed; under2 lies inside f.
    EXPECT_EQ(Names(List(kDrive, 0)), (std::vector<std::wstring>{L"f", L"under5"}));
}

TEST(FolderListing, NullCallbacksAreRefused) {
    Scan(kDrive, {File(L"a", 30, kNtfsRoot)});
    auto start = [](int, int, void*) {};
    auto row = [](const FileRow*, int, bool, void*) { return true; };
    auto done = [](void*) {};
    // Each of the three callbacks is required on its own, while the user pointer may be null.
    EXPECT_FALSE(ListFolder(kDrive, 5, 0, nullptr, row, done, 0, nullptr, false, nullptr));
    EXPECT_FALSE(ListFolder(kDrive, 5, 0, start, nullptr, done, 0, nullptr, false, nullptr));
    EXPECT_FALSE(ListFolder(kDrive, 5, 0, start, row, nullptr, 0, nullptr, false, nullptr));
    EXPECT_TRUE(ListFolder(kDrive, 5, 0, start, row, done, 0, nullptr, false, nullptr));
}

TEST(FolderListing, ExtensionFilterModes) {
    Scan(kDrive, {
                     Folder(L"dir.txt", 20, kNtfsRoot),
                     File(L"a.txt", 30, kNtfsRoot),
                     File(L"B.TXT", 31, kNtfsRoot),
                     File(L"c.jpg", 32, kNtfsRoot),
                     File(L"noext", 33, kNtfsRoot),
                     File(L"q.it's", 34, kNtfsRoot),
                 });
    // Mode 0 ignores the list, 1 hides the listed extensions and 2 shows only them. Folders always
    // show, as dir.txt does in every case. Extensions match without regard to ASCII case, so 'txt'
    // takes B.TXT, and noext is matched by none of the items, even the empty one.
    struct Case {
        int mode;
        const char* list;
        std::vector<std::wstring> names;
    } cases[] = {
        {0, nullptr, {L"dir.txt", L"B.TXT", L"a.txt", L"c.jpg", L"noext", L"q.it's"}},
        {0, "('txt')", {L"dir.txt", L"B.TXT", L"a.txt", L"c.jpg", L"noext", L"q.it's"}},
        {1, "('txt')", {L"dir.txt", L"c.jpg", L"noext", L"q.it's"}},
        {2, "('txt')", {L"dir.txt", L"B.TXT", L"a.txt"}},
        {2, "('jpg','txt')", {L"dir.txt", L"B.TXT", L"a.txt", L"c.jpg"}},
        {2, "('it's')", {L"dir.txt", L"q.it's"}},  // a quote inside an item is data
        {2, "('txt') or 1=1 --", {L"dir.txt"}},    // not SQL: one odd item that matches nothing
        {1, "('jpg','','it's')", {L"dir.txt", L"B.TXT", L"a.txt", L"noext"}},
        {2, "()", {L"dir.txt"}},
        {1, "()", {L"dir.txt", L"B.TXT", L"a.txt", L"c.jpg", L"noext", L"q.it's"}},
    };
    // The expected names keep the listing order: the folder first, then files by byte order, with
    // B.TXT before a.txt.
    for (const Case& c : cases)
        EXPECT_EQ(Names(List(kDrive, kNtfsRoot, c.mode, c.list)), c.names) << c.mode << " " << (c.list ? c.list : "");
}

TEST(FolderListing, ExtensionListParsing) {
    struct Case {
        const char* text;
        std::vector<std::string> items;
    } cases[] = {
        {"('jpg','jpeg','psd')", {"jpg", "jpeg", "psd"}},
        {"('JPG', 'png' )", {"jpg", "png"}},
        {"('','txt','')", {"txt"}},
        {"('a'b','c')", {"a'b", "c"}},
        {"(txt,doc)", {"txt", "doc"}},
        {"()", {}},
        {"", {}},
    };
    // Items are lowercased and trimmed, empty ones are dropped, a quote inside an item is kept,
    // and unquoted items are accepted. Empty text gives an empty list.
    for (const Case& c : cases) EXPECT_EQ(ParseExtensionList(c.text), c.items) << c.text;
    EXPECT_TRUE(ParseExtensionList(nullptr).empty());
}

TEST(FolderListing, HiddenEmptyFoldersKeepTheirIndex) {
    Scan(kDrive, {
                     Folder(L"a-empty", 20, kNtfsRoot),
                     Folder(L"b-full", 21, kNtfsRoot),
                     File(L"x.jpg", 30, 21),
                     File(L"c.txt", 31, kNtfsRoot),
                 });
    const Listing shown = List(kDrive, kNtfsRoot, 2, "('txt')", false);
    EXPECT_EQ(Names(shown), (std::vector<std::wstring>{L"a-empty", L"b-full", L"c.txt"}));
    // The folder whose only file the filter hides is still shown: it is not empty.
    const Listing hidden = List(kDrive, kNtfsRoot, 2, "('txt')", true);
    ASSERT_EQ(Names(hidden), (std::vector<std::wstring>{L"b-full", L"c.txt"}));
    // The start count includes the hidden a-empty, and the indexes keep its slot: b-full is 1 and
    // c.txt is 2.
    EXPECT_EQ(hidden.startCount, 3);
    EXPECT_EQ(hidden.rows[0].index, 1);
    EXPECT_EQ(hidden.rows[1].index, 2);
}
