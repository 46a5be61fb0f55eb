#include "RecoveryLookups.h"

#include <climits>
#include <unordered_set>
#include <vector>

#include "CatalogueRow.h"
#include "CatalogueText.h"
#include "Engine.h"
#include "ScanTable.h"
#include "platform/Platform.h"

namespace {

void AssignEntry(const CatalogueRow& row, FatEntryInfo* entry) {
    entry->Assign(platform::Utf8ToWide(row.fn), static_cast<uint32_t>(row.id), static_cast<uint32_t>(row.pid),
                  row.size, row.created, row.modified, row.accessed, row.attributes, row.isDeleted != 0,
                  row.firSector);
}

std::vector<uint64_t> ChildFolderIds(CScanTable& table, uint64_t folderId) {
    std::vector<uint64_t> ids;
    CSqliteQuery query = table.Database().ExecQuery(
        table.Sql("select distinct id from [%c] where pid=? and isDir<>0"), {SqlValue::UInt(folderId)});
    for (; !query.Eof(); query.NextRow()) ids.push_back(query.GetUInt64Field(0));
    return ids;
}

}  // namespace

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
    CScanTable table(drive);
    CSqliteQuery query =
        table.Database().ExecQuery(table.Sql("select fn from [%c] where record=?"), {SqlValue::UInt(record)});
    if (query.Eof()) return false;
    if (name) *name = query.GetStringField(0);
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
        AssignEntry(row, &entry);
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
    CScanTable table(drive);
    CSqliteQuery query =
        table.Database().ExecQuery(table.Sql("select * from [%c] where record=?"), {SqlValue::UInt(record)});
    if (query.Eof()) return false;
    if (entry) AssignEntry(CatalogueRow::Read(query), entry);
    return true;
}
