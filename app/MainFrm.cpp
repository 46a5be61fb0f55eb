#include "MainFrm.h"

#include <psapi.h>

#include "AfxResource.h"
#include "CCmdUI.h"
#include "CDocument.h"
#include "CTabbedMDIChildWnd.h"
#include "CView.h"
#include "CVisualManager.h"
#include "FilterDlg.h"
#include "OptionsDlg.h"
#include "ProgressDlg.h"
#include "Recovery.h"
#include "ScanThread.h"
#include "HexEditorDlg.h"
#include "SelectDriveDlg.h"
#include "Settings.h"
#include "StartView.h"
#include "TipDlg.h"
#include "YolApp.h"
#include "YolView.h"
#include "resource.h"

IMPLEMENT_DYNCREATE(CMainFrame, CTabbedMDIFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CTabbedMDIFrameWnd)
    ON_MESSAGE(WM_SCAN_FINISHED, OnScanFinished)
    ON_WM_CREATE()
    ON_WM_GETMINMAXINFO()
    ON_WM_SIZE()
    ON_WM_SETTINGCHANGE()
    ON_COMMAND(ID_ADVANCED_SEARCH, OnAdvancedSearch)
    ON_COMMAND(ID_HELP_FINDER, OnHelp)
    ON_COMMAND(ID_USE_FILTERS, OnUseFilters)
    ON_COMMAND(ID_VIEW_DRIVE_TREE, OnToggleDriveTree)
    ON_COMMAND(ID_HEX_EDITOR, OnHexEditor)
    ON_UPDATE_COMMAND_UI(ID_VIEW_DRIVE_TREE, OnUpdateToggleDriveTree)
    ON_UPDATE_COMMAND_UI(ID_USE_FILTERS, OnUpdateUseFilters)
    ON_UPDATE_COMMAND_UI(ID_FIND, OnUpdateFind)
    ON_UPDATE_COMMAND_UI(ID_FIND_NEXT, OnUpdateFindNext)
    ON_UPDATE_COMMAND_UI(ID_DRIVE_COMMAND, OnUpdateDriveCommand)
    ON_UPDATE_COMMAND_UI(ID_UPDATE_ONLY_COMMAND, OnUpdateUpdateOnlyCommand)
    ON_COMMAND(ID_EDIT_FILTERS, OnEditFilters)
    ON_COMMAND(ID_OPTIONS, OnOptions)
    ON_COMMAND(ID_QUICK_SCAN, OnQuickScan)
    ON_COMMAND(ID_DEEP_SCAN, OnDeepScan)
    ON_MESSAGE(WM_PROGRESS_CANCELLED, OnProgressCancelled)
    ON_NOTIFY(TVN_SELCHANGED, IDC_DRIVE_TREE, OnDriveTreeSelChanged)
    ON_NOTIFY(NM_RCLICK, IDC_DRIVE_TREE, OnDriveTreeRightClick)
    ON_NOTIFY(TVN_ITEMEXPANDING, IDC_DRIVE_TREE, OnDriveTreeItemExpanding)
    ON_COMMAND(ID_RECOVER, OnRecover)
    ON_UPDATE_COMMAND_UI(ID_RECOVER, OnUpdateRecover)
END_MESSAGE_MAP()

namespace {

const wchar_t kHelpAddress[] = L"https://www.tamsel.com/help/";
const int kMinTrackWidth = 780;
const int kMinTrackHeight = 580;

void Trace(const wchar_t* line) { ::OutputDebugStringW(line); }

}  // namespace

CMainFrame::CMainFrame() : m_bUseFilters(GetUseFilters() != FALSE) {}

CMainFrame::~CMainFrame() { delete m_pScanThread; }

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.style &= ~FWS_ADDTOTITLE;
    if (!CTabbedMDIFrameWnd::PreCreateWindow(cs)) return FALSE;
    cs.style |= WS_CLIPCHILDREN;
    return TRUE;
}

BOOL CMainFrame::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    return CTabbedMDIFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext);
}

BOOL CMainFrame::DestroyWindow()
{
    m_bClosing = true;
    // A running scan is asked to stop and waited for while the windows it
    // reports to still exist; it sends no WM_SCAN_FINISHED then.
    if (m_pScanThread && !m_pScanThread->Shutdown()) {
        // Still inside the engine after the wait: the worker keeps its object
        // (never freed, never terminated) and ends with the program.
        m_pScanThread = nullptr;
    }
    if (m_wndDriveTreeBar.m_hWnd) {
        RemovePane(&m_wndDriveTreeBar);
        m_wndDriveTreeBar.DestroyWindow();
    }
    return CTabbedMDIFrameWnd::DestroyWindow();
}

namespace {
bool PickDriveForHexEditor(char& driveLetter) { return SelectDrive(driveLetter) != FALSE; }
// Save As in the hex editor's preview of a file row: the list's selected rows,
// which the previewed file is one of, go through the frame's recovery.
bool SaveHexEditorPreview()
{
    CMainFrame* pFrame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    return pFrame && pFrame->Recover(false);
}
}  // namespace

