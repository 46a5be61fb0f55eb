// The recovery engine's flat interface: the records that cross the boundary,
// the callback kinds, the last-error number and the entry points.
//
// Every 64-bit value crosses the boundary as two 32-bit halves, low half first.
// Callbacks run on the caller's thread, inside the entry point, and receive the
// caller's user pointer as their last argument.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

// One local volume as EnumerateVolumes reports it; callers copy it as a whole.
typedef struct VolumeRecord {
    uint8_t bootSector[512];  // the first 512 bytes of the volume, as read
    char driveLetter;         // 'C'..'Z'
    uint8_t isNTFS;           // 1 NTFS, 0 FAT32
    uint8_t valid;            // 1 when the boot sector is NTFS or FAT32
    char label[256];          // NUL-terminated ANSI text; all zero when unreadable
    uint32_t rootId;          // 5 on NTFS, the root directory's first cluster on FAT32
    int32_t itemSlot;         // 0 from the engine; the application keeps its tree item here
} VolumeRecord;

// One catalogue row as handed to ListRowCallback and SearchRowCallback. The engine
// owns the row and its two texts for the length of the callback; CopyFileRow makes
// a heap copy that the caller keeps and frees with FreeFileRow.
typedef struct FileRow {
    const wchar_t* fn;    // the entry's name
    const wchar_t* path;  // text of the folder holding the entry ("C:\" for root children)
    uint64_t size;
    uint64_t created;     // FILETIME values (UTC)
    uint64_t modified;
    uint64_t accessed;
    uint32_t attributes;  // Windows file-attribute bits
    uint64_t id;
    uint64_t pid;
    int32_t isDeleted;    // 0 present, 1 deleted or orphaned, 2 present folder holding deleted entries
    int32_t isDir;        // 0 file, 1 folder, 2 folder holding folders
    uint64_t record;      // the value RecoverEntry and ReadEntryData take
    uint64_t firSector;   // first sector of the data on the volume
} FileRow;

// Last-error codes (g_nLastError).
enum {
    ENGINE_ERR_CREATE_FILE = 2,
    ENGINE_ERR_CREATE_FOLDER = 3,
    ENGINE_ERR_NO_FILE_NAME = 4,
    ENGINE_ERR_READ_RECORD = 5,
    // The volume cannot vouch for all of the entry's data (clusters that cannot
    // be read or lie outside the volume, a torn record, a broken chain, a unit
    // that cannot be decompressed): what it holds was written at its place,
    // zeros for the rest, to the declared size (never beyond what the volume
    // holds after the entry's first cluster on FAT32).
    ENGINE_ERR_DAMAGED_DATA = 6,
    // A scan ran out of memory: it ended early and returned false; the rows it
    // found before are in the catalogue and list as usual.
    ENGINE_ERR_OUT_OF_MEMORY = 7,
    // The drive letter no longer holds the volume its catalogue was read from
    // (another card in its place, or none): nothing was read or written; a
    // new scan lists what the letter holds now.
    ENGINE_ERR_VOLUME_CHANGED = 8,
    // The row's own entry on the volume no longer says what the scan listed
    // (freed, reused or renamed since; the boot sector is still the one
    // scanned): that file was refused, nothing of it written, and the files
    // after it are recovered; a new scan lists what the entry holds now.
    ENGINE_ERR_ENTRY_CHANGED = 9,
    // An output file could not be written whole (the destination full or
    // gone): the bytes it took stay; the files after it are tried. A file
    // larger than the room left at the destination is not begun, and one
    // refused before its first byte leaves no empty file behind.
    ENGINE_ERR_WRITE_FILE = 10,
    // Not one byte of the file's data could be read, whether its size is
    // known (every cluster of it unreadable) or lost with them (an NTFS record
    // that lost the attribute holding both): the file was announced and not
    // written; the files after it are recovered.
    ENGINE_ERR_DATA_LOST = 11
};

// Extension filter of ListFolder.
typedef enum FilterMode { FILTER_NONE = 0, FILTER_HIDE_LISTED = 1, FILTER_SHOW_ONLY_LISTED = 2 } FilterMode;

