/*
 * Starts the application and gives access to its views. InitInstance initialises common controls,
 * OLE, the registry-backed settings and the menu, keyboard and tooltip managers. It registers the
 * file-list template before the start-page template, creates the main frame, runs the command line
 * and only then shows the frame. ShowView and SetViewTitle choose a template by kind through
 * GetTemplate, so any kind other than 1 means the file list. Context menus are registered from
 * PreLoadState.
 */
#include "YolApp.h"

#include "AboutDlg.h"
#include "AfxMessageBox.h"
#include "AfxOle.h"
#include "CCommandLineInfo.h"
#include "CContextMenuManager.h"
#include "CDocument.h"
#include "CFrameWnd.h"
#include "CMDIChildWnd.h"
#include "CTooltipManager.h"
#include "CView.h"
#include "MainFrm.h"
#include "StartView.h"
#include "YolDoc.h"
#include "ChildFrm.h"
#include "RibbonTooltipCtrl.h"
#include "YolView.h"
#include "resource.h"

CYolApp theApp;

BEGIN_MESSAGE_MAP(CYolApp, CWinApp)
    ON_COMMAND(ID_FILE_NEW, OnFileNew)
    ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
END_MESSAGE_MAP()

CYolApp::CYolApp() : CWorkspace(TRUE) {}

// dynamic_cast gives null before InitInstance assigns the frame, or when the main window is not a
// CMainFrame.
CMainFrame* GetMainFrame() { return dynamic_cast<CMainFrame*>(theApp.m_pMainWnd); }

BOOL CYolApp::InitInstance()
{
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&icc);
    CWinApp::InitInstance();
    // When OLE cannot be initialised, start-up stops with a message box, and returning FALSE from
    // InitInstance ends the application.
    if (!AfxOleInit()) {
        AfxMessageBox(IDS_OLE_INIT_FAILED, MB_OK, (UINT)-1);
        return FALSE;
    }
    SetRegistryKey(L"TSRecovery");
    LoadStdProfileSettings(4);

    SetRegistryBase(L"Settings");
    InitContextMenuManager();
    InitKeyboardManager();
    InitTooltipManager();
    CTooltipParams params;
    params.m_bVislManagerTheme = TRUE;
    g_pTooltipManager->SetTooltipParams(CTooltipManager::TooltipAll, RUNTIME_CLASS(CRibbonTooltipCtrl), &params);

    // The application owns its templates until it ends; a second start-up of
    // the same object keeps the ones it has. The file list comes first: a
    // document opened by name (command line, reopened tab) is a file list.
    if (!m_pFileListTemplate) {
        m_pFileListTemplate = new CMultiDocTemplate(IDR_YOLTYPE, RUNTIME_CLASS(CYolDoc), RUNTIME_CLASS(CChildFrame),
                                                    RUNTIME_CLASS(CYolView));
        AddDocTemplate(m_pFileListTemplate);
    }
    if (!m_pStartPageTemplate) {
        m_pStartPageTemplate = new CMultiDocTemplate(IDR_STARTPAGE, RUNTIME_CLASS(CYolDoc), RUNTIME_CLASS(CChildFrame),
                                                     RUNTIME_CLASS(CStartView));
        AddDocTemplate(m_pStartPageTemplate);
    }

    CMainFrame* pMainFrame = new CMainFrame;
    EnableLoadWindowPlacement(FALSE);
    // On failure the frame object has already deleted itself.
    if (!pMainFrame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) return FALSE;
    m_pMainWnd = pMainFrame;

    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    if (!ProcessShellCommand(cmdInfo)) return FALSE;

    // Embedded or automated runs are passed to the reload. When it returns FALSE, the frame is
    // shown maximised and painted at once.
    if (!ReloadWindowPlacement(pMainFrame, cmdInfo.m_bRunEmbedded || cmdInfo.m_bRunAutomated)) {
        pMainFrame->ShowWindow(SW_SHOWMAXIMIZED);
        pMainFrame->UpdateWindow();
    }
    return TRUE;
}

int CYolApp::ExitInstance() { return CWinApp::ExitInstance(); }

void CYolApp::PreLoadState() { RegisterContextMenus(); }

void CYolApp::RegisterContextMenus()
{
    if (!g_pContextMenuManager) return;
    g_pContextMenuManager->AddMenu(L"POPUP_FOLDER", IDR_POPUP_FOLDER);
    g_pContextMenuManager->AddMenu(L"POPUP_DRIVE", IDR_POPUP_DRIVE);
    g_pContextMenuManager->AddMenu(L"POPUP_FILE", IDR_POPUP_FILE);
}

// File New opens or brings forward the start page, not a new file list.
void CYolApp::OnFileNew() { ShowView(1); }

void CYolApp::OnAppAbout()
{
    CAboutDlg dlg;
    dlg.DoModal();
}

CMultiDocTemplate* CYolApp::GetTemplate(int nKind) const
{
    // Example: kind 1 gives the start page, while 0, 2 or -1 all give the file list.
    return nKind == 1 ? m_pStartPageTemplate : m_pFileListTemplate;
}

CView* CYolApp::ShowView(int nKind)
{
    CMultiDocTemplate* pTemplate = GetTemplate(nKind);
    if (!pTemplate) return nullptr;
    POSITION pos = pTemplate->GetFirstDocPosition();
    // One attempt to open the document: a failure answers none rather than trying again.
    if (!pos) {
        // With no file name, the template creates a new untitled document and makes it visible.
        if (!pTemplate->OpenDocumentFile(nullptr, TRUE)) return nullptr;
        pos = pTemplate->GetFirstDocPosition();
        if (!pos) return nullptr;
    }
    CDocument* pDoc = pTemplate->GetNextDoc(pos);
    POSITION viewPos = pDoc->GetFirstViewPosition();
    if (!viewPos) return nullptr;
    CView* pView = pDoc->GetNextView(viewPos);
    CFrameWnd* pFrame = pView->GetParentFrame();
    CMDIFrameWnd* pMain = m_pMainWnd && m_pMainWnd->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd))
                              ? static_cast<CMDIFrameWnd*>(m_pMainWnd)
                              : nullptr;
    // Sending WM_MDIACTIVATE to the MDI client brings the child frame forward. This step is
    // skipped when the main window is not an MDI frame or has no client.
    if (pFrame && pMain && pMain->m_hWndMDIClient)
        ::SendMessageW(pMain->m_hWndMDIClient, WM_MDIACTIVATE, (WPARAM)pFrame->m_hWnd, 0);
    return pView;
}

void CYolApp::SetViewTitle(int nKind, LPCWSTR lpszTitle)
{
    CMultiDocTemplate* pTemplate = GetTemplate(nKind);
    if (!pTemplate) return;
    POSITION pos = pTemplate->GetFirstDocPosition();
    if (!pos) return;
    // Only the first document of the kind is renamed; with none open, nothing happens.
    pTemplate->GetNextDoc(pos)->SetTitle(lpszTitle);
}
