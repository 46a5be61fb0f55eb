/*
 * Fills a drive's catalogue table from hand-made Entry values and records what ListFolder and
 * SearchFiles hand to their callbacks. InsertEntries empties the drive's table and inserts one row
 * per entry, but leaves the insert open. Scan commits that insert and then runs the lost-file and
 * folder-tree passes with the root id. List and Search pass a local Listing or SearchResult as the
 * user pointer. The file-local callbacks cast that pointer back, append to the object and use its
 * stop fields to decide whether to go on.
 */
#include "CatalogueFixture.h"

#include <gtest/gtest.h>

#include "ScanTable.h"
#include "platform/Platform.h"

namespace catalogue_test {

Entry File(const std::wstring& name, uint64_t id, uint64_t pid, uint64_t size, bool deleted) {
    Entry e;
    e.name = name;
    e.id = id;
    e.pid = pid;
    e.size = size;
    e.isDeleted = deleted;
    return e;
}

Entry Folder(const std::wstring& name, uint64_t id, uint64_t pid, bool deleted) {
    Entry e;
    e.name = name;
    e.id = id;
    e.pid = pid;
    e.isDir = true;
    e.isDeleted = deleted;
    // Folders get size 0 and their own attribute value, replacing Entry's defaults of 100 and
    // 0x20.
    e.size = 0;
    e.attributes = 0x10;
    return e;
}

void InsertEntries(CScanTable& table, char drive, const std::vector<Entry>& entries) {
    table.SetDrive(drive);
    // Dropping the table first means each call starts from an empty table, so rows from an earlier
    // test on the same drive never remain.
    table.DropTable();
    table.BeginInsert();
    uint64_t n = 0;
    for (const Entry& e : entries) {
        ++n;
        // n counts entries from 1. With record left at 0, the third entry gets record 3, and every
        // entry gets 1000 + n as the last column. The listing reports that last column as
        // firSector, so the first entry shows 1001.
        table.InsertRow(e.name.c_str(), e.size, e.created, e.modified, e.accessed, e.attributes, e.id, e.pid,
                        e.isDeleted, e.isDir, e.record ? e.record : n, 1000 + n);
    }
}

void Scan(char drive, const std::vector<Entry>& entries, uint64_t root) {
    CScanTable table;
    InsertEntries(table, drive, entries);
    // Scan commits the open insert before the two passes that take the root id.
    table.CommitInsert();
    table.GatherLostFiles(root);
    table.FinishFolderTree(root);
}

namespace {

void OnListStart(int count, int scale, void* user) {
    auto* l = static_cast<Listing*>(user);
    l->events.push_back("start " + std::to_string(count));
    l->startCount = count;
    l->startScale = scale;
}

bool OnListRow(const FileRow* row, int index, bool step, void* user) {
    auto* l = static_cast<Listing*>(user);
    l->events.push_back("row");
    ListedRow r{row->fn, row->path, index, step, *row};
    // fn and path already live in the ListedRow's own strings. Clearing the copied pointers keeps
    // the stored FileRow from pointing at text handed in for this one call.
    r.row.fn = nullptr;
    r.row.path = nullptr;
    l->rows.push_back(r);
    // Answers false exactly when the number of stored rows reaches stopAfter. With stopAfter 2,
    // the second row gets false; with -1 or 0, no row ever does.
    return !(l->stopAfter > 0 && static_cast<int>(l->rows.size()) == l->stopAfter);
}

void OnListDone(void* user) { static_cast<Listing*>(user)->events.push_back("done"); }

void OnSearchBegin(void* user) { static_cast<SearchResult*>(user)->events.push_back("begin"); }
void OnSearchEnd(void* user) { static_cast<SearchResult*>(user)->events.push_back("end"); }

bool OnSearchFolder(const char* path, void* user) {
    auto* s = static_cast<SearchResult*>(user);
    s->events.push_back(std::string("folder ") + path);
    s->folders.push_back(path);
    return s->refuseFolder != path;
}

bool OnSearchRow(const FileRow* row, void* user) {
    auto* s = static_cast<SearchResult*>(user);
    s->events.push_back("row");
    s->names.push_back(row->fn);
    s->paths.push_back(row->path);
    return s->stopAtRow != row->fn;
}

}  // namespace

Listing List(char drive, uint64_t folderId, int filterMode, const char* extensions, bool hideEmpty, int stopAfter) {
    Listing l;
    l.stopAfter = stopAfter;
    // The id is passed as its low half, then its high half: 0x123456789 goes as 0x23456789 and
    // 0x1.
    l.result = ListFolder(drive, static_cast<uint32_t>(folderId), static_cast<uint32_t>(folderId >> 32), OnListStart,
                          OnListRow, OnListDone, filterMode, extensions, hideEmpty, &l);
    return l;
}

std::vector<std::wstring> Names(const Listing& listing) {
    std::vector<std::wstring> names;
    for (const ListedRow& r : listing.rows) names.push_back(r.fn);
    return names;
}

SearchResult Search(char drive, const SearchArgs& a, const std::string& refuseFolder, const std::wstring& stopAtRow) {
    SearchResult s;
    s.refuseFolder = refuseFolder;
    s.stopAtRow = stopAtRow;
    s.result = SearchFiles(drive, OnSearchBegin, OnSearchFolder, OnSearchRow, OnSearchEnd, a.folder.c_str(),
                           a.pattern.c_str(), a.glob, a.deleted, a.recurse, a.useSize, a.minKB, a.maxKB, a.dateField,
                           static_cast<uint32_t>(a.from), static_cast<uint32_t>(a.from >> 32),
                           static_cast<uint32_t>(a.to), static_cast<uint32_t>(a.to >> 32),
                           static_cast<uint32_t>(a.root), static_cast<uint32_t>(a.root >> 32), &s);
    return s;
}

int64_t Count(char drive, const std::string& where) {
    CScanTable table(drive);
    // where is appended as raw SQL text after the drive's count query.
    return table.Database().ExecScalar(table.Sql("select count(*) from [%c] where ") + where);
}

}  // namespace catalogue_test