// Callback kinds. "bool" answers are tested as one byte: 0 is false.
typedef void (*ScanStartCallback)(uint32_t totalLow, uint32_t totalHigh, uint32_t scale, void* user);
typedef bool (*ScanStepCallback)(uint32_t doneLow, uint32_t doneHigh, void* user);
typedef void (*NotifyCallback)(void* user);
typedef bool (*FolderEnterCallback)(const wchar_t* folderName, void* user);
typedef void (*ListStartCallback)(int rowCount, int scale, void* user);
typedef bool (*ListRowCallback)(const FileRow* row, int index, bool step, void* user);
typedef bool (*SearchFolderCallback)(const char* folderPathAnsi, void* user);
typedef bool (*SearchRowCallback)(const FileRow* row, void* user);
typedef void (*RecoverStartCallback)(int fileCount, void* user);
typedef bool (*RecoverFileCallback)(const wchar_t* outputPath, const wchar_t* fileName,
                                    uint32_t sizeLow, uint32_t sizeHigh, void* user);
typedef bool (*RecoverProgressCallback)(uint32_t writtenLow, uint32_t writtenHigh, void* user);
typedef void (*FileExistsCallback)(const wchar_t* path, int unused, int* answer, void* user);

// Process-wide state.
extern int32_t g_nLastError;
extern uint8_t g_bStopRecovery;
void SetLastErrorCode(int code);
int GetLastErrorCode(void);

// Entry points.

// Volumes.
bool EnumerateVolumes(VolumeRecord* records, int* count);
int GetEngineError(void);

// The scan catalogue.
// Opens the in-memory catalogue afresh and creates an empty table for every volume
// EnumerateVolumes finds; false on the first failure. The argument is not used.
bool InitScanDatabase(int unused);

// Scans.
// FAT32 quick scan: rebuilds the drive's table from the directory tree, calling
// enterFolder with each sub-folder's name before descending into it (false skips
// that folder and the entries after it in the same directory cluster). False when
// enterFolder is null or the drive holds no FAT32 volume.
bool ScanFat32Quick(char drive, FolderEnterCallback enterFolder, void* user);
// FAT32 deep scan: rebuilds the drive's table from every cluster read as a
// directory cluster: start(clusters, 0, 1000), step(n, 0) before the n-th cluster
// every max(1, clusters / 1000) clusters (false stops; what was found is kept),
// then done. False, calling nothing, when a callback is null or the drive holds no
// FAT32 volume.
bool ScanFat32Deep(char drive, ScanStartCallback start, ScanStepCallback step, NotifyCallback done, void* user);
// Rebuilds the drive's catalogue table from its NTFS volume: the quick scan reads
// every record of the master file table (start(total records, 100)), the deep scan
// searches every cluster for FILE records (start(total clusters, 1000)). step comes
// every max(1, total / scale) units and stops the scan when it answers false; the
// rows found are kept either way, then done. False, with no callback and the table
// untouched, when a callback is null, the volume is not NTFS, or (quick) the master
// file table holds no records.
bool ScanNtfsVolume(char drive, ScanStartCallback start, ScanStepCallback step, NotifyCallback done, void* user,
                    bool deep);

// Catalogue queries.
// Lists the children of a folder (0 means 5): start(count, 100), then row(...) per
// row (folders holding folders, other folders, files, each by name), then done.
// filterMode 1 hides, 2 shows only, the files whose extension is in the list
// ('jpg','png') (ANSI text); folders always pass. False, with no callback, when
// the folder has no rows.
bool ListFolder(char drive, uint32_t folderIdLow, uint32_t folderIdHigh, ListStartCallback start,
                ListRowCallback row, NotifyCallback done, int filterMode, const char* extensionList,
                bool hideEmptyFolders, void* user);
// Searches a drive's rows by name pattern (like, or glob), size range in KB, deleted
// state (0 any, 1 deleted only, 2 all but deleted) and a date range on a chosen time
// (-1 none, 0 created, 1 modified, 2 accessed). A pattern ending in "/q" searches the
// whole table flat; otherwise the folder path and, when recurse is set, the folders
// below it. begin, folder and end may be null.
bool SearchFiles(char drive, NotifyCallback begin, SearchFolderCallback folder, SearchRowCallback row,
                 NotifyCallback end, const wchar_t* folderPath, const wchar_t* namePattern, bool glob,
                 int deletedFilter, bool recurse, bool useSize, int minimumKB, int maximumKB, int dateField,
                 uint32_t fromLow, uint32_t fromHigh, uint32_t toLow, uint32_t toHigh, uint32_t rootIdLow,
                 uint32_t rootIdHigh, void* user);

