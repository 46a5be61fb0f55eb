#include "SearchResultsDlg.h"

#include <shellapi.h>

#include "AdvSearchingDlg.h"
#include "Helpers.h"
#include "Settings.h"
#include "resource.h"

IMPLEMENT_DYNAMIC(CAdvSearchingDlg, CDialog)

BEGIN_MESSAGE_MAP(CAdvSearchingDlg, CDialog)
    ON_WM_TIMER()
    ON_BN_CLICKED(IDCANCEL, OnCloseButton)
    ON_BN_CLICKED(IDOK, OnRecover)
    ON_NOTIFY(NM_RDBLCLK, IDC_RESULTS_LIST, OnResultDblClk)
    ON_WM_SIZE()
    ON_BN_CLICKED(IDC_RESULTS_STOP, OnStop)
END_MESSAGE_MAP()

namespace {

const UINT_PTR kSearchTimer = 10000;
const UINT kSearchDelay = 100;
// Messages handled per pump: enough to keep the window alive, few enough that a
// flood of messages cannot hold the search up for long.
const int kMaxPumpedMessages = 10000;
// Fewer rows than this go at once when the window closes; more are deleted one
// by one with the bar moving.
const int kRowsDeletedAtOnce = 100;
const wchar_t kAppName[] = L"Tamsel数据恢复";
const wchar_t kNothingTicked[] = L"√选中需要恢复的文件，再点击恢复文件！";
const wchar_t kNotFound[] = L"未找到指定文件.";

CString AnsiToWide(const char* text)
{
    if (!text) return CString();
    int n = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (n <= 1) return CString();
    CString out;
    LPWSTR buffer = out.GetBuffer(n);
    ::MultiByteToWideChar(CP_ACP, 0, text, -1, buffer, n);
    out.ReleaseBuffer();
    return out;
}

// The folder as one command-line argument that the shell's parser reads back
// whole: quoted, without the trailing backslash (a root keeps it, doubled, so
// that it does not escape the closing quote). Empty when the path holds a
// quote mark and so cannot be quoted.
CString QuoteArgument(CString path)
{
    if (path.Find(L'"') >= 0) return CString();
    while (path.GetLength() > 3 && path[path.GetLength() - 1] == L'\\') path = path.Left(path.GetLength() - 1);
    if (path.GetLength() > 0 && path[path.GetLength() - 1] == L'\\') path += L'\\';
    return L"\"" + path + L"\"";
}

LONGLONG Ticks()
{
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return now.QuadPart;
}

bool IsExistingFolder(const CString& path)
{
    const DWORD attributes = ::GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

CAdvSearchingDlg::ShellExecuteFunc CAdvSearchingDlg::s_pfnShellExecute = ::ShellExecuteW;
// Ten times a second keeps the labels readable and Stop and Close prompt; doing
// it per folder made every folder cost several window-system round trips.
UINT CAdvSearchingDlg::s_nRefreshPeriod = 250;

CAdvSearchingDlg::CAdvSearchingDlg(VolumeRecord* pVolume, CWnd* pParent)
    : CDialog(IDD_ADV_SEARCHING, pParent), m_pVolume(pVolume)
{
}

CAdvSearchingDlg::~CAdvSearchingDlg() = default;

void CAdvSearchingDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_RESULTS_PROGRESS, m_wndProgress);
    DDX_Control(pDX, IDC_RESULTS_LIST, m_wndList);
    DDX_Control(pDX, IDOK, m_btnRecover);
    DDX_Control(pDX, IDCANCEL, m_btnClose);
    DDX_Text(pDX, IDC_RESULTS_FOLDER, m_strCurrentFolder);
    DDX_Control(pDX, IDC_RESULTS_FOLDER, m_wndCurrentFolder);
    DDX_Control(pDX, IDC_RESULTS_FILE, m_wndLastFile);
    DDX_Control(pDX, IDC_RESULTS_STOP, m_btnStop);
}

