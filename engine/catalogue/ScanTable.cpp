#include "ScanTable.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <new>
#include <unordered_set>
#include <vector>

#include "CatalogueText.h"
#include "ScannedIdentity.h"
#include "SqliteException.h"
#include "TextHelpers.h"
#include "platform/Platform.h"

namespace {

// 0x10000010: the directory bit 0x10 and 0x10000000.
constexpr int64_t kLostFilesFolderAttributes = 268435472;

// Orphaned files that are empty or larger than this are not worth gathering.
constexpr int64_t kLargestLostFile = 1024LL * 1024 * 1000;

// How often (in rows) the heap is looked at.
constexpr uint32_t kHeapCheckRows = 256;

}  // namespace

CScanTable::CScanTable() : m_drive(0), m_db(GetScanDatabase()) {}

CScanTable::CScanTable(char drive) : m_drive(drive), m_db(GetScanDatabase()) { EnsureTable(); }

CScanTable::~CScanTable() { AbortInsert(); }

void CScanTable::SetDrive(char drive) {
    m_summary.Clear();
    m_drive = drive;
    EnsureTable();
}

void CScanTable::EnsureTable() {
    EnsureScanDatabaseOpen();
    if (!TableExists()) CreateScanTable(m_drive);
}

bool CScanTable::TableExists() { return m_db.TableExists(std::string(1, m_drive)); }

uint64_t CScanTable::s_rowsGeneration = 0;

void CScanTable::DropTable() {
    ++s_rowsGeneration;
    m_summary.Clear();
    EnsureTable();
    m_db.ExecDml(Sql("Drop table [%c]"));
    // Only once the rows are gone: rows must never outlive their volume.
    RememberVolume(nullptr);
}

void CScanTable::RememberVolume(const uint8_t* bootSector) { BeginScannedIdentity(m_drive, bootSector); }

const uint8_t* CScanTable::ScannedVolume() const { return ScannedVolumeOf(m_drive); }

void CScanTable::RememberDirEntry(uint64_t record, uint64_t place, const uint8_t* bytes) {
    if (CScannedIdentity* identity = ScannedIdentityToWrite(m_drive)) identity->AddEntry(record, place, bytes);
}

void CScanTable::RememberSequence(uint64_t position, uint16_t sequence) {
    if (CScannedIdentity* identity = ScannedIdentityToWrite(m_drive)) identity->AddSequence(position, sequence);
}

void CScanTable::RememberGathered(uint64_t position, uint32_t first, uint64_t rest) {
    if (CScannedIdentity* identity = ScannedIdentityToWrite(m_drive)) identity->AddGathered(position, first, rest);
}

void CScanTable::SealIdentity() noexcept {
    if (CScannedIdentity* identity = ScannedIdentityToWrite(m_drive)) identity->Seal();
}

void CScanTable::BeginInsert() {
    ++s_rowsGeneration;
    EnsureTable();
    m_insertTransaction.reset(new CSqliteTransaction(m_db));
    m_rowsInBatch = 0;
    m_committedBatches = false;
    try {
        // Inside the transaction: a scan that fails rolls back to the table with
        // its indexes.
        DropScanIndexes(m_drive);
        // The clean-up can trust what the inserts tell only when they are all
        // the table holds.
        if (m_db.ExecScalar(Sql("select exists(select 1 from [%c])")) == 0)
            m_summary.Start();
        else
            m_summary.Clear();
        const std::string insert =
            "INSERT INTO [%c] (fn,fn_ext,size,created,modified,accessed,attributes,id,pid,isDeleted,isDir,"
            "record,firSector) values(?,?,?,?,?,?,?,?,?,?,?,?,?)";
        m_insert = m_db.CompileStatement(Sql((insert + ";").c_str()));
        std::string many = insert;
        for (uint32_t i = 1; i < kRowsPerStatement; ++i) many += ",(?,?,?,?,?,?,?,?,?,?,?,?,?)";
        m_insertMany = m_db.CompileStatement(Sql((many + ";").c_str()));
        m_pendingCount = 0;
    } catch (...) {
        AbortInsert();
        throw;
    }
}

