#include "Recovery.h"

#include <climits>

#include "CWinApp.h"
#include "Helpers.h"
#include "ProgressDlg.h"
#include "SelectFolderDlg.h"

namespace {

RecoverFolderPrompt s_pfnPrompt = nullptr;
bool s_bRunning = false;
RecoveryOutcome s_outcome;

// The file the engine is writing: announced by OnRecoverFileBegin and settled by
// OnRecoverFileEnd (whole or cut) or, when the engine gave up on it without a
// word (it could not be created, the disk refused bytes), after its entry.
struct CurrentFile {
    bool bOpen = false;
    CString strName;
    uint64_t nSize = 0;
    uint64_t nWritten = 0;
    int nShift = 0;  // the bar counts bytes >> nShift
};
CurrentFile s_file;
// Whether the entry being recovered reached the callbacks at all; an entry that
// failed without announcing anything (unreadable record, folder not created)
// counts as one failure.
bool s_bEntryAnswered = false;
// What the closing message calls the file the engine announces while a file
// row is recovered (the row itself): its listed name (ListedRowTexts). Empty
// while a folder is recovered, whose files the engine names itself.
CString s_strRowText;

CString AppTitle()
{
    CString title;
    if (!title.LoadString(AFX_IDS_APP_TITLE)) title = L"Tamsel数据恢复";
    return title;
}

HWND MainWindow()
{
    CWnd* pMain = AfxGetMainWnd();
    return pMain ? pMain->m_hWnd : nullptr;
}

// Counts one more file under a heading, keeping its name among the first few.
void CountNamed(int& nCount, std::vector<CString>& names, const CString& strName)
{
    ++nCount;
    if (names.size() < kRecoveryNamesShown && !strName.IsEmpty()) names.push_back(strName);
}

void SettleOpenFile()
{
    if (!s_file.bOpen) return;
    s_file.bOpen = false;
    // A file of full length may still hold zeros for data the volume lost, and
    // a file announced may have been refused because its entry changed since
    // the scan: the engine tells both only through its last error, cleared
    // when the file began.
    // A file nothing of which could be read is not recovered, whatever size
    // it was listed with (0 bytes of 0 is no file).
    const int nError = GetEngineError();
    const CString& strName = s_strRowText.IsEmpty() ? s_file.strName : s_strRowText;
    if (nError == ENGINE_ERR_ENTRY_CHANGED)
        CountNamed(s_outcome.nChanged, s_outcome.changedNames, strName);
    else if (s_file.nWritten != s_file.nSize || (nError != 0 && nError != ENGINE_ERR_DAMAGED_DATA))
        CountNamed(s_outcome.nFailed, s_outcome.failedNames, strName);
    else if (nError == ENGINE_ERR_DAMAGED_DATA)
        CountNamed(s_outcome.nDamaged, s_outcome.damagedNames, strName);
    else
        ++s_outcome.nWritten;
}

// "a、b、c" and, past the names kept, "，另有 N 个"; each name nChars long at
// most (see ShortenInMiddle).
CString NamesText(int nCount, const std::vector<CString>& names, int nChars)
{
    CString text;
    for (const CString& name : names) {
        if (!text.IsEmpty()) text += L"、";
        text += ShortenInMiddle(name, nChars);
    }
    const int nRest = nCount - static_cast<int>(names.size());
    if (nRest > 0) text.AppendFormat(L"，另有 %d 个", nRest);
    return text;
}

// One paragraph of the closing message: the heading with the count (and the
// kind: "文件", or "文件或文件夹" where entries that are not all files count),
// then the names after a colon (a full stop alone when none is known), then
// the advice, if any.
void AppendParagraph(CString& text, int nChars, LPCWSTR lpszHeading, int nCount, bool bFilesOnly,
                     const std::vector<CString>& names, LPCWSTR lpszAdvice = nullptr)
{
    if (nCount <= 0) return;
    if (!text.IsEmpty()) text += L"\n";
    text.AppendFormat(lpszHeading, nCount, bFilesOnly ? L"文件" : L"文件或文件夹");
    if (!names.empty()) {
        text += L"：";
        text += NamesText(nCount, names, nChars);
    }
    text += L"。";
    if (lpszAdvice) text += lpszAdvice;
}

// A confirmed Cancel: the engine's writer stops at its next check as well.
bool StopIfCancelled()
{
    if (!ProgressIsCancelled()) return false;
    s_outcome.bCancelled = true;
    g_bStopRecovery = 1;
    return true;
}

int BarPos(uint64_t nBytes) { return static_cast<int>(nBytes >> s_file.nShift); }

// The closing message with every name nChars long at most.
CString BuildRecoveryReport(int nChars, const void* context)
{
    const RecoveryOutcome& outcome = *static_cast<const RecoveryOutcome*>(context);
    CString text;
    // Damage has several causes (unreadable sectors, data past the image's
    // end, clusters another file holds): the sentence is true of each.
    AppendParagraph(text, nChars, L"有 %d 个%s已按原大小恢复，但其中部分内容可能缺失或属于其他文件，使用前请核对",
                    outcome.nDamaged, true, outcome.damagedNames);
    AppendParagraph(text, nChars, L"有 %d 个%s未能恢复", outcome.nFailed, outcome.nFailedEntries == 0,
                    outcome.failedNames);
    AppendParagraph(text, nChars, L"有 %d 个%s自扫描以来已在卷上改变，未恢复", outcome.nChanged,
                    outcome.nChangedEntries == 0, outcome.changedNames, L"请重新扫描后再恢复。");
    return text;
}

CString BuildReplaceQuestion(int nChars, const void* context)
{
    CString text;
    text.Format(L"'%s' 已经存在,要覆盖吗?", ShortenInMiddle(*static_cast<const CString*>(context), nChars).GetString());
    return text;
}

}  // namespace

