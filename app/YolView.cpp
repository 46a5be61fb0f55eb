/*
 * Shows a folder's rows in a checkable, sortable list and acts on them. OnInitialUpdate creates
 * the list and its columns. Notifications keep the main frame's has-rows and has-checked flags
 * current. They also record when the list has had a selection, which makes GetCommandRow take the
 * list's row instead of the drive tree's. Folder commands hand the frame a copied FolderRequest.
 * Find commands keep the upper-cased pattern, the direction and the last hit between calls. The
 * open commands launch the shell on the row's path and name.
 */
#include "YolView.h"

#include "AfxMessageBox.h"
#include "CCmdUI.h"
#include "FolderRequest.h"
#include "Helpers.h"
#include "MainFrm.h"
#include "PopupMenu.h"
#include "YolApp.h"
#include "YolDoc.h"
#include "resource.h"

IMPLEMENT_DYNCREATE(CYolView, CView)

CYolView::FindPromptFunc CYolView::s_pfnFindPrompt = nullptr;

BEGIN_MESSAGE_MAP(CYolView, CView)
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_NOTIFY(NM_RCLICK, IDC_FILE_LIST, OnListRightClick)
    ON_NOTIFY(NM_CLICK, IDC_FILE_LIST, OnListClick)
    ON_NOTIFY(NM_DBLCLK, IDC_FILE_LIST, OnListDblClk)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_FILE_LIST, OnListItemChanged)
    ON_MESSAGE(WM_LIST_CHECK_CHANGED, OnCheckChanged)
    ON_COMMAND(ID_OPEN_FOLDER, OnOpenFolder)
    ON_COMMAND(ID_FIND_FILES, OnFindFiles)
    ON_COMMAND(ID_FIND, OnFind)
    ON_COMMAND(ID_FIND_NEXT, OnFindNext)
    ON_COMMAND(ID_CHECK_ALL, OnCheckAll)
    ON_COMMAND(ID_UNCHECK_ALL, OnUncheckAll)
    ON_COMMAND(ID_PARENT_FOLDER, OnParentFolder)
    ON_COMMAND(ID_RECOVER_FILE, OnRecoverFile)
    ON_COMMAND(ID_RECOVER_FOLDER, OnRecoverFolder)
    ON_COMMAND(ID_RECOVER_CHECKED, OnRecoverChecked)
    ON_UPDATE_COMMAND_UI(ID_RECOVER_CHECKED, OnUpdateRecoverChecked)
END_MESSAGE_MAP()

CYolView::CYolView() = default;

CYolView::~CYolView() = default;

CYolDoc* CYolView::GetDocument() const { return dynamic_cast<CYolDoc*>(m_pDocument); }

void CYolView::OnDraw(HDC) {}

void CYolView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    // When the list cannot be created, the rest of the set-up is skipped; OnSize and OnDestroy
    // test m_hWnd so that they act only on a created list.
    if (!m_wndList.Create(this, IDC_FILE_LIST, nullptr, LVS_SINGLESEL)) {
        ::OutputDebugStringW(L"Failed to create instant bar child\n");
        return;
    }
    // Magenta pixels in the strip are treated as transparent, and the list goes without icons when
    // the bitmap fails to load.
    if (m_ImageList.Load(IDB_ROW_IMAGES, 16, RGB(0xFF, 0x00, 0xFF))) m_wndList.SetSmallImageList(&m_ImageList);
    m_wndList.SetColumns(L"文件名, 170; 大小, 60,2; 创建时间, 120; 修改时间, 120");
    m_wndList.SetGridLines(TRUE);
    m_wndList.SetCheckMode(RC_CHKBOX_NORMAL);
    m_wndList.SetSortable(TRUE);
    m_wndList.SetCompareFunc(&CYolView::CompareRows);
    if (m_pDocument) m_pDocument->SetTitle(L"文件列表");
}

void CYolView::OnSize(UINT, int, int)
{
    // Default lets the base window process the size message first. The list is then stretched over
    // the whole client area without an immediate repaint.
    Default();
    if (m_wndList.m_hWnd) {
        RECT rect;
        GetClientRect(&rect);
        m_wndList.MoveWindow(&rect, FALSE);
    }
}