int64_t CScanTable::CatalogueBytesInUse() {
    // The catalogue lives in memory: the pages of a dropped table (a rescan
    // drops the drive's rows and indexes) stay allocated as free pages of the
    // database, and the new rows fill them before SQLite asks for more. They
    // are room, not use, or a rescan of a drive whose first scan came near the
    // ceiling would stop at once.
    const int64_t freeBytes = m_db.ExecScalar("PRAGMA freelist_count") * m_db.ExecScalar("PRAGMA page_size");
    return sqlite3_memory_used() - std::max<int64_t>(freeBytes, 0);
}

void CScanTable::InsertRow(const wchar_t* name, uint64_t size, uint64_t created, uint64_t modified,
                           uint64_t accessed, uint32_t attributes, uint64_t id, uint64_t pid, bool isDeleted,
                           bool isDir, uint64_t record, uint64_t firSector) {
    try {
        if (!m_insert.IsCompiled()) throw CSqliteException(SQLITE_MISUSE, "InsertRow outside BeginInsert/CommitInsert");
        if (++m_rowsSinceHeapCheck >= kHeapCheckRows) {
            m_rowsSinceHeapCheck = 0;
            const int64_t limit = sqlite3_soft_heap_limit64(-1);
            const int64_t reserve = std::max(limit / 100 * (100 - kRowShareOfHeapLimit), kHeapReserveBytes);
            if (limit > 0 && CatalogueBytesInUse() > limit - reserve) {
                FlushRows();  // the rows before this one are kept
                throw CSqliteException(SQLITE_NOMEM, "the catalogue has no room for more rows");
            }
        }
        const wchar_t* text = name ? name : L"";
        PendingRow& row = m_pending[m_pendingCount++];
        platform::WideToUtf8(text, std::wcslen(text), &row.name);
        ExtensionOfUtf8(row.name, &row.extension);
        const uint64_t values[PendingRow::kValues] = {size, created, modified, accessed, attributes, id, pid,
                                                      isDeleted ? 1u : 0u, isDir ? 1u : 0u, record, firSector};
        std::copy(values, values + PendingRow::kValues, row.values);
        row.isDot = text[0] == L'.' && text[1] == 0;
        if (m_pendingCount == kRowsPerStatement) FlushRows();
    } catch (...) {
        FailInsertStep();
        throw;
    }
}

void CScanTable::MoveChildren(const std::vector<std::pair<uint64_t, uint64_t>>& moves) {
    try {
        if (!m_insert.IsCompiled()) throw CSqliteException(SQLITE_MISUSE, "MoveChildren outside BeginInsert/EndInsert");
        FlushRows();
        // Parent ids no row carries need no statement (the summary knows every
        // parent id in use).
        std::vector<std::pair<uint64_t, uint64_t>> used;
        for (const auto& move : moves)
            if (move.first != move.second && (!m_summary.IsValid() || m_summary.pids.count(move.first)))
                used.push_back(move);
        // The table has no index yet: one pass over it per statement, each
        // statement with many moves.
        constexpr size_t kMovesPerStatement = 256;
        for (size_t at = 0; at < used.size(); at += kMovesPerStatement) {
            const size_t count = std::min(kMovesPerStatement, used.size() - at);
            std::string sql = "with moves(f,t) as (values (?,?)";
            for (size_t i = 1; i < count; ++i) sql += ",(?,?)";
            sql += ") update [%c] set pid=(select t from moves where f=pid) where pid in (select f from moves)";
            CSqliteStatement statement = m_db.CompileStatement(Sql(sql.c_str()));
            for (size_t i = 0; i < count; ++i) {
                statement.BindInt64(int(2 * i + 1), int64_t(used[at + i].first));
                statement.BindInt64(int(2 * i + 2), int64_t(used[at + i].second));
            }
            statement.Execute();
            m_summary.MoveChildren(std::vector<std::pair<uint64_t, uint64_t>>(used.begin() + at, used.begin() + at + count));
        }
    } catch (...) {
        FailInsertStep();
        throw;
    }
}

