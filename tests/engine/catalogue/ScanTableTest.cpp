// The scan side of the catalogue: table creation, row insertion, the post-scan
// clean-up and the lazy path filling.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "CatalogueFixture.h"
#include "CatalogueText.h"
#include "Engine.h"
#include "ScanTable.h"
#include "SqliteException.h"
#include "platform/Platform.h"

using namespace catalogue_test;

namespace {

constexpr char kDrive = 'R';

std::string Text(const char* sql, uint64_t value) {
    CScanTable table(kDrive);
    CSqliteQuery q = table.Database().ExecQuery(table.Sql(sql), {SqlValue::UInt(value)});
    return q.Eof() ? "<no row>" : q.FieldIsNull(0) ? "<null>" : q.GetStringField(0);
}

int64_t Number(const char* sql, uint64_t value) {
    CScanTable table(kDrive);
    CSqliteQuery q = table.Database().ExecQuery(table.Sql(sql), {SqlValue::UInt(value)});
    return q.Eof() ? -999 : q.GetInt64Field(0, -1);
}

}  // namespace

TEST(ScanTable, TableHasTheCatalogueColumnsInOrderAndItsIndexes) {
    Scan(kDrive, {File(L"a.txt", 20, kNtfsRoot)});
    CScanTable table(kDrive);
    CSqliteQuery q = table.Database().ExecQuery(table.Sql("select * from [%c]"));
    const char* columns[] = {"fn", "fn_ext", "size", "created", "modified", "accessed", "attributes", "id",
                             "pid", "isDeleted", "isDir", "record", "firSector", "path", "depth"};
    ASSERT_EQ(q.NumFields(), 15);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(q.FieldName(i), columns[i]);
    const std::vector<std::string> indexes = {"IDX_R_PID", "IDX_R_Path", "IDX_R_Parent", "IDX_R_Record"};
    for (const std::string& index : indexes)
        EXPECT_EQ(table.Database().ExecScalar("select count(*) from sqlite_master where type='index' and name=?",
                                              {SqlValue::Str(index)}),
                  1)
            << index;
}

TEST(ScanTable, QueriesByParentAndRecordUseTheIndexesAddedAfterCommit) {
    Scan(kDrive, {File(L"a.txt", 20, kNtfsRoot)});
    CScanTable table(kDrive);
    struct Case {
        const char* sql;
        const char* index;
    } cases[] = {{"explain query plan select * from [%c] where pid=5", "IDX_R_Parent"},
                 {"explain query plan select * from [%c] where record=1", "IDX_R_Record"}};
    for (const Case& c : cases) {
        std::string plan;
        for (CSqliteQuery q = table.Database().ExecQuery(table.Sql(c.sql)); !q.Eof(); q.NextRow())
            plan += q.GetStringField(3) + "\n";
        EXPECT_NE(plan.find(c.index), std::string::npos) << plan;
    }
}

TEST(ScanTable, ExtensionColumn) {
    struct Case {
        const wchar_t* name;
        const char* ext;
    } cases[] = {
        {L"archive.tar.gz", "gz"},
        {L".profile", "profile"},
        {L"a.", ""},
        {L"README", ""},
        {L"x.ABCDEFGHIJK", "abcdefghij"},  // 11 characters: the first 10 bytes
        {L"Photo.JPG", "jpg"},
        // Four 3-byte characters: cut before the one that would not fit whole.
        {L"n.\u6587\u6863\u6587\u6863", "\xE6\x96\x87\xE6\xA1\xA3\xE6\x96\x87"},
    };
    std::vector<Entry> entries;
    uint64_t id = 100;
    for (const Case& c : cases) entries.push_back(File(c.name, id++, kNtfsRoot));
    Scan(kDrive, entries);
    id = 100;
    for (const Case& c : cases) {
        EXPECT_EQ(Text("select typeof(fn_ext) from [%c] where id=?", id), "text") << "fn_ext is never NULL";
        EXPECT_EQ(Text("select fn_ext from [%c] where id=?", id++), c.ext);
    }
}

