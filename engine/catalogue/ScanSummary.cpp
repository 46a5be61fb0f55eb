#include "ScanSummary.h"

void CScanSummary::Start() {
    Clear();
    m_valid = true;
}

void CScanSummary::Clear() {
    m_valid = false;
    m_countsSure = true;
    m_rows = 0;
    m_maxId = m_maxPid = m_maxRecord = 0;
    // Swapped with empty sets so that their memory goes back at once.
    std::unordered_set<uint64_t>().swap(pids);
    std::unordered_set<uint64_t>().swap(folderIds);
    std::unordered_map<uint64_t, uint32_t>().swap(folderPids);
    std::unordered_map<uint64_t, uint32_t>().swap(deletedPids);
    std::vector<int64_t>().swap(dotFolderRowids);
    std::vector<Unplaced>().swap(unplaced);
    m_unplacedComplete = true;
    m_lastPidPlaced = false;
}

void CScanSummary::AddRow(bool isDot, uint64_t id, uint64_t pid, bool isDeleted, bool isDir, uint64_t record,
                          int64_t rowid) {
    if (!m_valid) return;
    const int64_t signedId = int64_t(id), signedPid = int64_t(pid), signedRecord = int64_t(record);
    if (m_rows == 0 || signedId > m_maxId) m_maxId = signedId;
    if (m_rows == 0 || signedPid > m_maxPid) m_maxPid = signedPid;
    if (m_rows == 0 || signedRecord > m_maxRecord) m_maxRecord = signedRecord;
    // Entries of one folder mostly come one after another.
    const bool samePid = m_rows != 0 && pid == m_lastPid;
    if (!samePid) pids.insert(pid);
    ++m_rows;
    if (isDeleted) {
        uint32_t& count = deletedPids[pid];
        if (!(isDot && isDir) && count < UINT32_MAX) ++count;
    }
    if (isDir) {
        folderIds.insert(id);
        uint32_t& count = folderPids[pid];
        if (!isDot && count < UINT32_MAX) ++count;
        if (isDot) dotFolderRowids.push_back(rowid);
    }
    // A parent id once a folder's stays one.
    const bool placed = (samePid && m_lastPidPlaced) || folderIds.count(pid) != 0;
    m_lastPid = pid;
    m_lastPidPlaced = placed;
    if (placed || !m_unplacedComplete) return;
    if (unplaced.size() < kMaxUnplaced) {
        unplaced.push_back({pid, rowid});
    } else {
        m_unplacedComplete = false;
        std::vector<Unplaced>().swap(unplaced);
    }
}

void CScanSummary::MoveChildren(const std::vector<std::pair<uint64_t, uint64_t>>& moves) {
    if (!m_valid || moves.empty()) return;
    std::unordered_map<uint64_t, uint64_t> to;
    bool placedMoved = false;
    for (const auto& move : moves) {
        to.emplace(move.first, move.second);
        // The old parent id stays among the candidates: no row carries it now.
        pids.insert(move.second);
        if (m_rows != 0 && int64_t(move.second) > m_maxPid) m_maxPid = int64_t(move.second);
        for (auto* counts : {&folderPids, &deletedPids}) {
            auto found = counts->find(move.first);
            if (found == counts->end()) continue;
            const uint32_t n = found->second;
            counts->erase(found);
            uint32_t& total = (*counts)[move.second];
            total = n > UINT32_MAX - total ? UINT32_MAX : total + n;
        }
        // Rows under a folder's id went in placed, and are not in `unplaced`:
        // under their new parent id they may be orphans.
        if (folderIds.count(move.first)) placedMoved = true;
    }
    m_lastPidPlaced = false;
    if (placedMoved) {
        m_unplacedComplete = false;
        std::vector<Unplaced>().swap(unplaced);
        return;
    }
    for (Unplaced& row : unplaced) {
        auto found = to.find(row.pid);
        if (found != to.end()) row.pid = found->second;
    }
}