void CScanTable::RenameChild(uint64_t pid, uint64_t id, const wchar_t* oldName, const wchar_t* newName) {
    try {
        if (!m_insert.IsCompiled()) throw CSqliteException(SQLITE_MISUSE, "RenameChild outside BeginInsert/EndInsert");
        const std::string from = platform::WideToUtf8(oldName ? oldName : L"");
        const std::string to = platform::WideToUtf8(newName ? newName : L"");
        // A "." row is one the clean-up removes: no name turns into it or from it.
        if (from == "." || to == "." || from == to) return;
        FlushRows();
        std::string extension;
        ExtensionOfUtf8(to, &extension);
        m_db.ExecDml(Sql("update [%c] set fn=?,fn_ext=? where rowid=(select rowid from [%c] where pid=? and id=? "
                         "and fn=? order by record limit 1)"),
                     {SqlValue::Str(to), SqlValue::Str(extension), SqlValue::UInt(pid), SqlValue::UInt(id),
                      SqlValue::Str(from)});
    } catch (...) {
        FailInsertStep();
        throw;
    }
}

void CScanTable::BindRow(CSqliteStatement& statement, int first, const PendingRow& row) {
    statement.BindTextNoCopy(first, row.name);
    statement.BindTextNoCopy(first + 1, row.extension);
    for (int i = 0; i < PendingRow::kValues; ++i) statement.BindInt64(first + 2 + i, static_cast<int64_t>(row.values[i]));
}

void CScanTable::FlushRows() {
    const uint32_t count = m_pendingCount;
    if (count == 0) return;
    // Rows a failing statement leaves out are not tried again.
    m_pendingCount = 0;
    int64_t last = 0;
    if (count == kRowsPerStatement) {
        for (uint32_t i = 0; i < count; ++i) BindRow(m_insertMany, int(i * kColumns + 1), m_pending[i]);
        m_insertMany.Execute();
        last = sqlite3_last_insert_rowid(m_db.Handle());
    }
    for (uint32_t i = 0; i < count; ++i) {
        const PendingRow& row = m_pending[i];
        if (count != kRowsPerStatement) {
            BindRow(m_insert, 1, row);
            m_insert.Execute();
        }
        // One statement gives its rows consecutive rowids: each new row gets
        // one more than the largest in the table (no row of it is given a
        // rowid of its own, so the largest never reaches the end of the range).
        const int64_t rowid = count == kRowsPerStatement ? last - int64_t(count - 1 - i)
                                                         : sqlite3_last_insert_rowid(m_db.Handle());
        const uint64_t* v = row.values;
        m_summary.AddRow(row.isDot, v[5], v[6], v[7] != 0, v[8] != 0, v[9], rowid);
    }
    // SQLite out of memory may cancel the whole transaction: committed in
    // batches, the rows of the batches before stay.
    m_rowsInBatch += count;
    if (m_rowsInBatch >= kRowsPerCommit) {
        m_rowsInBatch = 0;
        m_insertTransaction->Commit();
        m_committedBatches = true;
        m_insertTransaction.reset(new CSqliteTransaction(m_db));
    }
}

void CScanTable::CommitInsert() {
    ++s_rowsGeneration;
    std::exception_ptr error;
    try {
        CommitRows();
    } catch (...) {
        // Out of memory the rows inserted before are committed all the same.
        if (IsInserting() || !IsOutOfMemory(std::current_exception())) throw;
        error = std::current_exception();
    }
    CreateIndexes();
    if (error) std::rethrow_exception(error);
}

