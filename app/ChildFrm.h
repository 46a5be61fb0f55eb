#pragma once

#include "CTabbedMDIChildWnd.h"

// The frame of a document window (a tab); it never has a system menu.
class CChildFrame : public CTabbedMDIChildWnd {
    DECLARE_DYNCREATE(CChildFrame)
public:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void ActivateFrame(int nCmdShow = -1) override;
    // True when the frame shows the start page.
    BOOL ShowsStartPage();
    // The start page is saved as "Yol://StartPage"; other tabs by their document's path.
    BOOL GetTabName(CString& strName) override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    DECLARE_MESSAGE_MAP()
};
