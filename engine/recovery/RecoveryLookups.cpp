#include "RecoveryLookups.h"

#include <algorithm>
#include <climits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "CatalogueRow.h"
#include "CatalogueText.h"
#include <sqlite3.h>

#include "Engine.h"
#include "OutputName.h"
#include "RecoveryCaches.h"
#include "ScanTable.h"
#include "platform/Platform.h"

namespace {

// "name (n).ext", or "name (n)" without an extension.
std::wstring NumberedName(const std::wstring& name, unsigned n) {
    const std::wstring number = L" (" + std::to_wstring(n) + L")";
    const size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos || dot == 0) return name + number;
    return name.substr(0, dot) + number + name.substr(dot);
}

// A name (UTF-8) as the destination compares it: see CaseFolded.
std::string FoldedName(const std::string& name) {
    bool ascii = true;
    for (char c : name) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (!ascii) return platform::WideToUtf8(CaseFolded(platform::Utf8ToWide(name)));
    std::string folded = name;
    for (char& c : folded)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return folded;
}

// yol_fold(fn): FoldedName in SQL, so that the names a folder shares are
// found the way the destination would confuse them.
void FoldFunction(sqlite3_context* context, int, sqlite3_value** values) {
    const unsigned char* text = sqlite3_value_text(values[0]);
    if (!text) {
        sqlite3_result_null(context);
        return;
    }
    const std::string folded = FoldedName(reinterpret_cast<const char*>(text));
    sqlite3_result_text(context, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

// Once for each opening of the catalogue (`database`, opened by the caller).
void RegisterFoldFunction(CSqliteDatabase& database) {
    static uint64_t registeredAt = UINT64_MAX;
    if (registeredAt == CatalogueOpenings()) return;
    if (sqlite3_create_function(database.Handle(), "yol_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                FoldFunction, nullptr, nullptr) == SQLITE_OK)
        registeredAt = CatalogueOpenings();
}

// One entry of a folder among those that go by one name; the rows of one
// entry (the same id, size and times, found more than once) count once: it is
// present when one of them is, and found where the first of them was.
struct NamedEntry {
    uint64_t id, size, created, modified;
    bool present;
    uint64_t firstRecord;
    bool Same(const NamedEntry& other) const {
        return id == other.id && size == other.size && created == other.created && modified == other.modified;
    }
};
// The entries that share their name (without case) with another row of
// their folder, by folder and folded name, read once per catalogue state: most names are the only
// ones of their folder, and reading a folder for each of its files would
// cost its size every time (the lost-files folder holds thousands).
using NamedEntries = std::unordered_map<std::string, std::vector<NamedEntry>>;
// Read once for the drive's scanned identity (see RecoveryCaches.h).
struct SharedNames : CRecoveryCaches::Slot {
    bool read = false;
    std::unordered_map<uint64_t, NamedEntries> folders;
};

// A folder's id and a folded name as one number, for finding the names a
// folder holds twice without sorting the names themselves.
uint64_t NameKey(uint64_t pid, const std::string& folded) {
    uint64_t h = 0xcbf29ce484222325ull ^ (pid * 0x9e3779b97f4a7c15ull);
    for (const char c : folded) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

// The keys that more than one row of the drive's table has, sorted.
std::vector<uint64_t> KeysMetTwice(char drive) {
    std::vector<uint64_t> keys;
    {
        CSqliteQuery query = GetScanDatabase().ExecQuery(TableSql("select pid,fn from [%c]", drive));
        for (; !query.Eof(); query.NextRow())
            keys.push_back(NameKey(query.GetUInt64Field(0), FoldedName(query.GetStringField(1))));
    }
    std::sort(keys.begin(), keys.end());
    std::vector<uint64_t> twice;
    for (size_t i = 1; i < keys.size(); ++i)
        if (keys[i] == keys[i - 1] && (twice.empty() || twice.back() != keys[i])) twice.push_back(keys[i]);
    return twice;
}

// Callers have the drive's table at hand (it was made sure of when the row
// they name was read). The table is read through twice, in its own order:
// once for each row's key, then whole only for the rows whose key another
// row shares. Grouping the folded names in SQL sorted every row of the
// table; a key met twice by chance only adds a group of one row, which
// shares its name with no other.
// Where the drive keeps no identity, `scratch` is read anew.
const SharedNames& SharedNamesOf(char drive, SharedNames* scratch) {
    SharedNames& cached = KeptOr(drive, CRecoveryCaches::kSharedNames, scratch);
    if (cached.read) return cached;
    cached.folders.clear();
    const std::vector<uint64_t> twice = KeysMetTwice(drive);
    if (!twice.empty()) {
        CSqliteQuery query = GetScanDatabase().ExecQuery(
            TableSql("select pid,fn,id,size,created,modified,isDeleted,record from [%c]", drive));
        for (; !query.Eof(); query.NextRow()) {
            const uint64_t pid = query.GetUInt64Field(0);
            std::string folded = FoldedName(query.GetStringField(1));
            if (!std::binary_search(twice.begin(), twice.end(), NameKey(pid, folded))) continue;
            const NamedEntry e{query.GetUInt64Field(2), query.GetUInt64Field(3), query.GetUInt64Field(4),
                               query.GetUInt64Field(5), query.GetIntField(6) != 1, query.GetUInt64Field(7)};
            std::vector<NamedEntry>& named = cached.folders[pid][std::move(folded)];
            auto same = std::find_if(named.begin(), named.end(), [&](const NamedEntry& x) { return x.Same(e); });
            if (same == named.end()) {
                named.push_back(e);
                continue;
            }
            same->present = same->present || e.present;
            same->firstRecord = std::min(same->firstRecord, e.firstRecord);
        }
    }
    cached.read = true;
    return cached;
}

// Whether a row of the folder goes by the name, case aside.
bool FolderHasName(char drive, uint64_t pid, const std::string& name) {
    RegisterFoldFunction(GetScanDatabase());
    CSqliteQuery query =
        GetScanDatabase().ExecQuery(TableSql("select 1 from [%c] where pid=? and yol_fold(fn)=? limit 1", drive),
                                    {SqlValue::UInt(pid), SqlValue::Str(FoldedName(name))});
    return !query.Eof();
}

// The name the row's entry is written under (see DistinctOutputName), the
// drive's table made sure of.
std::wstring DistinctName(char drive, const CatalogueRow& row, const std::wstring& name);

void AssignEntry(char drive, const CatalogueRow& row, FatEntryInfo* entry) {
    entry->Assign(DistinctName(drive, row, platform::Utf8ToWide(row.fn)), static_cast<uint32_t>(row.id),
                  static_cast<uint32_t>(row.pid), row.size, row.created, row.modified, row.accessed, row.attributes, row.isDeleted != 0,
                  row.firSector);
    entry->record = row.record;
}

std::vector<uint64_t> ChildFolderIds(CScanTable& table, uint64_t folderId) {
    std::vector<uint64_t> ids;
    CSqliteQuery query = table.Database().ExecQuery(
        table.Sql("select distinct id from [%c] where pid=? and isDir<>0"), {SqlValue::UInt(folderId)});
    for (; !query.Eof(); query.NextRow()) ids.push_back(query.GetUInt64Field(0));
    return ids;
}

// The row last read by its record, kept for the drive's scanned identity
// (see RecoveryCaches.h): one file's recovery asks for its row's name, then
// for the name it is written under, and each asking would compile and run the
// same query.
struct RowByRecord : CRecoveryCaches::Slot {
    bool read = false;
    uint64_t record = 0;
    bool found = false;
    CatalogueRow row;
};

// The first row with this record; null when there is none. Where the drive
// keeps no identity, it is read into `scratch`.
const CatalogueRow* RowOfRecord(char drive, uint64_t record, RowByRecord* scratch) {
    // Opened first: opening the catalogue forgets the identities, and what
    // was kept with them.
    EnsureScanDatabaseOpen();
    RowByRecord& last = KeptOr(drive, CRecoveryCaches::kRowByRecord, scratch);
    if (last.read && last.record == record) return last.found ? &last.row : nullptr;
    last.read = false;
    CScanTable table(drive);
    CSqliteQuery query =
        table.Database().ExecQuery(table.Sql("select * from [%c] where record=?"), {SqlValue::UInt(record)});
    last.found = !query.Eof();
    if (last.found) last.row = CatalogueRow::Read(query);
    last.record = record;
    last.read = true;
    return last.found ? &last.row : nullptr;
}

std::wstring DistinctName(char drive, const CatalogueRow& row, const std::wstring& name) {
    SharedNames scratch;
    const SharedNames& shared = SharedNamesOf(drive, &scratch);
    auto folder = shared.folders.find(row.pid);
    if (folder == shared.folders.end()) return name;
    auto sharing = folder->second.find(FoldedName(row.fn));
    if (sharing == folder->second.end()) return name;
    const NamedEntry own{row.id, row.size, row.created, row.modified, row.isDeleted != 1, row.record};
    const NamedEntry* mine = &own;
    for (const NamedEntry& e : sharing->second)
        if (e.Same(own)) mine = &e;
    size_t rank = 0;
    for (const NamedEntry& e : sharing->second) {
        if (e.Same(own)) continue;
        if (e.present != mine->present ? e.present : e.firstRecord < mine->firstRecord) ++rank;
    }
    if (rank == 0) return name;
    // The rank-th numbered name that no row of the folder goes by.
    for (unsigned n = 2;; ++n) {
        const std::wstring candidate = NumberedName(name, n);
        if (!FolderHasName(drive, row.pid, platform::WideToUtf8(candidate)) && --rank == 0) return candidate;
    }
}

}  // namespace

std::wstring DistinctOutputName(CScanTable& table, const CatalogueRow& row, const std::wstring& name) {
    return DistinctName(table.Drive(), row, name);
}

std::wstring DistinctOutputName(char drive, uint64_t record, const std::wstring& name) {
    RowByRecord scratch;
    const CatalogueRow* row = RowOfRecord(drive, record, &scratch);
    return row ? DistinctName(drive, *row, name) : name;
}

int CountFilesInFolder(CScanTable& table, uint64_t folderId) {
    // Depth first with an explicit stack; the ids on the current path end cycles.
    struct Frame {
        uint64_t id;
        std::vector<uint64_t> children;
        size_t next;
    };
    CSqliteStatement countFiles =
        table.Database().CompileStatement(table.Sql("select Count(*) from [%c] where pid=? and isDir=0"));
    auto filesIn = [&](uint64_t id) {
        countFiles.BindInt64(1, static_cast<int64_t>(id));
        const int64_t n = countFiles.Step() ? countFiles.GetInt64(0) : 0;
        countFiles.Reset();
        return n;
    };

    int64_t total = filesIn(folderId);
    std::vector<Frame> stack{Frame{folderId, ChildFolderIds(table, folderId), 0}};
    std::unordered_set<uint64_t> onPath{folderId};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.children.size()) {
            onPath.erase(top.id);
            stack.pop_back();
            continue;
        }
        const uint64_t child = top.children[top.next++];
        if (onPath.count(child)) continue;
        total += filesIn(child);
        stack.push_back(Frame{child, ChildFolderIds(table, child), 0});
        onPath.insert(child);
    }
    return total > INT_MAX ? INT_MAX : static_cast<int>(total);
}

int CountFilesToRecover(char drive, uint64_t record) {
    CScanTable table(drive);
    uint64_t id = 0;
    bool isFolder = false;
    {
        CSqliteQuery query =
            table.Database().ExecQuery(table.Sql("select id,isDir from [%c] where record=?"), {SqlValue::UInt(record)});
        if (query.Eof()) return 0;
        id = query.GetUInt64Field(0);
        isFolder = query.GetIntField(1) != 0;
    }
    return isFolder ? CountFilesInFolder(table, id) : 1;
}

bool QueryChildRecords(char drive, uint64_t record, std::vector<uint64_t>* records,
                       std::vector<std::string>* names) {
    if (!records) return false;
    records->clear();
    if (names) names->clear();
    CScanTable table(drive);
    uint64_t id = 0;
    {
        CSqliteQuery query =
            table.Database().ExecQuery(table.Sql("select id from [%c] where record=?"), {SqlValue::UInt(record)});
        if (query.Eof()) return false;
        id = query.GetUInt64Field(0);
    }
    CSqliteQuery children =
        table.Database().ExecQuery(table.Sql("select record,fn from [%c] where pid=?"), {SqlValue::UInt(id)});
    for (; !children.Eof(); children.NextRow()) {
        records->push_back(children.GetUInt64Field(0));
        if (names) names->push_back(children.GetStringField(1));
    }
    return !records->empty();
}

bool QueryRowName(char drive, uint64_t record, std::string* name) {
    RowByRecord scratch;
    const CatalogueRow* row = RowOfRecord(drive, record, &scratch);
    if (!row) return false;
    if (name) *name = row->fn;
    return true;
}

bool QueryListedFile(char drive, uint64_t record, std::wstring* name, uint64_t* size) {
    RowByRecord scratch;
    const CatalogueRow* row = RowOfRecord(drive, record, &scratch);
    if (!row || row->isDir != 0) return false;
    if (name) *name = platform::Utf8ToWide(row->fn);
    if (size) *size = row->size;
    return true;
}

bool QueryRowId(char drive, uint64_t record, uint64_t* id) {
    RowByRecord scratch;
    const CatalogueRow* row = RowOfRecord(drive, record, &scratch);
    if (!row) return false;
    *id = row->id;
    return true;
}

bool ForEachChildRow(char drive, uint64_t folderId, const wchar_t* destination, ChildRowCallback callback,
                     void* context) {
    CScanTable table(drive);
    std::vector<CatalogueRow> rows;
    {
        CSqliteQuery query =
            table.Database().ExecQuery(table.Sql("select * from [%c] where pid=?"), {SqlValue::UInt(folderId)});
        for (; !query.Eof(); query.NextRow()) rows.push_back(CatalogueRow::Read(query));
    }
    if (rows.empty()) return false;
    for (const CatalogueRow& row : rows) {
        if (g_bStopRecovery) break;
        FatEntryInfo entry;
        AssignEntry(drive, row, &entry);
        if (callback) callback(&entry, destination, context);
    }
    return true;
}

bool IsLostFilesFolder(char drive, uint64_t record, std::wstring* name) {
    CScanTable table(drive);
    CSqliteQuery query = table.Database().ExecQuery(
        table.Sql("select * from [%c] where record=? and fn=?"),
        {SqlValue::UInt(record), SqlValue::Str(platform::WideToUtf8(kLostFilesFolderName))});
    if (query.Eof()) return false;
    if (name) *name = kLostFilesFolderName;
    return true;
}

bool QueryRowByRecord(char drive, uint64_t record, FatEntryInfo* entry) {
    RowByRecord scratch;
    const CatalogueRow* row = RowOfRecord(drive, record, &scratch);
    if (!row) return false;
    if (entry) AssignEntry(drive, *row, entry);
    return true;
}