int CMainFrame::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CTabbedMDIFrameWnd::OnCreate(lpcs) == -1) return -1;
    // The hex editor's open-disk command asks the program's drive picker.
    CHexEditorDlg::SetDrivePicker(PickDriveForHexEditor);
    CHexEditorDlg::SetPreviewSaver(SaveHexEditorPreview);
    if (!ApplyVisualStyle()) return -1;
    if (!CreateRibbonBar()) {
        Trace(L"Failed to create ribbon bar\n");
        return -1;
    }
    if (!CreateStatusBar()) {
        Trace(L"Failed to create status bar\n");
        return -1;
    }
    if (!CreateDriveTreeBar()) {
        Trace(L"Failed to create docking bars\n");
        return -1;
    }
    m_wndDriveTreeBar.EnableDocking(CBRS_ALIGN_ANY);
    // Without its progress window the program still runs: the progress
    // functions then do nothing.
    if (!CreateProgressDlg(this)) Trace(L"Failed to create the progress dialog\n");
    m_pScanThread = new CThreadHost<CScanThread>;
    InstallFindPrompt();
    m_wndRibbonBar.RecalcLayout();
    RecalcLayout();
    m_pDriveTree->AddVolumes();
    ::SetProcessWorkingSetSize(::GetCurrentProcess(), (SIZE_T)-1, (SIZE_T)-1);
    ShowWindow(SW_SHOWMAXIMIZED);
    return 0;
}

BOOL CMainFrame::ApplyVisualStyle()
{
    CVisualManager::SetDefaultManager(new CVisualManager);
    CRect rc;
    GetWindowRect(&rc);
    SetWindowPos(nullptr, 0, 0, rc.Width(), rc.Height(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    RecalcLayout();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    return TRUE;
}

BOOL CMainFrame::CreateRibbonBar()
{
    if (!m_wndRibbonBar.Create(this, WS_CHILD | WS_VISIBLE, AFX_IDW_RIBBON_BAR_ID)) return FALSE;
    if (!m_PanelImages.Load(IDB_PANEL_IMAGES, 16)) {
        Trace(L"Failed to load panel images\n");
        return FALSE;
    }
    InitMainButton();
    BuildRibbon();
    m_wndRibbonBar.EnableToolTips(theApp.m_bShowTooltips, theApp.m_bShowTooltipDescriptions);
    return TRUE;
}

void CMainFrame::InitMainButton()
{
    m_MainButton.SetImage(IDB_MAIN_BUTTON);
    m_MainButton.SetID(ID_MAIN_BUTTON);
    // The commands without a ribbon button of their own are offered here.
    m_MainButton.SetMenu(IDR_MAIN_BUTTON_MENU);
    m_wndRibbonBar.SetApplicationButton(&m_MainButton, CSize(45, 45));
}

void CMainFrame::BuildRibbon()
{
    CRibbonCategory* pCategory = m_wndRibbonBar.AddCategory(L"主页", IDB_PANEL_IMAGES, IDB_RIBBON_LARGE);
    CRibbonPanel* pScan = pCategory->AddPanel(L"扫描", 0);
    pScan->Add(new CRibbonButton(ID_QUICK_SCAN, L"快速扫描", 0, 0));
    pScan->AddSeparator();
    pScan->Add(new CRibbonButton(ID_DEEP_SCAN, L"深度扫描", 1, 1));
    CRibbonPanel* pRecover = pCategory->AddPanel(L"恢复", 3);
    pRecover->Add(new CRibbonButton(ID_RECOVER, L"恢复文件", 2, 2));
    pRecover->AddSeparator();
    pRecover->Add(new CRibbonButton(ID_ADVANCED_SEARCH, L"查找文件", 3, 3));
    CRibbonPanel* pHelp = pCategory->AddPanel(L"帮助", 4);
    pHelp->Add(new CRibbonButton(ID_HELP_FINDER, L"使用帮助", 5, 5));
    m_wndRibbonBar.RecalcLayout();
}

BOOL CMainFrame::CreateStatusBar()
{
    static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE, ID_VIEW_STATUS_BAR) ||
        !m_wndStatusBar.SetIndicators(indicators, 4)) {
        Trace(L"Failed to create status bar\n");
        return FALSE;
    }
    return TRUE;
}

BOOL CMainFrame::CreateDriveTreeBar()
{
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_LEFT | CBRS_FLOAT_MULTI;
    if (!m_wndDriveTreeBar.Create(L"本地磁盘", this, CRect(0, 0, 200, 200), TRUE, ID_VIEW_DRIVE_TREE, style, 32, 15)) {
        Trace(L"Failed to create Tree View bar\n");
        return FALSE;
    }
    m_wndDriveTreeBar.SetWindowText(L"本地磁盘");
    m_pDriveTree = m_wndDriveTreeBar.GetTree();
    int cx = ::GetSystemMetrics(SM_CXSMICON), cy = ::GetSystemMetrics(SM_CYSMICON);
    m_wndDriveTreeBar.SetIcon(
        (HICON)::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_DRIVE_PANE), IMAGE_ICON, cx, cy, LR_SHARED));
    return TRUE;
}

