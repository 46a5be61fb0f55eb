#pragma once

#include <vector>

#include "CMDIFrameWnd.h"

class CTabbedMDIChildWnd;

// An MDI frame whose document frames are tabs: a tab strip over the MDI area,
// one tab per document frame in the order they opened, each frame filling the
// area without a caption of its own. The frame also keeps the workspace's
// window placement and the names of its tabs when it closes, and reopens the
// named tabs when it loads again.
class CTabbedMDIFrameWnd : public CMDIFrameWnd {
    DECLARE_DYNAMIC(CTabbedMDIFrameWnd)
public:
    enum : UINT { kTabStripID = 0xE910 };

    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
    void RecalcLayout(BOOL bNotify = TRUE) override;
    // Brings the tabs in line with the document frames (order, titles, the active one).
    void UpdateMDITabs();
    int GetTabCount() const { return (int)m_tabOrder.size(); }
    HWND GetTabFrame(int i) const { return m_tabOrder[(size_t)i]; }
    HWND GetTabStrip() const { return m_hWndTabs; }
    // Recreates the document frame of a tab saved under a name; none by default.
    virtual CTabbedMDIChildWnd* ReopenTabDocument(LPCWSTR lpszTabName);

protected:
    // While the frame loads: every tab saved when it last closed that is not
    // open already, reopened in the saved order through ReopenTabDocument.
    void RestoreTabs();
    BOOL HasTabNamed(const CString& strName) const;
    HWND m_hWndTabs = nullptr;
    std::vector<HWND> m_tabOrder;

    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    afx_msg void OnClose();
    afx_msg void OnTabChanged(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