void CScanTable::CommitRows() {
    EnsureTable();
    // Out of memory, the rows still waiting are lost, and those inserted
    // before are committed and indexed all the same.
    std::exception_ptr flushError;
    if (m_insertTransaction) {
        try {
            FlushRows();
        } catch (...) {
            if (!IsOutOfMemory(std::current_exception())) {
                AbortInsert();
                throw;
            }
            m_summary.LoseCounts();
            flushError = std::current_exception();
        }
    }
    // A statement that ran out of memory may have ended the transaction itself.
    if (m_insertTransaction && m_db.IsAutoCommit())
        m_insertTransaction->Rollback();
    else if (m_insertTransaction)
        m_insertTransaction->Commit();
    m_insertTransaction.reset();
    m_insert.Finalize();
    m_insertMany.Finalize();
    SealIdentity();
    if (flushError) std::rethrow_exception(flushError);
}

void CScanTable::CreateIndexes() {
    CreateScanIndexes(m_drive);
    m_db.ExecDml(Sql("CREATE INDEX IF NOT EXISTS [IDX_%c_Parent] ON [%c]([pid] ASC);"
                     "CREATE INDEX IF NOT EXISTS [IDX_%c_Record] ON [%c]([record] ASC);"));
}

bool CScanTable::IsOutOfMemory(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const CSqliteException& e) {
        return (e.Code() & 0xFF) == SQLITE_NOMEM;
    } catch (const std::bad_alloc&) {
        return true;
    } catch (...) {
    }
    return false;
}

bool CScanTable::EndInsert(uint64_t rootId, bool orphansKeepState) {
    ++s_rowsGeneration;
    bool complete = true;
    auto attempt = [&](auto step) {
        try {
            step();
        } catch (...) {
            if (!IsOutOfMemory(std::current_exception())) throw;
            complete = false;
        }
    };
    attempt([&] { CommitRows(); });
    // Without a committed table there is nothing to clean up.
    if (IsInserting()) {
        AbortInsert();
        return false;
    }
    // Orphans known by their rowids are gathered before the indexes exist, so
    // that moving them updates no index entry; else the gathering looks them
    // up through the indexes.
    const bool byRowid = m_summary.UnplacedComplete();
    if (byRowid) attempt([&] { GatherLostFiles(rootId, orphansKeepState); });
    attempt([&] { CreateIndexes(); });
    if (!byRowid) attempt([&] { GatherLostFiles(rootId, orphansKeepState); });
    attempt([&] { FinishFolderTree(rootId); });
    m_summary.Clear();
    return complete;
}

void CScanTable::FailInsertStep() noexcept {
    // Leaving the transaction open would make every later scan fail; out of
    // memory, the scan ends with EndInsert (or the destructor rolls back) and
    // the summary's counts no longer hold what the table holds.
    if (!IsOutOfMemory(std::current_exception()))
        AbortInsert();
    else
        m_summary.LoseCounts();
}

void CScanTable::AbortInsert() noexcept {
    m_summary.Clear();
    if (m_insertTransaction) SealIdentity();
    m_pendingCount = 0;
    m_insert.Finalize();
    m_insertMany.Finalize();
    const bool inserting = m_insertTransaction != nullptr;
    m_insertTransaction.reset();
    if (!inserting || !m_committedBatches) return;
    // Batches of the failed scan were committed: back to the empty table with
    // its indexes, as a rollback of the whole scan would leave it.
    m_committedBatches = false;
    try {
        m_db.ExecDml(Sql("delete from [%c]"));
        CreateScanIndexes(m_drive);
    } catch (...) {
    }
}

