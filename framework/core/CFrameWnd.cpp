/*
 * Implements frame windows: creation from a resource id, layout of docked panes around the view,
 * status-bar texts, menu item updates and command routing. LoadFrame reads the title and
 * accelerators for the id, and CreateEx then calls OnCreate. OnCreate builds the view from the
 * CCreateContext and lays out the frame. RecalcLayout carves each visible pane out of the client
 * area in m_panes order and gives the rest to the AFX_IDW_PANE_FIRST child. A frame deletes itself
 * in PostNcDestroy; the main frame's destruction posts WM_QUIT.
 */
#include "CFrameWnd.h"

#include <algorithm>

#include "AfxResource.h"
#include "CBasePane.h"
#include "CCmdUI.h"
#include "CCreateContext.h"
#include "CDocument.h"
#include "CView.h"
#include "CWinApp.h"

IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_WM_SETFOCUS()
    ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
    ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopup)
    ON_MESSAGE(WM_MENUSELECT, OnMenuSelect)
    ON_MESSAGE(WM_ENTERIDLE, OnEnterIdle)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_CAPS, OnUpdateKeyIndicator)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_NUM, OnUpdateKeyIndicator)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_SCRL, OnUpdateKeyIndicator)
    ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
    ON_COMMAND(ID_VIEW_STATUS_BAR, OnBarCheckStatusBar)
END_MESSAGE_MAP()

namespace {

// Registers one window class per resource id, named from the id (128 gives "YolFrame:128"), and
// reuses it when already registered. The name sits in a static buffer, so the next call overwrites
// the returned text.
LPCWSTR FrameClassName(UINT nIDResource)
{
    static wchar_t name[32];
    wsprintfW(name, L"YolFrame:%u", nIDResource);
    WNDCLASSW existing;
    if (::GetClassInfoW(AfxGetInstanceHandle(), name, &existing)) return name;
    WNDCLASSW wc = {};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hIcon = ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nIDResource));
    // The stock application icon is used when the resource has none.
    if (!wc.hIcon) wc.hIcon = ::LoadIconW(nullptr, (LPCWSTR)IDI_APPLICATION);
    wc.hCursor = ::LoadCursorW(nullptr, (LPCWSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = name;
    ::RegisterClassW(&wc);
    return name;
}

}  // namespace

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    // A window class is supplied only when the caller chose none.
    if (!cs.lpszClass) cs.lpszClass = FrameClassName(m_nIDResource);
    // FWS_ADDTOTITLE is stripped so it does not reach the system as a window style bit.
    cs.style &= ~FWS_ADDTOTITLE;
    return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    m_nIDResource = nIDResource;
    m_nIDHelp = nIDResource;
    CString strFull;
    strFull.LoadString(nIDResource);
    int nl = strFull.Find(L'\n');
    // The title is the string up to the first '\n'; for "Yol\nNote" it is "Yol".
    m_strTitle = nl >= 0 ? strFull.Left(nl) : strFull;
    m_hAccelTable = ::LoadAcceleratorsW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nIDResource));

    // No class is given here, so PreCreateWindow supplies one; pContext travels as the creation
    // parameter that OnCreate reads.
    return CreateEx(0, nullptr, m_strTitle, dwDefaultStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT, pParentWnd ? pParentWnd->m_hWnd : nullptr, nullptr, pContext);
}

// The frame owns itself; it must not be deleted or used after its window is gone.
void CFrameWnd::PostNcDestroy() { delete this; }

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    // The default creation runs first; -1 aborts the creation.
    if (Default() == -1) return -1;
    CCreateContext* pContext = static_cast<CCreateContext*>(lpcs->lpCreateParams);
    if (!OnCreateClient(lpcs, pContext)) return -1;
    RecalcLayout();
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    // Without a view class there is nothing to build and creation goes on.
    if (pContext && pContext->m_pNewViewClass) return CreateView(pContext) != nullptr;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID)
{
    CObject* pObject = pContext->m_pNewViewClass->CreateObject();
    CWnd* pView = dynamic_cast<CWnd*>(pObject);
    if (!pView) {
        delete pObject;
        return nullptr;
    }
    // The view deletes itself when its window goes (PostNcDestroy), also on failure.
    if (!pView->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, nID, pContext))
        return nullptr;
    return pView;
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL)
{
    m_pViewActive = pViewNew;
    // Focus is set only when it is elsewhere, which avoids needless focus messages.
    if (pViewNew && pViewNew->m_hWnd && ::GetFocus() != pViewNew->m_hWnd) ::SetFocus(pViewNew->m_hWnd);
}

CDocument* CFrameWnd::GetActiveDocument()
{
    return m_pViewActive ? m_pViewActive->GetDocument() : nullptr;
}