BOOL CAdvSearchingDlg::OnInitDialog()
{
    m_strCurrentFolder.Empty();
    CDialog::OnInitDialog();
    if (m_ImageList.Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1)) {
        CBitmap bitmap;
        if (bitmap.LoadBitmap(IDB_ROW_IMAGES)) m_ImageList.Add(bitmap, RGB(0xFF, 0x00, 0xFF));
        m_wndList.SetSmallImageList(&m_ImageList);
    }
    m_wndList.SetColumns(L"文件名, 170;路径,100; 大小, 60,2; 创建时间, 120; 修改时间, 120;访问时间 ,120");
    m_wndList.SetGridLines(TRUE);
    m_wndList.SetCheckMode(RC_CHKBOX_NORMAL);
    m_wndList.SetSortable(TRUE);
    m_wndList.SetCompareFunc(&CAdvSearchingDlg::CompareRows);
    m_wndProgress.SetTailSize(15);
    SetTimer(kSearchTimer, kSearchDelay, nullptr);
    m_btnRecover.GetClientRect(&m_rcRecover);
    m_btnClose.GetClientRect(&m_rcClose);
    m_btnStop.GetClientRect(&m_rcStop);
    m_wndProgress.GetClientRect(&m_rcProgress);
    return TRUE;
}

void CAdvSearchingDlg::OnTimer(UINT_PTR)
{
    KillTimer(kSearchTimer);
    SearchAllPatterns();
    Default();
}

void CAdvSearchingDlg::SearchAllPatterns()
{
    CString strFolder;
    CStringArray patterns;
    BYTE bGlob = 0;
    int nDeletedFilter = 0;
    GetAdvSearchDlg().BuildSearchPatterns(strFolder, patterns, bGlob, nDeletedFilter);
    const bool bRecurse = GetSearchSubdirectories() != FALSE;

    m_bCloseRequested = false;
    m_bSearching = false;
    m_bStopRequested = false;
    m_btnStop.EnableWindow(TRUE);
    // The search runs inside this handler and pumps this window's messages: a
    // recovery started now would run inside the engine's search.
    m_bSearchRunning = true;
    UpdateRecoverButton();
    const LONGLONG start = Ticks();
    CString strError;
    bool bBroken = false;
    try {
        for (INT_PTR i = 0; i < patterns.GetSize() && !m_bClosed; ++i) {
            m_searchedPatterns.Add(patterns[i]);
            SearchFiles(m_pVolume->driveLetter, &CAdvSearchingDlg::OnSearchBegin,
                        &CAdvSearchingDlg::OnSearchFolder, &CAdvSearchingDlg::OnSearchRow,
                        &CAdvSearchingDlg::OnSearchEnd, strFolder, patterns[i], bGlob != 0, nDeletedFilter,
                        bRecurse, false, 0, 0, -1, 0, 0, 0, 0, m_pVolume->rootId, 0, this);
        }
    } catch (...) {
        // The catalogue could not be searched (or memory ran out): the rows
        // found so far stay, the remaining patterns are not run.
        strError = DescribeCurrentException();
        bBroken = true;
    }
    m_bSearchRunning = false;
    m_timings.total += Ticks() - start;
    if (m_bClosed) return;
    if (bBroken) {
        // The end callback of the broken search never came.
        m_wndList.SetRedraw(TRUE);
        m_wndList.Invalidate();
    }
    m_wndProgress.ShowPercent();
    m_wndProgress.FillToEnd();
    m_bSearching = false;
    m_btnStop.EnableWindow(FALSE);
    UpdateRecoverButton();
    if (!bBroken) return;
    CString text;
    text.Format(L"查找时出错：%s。查找已停止。", strError.GetString());
    ::MessageBoxW(m_hWnd, text, kAppName, MB_OK | MB_ICONWARNING);
    // A close asked for during the search waited for its end callback.
    if (m_bCloseRequested) OnCloseButton();
}

void CAdvSearchingDlg::OnSearchBegin(void* user)
{
    CAdvSearchingDlg* pDlg = static_cast<CAdvSearchingDlg*>(user);
    pDlg->m_wndProgress.HideText();
    pDlg->m_wndProgress.SetSnake(TRUE);
    pDlg->m_bSearching = true;
    // Rows added while the list does not redraw cost no painting each; the
    // list paints them at each refresh.
    pDlg->m_wndList.SetRedraw(FALSE);
}

