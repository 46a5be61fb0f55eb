#pragma once

#include "CRibbonBar.h"

// The main frame's ribbon: a right click on the empty caption row shows the
// frame's system menu; anywhere else a right click shows nothing.
class CMainRibbonBar : public CRibbonBar {
public:
    CMainRibbonBar() : CRibbonBar(TRUE) {}
    BOOL OnShowRibbonContextMenu(CPoint ptScreen) override;
};