void SetRecoverFolderPrompt(RecoverFolderPrompt pfnPrompt) { s_pfnPrompt = pfnPrompt; }

ListedRow ListedRowOf(const FileRow* pRow)
{
    ListedRow row;
    if (!pRow) return row;
    row.strName = pRow->fn ? pRow->fn : L"";
    row.strFolder = pRow->path ? pRow->path : L"";
    row.bFolder = pRow->isDir != 0;
    return row;
}

std::vector<CString> ListedRowTexts(const std::vector<ListedRow>& rows)
{
    std::vector<CString> texts;
    texts.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const ListedRow& row = rows[i];
        bool bShared = false;
        for (size_t j = 0; j < rows.size() && !bShared; ++j)
            bShared = j != i && !row.strName.IsEmpty() && rows[j].strName.CompareNoCase(row.strName) == 0;
        CString text = row.strName;
        if (bShared && !row.strFolder.IsEmpty()) {
            text = row.strFolder;
            if (text[text.GetLength() - 1] != L'\\') text += L'\\';
            text += row.strName;
        }
        texts.push_back(text);
    }
    return texts;
}

const RecoveryOutcome& GetLastRecoveryOutcome() { return s_outcome; }

bool IsRecoveryRunning() { return s_bRunning; }

int RecoveryBarShift(uint64_t nSize)
{
    int nShift = 0;
    if (nSize > static_cast<uint64_t>(INT_MAX)) nShift = 10;
    while ((nSize >> nShift) > static_cast<uint64_t>(INT_MAX)) nShift += 10;
    return nShift;
}

CString FormatCurrentFileText(LPCWSTR lpszPath)
{
    LPCWSTR lpszName = lpszPath ? lpszPath : L"";
    LPCWSTR lpszSlash = wcsrchr(lpszName, L'\\');
    if (lpszSlash) lpszName = lpszSlash + 1;
    CString text;
    text.Format(L"当前文件: %s", lpszName);
    return text;
}

void OnRecoverBegin(int nFileCount, void*) { ProgressSetItemTotal(nFileCount); }

bool OnRecoverFileBegin(const wchar_t*, const wchar_t* lpszName, uint32_t nSizeLow, uint32_t nSizeHigh, void*)
{
    SettleOpenFile();
    SetLastErrorCode(0);
    s_bEntryAnswered = true;
    const uint64_t nSize = (static_cast<uint64_t>(nSizeHigh) << 32) | nSizeLow;
    s_file.nShift = RecoveryBarShift(nSize);
    // A 0-byte file still gets a range the bar can divide by.
    int nUpper = BarPos(nSize);
    if (nUpper < 1) nUpper = 1;
    ProgressSetRange(0, nUpper);
    // Shown and pumped only when the dialog's refresh is due (a file of a few
    // hundred bytes takes well under a refresh interval).
    ProgressSetPos(0);
    // A Cancel waiting in the queue is answered now, without a repaint, and a
    // confirmed one means this file is not created at all.
    ProgressCheckCancel();
    if (StopIfCancelled()) return false;
    ProgressBegin(0, nUpper, 1);
    ProgressSetCurrentItem(FormatCurrentFileText(lpszName));
    s_file.bOpen = true;
    s_file.strName = lpszName ? lpszName : L"";
    s_file.nSize = nSize;
    s_file.nWritten = 0;
    return true;
}

