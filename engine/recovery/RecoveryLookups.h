// The catalogue lookups the recovery writer makes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FatEntryInfo.h"

class CScanTable;
struct CatalogueRow;

// Receives one child row of a folder, with the destination folder it goes to.
typedef void (*ChildRowCallback)(const FatEntryInfo* child, const wchar_t* destination, void* context);

// 0 when the record is not in the catalogue, 1 for a file, for a folder the number
// of files at any depth below it.
int CountFilesToRecover(char drive, uint64_t record);
// Files at any depth below a folder (folders are not counted). A folder id already
// on the current path is not counted again, so cycles of folder links end.
int CountFilesInFolder(CScanTable& table, uint64_t folderId);
// The records of the rows whose parent is the row with this record, in table order,
// and (when `names` is given) their names as the catalogue keeps them (UTF-8).
// False when there is no such row or it has no children.
bool QueryChildRecords(char drive, uint64_t record, std::vector<uint64_t>* records,
                       std::vector<std::string>* names = nullptr);
// The name (UTF-8) of the first row with this record; false when there is none.
bool QueryRowName(char drive, uint64_t record, std::string* name);
// True, with its name (as the catalogue keeps it) and size, when the first row
// with this record is a file; false for a folder or no row.
bool QueryListedFile(char drive, uint64_t record, std::wstring* name, uint64_t* size);
// The id the catalogue lists the row of the record under; false when it lists none.
bool QueryRowId(char drive, uint64_t record, uint64_t* id);
// Hands every row whose parent is the folder to the callback, in table order
// (each named as DistinctOutputName names it),
// while g_bStopRecovery is clear (tested before each row). False when the folder
// has no rows, true otherwise, also when the stop flag ended the loop.
bool ForEachChildRow(char drive, uint64_t folderId, const wchar_t* destination, ChildRowCallback callback,
                     void* context);
// True, with the folder's name, when the row with this record is the lost-files folder.
bool IsLostFilesFolder(char drive, uint64_t record, std::wstring* name);
// The name the row's entry is written under: `name` when no other entry of its
// folder goes by the same name (compared without case, as the destination
// compares them: see CaseFolded) or the row's entry comes first among them (a
// present entry before deleted ones, then in the order found); otherwise a
// numbered form of it, "name (2).ext", "name (3).ext", ..., skipping names
// other rows of the folder go by (case aside), so that each entry keeps its own file.
// Copies of one entry (the same id, size and times) share their name.
std::wstring DistinctOutputName(CScanTable& table, const CatalogueRow& row, const std::wstring& name);
// The same for the row with this record; `name` when there is none.
std::wstring DistinctOutputName(char drive, uint64_t record, const std::wstring& name);
// The first row with this record (named as DistinctOutputName names it); false
// when there is none.
bool QueryRowByRecord(char drive, uint64_t record, FatEntryInfo* entry);
