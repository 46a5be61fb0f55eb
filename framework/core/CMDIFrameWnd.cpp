/*
 * Implements the MDI main frame. OnCreateClient makes the MDICLIENT window, and the other methods
 * reach the document frames through its handle, m_hWndMDIClient. Default processing goes to
 * DefFrameProcW with that client. The active document frame is found by asking the client and
 * mapping the handle back to a framework object. Command routing and key translation try the
 * active document frame and the MDI system keys before the main frame's own handlers.
 */
#include "CMDIFrameWnd.h"

#include "AfxResource.h"
#include "CMDIChildWnd.h"

IMPLEMENT_DYNAMIC(CMDIFrameWnd, CFrameWnd)

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext*)
{
    CLIENTCREATESTRUCT ccs = {};
    ccs.hWindowMenu = nullptr;
    // The client numbers document frame IDs from 0xFF00 upward. With a null hWindowMenu, no menu
    // lists the open documents.
    ccs.idFirstChild = 0xFF00;
    // MDIS_ALLCHILDSTYLES: document frames keep the styles they ask for.
    m_hWndMDIClient = ::CreateWindowExW(0, L"MDICLIENT", nullptr,
                                        WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS |
                                            MDIS_ALLCHILDSTYLES,
                                        0, 0, 0, 0, m_hWnd, (HMENU)(UINT_PTR)AFX_IDW_PANE_FIRST,
                                        AfxGetInstanceHandle(), &ccs);
    return m_hWndMDIClient != nullptr;
}

LRESULT CMDIFrameWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::DefFrameProcW(m_hWnd, m_hWndMDIClient, message, wParam, lParam);
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const
{
    // Before OnCreateClient has run, or after it failed, there is no client, so there is no active
    // child.
    if (!m_hWndMDIClient) return nullptr;
    HWND h = (HWND)::SendMessageW(m_hWndMDIClient, WM_MDIGETACTIVE, 0, (LPARAM)pbMaximized);
    CWnd* p = FromHandlePermanent(h);
    // A handle with no framework object, or one whose class is not CMDIChildWnd, gives nullptr, so
    // the cast never sees another type.
    return p && p->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)) ? static_cast<CMDIChildWnd*>(p) : nullptr;
}

// pWndActivate is dereferenced, so it must not be null.
void CMDIFrameWnd::MDIActivate(CWnd* pWndActivate)
{
    ::SendMessageW(m_hWndMDIClient, WM_MDIACTIVATE, (WPARAM)pWndActivate->m_hWnd, 0);
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame()
{
    CMDIChildWnd* p = MDIGetActive();
    // With no active document frame, the main frame itself counts as the active frame.
    return p ? static_cast<CFrameWnd*>(p) : this;
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The active document frame (its view, the view's document, itself) first.
    CMDIChildWnd* pChild = MDIGetActive();
    if (pChild && pChild->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CMDIFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
        // MDI system keys such as Ctrl+F4 and Ctrl+F6 go first, so the frame's accelerator table
        // cannot take them.
        if (m_hWndMDIClient && ::TranslateMDISysAccel(m_hWndMDIClient, pMsg)) return TRUE;
        if (m_hAccelTable && ::TranslateAcceleratorW(m_hWnd, m_hAccelTable, pMsg)) return TRUE;
    }
    // Other messages, and keys neither table translated, go on to normal dispatch.
    return FALSE;
}