bool OnRecoverProgress(uint32_t nWrittenLow, uint32_t nWrittenHigh, void*)
{
    s_file.nWritten = (static_cast<uint64_t>(nWrittenHigh) << 32) | nWrittenLow;
    ProgressSetPos(BarPos(s_file.nWritten));
    // A Cancel stops the file at its next chunk, whether or not the bar was
    // due a refresh.
    ProgressCheckCancel();
    return !StopIfCancelled();
}

void OnRecoverFileEnd(void*) { SettleOpenFile(); }

void OnRecoverFileExists(const wchar_t* lpszPath, int, int* pAnswer, void*)
{
    s_bEntryAnswered = true;
    int nAnswer = GetExistingFileMode();
    if (nAnswer == 2) {
        const CString path = lpszPath ? lpszPath : L"";
        const CString text = FitMessageBoxText(path.GetLength(), BuildReplaceQuestion, &path);
        nAnswer = ::MessageBoxW(MainWindow(), text, AppTitle(), MB_YESNO | MB_ICONQUESTION) == IDYES ? 0 : 1;
    }
    // Cancel confirmed while the question was open: the existing file is kept
    // rather than replaced by a file that would stop at its first chunk.
    if (StopIfCancelled()) nAnswer = 1;
    if (nAnswer == 1) {
        if (s_file.bOpen) s_file.bOpen = false;
        ++s_outcome.nSkipped;
    }
    if (pAnswer) *pAnswer = nAnswer;
}

CString FormatVolumeChangedText(char chDrive, LPCWSTR lpszDoing)
{
    CString text;
    text.Format(L"驱动器 %c: 已不是扫描时的卷，请重新扫描后再%s。", (wchar_t)(unsigned char)chDrive,
                lpszDoing ? lpszDoing : L"");
    return text;
}

CString FormatRecoveryReport(const RecoveryOutcome& outcome)
{
    int nLongest = 0;
    for (const std::vector<CString>* names : {&outcome.damagedNames, &outcome.failedNames, &outcome.changedNames})
        for (const CString& name : *names)
            if (name.GetLength() > nLongest) nLongest = name.GetLength();
    // Long names are shortened in their middle: the box stays on the screen.
    return FitMessageBoxText(nLongest, BuildRecoveryReport, &outcome);
}

bool ScannedAsNtfs(char chDrive, bool bIsNTFS)
{
    bool bScannedNtfs = bIsNTFS;
    return GetScannedVolumeKind(chDrive, &bScannedNtfs) ? bScannedNtfs : bIsNTFS;
}

bool ConfirmScannedVolume(char chDrive, bool bIsNTFS, LPCWSTR lpszDoing)
{
    bIsNTFS = ScannedAsNtfs(chDrive, bIsNTFS);
    bool bSame = true;
    try {
        bSame = CheckScannedVolume(chDrive, bIsNTFS);
    } catch (...) {
        // The catalogue cannot be read: the recovery that follows meets the
        // same failure inside its own guard, which reports it.
    }
    if (bSame) return true;
    ::MessageBoxW(MainWindow(), FormatVolumeChangedText(chDrive, lpszDoing), AppTitle(), MB_OK | MB_ICONWARNING);
    return false;
}