void CScanTable::GatherLostFiles(uint64_t rootId, bool orphansKeepState) {
    ++s_rowsGeneration;
    const std::string moveSet = orphansKeepState ? "UPDATE [%c] SET pid = ?" : "UPDATE [%c] SET pid = ?,isDeleted=1";
    const SqlValue root = SqlValue::UInt(rootId);
    uint64_t newId = 0;
    uint64_t newRecord = 0;
    if (m_summary.IsValid()) {
        const uint64_t maxId = m_summary.MaxId();
        const uint64_t maxPid = m_summary.MaxPid();
        newId = (maxId > maxPid ? maxId : maxPid) + 1;
        newRecord = m_summary.MaxRecord() + 1;
    } else {
        CSqliteQuery maxima = m_db.ExecQuery(Sql("select max(id),max(pid),max(record) from [%c]"));
        if (maxima.Eof()) return;
        const uint64_t maxId = maxima.GetUInt64Field(0);
        const uint64_t maxPid = maxima.GetUInt64Field(1);
        newId = (maxId > maxPid ? maxId : maxPid) + 1;
        newRecord = maxima.GetUInt64Field(2) + 1;
    }
    const SqlValue lost = SqlValue::UInt(newId);

    CSqliteTransaction transaction(m_db);
    // The orphans move under the new id; none moved (the usual case on a sound
    // volume) means there is nothing to gather, and nothing was changed.
    int orphans = 0;
    int dropped = 0;
    const SqlValue largest = SqlValue::Int(kLargestLostFile);
    if (m_summary.UnplacedComplete()) {
        // Orphans are the rows of the parent ids that are no folder's id, all
        // among the rows inserted before their parent id was a folder's: each
        // is dropped (empty or huge files, rows without attributes or id) or
        // moved by its rowid.
        std::vector<int64_t> rowids;
        for (const CScanSummary::Unplaced& row : m_summary.unplaced)
            if (row.pid != rootId && !m_summary.folderIds.count(row.pid)) rowids.push_back(row.rowid);
        dropped = ExecuteForEach(
            "DELETE FROM [%c] WHERE (((size = 0 OR size > ?) AND isDir=0) OR attributes=0 OR id=0) AND rowid IN ",
            {largest}, rowids);
        orphans = dropped + ExecuteForEach((moveSet + " WHERE rowid IN ").c_str(), {lost}, rowids);
        transaction.Commit();
    } else if (m_summary.IsValid()) {
        // Orphans are the rows of the parent ids that are no folder's id: moved
        // parent by parent through the pid index.
        CSqliteStatement move = m_db.CompileStatement(Sql((moveSet + " WHERE pid = ?").c_str()));
        for (const uint64_t pid : m_summary.pids) {
            if (pid == rootId || m_summary.folderIds.count(pid)) continue;
            move.BindAll({lost, SqlValue::UInt(pid)});
            orphans += move.Execute();
        }
    } else {
        orphans = m_db.ExecDml(
            Sql((moveSet + " WHERE pid NOT IN(select id from [%c] where isDir=1) AND pid <> ?").c_str()),
            {lost, root});
    }
    if (!m_summary.UnplacedComplete()) {
        if (orphans <= 0) {
            transaction.Commit();
            return;
        }
        // Empty or huge files, and rows without attributes or id, are not kept.
        // Every row under the new id is a moved orphan, so what is left of them
        // needs no count.
        dropped = m_db.ExecDml(
            Sql("DELETE FROM [%c] WHERE pid = ? AND (((size = 0 OR size > ?) AND isDir=0) OR attributes=0 OR id=0)"),
            {lost, largest});
        transaction.Commit();
    }

    if (orphans - dropped > 0) {
        m_db.ExecDml(Sql("INSERT INTO [%c](fn,id,pid,isdir,isDeleted,record,attributes) VALUES(?,?,?,1,1,?,?)"),
                     {SqlValue::Str(platform::WideToUtf8(kLostFilesFolderName)), lost, root,
                      SqlValue::UInt(newRecord), SqlValue::Int(kLostFilesFolderAttributes)});
        // The gathered rows are deleted and may include folders; the new folder
        // is a deleted folder under the root.
        m_summary.deletedPids.emplace(newId, 0);
        m_summary.folderPids.emplace(newId, 0);
        m_summary.folderIds.insert(newId);
        m_summary.folderPids.emplace(rootId, 0);
        m_summary.deletedPids.emplace(rootId, 0);
    }
}