void CAdvSearchingDlg::ShowCurrentFolder()
{
    m_strCurrentFolder.Format(L"当前路径: %s", AnsiToWide(m_strFolderAnsi.c_str()).GetString());
    UpdateData(FALSE);
}

bool CAdvSearchingDlg::RefreshDue(DWORD dwLast) const
{
    return s_nRefreshPeriod == 0 || ::GetTickCount() - dwLast >= s_nRefreshPeriod;
}

void CAdvSearchingDlg::RefreshDuringSearch()
{
    Timings& t = m_timings;
    const LONGLONG t0 = Ticks();
    ShowCurrentFolder();
    if (m_bLastFilePending) {
        m_wndLastFile.SetWindowText(m_strLastFile);
        m_bLastFilePending = false;
        m_dwLastFileShown = ::GetTickCount();
    }
    const LONGLONG t1 = Ticks();
    t.labels += t1 - t0;
    m_wndList.SetRedraw(TRUE);
    const LONGLONG tRedraw = Ticks();
    t.redraw += tRedraw - t1;
    PumpMessages();
    // A handler run by the pump may have ended the window.
    if (m_wndList.m_hWnd && m_bSearching) m_wndList.SetRedraw(FALSE);
    const LONGLONG t2 = Ticks();
    t.pump += t2 - t1;
    ++t.pumps;
    m_wndProgress.StepIt();
    t.barStep += Ticks() - t2;
    m_dwLastRefresh = ::GetTickCount();
    m_bRefreshed = true;
}

bool CAdvSearchingDlg::OnSearchFolder(const char* folderPathAnsi, void* user)
{
    CAdvSearchingDlg* pDlg = static_cast<CAdvSearchingDlg*>(user);
    ++pDlg->m_timings.folders;
    // Kept as it comes; converted and shown only when the label is refreshed.
    pDlg->m_strFolderAnsi.assign(folderPathAnsi ? folderPathAnsi : "");
    if (!pDlg->m_bRefreshed || pDlg->RefreshDue(pDlg->m_dwLastRefresh)) pDlg->RefreshDuringSearch();
    return !(pDlg->m_bCloseRequested || pDlg->m_bStopRequested);
}

bool CAdvSearchingDlg::OnSearchRow(const FileRow* row, void* user)
{
    return static_cast<CAdvSearchingDlg*>(user)->AddFoundRow(row) != FALSE;
}

void CAdvSearchingDlg::OnSearchEnd(void* user)
{
    CAdvSearchingDlg* pDlg = static_cast<CAdvSearchingDlg*>(user);
    if (!pDlg->m_wndList.m_hWnd) return;
    // The last folder and file searched stay shown, and every row is painted.
    pDlg->ShowCurrentFolder();
    if (pDlg->m_bLastFilePending) {
        pDlg->m_wndLastFile.SetWindowText(pDlg->m_strLastFile);
        pDlg->m_bLastFilePending = false;
    }
    pDlg->m_wndList.SetRedraw(TRUE);
    pDlg->m_wndList.Invalidate();
    if (pDlg->m_bCloseRequested) pDlg->OnCloseButton();
}

BOOL CAdvSearchingDlg::AddFoundRow(const FileRow* pRow)
{
    if (m_bClosed) return FALSE;
    ++m_timings.rows;
    const LONGLONG t0 = Ticks();
    m_wndList.AddSearchRow(CopyFileRow(pRow));
    m_timings.addRow += Ticks() - t0;
    m_strLastFile.Format(L"当前文件: %s", pRow->fn ? pRow->fn : L"");
    m_bLastFilePending = true;
    if (!m_bFileShown || RefreshDue(m_dwLastFileShown)) {
        m_wndLastFile.SetWindowText(m_strLastFile);
        m_bLastFilePending = false;
        m_bFileShown = true;
        m_dwLastFileShown = ::GetTickCount();
    }
    return !m_bCloseRequested;
}

void CAdvSearchingDlg::PumpMessages()
{
    m_timings.messages += PumpWaitingMessages(m_hWnd, kMaxPumpedMessages);
}

