#include "ScanThread.h"

#include "AfxMessageBox.h"
#include "CException.h"
#include "CWinApp.h"
#include "Helpers.h"
#include "ProgressDlg.h"

IMPLEMENT_DYNAMIC(CScanThread, CThread)

const wchar_t CScanThread::kNtfsQuickFormat[] = L"快速扫描进行了 %I64u 项, 总共 %I64u 个MFT记录";
const wchar_t CScanThread::kDeepFormat[] = L"深度扫描进行了 %I64u 簇, 总共 %I64u 簇";
const wchar_t CScanThread::kQuickNote[] = L"注意：快速扫描若未找到文件，请选择深度扫描！";
const wchar_t CScanThread::kDeepNote[] =
    L"注意：硬盘存储管理的最小单位叫\"簇\"，现在逐簇扫描，能最大程度找回文件！\r\n"
    L"      请静待扫描结束，不要对电脑做任何写入数据的操作！以免覆盖数据！";
const wchar_t CScanThread::kFolderFormat[] = L"当前文件: %s";

namespace {

// The state of the one running scan; written and read only by the worker.
CString g_strStatusFormat;
CString g_strNote;
uint64_t g_nTotal = 0;

uint64_t Join(uint32_t low, uint32_t high) { return ((uint64_t)high << 32) | low; }

}  // namespace

CString CScanThread::GetStatusFormat() { return g_strStatusFormat; }
CString CScanThread::GetNote() { return g_strNote; }
uint64_t CScanThread::GetTotal() { return g_nTotal; }

CScanThread::CScanThread() : CThread(0, 0)
{
    m_strClassName = L"CScanThread";
    m_bNotificationMode = TRUE;
    m_bSynchronized = TRUE;
}

void CScanThread::SetVolume(VolumeRecord* pVolume, bool bDeep)
{
    if (pVolume) m_volume = *pVolume;
    m_pVolume = pVolume ? &m_volume : nullptr;
    m_bDeep = bDeep;
    if (!m_hNotifyWnd && AfxGetMainWnd()) m_hNotifyWnd = AfxGetMainWnd()->m_hWnd;
}

DWORD CScanThread::ThreadHandler()
{
    OnHandlerBegin();
    DWORD result = RunCommandLoop();
    OnHandlerEnd();
    return result;
}

bool CScanThread::ShouldStop() { return IsStopRequested() || ProgressIsCancelled(); }

void CScanThread::ScanVolume()
{
    // The dialog of the frame that started this scan, even if that frame gives
    // up on the scan and another frame makes its own dialog meanwhile.
    CProgressBinding progress;
    Lock();
    if (!m_pVolume) {
        Unlock();
        return;
    }
    m_bStarted = false;
    char chDrive = m_pVolume->driveLetter;
    int result = SCAN_RESULT_DONE;
    if (!m_pVolume->valid) {
        result = SCAN_RESULT_INVALID;
    } else {
        try {
            // The engine keeps its last error until something sets another.
            SetLastErrorCode(0);
            BOOL bOpened = m_pVolume->isNTFS ? ScanNtfs() : ScanFat32();
            if (GetEngineError() == ENGINE_ERR_OUT_OF_MEMORY)
                result = SCAN_RESULT_OUT_OF_MEMORY;
            else if (!bOpened)
                result = SCAN_RESULT_OPEN_FAILED;
        } catch (...) {
            // A failing catalogue or allocation ends the scan here, not the
            // program: the dialog goes (the engine's done callback may not have
            // come), and the main window is told as at any other end, with the
            // reason, so that it gives the tree and the commands back.
            result = SCAN_RESULT_FAILED;
            m_strFailure.Empty();
            AfxDescribeCurrentException(m_strFailure);
            ProgressHide();
        }
    }
    // A scan stopped because its owner is going away tells nobody: the main
    // window may be half destroyed.
    if (!IsStopRequested() && m_hNotifyWnd && ::IsWindow(m_hNotifyWnd))
        ::SendMessageW(m_hNotifyWnd, WM_SCAN_FINISHED, (WPARAM)result, (LPARAM)(unsigned char)chDrive);
    Unlock();
}