int CScanTable::ExecuteForEach(const char* head, const SqlParams& fixed, const std::vector<int64_t>& values) {
    CSqliteStatement full;
    int changed = 0;
    for (size_t at = 0; at < values.size();) {
        const size_t count = std::min<size_t>(kValuesPerStatement, values.size() - at);
        CSqliteStatement rest;
        if (count == kValuesPerStatement && !full.IsCompiled()) full = m_db.CompileStatement(ValueListSql(head, count));
        if (count != kValuesPerStatement) rest = m_db.CompileStatement(ValueListSql(head, count));
        CSqliteStatement& statement = count == kValuesPerStatement ? full : rest;
        statement.BindAll(fixed);
        for (size_t i = 0; i < count; ++i) statement.BindInt64(int(fixed.size() + i + 1), values[at + i]);
        changed += statement.Execute();
        at += count;
    }
    return changed;
}

std::string CScanTable::ValueListSql(const char* head, size_t count) const {
    std::string sql = Sql(head) + "(?";
    for (size_t i = 1; i < count; ++i) sql += ",?";
    return sql + ")";
}

void CScanTable::FinishFolderTree(uint64_t rootId) {
    ++s_rowsGeneration;
    if (m_summary.IsValid()) {
        FinishFolderTreeByIndex(rootId);
        return;
    }
    CSqliteTransaction transaction(m_db);
    m_db.ExecDml(Sql("delete from [%c] where fn='.' and isDir=1"));
    m_db.ExecDml(Sql("update [%c] set depth=1,path = ? where pid=?"),
                 {SqlValue::Str(std::string(1, m_drive) + ":\\"), SqlValue::UInt(rootId)});
    // Present folders holding something deleted, at any depth, are marked 2: the
    // parent ids of deleted rows, then, level by level, the parent ids of the
    // present folders so reached. One statement instead of one full pass per
    // level; UNION keeps each id once, so a folder that is its own ancestor on a
    // damaged volume ends the walk.
    m_db.ExecDml(Sql("with recursive up(id) as (select pid from [%c] where isDeleted>0 union "
                     "select t.pid from [%c] t join up on t.id=up.id where t.isDir=1 and t.isDeleted=0) "
                     "update [%c] set isDeleted=2 where isDir=1 and isDeleted=0 and id in(select id from up)"));
    m_db.ExecDml(Sql("update [%c] set isDir=2 where isDir=1 and id in(select distinct pid from [%c] where isDir=1)"));
    transaction.Commit();
}

bool CScanTable::Holds(CSqliteStatement& query, uint64_t pid, uint32_t count) {
    if (m_summary.CountsHold(count)) return true;
    query.BindInt64(1, int64_t(pid));
    const bool found = query.Step();
    query.Reset();
    return found;
}

