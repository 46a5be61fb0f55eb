// The scan catalogue's database: one connection for the whole process, in memory,
// with one table per drive letter (see CScanTable).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "SqliteDatabase.h"

// Name the catalogue is opened by: ":memory:", so it starts empty at every run.
extern std::string g_strScanDbPath;

// The process-wide connection, created on first call (not yet open, busy timeout
// 60000 ms) and closed when the process ends.
CSqliteDatabase& GetScanDatabase();

// Opens (or reopens, emptying) the catalogue and creates an empty table for every
// volume EnumerateVolumes finds. False on the first failure.
bool OpenScanDatabase();
void DisableSyncWrites();
// Opens the catalogue (when it is not open) with the settings it is used with.
void EnsureScanDatabaseOpen();
// The volume a drive's table was read from: its boot sector (kBootSectorBytes)
// as the scan read it, which holds the volume's geometry and serial number.
// Kept in memory beside the catalogue, for as long as its connection: a
// catalogue opened anew remembers no volume. A letter in either case names one
// drive, as it names one table. Null forgets the drive's volume.
constexpr size_t kBootSectorBytes = 512;
void RememberScannedVolume(char drive, const uint8_t* bootSector);
// The boot sector RememberScannedVolume kept for the drive; null when none.
const uint8_t* ScannedVolumeOf(char drive);
// Where a FAT32 row's short directory entry lay when the scan read it, and what
// it held there: the reads of the row's data read it back first, so that a
// card with the same boot sector but other files (a clone) is not read under
// the first card's names. The raw 11 name bytes, not the row's name: that may
// be a long name, a numbered duplicate or a name decoded from a code page.
struct ScannedDirEntry {
    uint64_t offset = 0;  // of the 32-byte entry, on the volume
    uint32_t firstCluster = 0;
    uint32_t size = 0;
    uint8_t name[11] = {};
    bool known = false;
};
// Kept beside the remembered boot sector, by row record, and forgotten with it
// (a new volume remembered, the table dropped, the catalogue opened anew).
void RememberScannedDirEntry(char drive, uint64_t record, const ScannedDirEntry& entry);
// The entry remembered for the row with this record; null when none is.
const ScannedDirEntry* ScannedDirEntryOf(char drive, uint64_t record);
// The sequence number an NTFS row's FILE record bore when the scan listed it,
// by the record's position (the row's record), kept and forgotten likewise:
// a clone's record at the same place that was freed and used again since
// bears another.
void RememberScannedSequence(char drive, uint64_t position, uint16_t sequence);
// False when none is remembered for the position.
bool ScannedSequenceOf(char drive, uint64_t position, uint16_t* sequence);
// Runs the table creation script; false when it fails (for instance, the table exists).
bool CreateScanTable(char drive);
// The table's two own indexes, on (id, pid) and (depth, path). A scan drops
// them while it inserts and builds them again once its rows are in: building
// an index over rows already there is much cheaper than keeping it up to date
// row by row. Both throw CSqliteException.
void DropScanIndexes(char drive);
void CreateScanIndexes(char drive);
// The heap (bytes) the catalogue plans with (SQLite's soft heap limit): a scan
// stops adding rows short of it (see CScanTable::InsertRow), so that a huge
// volume ends its scan with the rows found so far, indexed and listable, long
// before the 32-bit program's address space runs out. SQLite itself fails
// allocations beyond the hard limit. Both are set when the connection is first
// asked for.
constexpr int64_t kCatalogueHeapLimit = int64_t(1200) << 20;
constexpr int64_t kCatalogueHardHeapLimit = int64_t(1400) << 20;

// Replaces each "%c" of a statement text with the drive letter, the table's name.
std::string TableSql(const char* sql, char drive);
