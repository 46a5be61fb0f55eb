// The main frame's scan road: starting a scan of the selected volume, taking its
// end, listing a folder of the scan catalogue into the file list and the drive
// tree, and following the drive tree's selection, right clicks and expansion.
//
// While a scan runs its worker fills the catalogue; the main thread must not
// reach the engine then. One flag, set before the worker starts and cleared
// only once its end message has been handled, refuses every command that
// reaches the engine and keeps the drive tree disabled.
#include <exception>
#include <string>

#include "AfxMessageBox.h"
#include "CCmdUI.h"
#include "CException.h"
#include "CWinApp.h"
#include "FilterDlg.h"
#include "FindDlg.h"
#include "Helpers.h"
#include "MainFrm.h"
#include "PopupMenu.h"
#include "ProgressDlg.h"
#include "ScanThread.h"
#include "Settings.h"
#include "ThreadException.h"
#include "TipDlg.h"
#include "YolView.h"
#include "resource.h"

namespace {

// More rows than this and the listing shows the progress dialog.
const int kQuietListingRows = 200;

const wchar_t kUsageTips[] =
    L"第一步：先选择被删除文件所在的盘符。\r\n\r\n第二步：再选择快速扫描或深度扫描（强烈推荐）。\r\n\r\n"
    L"第三步：在扫描结果中，√选中需要恢复的文件，再点击恢复文件！\r\n\r\n如不会操作，请点击使用帮助！";

CYolView* FileListView(CMainFrame* pFrame) { return dynamic_cast<CYolView*>(pFrame->GetFileListView()); }

CString Utf8Text(const char* text)
{
    if (!text || !*text) return CString();
    int n = ::MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (n <= 0) return CString();
    std::wstring wide((size_t)n, L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text, -1, &wide[0], n);
    wide.resize((size_t)n - 1);
    return CString(wide.c_str());
}

}  // namespace

bool CMainFrame::IsEngineCommand(UINT nID)
{
    switch (nID) {
    case ID_QUICK_SCAN:
    case ID_DEEP_SCAN:
    case ID_RECOVER:
    case ID_ADVANCED_SEARCH:
    case ID_FIND_FILES:
    case ID_EDIT_FILTERS:
    case ID_USE_FILTERS:
    case ID_OPTIONS:
    case ID_HEX_EDITOR:
    case ID_OPEN_FOLDER:
    case ID_PARENT_FOLDER:
    case ID_RECOVER_FOLDER:
    case ID_RECOVER_FILE:
    case ID_RECOVER_CHECKED:
        return true;
    default:
        return false;
    }
}

BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // Before the views see them: a view's own handler must not run either.
    if (m_bScanRunning && IsEngineCommand(nID)) {
        if (nCode == (int)CN_UPDATE_COMMAND_UI) {
            if (pExtra) static_cast<CCmdUI*>(pExtra)->Enable(FALSE);
            return TRUE;
        }
        if (nCode == (int)CN_COMMAND && !pHandlerInfo) return TRUE;
    }
    return CTabbedMDIFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CMainFrame::ShowUsageTips()
{
    CTipDlg dlg;
    dlg.m_strTip = kUsageTips;
    dlg.DoModal();
}

void CMainFrame::OnQuickScan()
{
    if (m_bDriveSelected && !m_bScanRunning)
        StartScan(false);
    else if (!m_bScanRunning)
        ShowUsageTips();
}

void CMainFrame::OnDeepScan()
{
    if (m_bDriveSelected && !m_bScanRunning)
        StartScan(true);
    else if (!m_bScanRunning)
        ShowUsageTips();
}

void CMainFrame::EnableDriveTree(BOOL bEnable)
{
    if (m_pDriveTree && m_pDriveTree->m_hWnd) m_pDriveTree->EnableWindow(bEnable && !m_bScanRunning);
}

