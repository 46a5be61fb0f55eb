// Builds a drive's catalogue table from crafted entries the way a scan does, and
// records what the listing and search callbacks receive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Engine.h"

class CScanTable;

namespace catalogue_test {

constexpr uint64_t kNtfsRoot = 5;

struct Entry {
    std::wstring name;
    uint64_t id;
    uint64_t pid;
    bool isDir = false;
    bool isDeleted = false;
    uint64_t size = 100;
    uint32_t attributes = 0x20;
    uint64_t record = 0;  // 0: the entry's position in the list, from 1
    uint64_t created = 0;
    uint64_t modified = 0;
    uint64_t accessed = 0;
};

Entry File(const std::wstring& name, uint64_t id, uint64_t pid, uint64_t size = 100, bool deleted = false);
Entry Folder(const std::wstring& name, uint64_t id, uint64_t pid, bool deleted = false);

// SetDrive, DropTable, BeginInsert and InsertRow per entry.
void InsertEntries(CScanTable& table, char drive, const std::vector<Entry>& entries);
// InsertEntries, CommitInsert, then the clean-up with the root id.
void Scan(char drive, const std::vector<Entry>& entries, uint64_t root = kNtfsRoot);

// What the callbacks of one ListFolder call received.
struct ListedRow {
    std::wstring fn;
    std::wstring path;
    int index;
    bool step;
    FileRow row;
};
struct Listing {
    bool result = false;
    std::vector<std::string> events;  // "start N", "row", "done" in call order
    int startCount = -1;
    int startScale = -1;
    std::vector<ListedRow> rows;
    int stopAfter = -1;  // answer false to this many-th row (1-based); -1 never
};
Listing List(char drive, uint64_t folderId, int filterMode = 0, const char* extensions = nullptr,
             bool hideEmpty = false, int stopAfter = -1);
std::vector<std::wstring> Names(const Listing& listing);

// What the callbacks of one SearchFiles call received.
struct SearchResult {
    bool result = false;
    std::vector<std::string> events;  // "begin", "folder <ansi path>", "row", "end"
    std::vector<std::string> folders;
    std::vector<std::wstring> names;
    std::vector<std::wstring> paths;
    std::string refuseFolder;  // folder path text answered false
    std::wstring stopAtRow;    // answer false to the row with this name
};
struct SearchArgs {
    std::wstring folder;
    std::wstring pattern;
    bool glob = false;
    int deleted = 0;
    bool recurse = true;
    bool useSize = false;
    int minKB = 0;
    int maxKB = 0;
    int dateField = -1;
    uint64_t from = 0;
    uint64_t to = 0;
    uint64_t root = kNtfsRoot;
};
SearchResult Search(char drive, const SearchArgs& args, const std::string& refuseFolder = std::string(),
                    const std::wstring& stopAtRow = std::wstring());

int64_t Count(char drive, const std::string& where);

}  // namespace catalogue_test