void CYolView::OnDestroy()
{
    if (m_wndList.m_hWnd) m_wndList.DeleteAllRows();
    CView::OnDestroy();
}

int CYolView::CompareRows(int nColumn, int nRowA, int nRowB, CMainListCtrl* pList)
{
    const FileRow* pA = pList->GetRowData(nRowA);
    const FileRow* pB = pList->GetRowData(nRowB);
    if (pA && pB) {
        const bool aDir = pA->isDir != 0, bDir = pB->isDir != 0;
        // Folders sort before files in every column: for a folder A and a file B this gives 0 - 1
        // = -1.
        if (aDir != bDir) return (bDir ? 1 : 0) - (aDir ? 1 : 0);
        // Size, id and parent id compare numerically, and the three times compare through
        // CompareFileTimes. Other columns, or a row without data, fall back to a text comparison
        // clamped to -1, 0 or 1.
        switch (nColumn) {
        case 1:
            return pA->size < pB->size ? -1 : (pA->size > pB->size ? 1 : 0);
        case 6:
            return pA->id < pB->id ? -1 : (pA->id > pB->id ? 1 : 0);
        case 7:
            return pA->pid < pB->pid ? -1 : (pA->pid > pB->pid ? 1 : 0);
        case 2:
            return CompareFileTimes(&pA->created, &pB->created);
        case 3:
            return CompareFileTimes(&pA->modified, &pB->modified);
        case 4:
            return CompareFileTimes(&pA->accessed, &pB->accessed);
        default:
            break;
        }
    }
    const int r = pList->GetRowText(nRowA, nColumn).Compare(pList->GetRowText(nRowB, nColumn));
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

void CYolView::UpdateCheckedFlag()
{
    CMainFrame* pFrame = GetMainFrame();
    // Recounted from the list after every check change, check-all, uncheck-all and invert.
    if (pFrame) pFrame->m_bHasCheckedRows = m_wndList.CountRows(RC_ITEM_CHECKED) > 0;
}

LRESULT CYolView::OnCheckChanged(WPARAM, LPARAM)
{
    UpdateCheckedFlag();
    return 0;
}

void CYolView::OnListItemChanged(NMHDR* pNMHDR, LRESULT* pResult)
{
    const NMLISTVIEW* pInfo = (const NMLISTVIEW*)pNMHDR;
    CMainFrame* pFrame = GetMainFrame();
    if (pFrame) pFrame->m_bListHasRows = m_wndList.CountRows(RC_ITEM_ALL) > 0;
    // Set on any selection and never cleared in this file, so from then on GetCommandRow uses the
    // list's selection.
    if ((pInfo->uChanged & LVIF_STATE) && (pInfo->uNewState & LVIS_SELECTED)) m_bListSelection = true;
    *pResult = 0;
}

void CYolView::OnListClick(NMHDR*, LRESULT* pResult) { *pResult = 0; }

void CYolView::OnListDblClk(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    if (m_wndList.GetSelectedCount() > 0) OnOpenFolder();
}

void CYolView::OnListRightClick(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    // No menu is shown when two or more rows are selected. A folder row gets the folder menu and
    // any other row the file menu.
    if (m_wndList.GetSelectedCount() >= 2) return;
    const FileRow* pRow = m_wndList.GetSelectedRowData();
    if (!pRow) return;
    POINT pt;
    ::GetCursorPos(&pt);
    ShowContextMenu(pRow->isDir ? IDR_POPUP_FOLDER : IDR_POPUP_FILE, pt.x, pt.y, this);
}

FileRow* CYolView::GetCommandRow() const
{
    // Returns the list's selection once the list has had one, otherwise the row of the drive
    // tree's selected item. Returns null when neither exists.
    if (m_bListSelection) return m_wndList.GetSelectedRowData();
    CMainFrame* pFrame = GetMainFrame();
    return pFrame && pFrame->m_pDriveTree ? pFrame->m_pDriveTree->GetSelectedRow() : nullptr;
}

void CYolView::OnOpenFolder()
{
    const FileRow* pRow = GetCommandRow();
    CMainFrame* pFrame = GetMainFrame();
    if (!pRow || !pFrame) return;
    // The listing the frame starts deletes this list's rows: hand it a copy.
    pFrame->RequestShowFolder(FolderRequest::FromRow(*pRow));
}

void CYolView::OnFindFiles()
{
    CMainFrame* pFrame = GetMainFrame();
    if (pFrame) pFrame->SendMessage(WM_COMMAND, ID_ADVANCED_SEARCH);
}

void CYolView::OnCheckAll()
{
    m_wndList.SetRowsState(RC_ITEM_ALL, RC_ITEM_CHECKED);
    UpdateCheckedFlag();
}

void CYolView::OnUncheckAll()
{
    m_wndList.SetRowsState(RC_ITEM_ALL, RC_ITEM_UNCHECKED);
    UpdateCheckedFlag();
}

void CYolView::OnInvertChecks()
{
    m_wndList.InvertRows(1);
    UpdateCheckedFlag();
}

void CYolView::OnPreviewFile()
{
    CMainFrame* pFrame = GetMainFrame();
    if (pFrame) pFrame->PreviewSelectedFile();
}

void CYolView::OnParentFolder()
{
    CMainFrame* pFrame = GetMainFrame();
    if (!pFrame || !pFrame->m_pDriveTree) return;
    CDriveTreeCtrl* pTree = pFrame->m_pDriveTree;
    HTREEITEM hItem = pTree->GetSelectedItem();
    HTREEITEM hParent = hItem ? pTree->GetParentItem(hItem) : nullptr;
    if (!hParent) return;
    const TreeItemData* pData = reinterpret_cast<const TreeItemData*>(pTree->GetItemData(hParent));
    // A volume item, or the root, has no row: nothing to show.
    if (!pData || !pData->row) return;
    pFrame->RequestShowFolder(FolderRequest::FromRow(*pData->row));
}

bool CYolView::MatchRow(int nRow)
{
    CString name = m_wndList.GetItemText(nRow, 0);
    // Trailing spaces are trimmed and the name is upper-cased, so the match against the
    // upper-cased pattern ignores case. An empty name never matches.
    name.TrimRight();
    if (name.IsEmpty()) return false;
    name.MakeUpper();
    if (!WildcardMatch(m_strFind, name)) return false;
    m_wndList.EnsureVisible(nRow, FALSE);
    // Selects the hit and clears its focus, cut and drop-highlight states, then remembers it as
    // the starting point for FindNext.
    m_wndList.SetItemState(nRow, LVIS_SELECTED, LVIS_SELECTED | LVIS_FOCUSED | LVIS_CUT | LVIS_DROPHILITED);
    m_wndList.SetFocus();
    m_nLastFound = nRow;
    return true;
}

int CYolView::SearchFrom(int nFrom)
{
    const int nCount = m_wndList.CountRows(RC_ITEM_ALL);
    // nFrom is clamped into the list: a downward search starts at max(nFrom, 0) and an upward one
    // at min(nFrom, count - 1). With 10 rows and nFrom 12, an upward search starts at row 9.
    if (m_bSearchDown) {
        for (int i = std::max(nFrom, 0); i < nCount; ++i)
            if (MatchRow(i)) return i;
    } else {
        for (int i = std::min(nFrom, nCount - 1); i >= 0; --i)
            if (MatchRow(i)) return i;
    }
    AfxMessageBox(L"未找到指定文件.", MB_OK);
    m_wndList.SetFocus();
    return -1;
}

int CYolView::FindFirst(LPCWSTR lpszPattern, bool bDown)
{
    const int nCount = m_wndList.CountRows(RC_ITEM_ALL);
    m_strFind = lpszPattern ? lpszPattern : L"";
    m_strFind.MakeUpper();
    m_bSearchDown = bDown;
    // The pattern and direction are stored even when the pattern is empty; an empty pattern then
    // finds nothing and shows no message.
    if (m_strFind.IsEmpty()) return -1;
    return SearchFrom(bDown ? 0 : nCount - 1);
}

int CYolView::FindNext()
{
    if (m_strFind.IsEmpty()) return -1;
    // Continues one row past the last hit in the stored direction. After a miss, m_nLastFound is
    // unchanged, so a repeat searches from the same place.
    return SearchFrom(m_bSearchDown ? m_nLastFound + 1 : m_nLastFound - 1);
}

void CYolView::OnFind()
{
    // Nothing happens until a prompt function is installed. It receives the last pattern and
    // direction, and a false return cancels the search.
    if (!s_pfnFindPrompt) return;
    CString pattern = m_strFind;
    bool bDown = m_bSearchDown;
    if (!s_pfnFindPrompt(pattern, bDown)) return;
    FindFirst(pattern, bDown);
}

void CYolView::OnFindNext() { FindNext(); }

void CYolView::OnOpenFile()
{
    const FileRow* pRow = m_wndList.GetSelectedRowData();
    // Only a file that is not deleted and has a non-empty path and name is opened.
    if (!pRow || !pRow->path || !*pRow->path || !pRow->fn || !*pRow->fn || pRow->isDir || pRow->isDeleted) return;
    CString path = CString(pRow->path) + pRow->fn;
    HINSTANCE h = ::ShellExecuteW(m_hWnd, L"open", path, nullptr, nullptr, SW_SHOW);
    // ShellExecute returns 32 or less on error, and in that case the Open With dialog is run
    // through rundll32.
    if ((INT_PTR)h <= 32) {
        CString params = CString(L"shell32.dll,OpenAs_RunDLL ") + path;
        ::ShellExecuteW(m_hWnd, L"open", L"RUNDLL32.EXE", params, nullptr, SW_SHOW);
    }
    ::Sleep(200);
    // After a 200 ms pause, the window now in front is made topmost unless it is the main window.
    HWND hForeground = ::GetForegroundWindow();
    CWnd* pMain = theApp.m_pMainWnd;
    if (hForeground && (!pMain || hForeground != pMain->m_hWnd))
        ::SetWindowPos(hForeground, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CYolView::OnUpdateOpenFile(CCmdUI* pCmdUI)
{
    static const wchar_t* const kMetaFiles[] = {L"$AttrDef", L"$BadClus", L"$Bitmap",  L"$Boot",   L"$LogFile",
                                                L"$MFT",     L"$MFTMirr", L"$Secure",  L"$UpCase", L"$Volume",
                                                L"$ObjId",   L"$Quota",   L"$Reparse"};
    const FileRow* pRow = m_wndList.GetSelectedRowData();
    BOOL bEnable = pRow && pRow->path && *pRow->path && pRow->fn && *pRow->fn && !pRow->isDir && !pRow->isDeleted;
    // NTFS metadata names such as $MFT disable the command even when the row otherwise qualifies.
    if (bEnable)
        for (const wchar_t* meta : kMetaFiles)
            if (wcscmp(pRow->fn, meta) == 0) bEnable = FALSE;
    pCmdUI->Enable(bEnable);
}

void CYolView::OnOpenInExplorer()
{
    const FileRow* pRow = GetCommandRow();
    // Only a row whose isDeleted is exactly 1 is refused. The path and the name are joined, and
    // each is treated as empty when null.
    if (!pRow || pRow->isDeleted == 1) return;
    CString target = CString(pRow->path ? pRow->path : L"") + (pRow->fn ? pRow->fn : L"");
    ::ShellExecuteW(m_hWnd, L"open", L"explorer.exe", target, nullptr, SW_SHOW);
}

void CYolView::OnUpdateOpenInExplorer(CCmdUI* pCmdUI)
{
    const FileRow* pRow = GetCommandRow();
    // Enabled for a row not marked deleted that has a non-empty path, except the $Extend entry.
    pCmdUI->Enable(pRow && pRow->isDeleted != 1 && pRow->path && *pRow->path &&
                   !(pRow->fn && wcscmp(pRow->fn, L"$Extend") == 0));
}
