/*
 * Puts a frame inside an MDI main frame's client window. LoadFrame takes the title from the
 * resource string, finds the MDI client and has it create the window with WM_MDICREATE. The
 * creation context travels in the MDI record, and OnCreate takes it out to build the client area.
 * Default processing goes through DefMDIChildProc. Activation and destruction are requests sent to
 * the MDI client. Commands go to the active view before this frame.
 */
#include "CMDIChildWnd.h"

#include "AfxResource.h"
#include "CMDIFrameWnd.h"
#include "CView.h"
#include "CWinApp.h"

IMPLEMENT_DYNAMIC(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_MESSAGE(WM_MDIACTIVATE, OnMDIActivate)
END_MESSAGE_MAP()

void AfxHookWindowCreate(CWnd* pWnd);
void AfxUnhookWindowCreate();

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    return CFrameWnd::PreCreateWindow(cs);
}

// Fails, after PostNcDestroy, when neither pParentWnd nor the main window is an MDI frame with a
// client window.
BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    m_nIDResource = nIDResource;
    CString strFull;
    strFull.LoadString(nIDResource);
    int nl = strFull.Find(L'\n');
    m_strTitle = nl >= 0 ? strFull.Left(nl) : strFull;

    CWnd* pMain = pParentWnd ? pParentWnd : AfxGetMainWnd();
    CMDIFrameWnd* pFrame = pMain && pMain->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)) ? static_cast<CMDIFrameWnd*>(pMain) : nullptr;
    if (!pFrame || !pFrame->m_hWndMDIClient) {
        PostNcDestroy();
        return FALSE;
    }
    CREATESTRUCT cs = {};
    // FWS_ADDTOTITLE is a frame flag, not a window style, so it is stripped before creation.
    cs.style = dwDefaultStyle & ~FWS_ADDTOTITLE;
    cs.x = cs.y = cs.cx = cs.cy = CW_USEDEFAULT;
    cs.hwndParent = pFrame->m_hWndMDIClient;
    cs.lpszName = m_strTitle;
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    MDICREATESTRUCTW mcs = {};
    mcs.szClass = cs.lpszClass;
    mcs.szTitle = cs.lpszName;
    mcs.hOwner = AfxGetInstanceHandle();
    mcs.x = cs.x;
    mcs.y = cs.y;
    mcs.cx = cs.cx;
    mcs.cy = cs.cy;
    // The MDI client creates the window hidden and not maximized. The requested show state is
    // applied afterwards by ShowWindow.
    mcs.style = cs.style & ~(WS_MAXIMIZE | WS_VISIBLE);
    // Read back in OnCreate through the MDI record.
    mcs.lParam = (LPARAM)pContext;

    // The hook calls bracket the synchronous WM_MDICREATE, so the messages sent during creation
    // happen between them.
    AfxHookWindowCreate(this);
    HWND hWnd = (HWND)::SendMessageW(pFrame->m_hWndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
    AfxUnhookWindowCreate();
    if (!hWnd) return FALSE;  // destroyed during creation: PostNcDestroy has run
    if (cs.style & WS_VISIBLE) ::ShowWindow(hWnd, (cs.style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    return TRUE;
}

int CMDIChildWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    // The creation context rides in the MDI creation record.
    MDICREATESTRUCTW* pMcs = static_cast<MDICREATESTRUCTW*>(lpcs->lpCreateParams);
    // For an MDI child, lpCreateParams points to the MDI record. The copy swaps in the context
    // pointer so OnCreateClient sees it as the create parameters.
    CREATESTRUCT cs = *lpcs;
    cs.lpCreateParams = pMcs ? (LPVOID)pMcs->lParam : nullptr;
    // Default handling runs first. A -1 from it or from OnCreateClient aborts the window's
    // creation.
    if (Default() == -1) return -1;
    if (!OnCreateClient(&cs, static_cast<CCreateContext*>(cs.lpCreateParams))) return -1;
    RecalcLayout();
    return 0;
}

void CMDIChildWnd::OnSize(UINT nType, int cx, int cy)
{
    // DefMDIChildProc must see WM_SIZE before the frame lays out its bars and view.
    Default();
    CFrameWnd::OnSize(nType, cx, cy);
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const
{
    // The parent is the MDI client, whose parent is the frame. The result is null unless that
    // frame has a permanent CMDIFrameWnd object.
    HWND hClient = ::GetParent(m_hWnd);
    CWnd* p = hClient ? FromHandlePermanent(::GetParent(hClient)) : nullptr;
    return p && p->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)) ? static_cast<CMDIFrameWnd*>(p) : nullptr;
}

void CMDIChildWnd::MDIActivate()
{
    ::SendMessageW(::GetParent(m_hWnd), WM_MDIACTIVATE, (WPARAM)m_hWnd, 0);
}

void CMDIChildWnd::ActivateFrame(int nCmdShow)
{
    // -1 means plain SW_SHOW; the MDI client then makes this child active.
    if (nCmdShow == -1) nCmdShow = SW_SHOW;
    ShowWindow(nCmdShow);
    MDIActivate();
}

// MDI children must be destroyed by their client. This returns TRUE without checking the result.
BOOL CMDIChildWnd::DestroyWindow()
{
    if (!m_hWnd) return FALSE;
    ::SendMessageW(::GetParent(m_hWnd), WM_MDIDESTROY, (WPARAM)m_hWnd, 0);
    return TRUE;
}

LRESULT CMDIChildWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Unhandled messages must go to DefMDIChildProc for MDI sizing, maximize and menus to work.
    return ::DefMDIChildProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CMDIChildWnd::OnMDIActivate(WPARAM, LPARAM lParam)
{
    LRESULT r = Default();
    // lParam is the child being activated. Only then does the focus move to its active view.
    if ((HWND)lParam == m_hWnd && m_pViewActive && m_pViewActive->m_hWnd) ::SetFocus(m_pViewActive->m_hWnd);
    return r;
}

BOOL CMDIChildWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The view and its document, then this frame; the main frame and the
    // application come after, from the main frame's own routing.
    CView* pView = GetActiveView();
    if (pView && pView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Returns FALSE, so this child translates nothing here, including accelerators.
BOOL CMDIChildWnd::PreTranslateMessage(MSG*) { return FALSE; }