void CFrameWnd::ActivateFrame(int nCmdShow)
{
    // -1 picks a command: a minimized frame is restored, a visible one is shown as it is, and a
    // hidden one is shown normally.
    if (nCmdShow == -1) nCmdShow = IsIconic() ? SW_RESTORE : (IsWindowVisible() ? SW_SHOW : SW_SHOWNORMAL);
    ShowWindow(nCmdShow);
    ::BringWindowToTop(m_hWnd);
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible)
{
    CView* pView = nullptr;
    // Only when no view is active yet is the AFX_IDW_PANE_FIRST child taken, and only if it is a
    // CView.
    if (!m_pViewActive) {
        CWnd* pWnd = GetDlgItem(AFX_IDW_PANE_FIRST);
        if (pWnd && pWnd->IsKindOf(RUNTIME_CLASS(CView))) {
            pView = static_cast<CView*>(pWnd);
            SetActiveView(pView, FALSE);
        }
    }
    if (pView) pView->OnInitialUpdate();
    (void)pDoc;
    // The caption is set before the frame is made visible.
    OnUpdateFrameTitle(TRUE);
    if (bMakeVisible) ActivateFrame();
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    CDocument* pDoc = GetActiveDocument();
    // The document's title is shown when asked for and a view is active; otherwise the resource
    // title is shown.
    if (bAddToTitle && pDoc) SetWindowText(pDoc->GetTitle());
    else SetWindowText(m_strTitle);
}

void CFrameWnd::AddPane(CBasePane* pPane)
{
    // A pane already listed is not added twice, so it is laid out once.
    if (std::find(m_panes.begin(), m_panes.end(), pPane) == m_panes.end()) m_panes.push_back(pPane);
}

void CFrameWnd::RemovePane(CBasePane* pPane)
{
    m_panes.erase(std::remove(m_panes.begin(), m_panes.end(), pPane), m_panes.end());
}

CBasePane* CFrameWnd::GetPane(UINT nID) const
{
    for (CBasePane* p : m_panes)
        if (p->m_hWnd && (UINT)p->GetDlgCtrlID() == nID) return p;
    return nullptr;
}

void CFrameWnd::ShowPane(CBasePane* pPane, BOOL bShow)
{
    if (!pPane || !pPane->m_hWnd) return;
    pPane->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
    // The layout is redone so the remaining panes and the view take over or give up the space.
    RecalcLayout();
}

