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
// Counts the openings of the catalogue: whatever was read from a catalogue
// (a cache of its rows) holds only while this stays the same.
uint64_t CatalogueOpenings();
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