TEST(ScanTable, NamesAreStoredAsUtf8AndSurviveWhateverTheCodePage) {
    const std::wstring name = L"\u6587\u4EF6-\u0444\u0430\u0439\u043B-\U0001F600.txt";  // 文件-файл-😀.txt
    Scan(kDrive, {File(name, 20, kNtfsRoot), File(L"it's ''quoted''.txt", 21, kNtfsRoot)});
    EXPECT_EQ(Text("select fn from [%c] where id=?", 20),
              "\xE6\x96\x87\xE4\xBB\xB6-\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB-\xF0\x9F\x98\x80.txt");
    EXPECT_EQ(Text("select fn from [%c] where id=?", 21), "it's ''quoted''.txt");
    const Listing listing = List(kDrive, kNtfsRoot);
    ASSERT_EQ(listing.rows.size(), 2u);
    EXPECT_EQ(listing.rows[1].fn, name);
    EXPECT_EQ(listing.rows[0].fn, L"it's ''quoted''.txt");
}

TEST(ScanTable, LongNamesAreNeitherCutNorOverflow) {
    const std::wstring longName(3000, L'\u4E2D');  // 9000 bytes of UTF-8
    const std::wstring longFolder(2500, L'f');
    Scan(kDrive, {Folder(longFolder, 10, kNtfsRoot), Folder(longFolder, 11, 10), File(longName + L".txt", 12, 11)});
    // Listed before its parent, the folder has no path yet to give its children.
    const Listing inner = List(kDrive, 11);
    ASSERT_EQ(inner.rows.size(), 1u);
    EXPECT_EQ(inner.rows[0].fn, longName + L".txt");
    EXPECT_EQ(inner.rows[0].path, L"");
    List(kDrive, 10);
    const Listing again = List(kDrive, 11);
    EXPECT_EQ(again.rows[0].path, L"R:\\" + longFolder + L"\\" + longFolder + L"\\");
}

// The rules hold whether the clean-up runs by itself after CommitInsert (the
// orphans found through the indexes) or inside EndInsert (before the indexes,
// by the rowids the inserts kept).
TEST(ScanTable, LostFilesRules) {
  for (const bool endInsert : {false, true}) {
    SCOPED_TRACE(endInsert ? "EndInsert" : "CommitInsert, GatherLostFiles, FinishFolderTree");
    struct Case {
        const char* what;
        Entry entry;
        bool kept;
    };
    auto noAttributes = File(L"noattr.bin", 35, 900);
    noAttributes.attributes = 0;
    const Case cases[] = {
        {"empty orphan", File(L"empty.bin", 31, 900, 0), false},
        {"orphan of exactly 1024*1024*1000 bytes", File(L"limit.bin", 32, 900, 1048576000ull), true},
        {"orphan one byte larger", File(L"over.bin", 33, 900, 1048576001ull), false},
        {"orphan of one byte", File(L"one.bin", 34, 901, 1), true},
        {"orphan without attributes", noAttributes, false},
        {"orphan with id 0", File(L"idzero.bin", 0, 900, 10), false},
        {"orphaned folder", Folder(L"lostdir", 36, 902), true},
        {"live empty file in the root", File(L"rootempty.bin", 37, kNtfsRoot, 0), true},
        {"file listed before its folder", File(L"early.txt", 38, 40, 0), true},
        {"that folder", Folder(L"late", 40, kNtfsRoot), true},
    };
    std::vector<Entry> entries = {Folder(L"docs", 20, kNtfsRoot), File(L"kept.txt", 21, 20, 0)};
    for (const Case& c : cases) entries.push_back(c.entry);
    entries[2].record = 77;  // the largest record
    if (endInsert) {
        CScanTable table;
        InsertEntries(table, kDrive, entries);
        EXPECT_TRUE(table.EndInsert(kNtfsRoot));
    } else {
        Scan(kDrive, entries);
    }

    const uint64_t lostId = 903;  // one more than the largest id or pid
    EXPECT_EQ(Text("select fn from [%c] where id=?", lostId), platform::WideToUtf8(kLostFilesFolderName));
    EXPECT_EQ(Number("select pid from [%c] where id=?", lostId), 5);
    EXPECT_EQ(Number("select record from [%c] where id=?", lostId), 78);
    EXPECT_EQ(Number("select attributes from [%c] where id=?", lostId), 268435472);
    EXPECT_EQ(Number("select isDeleted from [%c] where id=?", lostId), 1);
    EXPECT_EQ(Number("select isDir from [%c] where id=?", lostId), 2) << "it holds a folder";
    EXPECT_EQ(Text("select path from [%c] where id=?", lostId), "R:\\");
    for (const Case& c : cases) {
        const std::string name = platform::WideToUtf8(c.entry.name);
        CScanTable table(kDrive);
        const int64_t n = table.Database().ExecScalar(table.Sql("select count(*) from [%c] where fn=?"),
                                                      {SqlValue::Str(name)});
        EXPECT_EQ(n, c.kept ? 1 : 0) << c.what;
    }
    EXPECT_EQ(Count(kDrive, "fn='limit.bin' and pid=903 and isDeleted=1"), 1);
    EXPECT_EQ(Count(kDrive, "fn='one.bin' and pid=903"), 1);
    EXPECT_EQ(Count(kDrive, "fn='kept.txt' and pid=20 and isDeleted=0"), 1) << "a live empty file is not an orphan";
    EXPECT_EQ(Count(kDrive, "fn='early.txt' and pid=40 and isDeleted=0"), 1);
    EXPECT_EQ(Count(kDrive, "pid=903"), 3) << "limit.bin, one.bin, lostdir";
  }
}

