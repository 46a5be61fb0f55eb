#pragma once

#include "CMDIChildWnd.h"

// A document frame shown as a tab of its CTabbedMDIFrameWnd.
class CTabbedMDIChildWnd : public CMDIChildWnd {
    DECLARE_DYNAMIC(CTabbedMDIChildWnd)
public:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // The name under which a saved tab layout keeps this frame: its document's path, or none.
    virtual BOOL GetTabName(CString& strName);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnMDIActivateTab(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
    void NotifyFrame();
};