// The same clean-up as FinishFolderTree's statements over the whole table, with
// the candidates the inserts gathered, each checked through the indexes.
void CScanTable::FinishFolderTreeByIndex(uint64_t rootId) {
    CSqliteTransaction transaction(m_db);
    {
        CSqliteStatement dot = m_db.CompileStatement(Sql("delete from [%c] where rowid=? and fn='.' and isDir=1"));
        for (const int64_t rowid : m_summary.dotFolderRowids) {
            dot.BindInt64(1, rowid);
            dot.Execute();
        }
    }
    m_db.ExecDml(Sql("update [%c] set depth=1,path = ? where pid=?"),
                 {SqlValue::Str(std::string(1, m_drive) + ":\\"), SqlValue::UInt(rootId)});

    // Folders holding something deleted: the parent ids of deleted rows, then the
    // parents of the present folders so reached; each id once.
    std::unordered_set<uint64_t> marked;
    std::vector<uint64_t> queue;
    {
        CSqliteStatement holdsDeleted =
            m_db.CompileStatement(Sql("select 1 from [%c] where pid=? and isDeleted>0 limit 1"));
        for (const auto& entry : m_summary.deletedPids) {
            const uint64_t pid = entry.first;
            if (Holds(holdsDeleted, pid, entry.second) && marked.insert(pid).second) queue.push_back(pid);
        }
        // Level by level: the parents of the present folders reached last.
        while (!queue.empty()) {
            std::vector<uint64_t> next;
            for (size_t at = 0; at < queue.size(); at += kValuesPerStatement) {
                const size_t count = std::min<size_t>(kValuesPerStatement, queue.size() - at);
                CSqliteStatement parents = m_db.CompileStatement(
                    ValueListSql("select pid from [%c] where isDir=1 and isDeleted=0 and id IN ", count));
                for (size_t i = 0; i < count; ++i) parents.BindInt64(int(i + 1), int64_t(queue[at + i]));
                while (parents.Step()) {
                    const uint64_t pid = uint64_t(parents.GetInt64(0));
                    if (marked.insert(pid).second) next.push_back(pid);
                }
            }
            queue.swap(next);
        }
        const std::vector<int64_t> ids(marked.begin(), marked.end());
        ExecuteForEach("update [%c] set isDeleted=2 where isDir=1 and isDeleted=0 and id IN ", {}, ids);
    }
    // Folders holding folders: all found before any is marked.
    {
        std::vector<int64_t> holders;
        CSqliteStatement holdsFolder = m_db.CompileStatement(Sql("select 1 from [%c] where pid=? and isDir=1 limit 1"));
        for (const auto& entry : m_summary.folderPids)
            if (Holds(holdsFolder, entry.first, entry.second)) holders.push_back(int64_t(entry.first));
        ExecuteForEach("update [%c] set isDir=2 where isDir=1 and id IN ", {}, holders);
    }
    transaction.Commit();
    m_summary.Clear();
}

void CScanTable::FillPaths(uint64_t folderId) {
    const SqlValue folder = SqlValue::UInt(folderId);
    if (m_db.ExecScalar(Sql("select count(*) from [%c] where pid=? and path is null"), {folder}) <= 0) return;

    int32_t depth = 0;
    std::string childPath;
    {
        // The folder's own row: on FAT32 a deleted file may carry the id (the
        // cluster) the folder reused, so only folder rows are asked.
        CSqliteQuery row =
            m_db.ExecQuery(Sql("select depth,path||fn||'\\' from [%c] where id=? and isDir<>0"), {folder});
        // A folder whose own path is not known yet (listed before its parent)
        // leaves its children without one, so a later listing fills them in.
        if (row.Eof() || row.FieldIsNull(1)) return;
        depth = row.GetIntField(0, 0);
        childPath = row.GetStringField(1);
    }
    try {
        m_db.ExecDml(Sql("update [%c] set depth=?,path=? where pid=?"),
                     {SqlValue::Int(static_cast<int64_t>(depth) + 1), SqlValue::Str(childPath), folder});
    } catch (const CSqliteException&) {
        // The children keep no path; the next listing of the folder tries again.
    }
}

void CScanTable::DumpQuery(const char* query, DumpTextCallback callback, void* context) {
    m_summary.Clear();  // the query may change rows
    try {
        CSqliteQuery rows = m_db.ExecQuery(query ? query : "");
        std::string header;
        for (int i = 0; i < rows.NumFields(); ++i) {
            if (i) header += '|';
            header += rows.FieldName(i);
        }
        header += "\r\n---------------------------------------------------\r\n";
        if (callback) callback(header.c_str(), context);
        for (; !rows.Eof(); rows.NextRow()) {
            std::string line;
            for (int i = 0; i < rows.NumFields(); ++i) {
                if (i) line += '|';
                line += rows.GetStringField(i);
            }
            line += "\r\n";
            if (callback) callback(line.c_str(), context);
        }
    } catch (const CSqliteException& error) {
        std::printf("%s\n", error.what());
    } catch (...) {
    }
}
