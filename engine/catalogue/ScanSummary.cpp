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
}

void CScanSummary::AddRow(bool isDot, uint64_t id, uint64_t pid, bool isDeleted, bool isDir, uint64_t record,
                          int64_t rowid) {
    if (!m_valid) return;
    const int64_t signedId = int64_t(id), signedPid = int64_t(pid), signedRecord = int64_t(record);
    if (m_rows == 0 || signedId > m_maxId) m_maxId = signedId;
    if (m_rows == 0 || signedPid > m_maxPid) m_maxPid = signedPid;
    if (m_rows == 0 || signedRecord > m_maxRecord) m_maxRecord = signedRecord;
    ++m_rows;
    pids.insert(pid);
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
}
