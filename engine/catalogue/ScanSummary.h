// What a scan's inserts tell about its rows, gathered while they are inserted, so
// that the post-scan clean-up can look rows up by the indexes instead of reading
// the whole table several times: the largest id, parent id and record, the parent
// ids in use (of all rows, of folders, of deleted rows), the ids of folders and
// the rowids of "." folder rows. The sets are candidates: the clean-up checks
// each against the table before it acts on it, unless the counts kept with them
// already answer (see CountsHold).
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class CScanSummary {
public:
    // Starts over for a table that holds no rows yet.
    void Start();
    // Forgets everything: the clean-up then reads the table itself.
    void Clear();
    bool IsValid() const { return m_valid; }

    void AddRow(bool isDot, uint64_t id, uint64_t pid, bool isDeleted, bool isDir, uint64_t record, int64_t rowid);
    // The rows under each first parent id were given the second instead (the
    // first ids distinct, each moved to a larger one).
    void MoveChildren(const std::vector<std::pair<uint64_t, uint64_t>>& moves);
    // Rows the inserts counted may be missing from the table: SQLite's own
    // out-of-memory error may cancel the batch they were in.
    void LoseCounts() { m_countsSure = false; }
    // Whether a count of folderPids or deletedPids proves that the table holds
    // such a row under the parent id: rows are counted only when they are
    // neither "." folder rows (the clean-up deletes those) nor possibly lost.
    // The rows under a parent id that is no folder's id may have been moved
    // away since; but then no folder row carries the id, so whatever is
    // concluded about it changes no row.
    bool CountsHold(uint32_t count) const { return m_countsSure && count > 0; }

    bool HasRows() const { return m_rows != 0; }
    // The maxima as SQLite's max() gives them: the values compare as signed 64-bit.
    uint64_t MaxId() const { return uint64_t(m_maxId); }
    uint64_t MaxPid() const { return uint64_t(m_maxPid); }
    uint64_t MaxRecord() const { return uint64_t(m_maxRecord); }

    std::unordered_set<uint64_t> pids;         // of every row
    std::unordered_set<uint64_t> folderIds;    // ids of folder rows
    // Parent ids of folder rows, with how many of them are not "." rows.
    std::unordered_map<uint64_t, uint32_t> folderPids;
    // Parent ids of deleted rows, with how many of them are not "." folder rows.
    std::unordered_map<uint64_t, uint32_t> deletedPids;
    std::vector<int64_t> dotFolderRowids;      // "." folder rows
    // Rows whose parent id was no folder's id when they were inserted: every
    // orphan is among them. At most kMaxUnplaced are kept (else none, see
    // UnplacedComplete).
    struct Unplaced {
        uint64_t pid;
        int64_t rowid;
    };
    static constexpr size_t kMaxUnplaced = 1u << 20;
    std::vector<Unplaced> unplaced;
    // Whether `unplaced` holds every such row of the table.
    bool UnplacedComplete() const { return m_valid && m_countsSure && m_unplacedComplete; }

private:
    bool m_valid = false;
    bool m_countsSure = true;
    uint64_t m_rows = 0;
    int64_t m_maxId = 0;
    int64_t m_maxPid = 0;
    int64_t m_maxRecord = 0;
    uint64_t m_lastPid = 0;        // the parent id of the row before
    bool m_lastPidPlaced = false;  // ... was a folder's id then
    bool m_unplacedComplete = true;
};
