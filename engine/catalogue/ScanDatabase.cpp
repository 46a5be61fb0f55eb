#include "ScanDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "Engine.h"
#include "SqliteException.h"

std::string g_strScanDbPath = ":memory:";

namespace {

// The columns, in the order "select *" returns them, and the two indexes of a
// drive's table. The query indexes on pid and record are added after a scan's
// rows are committed (CScanTable::CommitInsert).
const char kCreateTableSql[] =
    "CREATE TABLE [%c] ([fn] TEXT  NULL,[fn_ext] VARCHAR(20)  NULL,[size] INT(20)  NULL,[created] INT(20)  NULL,"
    "[modified] INT(20)  NULL,[accessed] INT(20)  NULL,[attributes] INT(10)  NULL,[id] INT(20)  NULL,"
    "[pid] INT(20)  NULL,[isDeleted] INT(1)  NULL,[isDir] INT(1)  NULL,[record] INT(20)  NULL,"
    "[firSector] INT(20)  NULL,[path] TEXT  NULL,[depth] INT DEFAULT 0 NULL);";
const char kCreateIndexesSql[] =
    "CREATE INDEX IF NOT EXISTS [IDX_%c_PID] ON [%c]([id] ASC,[pid] ASC);"
    "CREATE INDEX IF NOT EXISTS [IDX_%c_Path] ON [%c]([depth] ASC,[path] ASC);";
const char kDropIndexesSql[] = "DROP INDEX IF EXISTS [IDX_%c_PID];DROP INDEX IF EXISTS [IDX_%c_Path];";

// Each drive's remembered boot sector, by its letter in upper case.
std::map<char, std::array<uint8_t, kBootSectorBytes>>& ScannedVolumes() {
    static std::map<char, std::array<uint8_t, kBootSectorBytes>> volumes;
    return volumes;
}

// Each drive's remembered directory entries, by record (records count from 1).
std::map<char, std::vector<ScannedDirEntry>>& ScannedDirEntries() {
    static std::map<char, std::vector<ScannedDirEntry>> entries;
    return entries;
}

// Each drive's remembered sequence numbers, by position: appended as the scan
// lists records, sorted at the first look-up after.
struct Sequences {
    std::vector<std::pair<uint64_t, uint16_t>> byPosition;
    bool sorted = true;
};
std::map<char, Sequences>& ScannedSequences() {
    static std::map<char, Sequences> sequences;
    return sequences;
}

char DriveKey(char drive) { return drive >= 'a' && drive <= 'z' ? static_cast<char>(drive - 'a' + 'A') : drive; }

}  // namespace

CSqliteDatabase& GetScanDatabase() {
    // The catalogue is the only user of SQLite in the process, so its limit is
    // SQLite's own. Nothing lowers a limit set before (a test's, say).
    static const bool limited = [] {
        const sqlite3_int64 hard = sqlite3_hard_heap_limit64(-1);
        if (hard == 0 || hard > kCatalogueHardHeapLimit) sqlite3_hard_heap_limit64(kCatalogueHardHeapLimit);
        const sqlite3_int64 soft = sqlite3_soft_heap_limit64(-1);
        if (soft == 0 || soft > kCatalogueHeapLimit) sqlite3_soft_heap_limit64(kCatalogueHeapLimit);
        return true;
    }();
    (void)limited;
    static CSqliteDatabase database;  // busy timeout 60000 ms from its construction
    return database;
}

std::string TableSql(const char* sql, char drive) {
    std::string text(sql);
    for (size_t at = text.find("%c"); at != std::string::npos; at = text.find("%c", at + 1))
        text.replace(at, 2, 1, drive);
    return text;
}

void EnsureScanDatabaseOpen() {
    CSqliteDatabase& db = GetScanDatabase();
    if (db.IsOpen()) return;
    db.Open(g_strScanDbPath);
    // The tables of the connection before are gone, and with them their volumes.
    ScannedVolumes().clear();
    ScannedDirEntries().clear();
    ScannedSequences().clear();
    // Building an index sorts its keys in memory up to the cache size and writes
    // sorted runs to temporary files beyond it (2 MB by default): 64 MiB sorts
    // the keys of a few hundred thousand rows at once.
    db.ExecDml("PRAGMA cache_size = -65536;");
}

