#include "ScanDatabase.h"

#include <sqlite3.h>


#include "Engine.h"
#include "ScannedIdentity.h"
#include "VolumeRegistry.h"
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

uint64_t s_catalogueOpenings = 0;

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
    // The tables of the connection before are gone, and with them what their
    // scans saw and whatever was read from their rows; the sectors that failed
    // on their volumes are tried again.
    ForgetScannedIdentities();
    GetVolumeRegistry().ForgetFailedReads(0);
    ++s_catalogueOpenings;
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

uint64_t CatalogueOpenings() { return s_catalogueOpenings; }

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
