/*
 * Shows a document frame as a tab of a tabbed MDI frame. PreCreateWindow strips the caption and
 * border so the frame can fill the MDI area. Whenever the frame is destroyed, retitled or
 * activated, it posts WM_IDLEUPDATECMDUI to its frame, which rebuilds its tab strip from the MDI
 * area's children when that message arrives. GetTabName gives the name the frame saves so the tab
 * can be reopened.
 */
#include "CTabbedMDIChildWnd.h"

#include "CDocument.h"
#include "CTabbedMDIFrameWnd.h"

IMPLEMENT_DYNAMIC(CTabbedMDIChildWnd, CMDIChildWnd)

BEGIN_MESSAGE_MAP(CTabbedMDIChildWnd, CMDIChildWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_SETTEXT, OnSetText)
    ON_MESSAGE(WM_MDIACTIVATE, OnMDIActivateTab)
END_MESSAGE_MAP()

BOOL CTabbedMDIChildWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    // A tab has no caption or border of its own.
    cs.style &= ~(WS_CAPTION | WS_THICKFRAME | WS_BORDER | WS_DLGFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX |
                  WS_MAXIMIZE);
    // WS_VISIBLE matters: the frame's tab list takes only visible MDI children, so a frame created
    // hidden gets no tab until it is shown.
    cs.style |= WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VISIBLE;
    return CMDIChildWnd::PreCreateWindow(cs);
}

int CTabbedMDIChildWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CMDIChildWnd::OnCreate(lpcs) == -1) return -1;
    return 0;
}

void CTabbedMDIChildWnd::NotifyFrame()
{
    CMDIFrameWnd* pFrame = GetMDIFrame();
    // Posting defers the tab rebuild until the current message is done. Only a tabbed MDI frame
    // that still has a window is notified.
    if (pFrame && pFrame->IsKindOf(RUNTIME_CLASS(CTabbedMDIFrameWnd)) && pFrame->m_hWnd)
        pFrame->PostMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
}

void CTabbedMDIChildWnd::OnDestroy()
{
    CMDIChildWnd::OnDestroy();
    NotifyFrame();
}

LRESULT CTabbedMDIChildWnd::OnSetText(WPARAM, LPARAM)
{
    // The text is stored first, so the tab title read from the window during the rebuild is the
    // new one.
    LRESULT r = Default();
    NotifyFrame();
    return r;
}

LRESULT CTabbedMDIChildWnd::OnMDIActivateTab(WPARAM wParam, LPARAM lParam)
{
    // The base activation runs first; the rebuild then moves the strip's selection to the newly
    // active frame.
    LRESULT r = OnMDIActivate(wParam, lParam);
    NotifyFrame();
    return r;
}

BOOL CTabbedMDIChildWnd::GetTabName(CString& strName)
{
    CDocument* pDoc = GetActiveDocument();
    // A frame with no document, or whose document has no path, gets an empty name and FALSE. Such
    // a frame is skipped when names are saved and never matches a saved name.
    strName = pDoc ? pDoc->GetPathName() : CString();
    return !strName.IsEmpty();
}