// Where the rows' own deleted marks tell (NTFS: a record's in-use flag), a
// live orphan stays live under the lost-files folder and a deleted one stays
// deleted; else every orphan is marked deleted. Both ways of the clean-up.
TEST(ScanTable, OrphansKeepTheirStateWhereAsked) {
    for (const bool endInsert : {false, true}) {
        for (const bool keep : {false, true}) {
            SCOPED_TRACE(std::string(endInsert ? "EndInsert" : "GatherLostFiles") + (keep ? ", kept" : ", marked"));
            CScanTable table;
            InsertEntries(table, kDrive,
                          {Folder(L"docs", 20, kNtfsRoot), File(L"live.txt", 21, 900),
                           File(L"gone.txt", 22, 900, 10, true), Folder(L"livedir", 23, 901),
                           File(L"inner.txt", 24, 23)});
            if (endInsert) {
                EXPECT_TRUE(table.EndInsert(kNtfsRoot, keep));
            } else {
                table.CommitInsert();
                table.GatherLostFiles(kNtfsRoot, keep);
                table.FinishFolderTree(kNtfsRoot);
            }
            const std::string lost = "pid=" + std::to_string(902);
            EXPECT_EQ(Count(kDrive, lost + " and fn='live.txt' and isDeleted=" + (keep ? "0" : "1")), 1);
            EXPECT_EQ(Count(kDrive, lost + " and fn='gone.txt' and isDeleted=1"), 1);
            EXPECT_EQ(Count(kDrive, lost + " and fn='livedir' and isDeleted" + (keep ? "=0" : "=1")), 1);
            EXPECT_EQ(Count(kDrive, "pid=23 and fn='inner.txt' and isDeleted=0"), 1);
        }
    }
}

// More orphans and marked folders than one statement takes: every one is
// handled, whichever statement slice it falls in.
TEST(ScanTable, ManyOrphansAndMarkedFolders) {
    std::vector<Entry> entries = {Folder(L"top", 20, kNtfsRoot)};
    const int kFolders = 150, kOrphans = 200;
    for (int i = 0; i < kFolders; ++i) {
        entries.push_back(Folder(L"d" + std::to_wstring(i), 1000 + i, 20));
        entries.push_back(File(L"x" + std::to_wstring(i), 5000 + i, 1000 + i, 10, true));
    }
    // Orphans under parents that are no folder; every third one empty (dropped).
    for (int i = 0; i < kOrphans; ++i)
        entries.push_back(File(L"o" + std::to_wstring(i), 10000 + i, 20000 + i, i % 3 == 0 ? 0 : 10));
    Scan(kDrive, entries);
    const uint64_t lostId = 20000 + kOrphans;
    EXPECT_EQ(Count(kDrive, "pid=" + std::to_string(lostId) + " and isDeleted=1 and fn like 'o%'"),
              kOrphans - (kOrphans + 2) / 3);
    EXPECT_EQ(Count(kDrive, "fn like 'o%'"), kOrphans - (kOrphans + 2) / 3);
    EXPECT_EQ(Count(kDrive, "fn like 'd%' and isDeleted=2 and isDir=1"), kFolders);
    EXPECT_EQ(Count(kDrive, "fn='top' and isDeleted=2 and isDir=2"), 1);
}

