// The search behind SearchFiles, and the resolution of a folder path text.
#pragma once

#include <cstdint>
#include <string>

#include "Engine.h"
#include "SqliteStatement.h"

class CScanTable;

// What a search asks of a row: clauses joined by " and " with their parameters.
struct SearchCondition {
    std::string sql;
    SqlParams params;
};

// The id of the folder a path text names ("C:\Windows\System32\", trailing
// backslash or not): its components after the drive, looked up from the root one
// by one among folder rows. Fewer than two components give the root id; a missing
// folder gives the value with all bits set.
uint64_t ResolveFolderPath(CScanTable& table, uint64_t rootId, const std::wstring& path);

// Every matching row of the table, path empty; a false answer ends the search.
void SearchFlat(CScanTable& table, const SearchCondition& condition, SearchRowCallback row, void* user);
// The folder, then depth first its sub-folders. The folder callback gets each
// folder's path text (ANSI) first; false skips that folder and all below it. A
// folder already on the current path is not entered again, so cycles of folder
// links end.
void SearchFolderTree(CScanTable& table, uint64_t folderId, const SearchCondition& condition,
                      const std::wstring& path, bool recurse, SearchFolderCallback folder, SearchRowCallback row,
                      void* user);
// The matching rows of one folder, path set to the folder's path text. False when
// it has none; a false answer ends this folder's rows.
bool SearchFolderRows(CScanTable& table, uint64_t folderId, const SearchCondition& condition, SearchRowCallback row,
                      void* user, const std::wstring& path);

bool RunSearch(char drive, NotifyCallback begin, SearchFolderCallback folder, SearchRowCallback row,
               NotifyCallback end, const wchar_t* folderPath, const wchar_t* namePattern, bool glob,
               int deletedFilter, bool recurse, bool useSize, int minimumKB, int maximumKB, int dateField,
               uint64_t from, uint64_t to, uint64_t rootId, void* user);