BOOL CScanThread::ScanNtfs()
{
    g_strStatusFormat = m_bDeep ? kDeepFormat : kNtfsQuickFormat;
    g_strNote = m_bDeep ? kDeepNote : kQuickNote;
    bool ok = ScanNtfsVolume(m_pVolume->driveLetter, &CScanThread::OnNtfsScanStart, &CScanThread::OnScanStep,
                             &CScanThread::OnScanDone, this, m_bDeep);
    return ok || m_bStarted;
}

BOOL CScanThread::ScanFat32()
{
    if (m_bDeep) {
        g_strStatusFormat = kDeepFormat;
        g_strNote = kDeepNote;
        bool ok = ScanFat32Deep(m_pVolume->driveLetter, &CScanThread::OnFatScanStart, &CScanThread::OnScanStep,
                                &CScanThread::OnScanDone, this);
        return ok || m_bStarted;
    }
    g_strNote = kQuickNote;
    ProgressBegin(0, 100, 1);
    ProgressSetMode(PROGRESS_MODE_FAT32_QUICK);
    ProgressShow();
    bool ok = ScanFat32Quick(m_pVolume->driveLetter, &CScanThread::OnFatFolderEnter, this);
    ProgressHide();
    return ok;
}

void CScanThread::OnNtfsScanStart(uint32_t totalLow, uint32_t totalHigh, uint32_t scale, void* user)
{
    CScanThread* pThis = static_cast<CScanThread*>(user);
    pThis->m_bStarted = true;
    g_nTotal = Join(totalLow, totalHigh);
    ProgressBegin(0, (int)scale, 1);
    ProgressSetMode(pThis->m_bDeep ? PROGRESS_MODE_NTFS_DEEP : PROGRESS_MODE_NTFS_QUICK);
    ProgressShow();
}

void CScanThread::OnFatScanStart(uint32_t totalLow, uint32_t totalHigh, uint32_t scale, void* user)
{
    CScanThread* pThis = static_cast<CScanThread*>(user);
    pThis->m_bStarted = true;
    g_nTotal = Join(totalLow, totalHigh);
    ProgressBegin(0, (int)scale, 1);
    ProgressSetMode(PROGRESS_MODE_FAT32_DEEP);
    ProgressShow();
}

bool CScanThread::OnScanStep(uint32_t doneLow, uint32_t doneHigh, void* user)
{
    CScanThread* pThis = static_cast<CScanThread*>(user);
    if (pThis->ShouldStop()) return false;
    ProgressStep();
    CString status = FormatString(g_strStatusFormat, Join(doneLow, doneHigh), g_nTotal);
    ProgressSetText(status, g_strNote);
    return true;
}

void CScanThread::OnScanDone(void*) { ProgressHide(); }

bool CScanThread::OnFatFolderEnter(const wchar_t* folderName, void* user)
{
    CScanThread* pThis = static_cast<CScanThread*>(user);
    if (pThis->ShouldStop()) return false;
    CString status = FormatString(kFolderFormat, folderName ? folderName : L"");
    ProgressSetText(status, g_strNote);
    return true;
}

CString CScanThread::FormatOpenFailure(char chDrive)
{
    return FormatString(L"无法打开驱动器 %c:，扫描没有进行。", (wchar_t)(unsigned char)chDrive);
}

BOOL CScanThread::ReportResult(WPARAM wParam, LPARAM lParam, LPCWSTR lpszFailure)
{
    if (wParam == SCAN_RESULT_FAILED) {
        AfxReportFailure(FormatString(L"扫描驱动器 %c:", (wchar_t)(unsigned char)lParam), lpszFailure);
        return TRUE;
    }
    if (wParam == SCAN_RESULT_OUT_OF_MEMORY) {
        AfxMessageBox(FormatString(L"扫描驱动器 %c: 时内存不足，扫描已提前结束。下面列出的是已经找到的文件。",
                                   (wchar_t)(unsigned char)lParam),
                      MB_OK | MB_ICONWARNING);
        return TRUE;
    }
    if (wParam != SCAN_RESULT_OPEN_FAILED) return FALSE;
    AfxMessageBox(FormatOpenFailure((char)lParam), MB_OK | MB_ICONWARNING);
    return TRUE;
}