void CAdvSearchingDlg::OnStop()
{
    m_btnStop.EnableWindow(FALSE);
    m_bStopRequested = true;
}

void CAdvSearchingDlg::OnCancel() { OnCloseButton(); }

void CAdvSearchingDlg::OnCloseButton()
{
    // Closing frees every row: not while a recovery works through them, and only once.
    if (m_bRecovering || m_bClosed || m_bDeletingRows) return;
    m_btnClose.EnableWindow(FALSE);
    if (!m_bCloseRequested && m_bSearching) {
        m_bCloseRequested = true;
        return;
    }
    DeleteRowsForClose();
    m_bClosed = true;
    CDialog::OnCancel();
}

void CAdvSearchingDlg::DeleteRowsForClose()
{
    m_bDeletingRows = true;
    UpdateRecoverButton();
    const int n = m_wndList.GetItemCount();
    if (n < kRowsDeletedAtOnce) {
        m_wndList.DeleteAllRows();
    } else {
        // The list takes no input meanwhile: a sort or a tick between two
        // deletions would work on rows that are going.
        m_wndList.EnableWindow(FALSE);
        m_wndProgress.SetPos(0);
        m_wndProgress.HideText();
        m_wndProgress.SetSnake(TRUE);
        const int step = n / 100 > 1 ? n / 100 : 1;
        m_wndList.SetRedraw(FALSE);
        for (int i = n - 1; i >= 0; --i) {
            m_wndList.DeleteRow(i);
            if (i % step == 0) {
                m_wndList.SetRedraw(TRUE);
                PumpMessages();
                m_wndList.SetRedraw(FALSE);
                m_wndProgress.StepIt();
            }
        }
        m_wndList.DeleteAllRows();
        m_wndList.SetRedraw(TRUE);
    }
    m_bDeletingRows = false;
}

void CAdvSearchingDlg::UpdateRecoverButton()
{
    if (!m_btnRecover.m_hWnd) return;
    m_btnRecover.EnableWindow(!m_bSearchRunning && !m_bRecovering && !m_bDeletingRows && !m_bClosed);
}

void CAdvSearchingDlg::OnRecover()
{
    // A recovery inside the running search, or a second one inside the first,
    // would work on rows the other changes under it.
    if (m_bSearchRunning || m_bRecovering || m_bDeletingRows || m_bClosed) return;
    if (m_wndList.CountRows(RC_ITEM_CHECKED) <= 0) {
        ::MessageBoxW(m_hWnd, kNothingTicked, kAppName, MB_OK);
        return;
    }
    // The progress dialog disables only the main frame: this window takes no
    // input while the recovery works through its rows.
    m_bRecovering = true;
    UpdateRecoverButton();
    EnableWindow(FALSE);
    RecoverTickedRows();
    EnableWindow(TRUE);
    m_bRecovering = false;
    UpdateRecoverButton();
    if (m_hWnd) ::SetActiveWindow(m_hWnd);
}

void CAdvSearchingDlg::OnResultDblClk(NMHDR*, LRESULT* pResult)
{
    if (pResult) *pResult = 0;
    OpenResultFolder();
}

void CAdvSearchingDlg::OpenResultFolder()
{
    const FileRow* pRow = m_wndList.GetSelectedRowData();
    if (!pRow || pRow->isDeleted == 1 || !pRow->path) return;
    // The path comes from the disk: it may hold commas, spaces or anything a
    // name may hold. The shell gets it as one quoted argument, and only when it
    // names a folder that exists.
    const CString path(pRow->path);
    if (!IsExistingFolder(path)) return;
    const CString argument = QuoteArgument(path);
    if (argument.IsEmpty()) return;
    s_pfnShellExecute(m_hWnd, L"open", L"explorer.exe", argument, nullptr, SW_SHOW);
}