bool RunRecovery(char chDrive, bool bIsNTFS, const std::vector<uint64_t>& records, void* pUser,
                 const std::vector<ListedRow>* rows)
{
    if (records.empty() || s_bRunning) return false;
    s_bRunning = true;
    // Whatever leaves this function, a later recovery may start.
    struct RunningReset {
        ~RunningReset() { s_bRunning = false; }
    } runningReset;
    s_outcome = RecoveryOutcome();
    s_file = CurrentFile();
    s_strRowText.Empty();
    const std::vector<CString> rowTexts = rows ? ListedRowTexts(*rows) : std::vector<CString>();
    // The rows are of the volume the scan read, whatever the drive's item
    // shows since (a failed scan of another card brings it up to that card).
    bIsNTFS = ScannedAsNtfs(chDrive, bIsNTFS);

    // Asked before the destination: the destination dialog opens the folder it
    // accepts, and rows of another volume would write nothing into it.
    if (!ConfirmScannedVolume(chDrive, bIsNTFS, L"恢复")) {
        s_outcome.bVolumeChanged = true;
        return false;
    }

    CString strPath;
    RecoverFolderPrompt pfnPrompt = s_pfnPrompt ? s_pfnPrompt : SelectRecoverFolder;
    if (!pfnPrompt(strPath, chDrive)) return false;
    s_outcome.bRan = true;
    s_outcome.strDestination = strPath;

    ProgressBegin(0, 0, 1);
    ProgressSetMode(PROGRESS_MODE_SAVING);
    ProgressShow();
    CString strError;
    try {
        for (size_t i = 0; i < records.size(); ++i) {
            const uint64_t nRecord = records[i];
            const CString strEntry = i < rowTexts.size() ? rowTexts[i] : CString();
            // A file row's recovery announces that one file, under its output name.
            s_strRowText = i < rowTexts.size() && !(*rows)[i].bFolder ? strEntry : CString();
            s_bEntryAnswered = false;
            const int nFailedBefore = s_outcome.nFailed;
            const int nChangedBefore = s_outcome.nChanged;
            SetLastErrorCode(0);
            const bool bDone = RecoverEntry(chDrive, bIsNTFS, static_cast<uint32_t>(nRecord),
                                            static_cast<uint32_t>(nRecord >> 32), strPath.GetString(), OnRecoverBegin,
                                            OnRecoverFileBegin, OnRecoverProgress, OnRecoverFileEnd,
                                            OnRecoverFileExists, pUser);
            // A file the engine abandoned without its end callback failed.
            SettleOpenFile();
            if (StopIfCancelled()) break;
            // The medium was swapped during the recovery: every entry left
            // would be refused the same way.
            if (!bDone && GetEngineError() == ENGINE_ERR_VOLUME_CHANGED) {
                s_outcome.bVolumeChanged = true;
                break;
            }
            // A row changed since the scan is refused alone: the others go on.
            // One refused without a file announced (a folder's own entry) is
            // counted here, by the entry's result.
            if (!bDone && GetEngineError() == ENGINE_ERR_ENTRY_CHANGED) {
                if (s_outcome.nChanged == nChangedBefore) {
                    CountNamed(s_outcome.nChanged, s_outcome.changedNames, strEntry);
                    ++s_outcome.nChangedEntries;
                }
            } else if (!bDone && !s_bEntryAnswered && s_outcome.nFailed == nFailedBefore) {
                CountNamed(s_outcome.nFailed, s_outcome.failedNames, strEntry);
                ++s_outcome.nFailedEntries;
            }
        }
    } catch (...) {
        // The catalogue could not be read (or memory ran out): the file being
        // written stays as far as it got, and no further entry is tried.
        strError = DescribeCurrentException();
        s_outcome.bBroken = true;
        SettleOpenFile();
    }
    s_strRowText.Empty();
    ProgressHide();

    CString text;
    if (s_outcome.bVolumeChanged) {
        text = FormatVolumeChangedText(chDrive, L"恢复");
        // The files written whole before the change; a file cut by it is gone.
        text.AppendFormat(L"\n在此之前已恢复 %d 个文件。", s_outcome.nWritten);
        // What went wrong before the change is told as well.
        const CString report = FormatRecoveryReport(s_outcome);
        if (!report.IsEmpty()) text += L"\n" + report;
    } else if (s_outcome.bBroken) {
        text.Format(L"恢复文件时出错：%s。恢复已停止。", strError.GetString());
        const CString report = FormatRecoveryReport(s_outcome);
        if (!report.IsEmpty()) text += L"\n" + report;
    } else {
        text = FormatRecoveryReport(s_outcome);
    }
    if (!text.IsEmpty()) ::MessageBoxW(MainWindow(), text, AppTitle(), MB_OK | MB_ICONWARNING);
    return true;
}
