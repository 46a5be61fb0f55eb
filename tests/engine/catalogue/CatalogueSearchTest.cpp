// SearchFiles and ResolveFolderPath: patterns, scopes, filters, the callbacks'
// contract, and walks that end on cycles of folder links.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CatalogueFixture.h"
#include "CatalogueSearch.h"
#include "ScanTable.h"
#include "platform/Platform.h"

using namespace catalogue_test;

namespace {

constexpr char kDrive = 'T';

// T:\ holds A (holds A1 with deep.txt, and a.txt), B (b.txt), root.txt, it's here.txt,
// 中.txt and 文件-файл-😀.txt.
void ScanTree() {
    // Folders have ids 20 to 22 and files ids 30 to 37. A.TXT sits in B beside b.txt, and the root
    // holds four .txt files directly, which the non-recursive scope test counts.
    Scan(kDrive, {
                     Folder(L"A", 20, kNtfsRoot),
                     Folder(L"A1", 21, 20),
                     File(L"deep.txt", 30, 21),
                     File(L"a.txt", 31, 20),
                     Folder(L"B", 22, kNtfsRoot),
                     File(L"b.txt", 32, 22),
                     File(L"root.txt", 33, kNtfsRoot),
                     File(L"it's here.txt", 34, kNtfsRoot),
                     File(L"\u4E2D.txt", 35, kNtfsRoot),
                     File(L"\u6587\u4EF6-\u0444\u0430\u0439\u043B-\U0001F600.txt", 36, kNtfsRoot),
                     File(L"A.TXT", 37, 22),
                 });
}

// Sorting lets a check compare names while ignoring the order in which the row callback saw them.
std::vector<std::wstring> Sorted(std::vector<std::wstring> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Every other field keeps SearchArgs' defaults: like rather than glob, deleted 0, no size filter,
// dateField -1 and root 5.
SearchArgs Args(const std::wstring& folder, const std::wstring& pattern, bool recurse = true) {
    SearchArgs a;
    a.folder = folder;
    a.pattern = pattern;
    a.recurse = recurse;
    return a;
}

}  // namespace

TEST(CatalogueSearch, Patterns) {
    ScanTree();
    struct Case {
        const wchar_t* pattern;
        bool glob;
        std::vector<std::wstring> names;
    } cases[] = {
        {L"%.txt", false, {L"A.TXT", L"a.txt", L"b.txt", L"deep.txt", L"it's here.txt", L"root.txt", L"\u4E2D.txt",
                           L"\u6587\u4EF6-\u0444\u0430\u0439\u043B-\U0001F600.txt"}},
        {L"a.txt", false, {L"A.TXT", L"a.txt"}},  // like ignores ASCII case
        {L"a.txt", true, {L"a.txt"}},             // glob does not
        {L"it's%", false, {L"it's here.txt"}},
        {L"_.txt", false, {L"A.TXT", L"a.txt", L"b.txt", L"\u4E2D.txt"}},  // "_" is one character, not one byte
        {L"*\u0444\u0430\u0439\u043B*", true, {L"\u6587\u4EF6-\u0444\u0430\u0439\u043B-\U0001F600.txt"}},
        {L"*[0-9]*", true, {L"A1"}},
    };
    for (const Case& c : cases) {
        SearchArgs a = Args(L"T:\\", c.pattern);
        a.glob = c.glob;
        // The pattern is printed as UTF-8 so a failure names its case.
        EXPECT_EQ(Sorted(Search(kDrive, a).names), Sorted(c.names)) << platform::WideToUtf8(c.pattern);
    }
}

TEST(CatalogueSearch, FlatSearchByTrailingSlashQ) {
    ScanTree();
    // Drive U gets its own table, so names holding a slash do not disturb the T tree.
    Scan('U', {File(L"/q", 40, kNtfsRoot), File(L"x/q", 41, kNtfsRoot), Folder(L"F", 20, kNtfsRoot),
               File(L"inner", 42, 20)});
    // "/q" alone is a scoped search for those two characters.
    SearchResult scoped = Search('U', Args(L"U:\\", L"/q"));
    EXPECT_EQ(scoped.names, (std::vector<std::wstring>{L"/q"}));
    // The scope folder's callback carries the path text exactly as it was given.
    EXPECT_EQ(scoped.folders.front(), "U:\\");
    // "*/q" is a flat glob search for "*": every row, no folder callback, empty paths.
    SearchArgs flat = Args(L"U:\\", L"*/q");
    flat.glob = true;
    SearchResult all = Search('U', flat);
    // F and inner, which lies in F, both come, so the flat search ignores folder scope and
    // recursion.
    EXPECT_EQ(Sorted(all.names), Sorted({L"/q", L"x/q", L"F", L"inner"}));
    EXPECT_TRUE(all.folders.empty());
    for (const std::wstring& p : all.paths) EXPECT_EQ(p, L"");
    EXPECT_EQ(all.events.front(), "begin");
    EXPECT_EQ(all.events.back(), "end");
    // A false answer ends a flat search.
    SearchResult stopped = Search('U', flat, std::string(), L"x/q");
    // The row answered false is still recorded, because the callback stores it before answering;
    // the end callback still follows.
    EXPECT_EQ(stopped.names, (std::vector<std::wstring>{L"/q", L"x/q"}));
    EXPECT_EQ(stopped.events.back(), "end");
}

TEST(CatalogueSearch, ScopesAndFolderCallbackOrder) {
    ScanTree();
    // With recurse false, only the scope folder gets a callback. Every row carries the scope path,
    // and the four .txt files in the root are found.
    SearchResult flatScope = Search(kDrive, Args(L"T:\\", L"%.txt", false));
    EXPECT_EQ(flatScope.folders, (std::vector<std::string>{"T:\\"}));
    EXPECT_EQ(flatScope.names.size(), 4u);
    for (const std::wstring& p : flatScope.paths) EXPECT_EQ(p, L"T:\\");

    SearchResult deep = Search(kDrive, Args(L"T:\\", L"%.txt"));
    // Folders come depth first: A1, below A, is walked before B.
    EXPECT_EQ(deep.folders, (std::vector<std::string>{"T:\\", "T:\\A\\", "T:\\A\\A1\\", "T:\\B\\"}));
    const auto at = std::find(deep.names.begin(), deep.names.end(), L"deep.txt") - deep.names.begin();
    EXPECT_EQ(deep.paths[at], L"T:\\A\\A1\\");
    EXPECT_EQ(deep.events.front(), "begin");
    EXPECT_EQ(deep.events[1], "folder T:\\");
    EXPECT_EQ(deep.events.back(), "end");

    // A % pattern also matches folder rows, so A1 is found by name as well as being walked.
    SearchResult fromA = Search(kDrive, Args(L"T:\\A\\", L"%"));
    EXPECT_EQ(fromA.folders, (std::vector<std::string>{"T:\\A\\", "T:\\A\\A1\\"}));
    EXPECT_EQ(Sorted(fromA.names), Sorted({L"A1", L"a.txt", L"deep.txt"}));
}

TEST(CatalogueSearch, RefusedFolderSkipsItsSubtreeAndStoppedRowsOnlyTheirFolder) {
    ScanTree();
    SearchResult skipped = Search(kDrive, Args(L"T:\\", L"%.txt"), "T:\\A\\");
    // A's own callback still comes and is answered false. A1 below it never gets one, so deep.txt
    // is missing while B's b.txt is found.
    EXPECT_EQ(skipped.folders, (std::vector<std::string>{"T:\\", "T:\\A\\", "T:\\B\\"}));
    EXPECT_EQ(std::count(skipped.names.begin(), skipped.names.end(), L"deep.txt"), 0);
    EXPECT_EQ(std::count(skipped.names.begin(), skipped.names.end(), L"b.txt"), 1);

    // A false row answer in the root ends the root's rows; A, A1 and B are still searched.
    SearchResult stopped = Search(kDrive, Args(L"T:\\", L"%.txt"), std::string(), L"root.txt");
    EXPECT_EQ(std::count(stopped.names.begin(), stopped.names.end(), L"it's here.txt"), 0);
    EXPECT_EQ(std::count(stopped.names.begin(), stopped.names.end(), L"deep.txt"), 1);
    EXPECT_EQ(stopped.folders.size(), 4u);
}

TEST(CatalogueSearch, SizeDeletedAndDateFilters) {
    Entry old = File(L"old.dat", 30, kNtfsRoot, 5);
    old.created = 1000;
    old.modified = 5000;
    Entry mid = File(L"mid.dat", 31, kNtfsRoot, 1048576, true);
    mid.created = 2000;
    mid.modified = 2000;
    Entry big = File(L"big.dat", 32, kNtfsRoot, 1048577);
    big.created = 3000;
    big.accessed = 3000;
    Scan(kDrive, {old, mid, big, File(L"4g.dat", 33, kNtfsRoot, 4294967296ull),
                  File(L"4g1.dat", 34, kNtfsRoot, 4294967297ull), Folder(L"dir.dat", 20, kNtfsRoot),
                  File(L"x.dat", 35, 20, 7, true)});
    struct Case {
        const char* what;
        SearchArgs args;
        std::vector<std::wstring> names;
    };
    auto args = [](auto tweak) {
        SearchArgs a = Args(L"T:\\", L"%.dat", false);
        tweak(a);
        return a;
    };
    // The cases fit KB bounds compared as bytes (KB times 1024), inclusive at both ends. 0..1024
    // KB takes mid but not big. 1025 KB, 1049600 bytes, already excludes big at 1048577, while
    // 4194304 KB keeps 4g.dat and drops 4g1.dat. Date ranges are inclusive too: created 1000..2000
    // takes old at 1000 and mid at 2000.
    const Case cases[] = {
        {"0 to 1024 KB", args([](SearchArgs& a) { a.useSize = true; a.minKB = 0; a.maxKB = 1024; }),
         {L"dir.dat", L"mid.dat", L"old.dat"}},
        {"up to 4 GiB", args([](SearchArgs& a) { a.useSize = true; a.minKB = 1025; a.maxKB = 4194304; }),
         {L"4g.dat"}},
        {"deleted only", args([](SearchArgs& a) { a.deleted = 1; }), {L"mid.dat"}},
        {"all but deleted (2 counts as not deleted)", args([](SearchArgs& a) { a.deleted = 2; }),
         {L"4g.dat", L"4g1.dat", L"big.dat", L"dir.dat", L"old.dat"}},
        {"created 1000..2000", args([](SearchArgs& a) { a.dateField = 0; a.from = 1000; a.to = 2000; }),
         {L"mid.dat", L"old.dat"}},
        {"modified 2000..6000", args([](SearchArgs& a) { a.dateField = 1; a.from = 2000; a.to = 6000; }),
         {L"mid.dat", L"old.dat"}},
        {"accessed 3000..3000", args([](SearchArgs& a) { a.dateField = 2; a.from = 3000; a.to = 3000; }),
         {L"big.dat"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Sorted(Search(kDrive, c.args).names), Sorted(c.names)) << c.what;
    // dir.dat holds a deleted file: it is marked 2 and passes "all but deleted".
    SearchArgs within = Args(L"T:\\dir.dat\\", L"%", false);
    within.deleted = 1;
    // Only x.dat comes, since the scope is dir.dat's contents and the folder row itself lies
    // outside it.
    EXPECT_EQ(Search(kDrive, within).names, (std::vector<std::wstring>{L"x.dat"}));
}

TEST(CatalogueSearch, ResolveFolderPath) {
    const std::wstring backslashTrail = L"\u4E57";  // 乗: its GBK form ends in byte 0x5C, a backslash
    Scan(kDrive, {
                     Folder(L"it's", 20, kNtfsRoot),
                     Folder(L"sub", 21, 20),
                     Folder(backslashTrail, 22, kNtfsRoot),
                     Folder(L"x", 23, 22),
                     File(L"file", 30, kNtfsRoot),
                 });
    CScanTable table(kDrive);
    struct Case {
        std::wstring path;
        uint64_t id;
    } cases[] = {
        {L"T:\\", 5},
        {L"T:", 5},
        {L"", 5},
        {L"T:\\it's", 20},
        {L"T:\\it's\\sub\\", 21},
        {L"T:\\\\it's\\\\sub", 21},  // empty components are dropped
        {L"T:\\" + backslashTrail + L"\\x\\", 23},
        {L"T:\\file\\", ~0ull},  // a file is no folder
        {L"T:\\missing\\sub\\", ~0ull},
    };
    // Each path resolves from root 5. A drive alone, T: or an empty path gives the root, and a
    // trailing backslash is optional. A missing component, or a component that is a file, gives
    // all ones.
    for (const Case& c : cases)
        EXPECT_EQ(ResolveFolderPath(table, kNtfsRoot, c.path), c.id) << platform::WideToUtf8(c.path);

    // A missing folder: its folder callback still comes, and nothing is found.
    SearchResult missing = Search(kDrive, Args(L"T:\\missing\\", L"%"));
    EXPECT_EQ(missing.folders, (std::vector<std::string>{"T:\\missing\\"}));
    EXPECT_TRUE(missing.names.empty());
    // The search still reports success when the scope folder does not exist.
    EXPECT_TRUE(missing.result);
}

TEST(CatalogueSearch, CyclesOfFolderLinksEnd) {
    // Ids 7 and 10 each appear twice, the second time under a parent that is either the folder
    // itself or its own child.
    Scan(kDrive, {
                     Folder(L"loop", 7, kNtfsRoot),
                     Folder(L"self", 7, 7),  // a self-parented folder (deep-scan leftovers)
                     Folder(L"a", 10, kNtfsRoot),
                     Folder(L"b", 11, 10),
                     Folder(L"back-to-a", 10, 11),  // a two-folder cycle
                     File(L"f.txt", 30, 11),
                 });
    SearchResult found = Search(kDrive, Args(L"T:\\", L"%.txt"));
    // self and back-to-a carry ids that were already walked, so they get no folder callback and
    // the walk ends there. f.txt in b is still found.
    EXPECT_EQ(found.folders, (std::vector<std::string>{"T:\\", "T:\\loop\\", "T:\\a\\", "T:\\a\\b\\"}));
    EXPECT_EQ(found.names, (std::vector<std::wstring>{L"f.txt"}));
}

TEST(CatalogueSearch, DuplicateFolderRowsAreWalkedOnce) {
    // Deep scans find copies of one folder record: same id, same name.
    std::vector<Entry> entries;
    uint64_t parent = kNtfsRoot;
    // Each of the 30 levels holds two identical rows for one folder, and that folder is the parent
    // of the next level.
    for (uint64_t level = 0; level < 30; ++level) {
        entries.push_back(Folder(L"d", 100 + level, parent));
        entries.push_back(Folder(L"d", 100 + level, parent));
        parent = 100 + level;
    }
    entries.push_back(File(L"bottom.txt", 500, parent));
    Scan(kDrive, entries);
    SearchResult found = Search(kDrive, Args(L"T:\\", L"bottom.txt"));
    EXPECT_EQ(found.names.size(), 1u);
    // The 31 callbacks are the root plus one per level. Walking each copy would double the paths
    // at every level, giving 2^30 of them to reach bottom.txt.
    EXPECT_EQ(found.folders.size(), 31u);
}

// A null row callback or a null folder text gives false, while the begin, folder and end callbacks
// and the user pointer may be null. The 5 and 0 are the root id's low and high halves.
TEST(CatalogueSearch, RefusesMissingRowCallbackOrTexts) {
    ScanTree();
    EXPECT_FALSE(SearchFiles(kDrive, nullptr, nullptr, nullptr, nullptr, L"T:\\", L"%", false, 0, true, false, 0, 0, -1,
                             0, 0, 0, 0, 5, 0, nullptr));
    auto row = [](const FileRow*, void*) { return true; };
    EXPECT_FALSE(SearchFiles(kDrive, nullptr, nullptr, row, nullptr, nullptr, L"%", false, 0, true, false, 0, 0, -1, 0,
                             0, 0, 0, 5, 0, nullptr));
    EXPECT_TRUE(SearchFiles(kDrive, nullptr, nullptr, row, nullptr, L"T:\\", L"%", false, 0, true, false, 0, 0, -1, 0,
                            0, 0, 0, 5, 0, nullptr));
}

// The names are 3000 and 2999 n's. A pattern cut to 2999 characters would find the other file, so
// a single exact match shows the pattern reached the query whole.
TEST(CatalogueSearch, LongPatternIsBoundWhole) {
    const std::wstring name(3000, L'n');
    Scan(kDrive, {File(name, 30, kNtfsRoot), File(name.substr(1), 31, kNtfsRoot)});
    EXPECT_EQ(Search(kDrive, Args(L"T:\\", name)).names, (std::vector<std::wstring>{name}));
}
