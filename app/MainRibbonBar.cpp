/*
 * A right click on empty caption space opens the system menu; the answer is always TRUE.
 */
#include "MainRibbonBar.h"

BOOL CMainRibbonBar::OnShowRibbonContextMenu(CPoint ptScreen)
{
    CPoint pt = ptScreen;
    ScreenToClient(&pt);
    if (IsCaptionArea(pt) && !HitTest(pt, TRUE, TRUE)) ShowSysMenu(ptScreen);
    return TRUE;
}