void CMainFrame::StartScan(bool bDeep)
{
    if (m_bScanRunning || !m_pScanThread || !m_pDriveTree) return;
    HTREEITEM hVolumeItem = m_pDriveTree->GetSelectedVolumeItem();
    TreeItemData* pVolumeData = hVolumeItem ? m_pDriveTree->GetItemTreeData(hVolumeItem) : nullptr;
    if (!pVolumeData || !pVolumeData->volume) return;
    // From here until the end message is handled the catalogue is the worker's.
    m_bScanRunning = true;
    // A start that fails in any way gives the tree and the commands back.
    auto notStarted = [this] {
        m_bScanRunning = false;
        m_bDriveSelected = TRUE;
        EnableDriveTree(TRUE);
    };
    try {
        CYolView* pView = FileListView(this);
        if (pView) pView->ClearListSelection();
        EnableDriveTree(FALSE);
        // The volume item is selected first, so deleting the folder items below it
        // moves no selection (and starts no listing); its record lives as long as
        // the item, which outlives the scan.
        m_pDriveTree->SelectItem(hVolumeItem);
        // What the letter holds now, read before the scan: a card put in
        // since the item was made (another file system, a new label) is
        // scanned as what it is.
        m_pDriveTree->RefreshVolume(pVolumeData->volume->driveLetter);
        VolumeRecord* pVolume = pVolumeData->volume;
        m_bDriveSelected = FALSE;
        if (pView) pView->GetList().DeleteAllRows();
        m_bListHasRows = FALSE;
        m_bHasCheckedRows = FALSE;
        m_pDriveTree->DeleteVolumeChildren();

        // The previous scan's worker may still be on its way out after its end
        // message: a new start waits for it rather than failing.
        if (m_pScanThread->IsAlive()) WaitForThreadEnd(m_pScanThread->GetThreadHandle(), m_dwPreviousScanWait);
        m_pScanThread->SetVolume(pVolume, bDeep);
        m_pScanThread->Start();
    } catch (CThreadException* e) {
        notStarted();
        CString text = L"扫描无法开始：" + e->GetMessageText();
        e->Delete();
        AfxMessageBox(text, MB_OK | MB_ICONWARNING);
    } catch (...) {
        notStarted();
        CString reason;
        if (AfxDescribeCurrentException(reason)) AfxReportFailure(L"开始扫描", reason);
    }
}

LRESULT CMainFrame::OnScanFinished(WPARAM wParam, LPARAM lParam)
{
    // The engine has returned; the worker waits here for this handler, so the
    // catalogue is the main thread's while it runs.
    // A letter that could not be opened as the kind its item shows may hold
    // another card now, or the same one formatted anew: the item shows what it
    // holds, so that the next scan reads it as that.
    if (wParam == SCAN_RESULT_OPEN_FAILED && m_pDriveTree)
        m_pDriveTree->RefreshVolume((char)(unsigned char)lParam);
    CScanThread::ReportResult(wParam, lParam, m_pScanThread ? m_pScanThread->GetFailure().GetString() : nullptr);
    m_bDriveSelected = TRUE;
    ListFolderOf(nullptr);
    m_bScanRunning = false;
    EnableDriveTree(TRUE);
    return 0;
}

LRESULT CMainFrame::OnProgressCancelled(WPARAM, LPARAM) { return 0; }

FileRow* CMainFrame::GetSelectedFolderRow() const { return m_pDriveTree ? m_pDriveTree->GetSelectedRow() : nullptr; }

void CMainFrame::ShowFolder(const FileRow* pRow)
{
    if (m_bScanRunning) return;
    ListFolderOf(pRow);
}

void CMainFrame::ListFolderOf(const FileRow* pRow)
{
    CYolView* pView = FileListView(this);
    if (!pView || !m_pDriveTree) return;
    CMainListCtrl& list = pView->GetList();
    list.ClearSortArrow();
    if (pRow) {
        if (pRow->isDir == 0) return;
        // A folder that is its own parent would list itself for ever.
        if (pRow->id == pRow->pid) return;
    }
    VolumeRecord* pVolume = m_pDriveTree->GetSelectedVolume();
    if (!pVolume) return;

    FilterMode filterMode = FILTER_NONE;
    std::string filterList;
    GetActiveFilter(filterMode, filterList);
    if (!m_bUseFilters) filterMode = FILTER_NONE;

    if (pView->IsListSelection() && pRow) {
        // The selection change lists the folder.
        m_pDriveTree->SelectChildRow(pRow);
        return;
    }
    const uint64_t folderId = pRow ? pRow->id : pVolume->rootId;
    const char chDrive = pVolume->driveLetter;

    list.DeleteAllRows();
    m_bListHasRows = FALSE;
    m_bHasCheckedRows = FALSE;
    m_bFilterChanged = FALSE;
    EnableDriveTree(FALSE);
    m_nListingTotal = 0;
    // One repaint for the whole listing instead of one per row.
    list.SetRedraw(FALSE);
    try {
        ListFolder(chDrive, (uint32_t)folderId, (uint32_t)(folderId >> 32), &CMainFrame::ListStartThunk,
                   &CMainFrame::ListRowThunk, &CMainFrame::ListDoneThunk, (int)filterMode, filterList.c_str(),
                   GetHideEmptyFolder() != FALSE, this);
    } catch (const std::exception& e) {
        // A catalogue error: what was listed stays, the windows come back.
        ++m_nListingErrors;
        if (m_nListingTotal) ProgressHide();
        m_nListingTotal = 0;
        EnableWindow(TRUE);
        EnableDriveTree(TRUE);
        AfxMessageBox(L"读取扫描结果时出错：" + Utf8Text(e.what()), MB_OK | MB_ICONWARNING);
    }
    list.SetRedraw(TRUE);
    list.Invalidate();
    m_bListHasRows = list.GetItemCount() > 0;
    EnableDriveTree(TRUE);
}