// Recovery.
// Every read of a row's data (RecoverEntry, ReadEntryData) first checks that the
// letter still holds the volume the drive's catalogue was read from (its boot
// sector as the scan read it: geometry and serial number), as the kind the
// caller names; when it does not, the call reads and writes nothing and fails
// with ENGINE_ERR_VOLUME_CHANGED. The same volume put back reads as before. A
// drive not scanned since the catalogue was made has nothing to check. Then
// the row's own entry (NTFS: its record's sequence number and listed name;
// FAT32: its directory entry) is read back: one that changed since the scan
// is refused with ENGINE_ERR_ENTRY_CHANGED.
// That check alone, for callers that ask before they start (before asking
// where to write, say): false, with ENGINE_ERR_VOLUME_CHANGED, when the letter
// holds another volume or none.
bool CheckScannedVolume(char drive, bool isNTFS);
// The file system of the volume the drive's catalogue was read from, as the
// scan remembered it: true with *isNTFS set; false when the drive was not
// scanned since the catalogue was made. The rows are read as that kind,
// whatever the letter holds now.
bool GetScannedVolumeKind(char drive, bool* isNTFS);
// Writes the entry with that record position (a file, a folder with everything
// below it, or the lost-files folder) into the destination folder: start(count)
// once, then per file file(path, name, size), exists(path) when the path exists
// (answer 1 skips the file or folder; any other replaces the file or reuses the
// folder), progress(bytes done) per chunk (false stops the whole recovery),
// fileDone. False at once, calling nothing, with ENGINE_ERR_VOLUME_CHANGED when
// the letter holds another volume than the one scanned; false at once when
// exists is null or the volume cannot be opened, and, with
// ENGINE_ERR_CREATE_FOLDER, when the destination is null or empty; otherwise
// the result of the entry itself: false with ENGINE_ERR_DAMAGED_DATA for a
// file written with damage (at its size, with its times and attributes; parts
// of it may be missing or belong to another file), ENGINE_ERR_DATA_LOST for one
// nothing of which could be read (announced, not written; a file already at
// its path is left as it was), ENGINE_ERR_WRITE_FILE for one the destination
// has no room for or did not take whole (announced and fileDone, nothing of it
// left), ENGINE_ERR_ENTRY_CHANGED
// for one whose own entry no longer says what the scan listed (announced by
// file(path, listed name, listed size) and fileDone, nothing created). A
// folder goes on past every failed file and ends with the worst result of
// what lies below it, in this order: ENGINE_ERR_VOLUME_CHANGED (the card
// changed or went on the way: the file it cut is removed and nothing after it
// is read or written), then ENGINE_ERR_DAMAGED_DATA, then
// ENGINE_ERR_ENTRY_CHANGED, then any other error number. start, file,
// progress and fileDone may be null.
bool RecoverEntry(char drive, bool isNTFS, uint32_t recordLow, uint32_t recordHigh, const wchar_t* destination,
                  RecoverStartCallback start, RecoverFileCallback file, RecoverProgressCallback progress,
                  NotifyCallback fileDone, FileExistsCallback exists, void* user);
// Copies the entry's data to the memory *destination points at, which holds the
// entry's catalogue size; returns the bytes copied. 0 when the record is not in
// the catalogue, its size exceeds 32 bits, the letter holds another volume
// (ENGINE_ERR_VOLUME_CHANGED), the entry changed since the scan
// (ENGINE_ERR_ENTRY_CHANGED) or its data cannot be read (nothing of them:
// ENGINE_ERR_DATA_LOST). Damaged data are
// copied as RecoverEntry writes them, with ENGINE_ERR_DAMAGED_DATA set.
uint32_t ReadEntryData(char drive, bool isNTFS, uint32_t recordLow, uint32_t recordHigh, void** destination);

// Heap copies of a row for callers that keep it.
FileRow* CopyFileRow(const FileRow* row);
void FreeFileRow(FileRow* row);

#ifdef __cplusplus
}
#endif