TEST(ScanTable, OnlyEmptyOrphansMakeNoLostFilesFolder) {
    Scan(kDrive, {Folder(L"docs", 20, kNtfsRoot), File(L"e1", 30, 900, 0), File(L"e2", 31, 900, 0)});
    EXPECT_EQ(Count(kDrive, "1"), 1);
    EXPECT_EQ(Count(kDrive, "isDir<>0 and pid=5"), 1);
}

TEST(ScanTable, NoOrphanLeavesTheTableAsItWas) {
    CScanTable table;
    table.SetDrive(kDrive);
    table.DropTable();
    table.BeginInsert();
    table.InsertRow(L"a", 1, 0, 0, 0, 0x20, 20, kNtfsRoot, false, false, 1, 0);
    table.CommitInsert();
    table.GatherLostFiles(kNtfsRoot);
    EXPECT_EQ(Count(kDrive, "1"), 1);
    EXPECT_EQ(Count(kDrive, "pid=5 and isDeleted=0"), 1);
}

TEST(ScanTable, FinishFolderTreeMarksFoldersAndRootChildren) {
    Scan(kDrive, {
                     Folder(L".", 5, 5),                       // the NTFS root's own row
                     Folder(L"top", 20, kNtfsRoot),            // three levels above a deleted file
                     Folder(L"mid", 21, 20),
                     Folder(L"low", 22, 21),
                     File(L"gone.txt", 23, 22, 10, true),
                     Folder(L"deadfolder", 24, 20, true),      // deleted: keeps 1
                     File(L"inside.txt", 25, 24, 10, true),
                     Folder(L"filesonly", 26, kNtfsRoot),      // holds only files
                     File(L"f.txt", 27, 26),
                     Folder(L"clean", 28, kNtfsRoot),
                     Folder(L"cleanchild", 29, 28),
                     Folder(L"dotonly", 30, kNtfsRoot),        // holds only a deleted "." folder row,
                     Folder(L".", 31, 30, true),               // which the clean-up removes first
                 });
    EXPECT_EQ(Count(kDrive, "fn='.'"), 0);
    struct Case {
        const char* name;
        int isDeleted;
        int isDir;
    } cases[] = {{"top", 2, 2},        {"mid", 2, 2},        {"low", 2, 1},   {"deadfolder", 1, 1},
                 {"filesonly", 0, 1}, {"clean", 0, 2},      {"cleanchild", 0, 1}, {"dotonly", 0, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(Count(kDrive, std::string("fn='") + c.name + "' and isDeleted=" + std::to_string(c.isDeleted)), 1)
            << c.name;
        EXPECT_EQ(Count(kDrive, std::string("fn='") + c.name + "' and isDir=" + std::to_string(c.isDir)), 1)
            << c.name;
    }
    EXPECT_EQ(Count(kDrive, "pid=5 and depth=1 and path='R:\\'"), 4);
    EXPECT_EQ(Count(kDrive, "pid<>5 and path is null and depth=0"), 7);
}

TEST(ScanTable, FillPathsUsesTheFolderRowAndKeepsQuotes) {
    // On FAT32 a deleted file may carry the cluster (id) a folder reused; it was
    // found first, in another folder.
    Scan(kDrive, {
                     Folder(L"other", 30, 2),
                     File(L"old.txt", 40, 30, 10, true),
                     Folder(L"it's", 40, 2),
                     File(L"child.txt", 41, 40),
                 },
         2);
    List(kDrive, 30);
    const Listing listing = List(kDrive, 40);
    ASSERT_EQ(listing.rows.size(), 1u);
    EXPECT_EQ(listing.rows[0].path, L"R:\\it's\\");
    EXPECT_EQ(Number("select depth from [%c] where id=?", 41), 2);
}

TEST(ScanTable, InsertErrorRollsBackAndALaterScanWorks) {
    {
        CScanTable table;
        table.SetDrive(kDrive);
        table.DropTable();
        table.BeginInsert();
        table.Database().ExecDml(
            table.Sql("create trigger [fail_%c] before insert on [%c] when new.fn='boom' "
                      "begin select raise(abort, 'forced'); end;"));
        table.InsertRow(L"first", 1, 0, 0, 0, 0x20, 20, kNtfsRoot, false, false, 1, 0);
        try {
            table.InsertRow(L"boom", 1, 0, 0, 0, 0x20, 21, kNtfsRoot, false, false, 2, 0);
            // A row may wait for the next ones: the commit sends it in at the latest.
            table.CommitInsert();
            ADD_FAILURE() << "the insert did not fail";
        } catch (const CSqliteException& e) {
            EXPECT_STREQ(e.what(), "SQLITE_CONSTRAINT[19]: forced");
        }
        EXPECT_FALSE(table.IsInserting());
        EXPECT_TRUE(table.Database().IsAutoCommit()) << "the transaction must not stay open";
    }
    Scan(kDrive, {File(L"again.txt", 20, kNtfsRoot)});
    EXPECT_EQ(Count(kDrive, "1"), 1);
    EXPECT_EQ(Count(kDrive, "fn='again.txt'"), 1);
}

TEST(ScanTable, AbandonedInsertRollsBackWhenTheTableGoes) {
    {
        CScanTable table;
        table.SetDrive(kDrive);
        table.DropTable();
        table.BeginInsert();
        table.InsertRow(L"half", 1, 0, 0, 0, 0x20, 20, kNtfsRoot, false, false, 1, 0);
    }
    CScanTable table(kDrive);
    EXPECT_TRUE(table.Database().IsAutoCommit());
    Scan(kDrive, {File(L"whole", 20, kNtfsRoot)});
    EXPECT_EQ(Count(kDrive, "1"), 1);
}

TEST(ScanTable, SecondScanOfALetterStartsFromAnEmptyTable) {
    Scan(kDrive, {Folder(L"first", 20, kNtfsRoot), File(L"a", 21, 20), File(L"orphan", 22, 99)});
    Scan(kDrive, {File(L"second", 30, kNtfsRoot)});
    EXPECT_EQ(Count(kDrive, "1"), 1);
    EXPECT_EQ(Count(kDrive, "fn='second'"), 1);
}

TEST(ScanTable, InitScanDatabaseStartsAnEmptyCatalogue) {
    // A is never enumerated (letters C to Z are), so its table can only go by
    // the catalogue starting again.
    Scan('A', {File(L"a", 20, kNtfsRoot)});
    ASSERT_TRUE(CScanTable('A').TableExists());
    EXPECT_TRUE(InitScanDatabase(0));
    CScanTable probe;
    EXPECT_FALSE(probe.Database().TableExists("A"));
    VolumeRecord records[26];
    int count = 0;
    ASSERT_TRUE(EnumerateVolumes(records, &count));
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(probe.Database().TableExists(std::string(1, records[i].driveLetter))) << records[i].driveLetter;
}

TEST(ScanTable, DumpQueryWritesHeaderAndRows) {
    Scan(kDrive, {File(L"a.txt", 20, kNtfsRoot, 7)});
    CScanTable table(kDrive);
    std::vector<std::string> lines;
    auto collect = [](const char* text, void* context) { static_cast<std::vector<std::string>*>(context)->push_back(text); };
    table.DumpQuery("select fn,size,path,null as n from R", collect, &lines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "fn|size|path|n\r\n---------------------------------------------------\r\n");
    EXPECT_EQ(lines[1], "a.txt|7|R:\\|\r\n");
    lines.clear();
    testing::internal::CaptureStdout();
    table.DumpQuery("select * from nowhere", collect, &lines);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(lines.empty());
    EXPECT_NE(printed.find("SQLITE_ERROR[1]: no such table: nowhere"), std::string::npos) << printed;
}

// SQLite itself failing an allocation in the middle of a scan's inserts (a row
// larger than the room left under its hard limit, while the planned ceiling
// still has room): the error counts as out of memory; the rows before stay (at
// least the committed batches: a failure inside a statement may cancel the
// batch it strikes in) and EndInsert cleans them up.
TEST(ScanTable, SqliteOutOfMemoryKeepsTheBatchesInsertedBefore) {
    const int rows = int(CScanTable::kRowsPerCommit) + 99;
    {
        CScanTable table;
        table.SetDrive(kDrive);
        table.DropTable();
        table.BeginInsert();
        table.InsertRow(L"docs", 0, 0, 0, 0, 0x10, 20, kNtfsRoot, false, true, 1, 0);
        for (int i = 1; i < rows; ++i)
            table.InsertRow((L"f" + std::to_wstring(i)).c_str(), 1, 0, 0, 0, 0x20, 100 + i, 20, i % 2 == 0, false,
                            1 + i, 0);
        const int64_t previousHard = sqlite3_hard_heap_limit64(-1);
        const int64_t previousSoft = sqlite3_soft_heap_limit64(-1);
        sqlite3_hard_heap_limit64(sqlite3_memory_used() + CScanTable::kHeapReserveBytes + (5 << 20));
        const std::wstring huge(16 << 20, L'x');
        try {
            // A row may wait for the next ones: those send it in.
            table.InsertRow(huge.c_str(), 1, 0, 0, 0, 0x20, 99, 20, false, false, 999999, 0);
            for (int i = 0; i < 64; ++i)
                table.InsertRow(L"after", 1, 0, 0, 0, 0x20, 100000 + i, 20, false, false, 1000000 + i, 0);
            ADD_FAILURE() << "the insert did not run out of memory";
        } catch (...) {
            EXPECT_TRUE(CScanTable::IsOutOfMemory(std::current_exception()));
        }
        sqlite3_hard_heap_limit64(previousHard);
        sqlite3_soft_heap_limit64(previousSoft);
        table.EndInsert(kNtfsRoot);
        EXPECT_FALSE(table.IsInserting());
        EXPECT_TRUE(table.Database().IsAutoCommit());
    }
    // The folder and the files of the first batch at least, cleaned up.
    EXPECT_GE(Count(kDrive, "1"), int64_t(CScanTable::kRowsPerCommit));
    EXPECT_LE(Count(kDrive, "1"), int64_t(rows));
    EXPECT_EQ(Count(kDrive, "fn='docs' and isDeleted=2 and depth=1"), 1);
    EXPECT_FALSE(CScanTable::IsOutOfMemory(std::make_exception_ptr(CSqliteException(19, "constraint"))));
    EXPECT_TRUE(CScanTable::IsOutOfMemory(std::make_exception_ptr(std::bad_alloc())));
}

// The catalogue is an in-memory database: the pages of the table a rescan drops
// (rows and indexes) stay allocated as free pages. A drive whose first scan
// left the catalogue above the rows' share of the ceiling (its indexes on top
// of rows that fitted) must scan again in full, since the new rows fill those
// pages first.
TEST(ScanTable, ARescanCountsTheDroppedTablesPagesAsRoom) {
    constexpr char kBig = 'Q';
    const int rows = 60000;
    auto scan = [&]() -> int {
        CScanTable table;
        table.SetDrive(kBig);
        table.DropTable();
        table.BeginInsert();
        int inserted = 0;
        try {
            for (int i = 0; i < rows; ++i, ++inserted)
                table.InsertRow((L"a file with a longish name " + std::to_wstring(i) + L".txt").c_str(), 100 + i,
                                0, 0, 0, 0x20, 100 + i, kNtfsRoot, i % 5 == 0, false, 100 + i, 0);
        } catch (...) {
            EXPECT_TRUE(CScanTable::IsOutOfMemory(std::current_exception()));
        }
        table.EndInsert(kNtfsRoot);
        return inserted;
    };
    const int64_t before = sqlite3_memory_used();
    ASSERT_EQ(scan(), rows);
    const int64_t after = sqlite3_memory_used();
    ASSERT_GT(after, before);
    // The rows' ceiling between what the rows alone take and what the first
    // scan left with its indexes (the indexes take about a third of the rows).
    const int64_t ceiling = before + (after - before) * 9 / 10;
    ASSERT_LT(ceiling, after);
    int64_t limit = ceiling * 100 / CScanTable::kRowShareOfHeapLimit;
    if (limit / 100 * (100 - CScanTable::kRowShareOfHeapLimit) < CScanTable::kHeapReserveBytes)
        limit = ceiling + CScanTable::kHeapReserveBytes;
    const int64_t previousSoft = sqlite3_soft_heap_limit64(limit);
    const int inserted = scan();
    sqlite3_soft_heap_limit64(previousSoft);
    EXPECT_EQ(inserted, rows);
    EXPECT_EQ(Count(kBig, "isDir=0"), rows);
    CScanTable(kBig).DropTable();
}