void CMainFrame::OnToggleDriveTree()
{
    m_wndDriveTreeBar.ShowPane(!m_wndDriveTreeBar.IsPaneVisible(), FALSE, TRUE);
}

void CMainFrame::OnUpdateToggleDriveTree(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_wndDriveTreeBar.IsPaneVisible() ? 1 : 0); }

void CMainFrame::OnGetMinMaxInfo(MINMAXINFO* pMMI)
{
    Default();
    pMMI->ptMinTrackSize.x = kMinTrackWidth;
    pMMI->ptMinTrackSize.y = kMinTrackHeight;
}

void CMainFrame::OnSize(UINT nType, int cx, int cy)
{
    CTabbedMDIFrameWnd::OnSize(nType, cx, cy);
    if (nType == SIZE_MAXIMIZED || nType == SIZE_RESTORED)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

CTabbedMDIChildWnd* CMainFrame::ReopenTabDocument(LPCWSTR lpszTabName)
{
    if (!lpszTabName || !*lpszTabName) return nullptr;
    CDocument* pDoc = nullptr;
    if (wcscmp(lpszTabName, kStartPageTabName) == 0) {
        if (theApp.m_pStartPageTemplate) pDoc = theApp.m_pStartPageTemplate->OpenDocumentFile(nullptr, TRUE);
    } else {
        pDoc = theApp.OpenDocumentFile(lpszTabName);
    }
    if (!pDoc) return nullptr;
    POSITION pos = pDoc->GetFirstViewPosition();
    if (!pos) return nullptr;
    CWnd* pParent = pDoc->GetNextView(pos)->GetParentFrame();
    return dynamic_cast<CTabbedMDIChildWnd*>(pParent);
}

HIMAGELIST CMainFrame::GetTooltipImages(UINT) const { return nullptr; }

CView* CMainFrame::GetFileListView() { return theApp.ShowView(0); }

CMainListCtrl* CMainFrame::GetFileListCtrl()
{
    CYolView* pView = dynamic_cast<CYolView*>(GetFileListView());
    return pView ? &pView->GetList() : nullptr;
}

void CMainFrame::OnHelp() { ::ShellExecuteW(nullptr, L"open", kHelpAddress, nullptr, nullptr, SW_HIDE); }

void CMainFrame::OnUseFilters()
{
    m_bUseFilters = !m_bUseFilters;
    SetUseFilters(m_bUseFilters);
    m_bFilterChanged = TRUE;
    RelistAfterFilterChange();
}

void CMainFrame::OnUpdateUseFilters(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_bUseFilters ? 1 : 0); }

void CMainFrame::OnUpdateFind(CCmdUI*) {}

void CMainFrame::OnUpdateFindNext(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bListHasRows); }

void CMainFrame::OnUpdateDriveCommand(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bDriveSelected); }

void CMainFrame::OnUpdateUpdateOnlyCommand(CCmdUI*) {}

void CMainFrame::RequestShowFolder(const FolderRequest& request)
{
    m_lastFolderRequest = request;
    ++m_nFolderRequests;
    // A local copy: a listing may pump messages that bring the next request.
    const FolderRequest shown = request;
    FileRow row = {};
    row.fn = shown.name.GetString();
    row.path = shown.path.GetString();
    row.id = shown.id;
    row.pid = shown.pid;
    row.record = shown.record;
    row.isDir = shown.isDir;
    row.isDeleted = shown.isDeleted;
    ShowFolder(&row);
}

void CMainFrame::OnEditFilters()
{
    if (EditFilters()) m_bFilterChanged = TRUE;
    RelistAfterFilterChange();
}

void CMainFrame::OnOptions()
{
    if (!RunOptionsDialog()) return;
    m_bUseFilters = GetUseFilters() != FALSE;
    m_bFilterChanged = TRUE;
    RelistAfterFilterChange();
}

// The hex editor starts empty, with no parent, and lives for one modal run.
void CMainFrame::OnHexEditor()
{
    CHexEditorDlg dlg(nullptr);
    dlg.DoModal();
}

// The editor copies what it needs of the row before it runs, so a list that
// changes meanwhile cannot free the row under it. The title is the row's path
// (with its trailing backslash) and name; Save As there recovers the list's
// selected rows, this one among them.
void CMainFrame::PreviewSelectedFile()
{
    // Saving the previewed file reads the catalogue the scan worker writes.
    if (IsScanRunning() || !m_pDriveTree) return;
    const VolumeRecord* pVolume = m_pDriveTree->GetSelectedVolume();
    CMainListCtrl* pList = GetFileListCtrl();
    if (!pVolume || !pList) return;
    const FileRow* pRow = pList->GetSelectedRowData();
    if (!pRow || pRow->isDir != 0) return;
    // The preview reads the row's sectors straight from the drive: from
    // another card they would be that card's bytes under this row's name.
    if (!ConfirmScannedVolume(pVolume->driveLetter, pVolume->isNTFS != 0, L"预览")) return;
    CHexEditorDlg::ShowFileRow(*pVolume, *pRow);
}
