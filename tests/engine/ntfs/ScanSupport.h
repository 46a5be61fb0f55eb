// Shared pieces of the NTFS scan tests: a recorder of the scan callbacks, the
// catalogue as the user reaches it (folders listed from the root), and what the
// fixture manifests and Sleuth Kit say should be found.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Engine.h"

namespace scantest {

// Counts the callbacks of one scan; step answers false at call `stopAtStep`
// (1 for the first; 0 never).
struct Recorder {
    int starts = 0;
    uint64_t total = 0;
    uint32_t scale = 0;
    std::vector<uint64_t> steps;
    int dones = 0;
    int stopAtStep = 0;
    bool callbackAfterDone = false;

    bool Scan(char drive, bool deep);
    bool ScanWith(char drive, bool deep, bool withStart, bool withStep, bool withDone);
};

struct Found {
    std::wstring name;
    uint64_t size = 0;
    int isDeleted = 0;
    int isDir = 0;
    uint64_t id = 0;
    uint64_t pid = 0;
    uint64_t record = 0;
    uint64_t firstSector = 0;
};

// Every row reached from the root (id 5) by listing folders, by full path
// ("V:\docs\a.txt"). Each folder id is listed once.
std::map<std::wstring, Found> ListTree(char drive);

// Rows of the drive's table that match a condition (SQL after "where").
int64_t CountRows(char drive, const std::string& where);

// An entry of a fixture manifest with where the scans should show it.
struct Expected {
    std::wstring path;  // full path as ListTree gives it
    std::string manifestPath;
    uint64_t record = 0;
    uint64_t size = 0;
    bool folder = false;
    bool deleted = false;
    bool orphan = false;  // its folder's record now holds something else
};

// The manifest's entries that are still on the volume (their record not taken
// by a later entry), at the paths the catalogue should give them: under their
// folder, or under the lost-files folder when the folder's record was reused.
// Orphaned files that are empty are left out: they are not worth gathering.
std::vector<Expected> ExpectedEntries(const std::string& manifest, char drive);

// Sleuth Kit's listing of the volume (fls -r -p), without the file system's own
// files, streams and $OrphanFiles.
struct FlsEntry {
    std::wstring path;
    bool folder = false;
    bool deleted = false;
    uint64_t record = 0;
};
std::vector<FlsEntry> FlsEntries(const std::string& table, char drive);
// Units in a Windows path's last name.
size_t LeafLength(const std::wstring& path);

// How the catalogue shows Sleuth Kit's entries. A record with several names
// (hard links) has one row, under its longest name (the first of that length
// in the record's order); a deleted name of a record that has others is
// passed by (a deleted name fls still finds in a folder's index may point at a
// record now used by another file). Every other entry must be at its path with
// its record number as id, its kind and its deleted mark.
struct FlsComparison {
    size_t checked = 0;  // records compared
    size_t linked = 0;   // ... of them with several names
    size_t missing = 0;  // not at their path
    size_t wrong = 0;    // at their path with another id, kind or deleted mark
    std::string examples;  // the first few paths missing or wrong
};
FlsComparison CompareWithFls(const std::map<std::wstring, Found>& tree, const std::vector<FlsEntry>& fls);

// The live entries of a manifest written from the driver's view (path,
// record, kind, size, sha256, deleted), by full path as ListTree gives it.
struct ManifestEntry {
    uint64_t size = 0;
    std::string sha256;
    bool folder = false;
};
std::map<std::wstring, ManifestEntry> LiveManifestEntries(const std::string& manifest, char drive);

extern const wchar_t* const kLostFolder;

// Every name Sleuth Kit's listing (type, deleted, record, path) gives each
// record number (deleted and orphaned ones, and streams' files, included).
std::map<uint64_t, std::set<std::string>> FlsNames(const char* table);
// Rows of the drive's table whose name fls does not list at the row's id (ids
// of the deep scan's unnumbered records aside); the first few in *examples.
size_t RowsUnderWrongNumber(char drive, const char* fls, std::string* examples);

}  // namespace scantest