void CFrameWnd::RecalcLayout(BOOL)
{
    if (!m_hWnd) return;
    CRect rc;
    GetClientRect(&rc);
    for (CBasePane* p : m_panes) {
        if (!p->m_hWnd || !(p->GetStyle() & WS_VISIBLE)) continue;
        // Each pane's size is clamped to what is left. For a client area of 0..600 high, a
        // 30-pixel top bar gets 0..30 and a 20-pixel bottom bar gets 580..600. The view then gets
        // 30..580.
        int size = p->CalcFixedSize(rc);
        CRect r = rc;
        switch (p->GetDockSide()) {
        case CBasePane::DockTop:
            r.bottom = std::min<LONG>(rc.bottom, rc.top + size);
            rc.top = r.bottom;
            break;
        case CBasePane::DockBottom:
            r.top = std::max<LONG>(rc.top, rc.bottom - size);
            rc.bottom = r.top;
            break;
        case CBasePane::DockLeft:
            r.right = std::min<LONG>(rc.right, rc.left + size);
            rc.left = r.right;
            break;
        case CBasePane::DockRight:
            r.left = std::max<LONG>(rc.left, rc.right - size);
            rc.right = r.left;
            break;
        }
        p->SetWindowPos(nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // What is left after all panes is kept as the client rectangle.
    m_rectClient = rc;
    if (HWND hClient = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST))
        ::SetWindowPos(hClient, nullptr, rc.left, rc.top, rc.Width(), rc.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void CFrameWnd::OnSize(UINT nType, int, int)
{
    // The bars and the client are placed here, not by the default processing.
    if (nType != SIZE_MINIMIZED) RecalcLayout();
}

// Closing destroys the frame directly, with no further checks here.
void CFrameWnd::OnClose() { DestroyWindow(); }

void CFrameWnd::OnDestroy()
{
    // The default handling runs first.
    Default();
    CWinApp* pApp = AfxGetApp();
    if (pApp && pApp->m_pMainWnd == this) {
        // The pointer is cleared before the quit, so nothing reaches a frame that is about to
        // delete itself.
        pApp->m_pMainWnd = nullptr;
        ::PostQuitMessage(0);
    }
}

void CFrameWnd::OnSetFocus(CWnd*)
{
    // Focus is passed on to the active view so keys go to it.
    if (m_pViewActive && m_pViewActive->m_hWnd) ::SetFocus(m_pViewActive->m_hWnd);
    else Default();
}

void CFrameWnd::SetMessageText(LPCWSTR lpszText)
{
    if (CBasePane* p = GetPane(ID_VIEW_STATUS_BAR)) p->SetMessageText(lpszText);
}

void CFrameWnd::SetMessageText(UINT nID)
{
    CString text;
    // An id of 0 or an id without a string shows the idle text.
    if (nID == 0 || !text.LoadString(nID)) {
        text.LoadString(AFX_IDS_IDLEMESSAGE);
    } else {
        int nl = text.Find(L'\n');
        // Only the part before '\n' is status text: "Open a file\nOpen" shows "Open a file".
        if (nl >= 0) text = text.Left(nl);
    }
    SetMessageText(text);
}

LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam)
{
    UINT nIDLast = m_nIDLastMessage;
    if (lParam) SetMessageText((LPCWSTR)lParam);
    else SetMessageText((UINT)wParam);
    // The id is recorded even when text was passed, and the previous id is returned so a caller
    // can restore it.
    m_nIDLastMessage = (UINT)wParam;
    return nIDLast;
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM) { return 0; }

void CFrameWnd::UpdateMenuPopup(HMENU hMenu)
{
    CCmdUI state;
    state.m_hMenu = hMenu;
    state.m_nIndexMax = (UINT)::GetMenuItemCount(hMenu);
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        state.m_nID = ::GetMenuItemID(hMenu, (int)state.m_nIndex);
        // Separators have id 0; a submenu answers (UINT)-1 and is updated when it opens.
        if (state.m_nID == 0) continue;
        if (state.m_nID == (UINT)-1) continue;  // a sub-menu updates when it opens
        state.DoUpdate(this, TRUE);
    }
}

LRESULT CFrameWnd::OnInitMenuPopup(WPARAM wParam, LPARAM lParam)
{
    // A nonzero high word marks the window menu, which is not updated here.
    if (!HIWORD(lParam)) UpdateMenuPopup((HMENU)wParam);
    return 0;
}

LRESULT CFrameWnd::OnMenuSelect(WPARAM wParam, LPARAM lParam)
{
    UINT nItemID = LOWORD(wParam);
    UINT nFlags = HIWORD(wParam);
    // Flags of 0xFFFF with no menu mean the menu closed, so the idle text comes back; separators
    // and submenus leave the text as it is.
    if (nFlags == 0xFFFF && lParam == 0) SetMessageText(AFX_IDS_IDLEMESSAGE);
    else if (!(nFlags & (MF_SEPARATOR | MF_POPUP))) SetMessageText(nItemID);
    return 0;
}

LRESULT CFrameWnd::OnEnterIdle(WPARAM, LPARAM) { return 0; }

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* pCmdUI)
{
    int vk = pCmdUI->m_nID == ID_INDICATOR_CAPS ? VK_CAPITAL : pCmdUI->m_nID == ID_INDICATOR_NUM ? VK_NUMLOCK : VK_SCROLL;
    // The low bit of GetKeyState is the toggle state, so an indicator is enabled while its lock is
    // on.
    pCmdUI->Enable(::GetKeyState(vk) & 1);
}

// A document frame has no bars of its own: it routes ahead of the main frame,
// so it hands the bar commands on to the frame that holds the bars.
void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI)
{
    CBasePane* p = GetPane(pCmdUI->m_nID);
    if (p) {
        pCmdUI->SetCheck((p->GetStyle() & WS_VISIBLE) != 0);
        return;
    }
    CFrameWnd* pTop = GetTopLevelFrame();
    // Handed up only when this frame holds no such pane and is not itself the top frame, which
    // prevents endless recursion.
    if (pTop && pTop != this) pTop->OnUpdateControlBarMenu(pCmdUI);
}

void CFrameWnd::OnBarCheckStatusBar()
{
    CBasePane* p = GetPane(ID_VIEW_STATUS_BAR);
    if (p) {
        // Toggles visibility and relays out the frame.
        ShowPane(p, (p->GetStyle() & WS_VISIBLE) == 0);
        return;
    }
    CFrameWnd* pTop = GetTopLevelFrame();
    if (pTop && pTop != this) pTop->OnBarCheckStatusBar();
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The active view (and through it its document) first, then the frame, then the application.
    CView* pView = GetActiveView();
    if (pView && pView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    CWinApp* pApp = AfxGetApp();
    return pApp && pApp->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    // Accelerators apply only to keyboard messages; a nonzero answer means the key became a
    // command and needs no further handling.
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && m_hAccelTable)
        return ::TranslateAcceleratorW(m_hWnd, m_hAccelTable, pMsg);
    return FALSE;
}
