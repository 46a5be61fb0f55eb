#pragma once

#include "CWnd.h"

// A bar along one side of a frame (ribbon, status bar, docking pane). The frame
// lays its visible panes out in the order they were added and gives each idle
// time the chance to bring its commands up to date.
class CBasePane : public CWnd {
    DECLARE_DYNAMIC(CBasePane)
public:
    enum DockSide { DockTop, DockBottom, DockLeft, DockRight };

    virtual DockSide GetDockSide() const { return DockTop; }
    // Height for a top or bottom pane, width for a side pane, given the room left.
    virtual int CalcFixedSize(const CRect& rectAvailable) = 0;
    // Updates the pane's command items against the frame's handlers.
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler);
    // Shows the frame's message text; only the status bar has a place for it.
    virtual void SetMessageText(LPCWSTR /*lpszText*/) {}

protected:
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
