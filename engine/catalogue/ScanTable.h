// The accessor of one drive's table of the scan catalogue.
//
// A scan uses it in this order:
//   SetDrive(letter); DropTable(); RememberVolume(boot sector); BeginInsert();
//   InsertRow(...) once per entry found;
//   CommitInsert(); GatherLostFiles(rootId); FinishFolderTree(rootId);
// with rootId 5 on NTFS and the root directory's first cluster on FAT32. The rows
// of a scan go through two compiled statements (several rows at once, and one
// row) inside one transaction: InsertRow may keep a row waiting for the next
// ones, and CommitInsert inserts what is still waiting. When an insert fails,
// the transaction is rolled back before the exception leaves InsertRow (or
// CommitInsert); a table destroyed between BeginInsert and CommitInsert rolls back
// too. Either way the connection is out of the transaction and the next scan of
// the drive starts from an empty table.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ScanDatabase.h"
#include "ScanSummary.h"
#include "SqliteStatement.h"
#include "SqliteTransaction.h"

class CScanTable {
public:
    // Receives one line of DumpQuery's output.
    typedef void (*DumpTextCallback)(const char* text, void* context);

    // The rows of a scan may fill this share (in percent) of the catalogue's
    // heap limit: the four indexes built after them take about a third of the
    // table's size again, and the clean-up and the listings a little more.
    static constexpr int64_t kRowShareOfHeapLimit = 65;
    // ... and at least this much of it is left to them: SQLite's sorter and
    // statements need a few MiB of their own, whatever the table's size.
    static constexpr int64_t kHeapReserveBytes = int64_t(8) << 20;
    // The rows of a scan are committed in batches of this many: SQLite's own
    // out-of-memory error may cancel the transaction it strikes in.
    static constexpr uint32_t kRowsPerCommit = 16384;

    CScanTable();  // no drive yet; the table is not touched
    explicit CScanTable(char drive);
    virtual ~CScanTable();
    CScanTable(const CScanTable&) = delete;
    CScanTable& operator=(const CScanTable&) = delete;

    void SetDrive(char drive);
    char Drive() const { return m_drive; }
    CSqliteDatabase& Database() { return m_db; }

    // Opens the catalogue when it is not open and creates the drive's table when
    // it does not exist.
    void EnsureTable();
    bool TableExists();
    // Drops the table and forgets the volume it was read from.
    void DropTable();
    // What the scan sees of the volume, kept in the drive's CScannedIdentity:
    // the reads of a row's data check that the letter still holds it. The
    // scan begins the record with the boot sector it read (null forgets it),
    // adds to it while it inserts, and CommitInsert (or EndInsert, or a failed
    // scan's roll-back) seals it for the readers.
    void RememberVolume(const uint8_t* bootSector);
    // The boot sector RememberVolume kept; null when none is remembered (the
    // drive was not scanned since the catalogue was made).
    const uint8_t* ScannedVolume() const;
    // The raw bytes (CScannedIdentity::kEntryBytes) of the directory entry the
    // row with this record was read from, and their byte offset on the volume.
    void RememberDirEntry(uint64_t record, uint64_t place, const uint8_t* bytes);
    // The sequence number of the FILE record listed at the position.
    void RememberSequence(uint64_t position, uint16_t sequence);
    // Where the FILE record listed at the position was read from, where that
    // is not its place through the map (CScannedIdentity::AddGathered).
    void RememberGathered(uint64_t position, uint32_t first, uint64_t rest);

    void BeginInsert();
    // name: the entry's name (null counts as empty). fn_ext is derived from it.
    // Running out of memory (see IsOutOfMemory) leaves the transaction with the
    // rows inserted so far for EndInsert (SQLite's own error may cancel the
    // current batch, see kRowsPerCommit); the catalogue also counts as out of
    // memory, with SQLITE_NOMEM, once its heap reaches the share of its
    // planned ceiling (SQLite's soft heap limit, see kCatalogueHeapLimit, and
    // kRowShareOfHeapLimit) beyond which the indexes would no longer fit.
    void InsertRow(const wchar_t* name, uint64_t size, uint64_t created, uint64_t modified, uint64_t accessed,
                   uint32_t attributes, uint64_t id, uint64_t pid, bool isDeleted, bool isDir, uint64_t record,
                   uint64_t firSector);
    // Between BeginInsert and EndInsert: the rows inserted so far under each
    // first parent id get the second as their parent id instead (the first ids
    // distinct). Fails like InsertRow.
    void MoveChildren(const std::vector<std::pair<uint64_t, uint64_t>>& moves);
    // Between BeginInsert and EndInsert: the first inserted row under the parent
    // id with the id and the old name gets the new name. Fails like InsertRow.
    void RenameChild(uint64_t pid, uint64_t id, const wchar_t* oldName, const wchar_t* newName);
    // Commits the scan's rows, then adds the indexes the queries look rows up by.
    void CommitInsert();
    bool IsInserting() const { return m_insertTransaction != nullptr; }

