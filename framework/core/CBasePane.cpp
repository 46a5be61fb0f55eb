/*
 * Runs idle-time command updates for a pane: a hidden pane does nothing, and a visible one updates
 * its items against its top-level frame.
 */
#include "CBasePane.h"

#include "CFrameWnd.h"

IMPLEMENT_DYNAMIC(CBasePane, CWnd)

BEGIN_MESSAGE_MAP(CBasePane, CWnd)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

void CBasePane::OnUpdateCmdUI(CFrameWnd*, BOOL) {}

LRESULT CBasePane::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM)
{
    if (!IsWindowVisible()) return 0;
    CFrameWnd* pTarget = GetTopLevelFrame();
    if (pTarget) OnUpdateCmdUI(pTarget, (BOOL)wParam);
    return 0;
}