void DisableSyncWrites() { GetScanDatabase().ExecDml("PRAGMA synchronous = 0;"); }

bool CreateScanTable(char drive) {
    try {
        GetScanDatabase().ExecDml(TableSql(kCreateTableSql, drive));
        CreateScanIndexes(drive);
        return true;
    } catch (const CSqliteException&) {
        return false;
    }
}

void RememberScannedVolume(char drive, const uint8_t* bootSector) {
    // What was remembered of the rows belongs to the volume before.
    ScannedDirEntries().erase(DriveKey(drive));
    ScannedSequences().erase(DriveKey(drive));
    if (!bootSector) {
        ScannedVolumes().erase(DriveKey(drive));
        return;
    }
    std::array<uint8_t, kBootSectorBytes>& kept = ScannedVolumes()[DriveKey(drive)];
    std::memcpy(kept.data(), bootSector, kept.size());
}

const uint8_t* ScannedVolumeOf(char drive) {
    const auto found = ScannedVolumes().find(DriveKey(drive));
    return found == ScannedVolumes().end() ? nullptr : found->second.data();
}

void RememberScannedDirEntry(char drive, uint64_t record, const ScannedDirEntry& entry) {
    if (record == 0) return;
    std::vector<ScannedDirEntry>& entries = ScannedDirEntries()[DriveKey(drive)];
    if (record > entries.size()) entries.resize(static_cast<size_t>(record));
    entries[static_cast<size_t>(record - 1)] = entry;
    entries[static_cast<size_t>(record - 1)].known = true;
}

const ScannedDirEntry* ScannedDirEntryOf(char drive, uint64_t record) {
    const auto found = ScannedDirEntries().find(DriveKey(drive));
    if (found == ScannedDirEntries().end() || record == 0 || record > found->second.size()) return nullptr;
    const ScannedDirEntry& entry = found->second[static_cast<size_t>(record - 1)];
    return entry.known ? &entry : nullptr;
}

void RememberScannedSequence(char drive, uint64_t position, uint16_t sequence) {
    Sequences& kept = ScannedSequences()[DriveKey(drive)];
    if (!kept.byPosition.empty() && kept.byPosition.back().first >= position) kept.sorted = false;
    kept.byPosition.emplace_back(position, sequence);
}

bool ScannedSequenceOf(char drive, uint64_t position, uint16_t* sequence) {
    const auto found = ScannedSequences().find(DriveKey(drive));
    if (found == ScannedSequences().end()) return false;
    Sequences& kept = found->second;
    if (!kept.sorted) {
        // A position listed twice was read twice by one scan: the same bytes.
        std::stable_sort(kept.byPosition.begin(), kept.byPosition.end(),
                         [](const std::pair<uint64_t, uint16_t>& a, const std::pair<uint64_t, uint16_t>& b) {
                             return a.first < b.first;
                         });
        kept.sorted = true;
    }
    const auto at = std::lower_bound(
        kept.byPosition.begin(), kept.byPosition.end(), position,
        [](const std::pair<uint64_t, uint16_t>& entry, uint64_t value) { return entry.first < value; });
    if (at == kept.byPosition.end() || at->first != position) return false;
    if (sequence) *sequence = at->second;
    return true;
}

void DropScanIndexes(char drive) { GetScanDatabase().ExecDml(TableSql(kDropIndexesSql, drive)); }

void CreateScanIndexes(char drive) { GetScanDatabase().ExecDml(TableSql(kCreateIndexesSql, drive)); }

bool OpenScanDatabase() {
    try {
        GetScanDatabase().Close();
        EnsureScanDatabaseOpen();
        DisableSyncWrites();
        VolumeRecord records[26];
        int count = 0;
        EnumerateVolumes(records, &count);
        for (int i = 0; i < count; ++i)
            if (!CreateScanTable(records[i].driveLetter)) return false;
        return true;
    } catch (const CSqliteException&) {
        return false;
    }
}

bool InitScanDatabase(int) { return OpenScanDatabase(); }