    // Ends a scan: CommitInsert, GatherLostFiles and FinishFolderTree. A step that
    // runs out of memory is left undone (rolled back) and the ones after it are
    // still tried, so that the rows inserted before memory ran out stay listed;
    // false when any step ran out. Other errors pass to the caller.
    // orphansKeepState: see GatherLostFiles.
    bool EndInsert(uint64_t rootId, bool orphansKeepState = false);
    // What running out of memory raises: SQLite's SQLITE_NOMEM, or a failed
    // allocation of ours (std::bad_alloc).
    static bool IsOutOfMemory(const std::exception_ptr& error);
    // Runs a scan's walk; false when it ended because memory ran out. Other
    // errors pass.
    template <typename Walk>
    static bool WalkUntilOutOfMemory(Walk walk) {
        try {
            walk();
            return true;
        } catch (...) {
            if (!IsOutOfMemory(std::current_exception())) throw;
            return false;
        }
    }

    // Post-scan clean-up: orphans under the lost-files folder, then "." rows
    // removed, root children given depth 1 and their path, folder marks set.
    // The gathered orphans are marked deleted, unless orphansKeepState: where
    // each row's own deleted mark tells (an NTFS record's in-use flag), a live
    // file whose folder was not found stays live.
    void GatherLostFiles(uint64_t rootId, bool orphansKeepState = false);
    void FinishFolderTree(uint64_t rootId);
    // Fills path and depth of a folder's children from the folder's own row.
    void FillPaths(uint64_t folderId);

    // Diagnostic: the query's column names and rows, "|"-separated, line by line.
    void DumpQuery(const char* query, DumpTextCallback callback, void* context);

    // Counts the scans' changes to the catalogue's rows (drops, inserts and
    // their clean-up) of every drive: what was read of the rows stays true
    // while it stays the same.
    static uint64_t RowsGeneration() { return s_rowsGeneration; }

    // A statement text with the drive letter in place of each "%c".
    std::string Sql(const char* text) const { return TableSql(text, m_drive); }

private:
    // Rows go in by statements of this many (one statement costs SQLite about
    // as much as the rows it inserts); the rows waiting for their statement
    // are kept here.
    static constexpr uint32_t kRowsPerStatement = 8;
    static constexpr int kColumns = 13;  // the values of one row
    struct PendingRow {
        static constexpr int kValues = kColumns - 2;  // size .. firSector, in the statement's order
        std::string name;  // UTF-8; the texts are bound without a copy
        std::string extension;
        uint64_t values[kValues];
        bool isDot;
    };
    // CommitInsert's two halves: the rows committed (CommitRows inserts what
    // is waiting), the indexes added.
    void CommitRows();
    void CreateIndexes();
    // Statements over a list of values take this many at once ("IN (?,...)").
    static constexpr size_t kValuesPerStatement = 64;
    // Runs head + "(?,...)" for each slice of the values, the fixed parameters
    // bound first; the rows changed.
    int ExecuteForEach(const char* head, const SqlParams& fixed, const std::vector<int64_t>& values);
    std::string ValueListSql(const char* head, size_t count) const;
    // Whether the parent id holds a row the query (its one parameter the
    // parent id) finds: from the summary's count of such rows when it proves
    // it, else by the query.
    bool Holds(CSqliteStatement& query, uint64_t pid, uint32_t count);
    static void BindRow(CSqliteStatement& statement, int first, const PendingRow& row);
    // Inserts the waiting rows (by one statement when they are
    // kRowsPerStatement) and adds them to the summary.
    void FlushRows();
    void AbortInsert() noexcept;
    // The scan is over: what it saw is sealed for the readers.
    void SealIdentity() noexcept;
    // In the catch block of a step between BeginInsert and EndInsert.
    void FailInsertStep() noexcept;
    void FinishFolderTreeByIndex(uint64_t rootId);

    static uint64_t s_rowsGeneration;

    char m_drive;
    CSqliteDatabase& m_db;
    CSqliteStatement m_insert;      // one row
    CSqliteStatement m_insertMany;  // kRowsPerStatement rows
    PendingRow m_pending[kRowsPerStatement];
    uint32_t m_pendingCount = 0;
    std::unique_ptr<CSqliteTransaction> m_insertTransaction;
    // Filled by the inserts of BeginInsert..CommitInsert; the clean-up uses it
    // when it is valid and forgets it after FinishFolderTree.
    CScanSummary m_summary;
    uint32_t m_rowsSinceHeapCheck = 0;
    // SQLite's heap less the free pages of the in-memory database.
    int64_t CatalogueBytesInUse();
    uint32_t m_rowsInBatch = 0;
    bool m_committedBatches = false;
};