int CAdvSearchingDlg::CompareRows(int nColumn, int nRowA, int nRowB, CMainListCtrl* pList)
{
    const FileRow* pA = pList->GetRowData(nRowA);
    const FileRow* pB = pList->GetRowData(nRowB);
    if (pA && pB) {
        if ((pA->isDir != 0) != (pB->isDir != 0)) return pB->isDir - pA->isDir;
        switch (nColumn) {
        case 2:
            return pA->size < pB->size ? -1 : (pA->size > pB->size ? 1 : 0);
        case 3:
            return CompareFileTimes(&pA->created, &pB->created);
        case 4:
            return CompareFileTimes(&pA->modified, &pB->modified);
        case 5:
            return CompareFileTimes(&pA->accessed, &pB->accessed);
        default:
            break;
        }
    }
    return wcscmp(pList->GetRowText(nRowA, nColumn), pList->GetRowText(nRowB, nColumn));
}

void CAdvSearchingDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!m_wndList.m_hWnd) return;
    CRect client;
    GetClientRect(&client);
    const int L = 10, T = 8, R = client.Width() - 10, B = client.Height() - 30;
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    m_btnRecover.SetWindowPos(nullptr, R - 220, B - 5, m_rcRecover.Width(), m_rcRecover.Height(), flags);
    m_btnClose.SetWindowPos(nullptr, R - 80, B - 5, m_rcClose.Width(), m_rcClose.Height(), flags);
    const int barWidth = R - L - 100;
    m_wndProgress.SetWindowPos(nullptr, L, T + 10, barWidth, m_rcProgress.Height(), flags);
    m_btnStop.SetWindowPos(nullptr, L + barWidth + 16, T + 10 - 1, m_rcStop.Width(), m_rcStop.Height(), flags);
    m_wndList.SetWindowPos(nullptr, L, T + 50, R - L, (B - 70) - (T + 50), flags);
    m_wndCurrentFolder.SetWindowPos(nullptr, L, B - 70 + 15, R - L, 20, flags);
    m_wndLastFile.SetWindowPos(nullptr, L, B - 70 + 35, R - L - 200, 20, flags);
}

BOOL CAdvSearchingDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        if (pMsg->wParam == VK_F3) FindFirst();
        else if (pMsg->wParam == VK_F4) FindNext();
    }
    return CDialog::PreTranslateMessage(pMsg);
}

LRESULT CAdvSearchingDlg::OnIgnoredMessage(WPARAM, LPARAM) { return 0; }

void CAdvSearchingDlg::FindFirst()
{
    if (!RunFindDialog(*this, m_strFind, m_bFindDown, this) && !m_strFind.IsEmpty()) m_wndList.SetFocus();
}

void CAdvSearchingDlg::FindNext()
{
    if (!::FindNext(*this, m_strFind, m_bFindDown, this) && !m_strFind.IsEmpty()) m_wndList.SetFocus();
}

BOOL CAdvSearchingDlg::FindNextRow(const CString& strPattern, BOOL, BOOL bDown, BOOL bFromStart)
{
    const int n = m_wndList.GetItemCount();
    int nStart;
    if (bFromStart) nStart = bDown ? 0 : n - 1;
    else nStart = bDown ? m_nLastFound + 1 : m_nLastFound - 1;
    m_strFind = strPattern;
    for (int i = nStart; i >= 0 && i < n; i += bDown ? 1 : -1) {
        if (MatchRow(i)) return TRUE;
    }
    return FALSE;
}

BOOL CAdvSearchingDlg::MatchRow(int nRow)
{
    CString name = m_wndList.GetItemText(nRow, 0);
    name.TrimRight();
    if (name.IsEmpty()) return FALSE;
    name.MakeUpper();
    CString pattern = m_strFind;
    pattern.MakeUpper();
    if (!WildcardMatch(pattern, name)) return FALSE;
    m_wndList.EnsureVisible(nRow, FALSE);
    m_wndList.SetItemState(nRow, LVIS_SELECTED, LVIS_SELECTED | LVIS_FOCUSED | LVIS_CUT | LVIS_DROPHILITED);
    m_wndList.SetFocus();
    m_nLastFound = nRow;
    return TRUE;
}

void CAdvSearchingDlg::RecoverTickedRows()
{
    // The list's recovery: destination, saving progress, overwrite question.
    if (m_pVolume) m_wndList.RecoverItems(m_pVolume->driveLetter, m_pVolume->isNTFS != 0, true);
}
