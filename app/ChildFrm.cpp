/*
 * Sets up the tab frame: PreCreateWindow strips the system menu, and the tab name is a fixed one
 * whenever the active view is the start page, otherwise whatever the base class gives.
 */
#include "ChildFrm.h"

#include "StartView.h"

IMPLEMENT_DYNCREATE(CChildFrame, CTabbedMDIChildWnd)

BEGIN_MESSAGE_MAP(CChildFrame, CTabbedMDIChildWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

BOOL CChildFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.style &= ~WS_SYSMENU;
    return CTabbedMDIChildWnd::PreCreateWindow(cs);
}

void CChildFrame::ActivateFrame(int nCmdShow) { CTabbedMDIChildWnd::ActivateFrame(nCmdShow); }

int CChildFrame::OnCreate(LPCREATESTRUCT lpcs)
{
    // Any result other than -1 is turned into 0.
    return CTabbedMDIChildWnd::OnCreate(lpcs) == -1 ? -1 : 0;
}

BOOL CChildFrame::ShowsStartPage()
{
    CView* pView = GetActiveView();
    return pView && pView->IsKindOf(RUNTIME_CLASS(CStartView));
}

BOOL CChildFrame::GetTabName(CString& strName)
{
    if (!ShowsStartPage()) return CTabbedMDIChildWnd::GetTabName(strName);
    strName = kStartPageTabName;
    return TRUE;
}
