#pragma once

#include <cstdint>
#include <vector>

#include <windows.h>

#include "CString.h"
#include "Engine.h"

// Recovering catalogue entries into a folder the user chooses, on the main
// thread under the progress dialog's "saving files" mode, and the callbacks
// that connect the engine's writer to that dialog and to the user.

// Asks where recovered files go: FALSE on Cancel (the path untouched), TRUE with
// an existing folder. The destination dialog unless a test installs its own.
typedef BOOL (*RecoverFolderPrompt)(CString& strPath, char chSourceDrive);
// Null restores the destination dialog.
void SetRecoverFolderPrompt(RecoverFolderPrompt pfnPrompt);

// "当前文件: " and the part of the path after its last backslash (the whole path
// when it has none).
CString FormatCurrentFileText(LPCWSTR lpszPath);

void OnRecoverBegin(int nFileCount, void* pUser);
bool OnRecoverFileBegin(const wchar_t* lpszPath, const wchar_t* lpszName, uint32_t nSizeLow, uint32_t nSizeHigh,
                        void* pUser);
bool OnRecoverProgress(uint32_t nWrittenLow, uint32_t nWrittenHigh, void* pUser);
void OnRecoverFileEnd(void* pUser);
void OnRecoverFileExists(const wchar_t* lpszPath, int nUnused, int* pAnswer, void* pUser);

// How many files the closing message names in each of its counts; the rest
// are told as a number.
constexpr size_t kRecoveryNamesShown = 3;

// A row handed to a recovery, as the list shows it.
struct ListedRow {
    CString strName;    // the listed name
    CString strFolder;  // the listed path of the folder holding it (FileRow::path); empty when not known
    bool bFolder = false;
};
// The row from the list's data (null: an empty row).
ListedRow ListedRowOf(const FileRow* pRow);

// What the closing message calls each row of a recovery: its listed name, and
// where another row of the same recovery goes by the same name (case aside,
// as the destination compares names) its folder's path before it, so that
// the user can tell which of the rows the list shows is meant. An output name
// is never used: a file not written has none, and the engine's numbered name
// for the second of two rows sharing a name ("_1 (2).bin") is no name the
// list shows.
std::vector<CString> ListedRowTexts(const std::vector<ListedRow>& rows);

// What the last recovery did.
struct RecoveryOutcome {
    bool bRan = false;        // a destination was chosen and the entries were handed on
    bool bCancelled = false;  // a confirmed Cancel ended it
    int nWritten = 0;         // files written whole
    int nSkipped = 0;         // existing files and folders the user kept
    int nDamaged = 0;         // files written at full size whose volume could not vouch for every byte
    int nFailed = 0;          // files cut short, not created or not readable at all, entries that could not be read
    int nChanged = 0;         // rows whose entry changed on the volume since the scan: refused
    // Of nFailed and nChanged: entries the engine refused before it announced
    // a file (a folder, or a record it could not read), so the message cannot
    // call them all files.
    int nFailedEntries = 0, nChangedEntries = 0;
    bool bBroken = false;     // an error of the catalogue (or memory) ended it early
    bool bVolumeChanged = false;  // the drive no longer holds the volume scanned: nothing (more) was read
    // The first names of each count (at most kRecoveryNamesShown): a file
    // row, and an entry that failed before it announced a file, as the list
    // shows them (ListedRowTexts); a file below a recovered folder by the
    // name the engine announced. An entry without its row handed on has none.
    std::vector<CString> damagedNames, failedNames, changedNames;
    CString strDestination;
};
const RecoveryOutcome& GetLastRecoveryOutcome();

// The closing message's paragraphs: one per count that is not 0 (damaged
// files, files not recovered, rows changed since the scan), each naming its
// first files and the rest as a number; empty when there is nothing to tell.
// A recovery ended by a change of volume puts them below its card sentence.
CString FormatRecoveryReport(const RecoveryOutcome& outcome);

// TRUE from the destination question to the end of the saving loop.
bool IsRecoveryRunning();

// What the window says when the drive no longer holds the volume its rows were
// scanned from; `lpszDoing` names what the user tried ("恢复", "预览").
CString FormatVolumeChangedText(char chDrive, LPCWSTR lpszDoing);
// The file system of the drive's rows: the one the scan remembered, or (none
// remembered) the one given.
bool ScannedAsNtfs(char chDrive, bool bIsNTFS);
// True when the drive still holds the volume its rows were scanned from (as the
// kind the scan remembered); otherwise that one message, owned by the main
// window, and false.
bool ConfirmScannedVolume(char chDrive, bool bIsNTFS, LPCWSTR lpszDoing);

// Asks for the destination, then hands each record (catalogue positions, copied
// by the caller so that no relisting can free them) to the engine in order under
// the saving progress. An entry refused because its row changed on the volume
// since the scan does not stop the others. At the end, when some files were
// written with damage, could not be recovered or had changed, one message
// says so (FormatRecoveryReport). An exception of the engine (a catalogue query that
// fails, memory that runs out) ends the loop: the progress is hidden, the main
// window enabled again, and the same one message names the error. False when
// nothing was run (nothing to recover, a recovery already running, the
// destination question cancelled, or the drive no longer holding the volume
// scanned, which one message says before anything is asked).
// `rows` (when given) holds each record's row as the list shows it: the
// message names a file row that was not written, and an entry refused before
// the engine announced any file of it (a folder deleted since the scan), by
// its listed name (see ListedRowText), never by the name its output would
// have had.
bool RunRecovery(char chDrive, bool bIsNTFS, const std::vector<uint64_t>& records, void* pUser,
                 const std::vector<ListedRow>* rows = nullptr);

// The progress bar's position for a byte count: an int holds the low 31 bits
// only, so sizes beyond that are shown in KiB (or coarser) steps.
int RecoveryBarShift(uint64_t nSize);