void CMainFrame::ListStartThunk(int nRows, int nScale, void* user)
{
    static_cast<CMainFrame*>(user)->OnListStart(nRows, nScale);
}

bool CMainFrame::ListRowThunk(const FileRow* pRow, int nIndex, bool bStep, void* user)
{
    return static_cast<CMainFrame*>(user)->OnListRow(pRow, nIndex, bStep);
}

void CMainFrame::ListDoneThunk(void* user) { static_cast<CMainFrame*>(user)->OnListDone(); }

void CMainFrame::OnListStart(int nRows, int nScale)
{
    m_pDriveTree->NoteSelectedHasChildren();
    m_nListingTotal = nRows > kQuietListingRows ? nRows : 0;
    if (m_nListingTotal) {
        ProgressBegin(0, nScale, 1);
        ProgressSetMode(PROGRESS_MODE_LISTING);
        ProgressShow();
        ProgressSetText(L"正在处理...", L"");
    }
}

bool CMainFrame::OnListRow(const FileRow* pRow, int nIndex, bool bStep)
{
    CYolView* pView = FileListView(this);
    if (pView) pView->GetList().AddRow(CopyFileRow(pRow));
    if (pRow->isDir) m_pDriveTree->AddFolderItem(*pRow);
    if (m_nListingTotal && bStep) {
        ProgressStep();
        ProgressSetText(FormatString(L"正在列出文件,当前是 %d 项, 总共 %d 个文件", nIndex, m_nListingTotal), L"");
        return !ProgressIsCancelled();
    }
    return true;
}

void CMainFrame::OnListDone()
{
    CYolView* pView = FileListView(this);
    if (pView) pView->GetList().ColorAlternateRows();
    if (m_nListingTotal) ProgressHide();
    m_pDriveTree->ExpandSelected();
}

void CMainFrame::RelistAfterFilterChange()
{
    if (!m_bFilterChanged || !m_bDriveSelected || m_bScanRunning) return;
    CYolView* pView = FileListView(this);
    if (pView) pView->ClearListSelection();
    ShowFolder(GetSelectedFolderRow());
}

namespace {

bool PromptFindInList(CString& strPattern, bool& bDown)
{
    CFindDlg dlg(strPattern, bDown ? 1 : 0, AfxGetMainWnd());
    if (dlg.DoModal() != IDOK) return false;
    strPattern = dlg.GetText();
    bDown = dlg.IsDown() != FALSE;
    return true;
}

}  // namespace

void CMainFrame::InstallFindPrompt() { CYolView::SetFindPrompt(&PromptFindInList); }

void CMainFrame::OnDriveTreeSelChanged(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    // Selections moved by the scan's own changes to the tree, or by the tree's
    // items going with the window, list nothing.
    if (m_bScanRunning || m_bClosing) return;
    const NMTREEVIEWW* pInfo = reinterpret_cast<const NMTREEVIEWW*>(pNMHDR);
    HTREEITEM hSelected = m_pDriveTree->GetSelectedItem();
    m_bDriveSelected = hSelected && hSelected != m_pDriveTree->GetRootItem();
    if (!m_bDriveSelected || !(pInfo->itemNew.state & TVIS_SELECTED)) return;
    CYolView* pView = FileListView(this);
    if (pView) pView->ClearListSelection();
    ShowFolder(GetSelectedFolderRow());
}

void CMainFrame::OnDriveTreeRightClick(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    if (!m_pDriveTree) return;
    POINT screen;
    ::GetCursorPos(&screen);
    POINT client = screen;
    ::ScreenToClient(m_pDriveTree->m_hWnd, &client);
    UINT flags = 0;
    HTREEITEM hItem = m_pDriveTree->HitTest(client, &flags);
    if (!hItem) return;
    m_pDriveTree->SelectItem(hItem);
    TreeItemData* pData = m_pDriveTree->GetItemTreeData(hItem);
    if (!pData) return;
    CYolView* pView = FileListView(this);
    if (pData->row && pData->row->isDir) {
        ShowContextMenu(IDR_POPUP_FOLDER, screen.x, screen.y, this);
        if (pView) pView->ClearListSelection();
    } else if (pData->volume) {
        ShowContextMenu(IDR_POPUP_DRIVE, screen.x, screen.y, this);
        if (pView) pView->ClearListSelection();
    }
}

void CMainFrame::OnDriveTreeItemExpanding(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    if (m_bScanRunning || !m_pDriveTree) return;
    HCURSOR hOld = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    const NMTREEVIEWW* pInfo = reinterpret_cast<const NMTREEVIEWW*>(pNMHDR);
    HTREEITEM hItem = pInfo->itemNew.hItem;
    if (hItem && hItem != m_pDriveTree->GetSelectedItem()) m_pDriveTree->SelectItem(hItem);
    ::SetCursor(hOld);
}
