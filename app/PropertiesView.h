#pragma once

#include "CDockingPane.h"
#include "MyListCtrl.h"

// A docking pane that shows name and value pairs of an item in a two-column list;
// the value column takes the width the name column leaves. Nothing in the program
// creates it or fills its list: it is offered to a frame that wants one.
class CPropertiesBar : public CDockingPane {
public:
    enum : UINT { kListId = 12340 };
    enum : int { kNameColumnWidth = 180 };

    CPropertiesBar() = default;
    ~CPropertiesBar() override = default;

    CMyListCtrl& GetList() { return m_wndList; }

protected:
    // The toolkit's test whether the pane has room for its contents: not while it
    // is collapsed to its auto-hide tab.
    BOOL CanAdjustLayout() const { return m_hWnd && !IsCollapsed(); }

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    afx_msg void OnPaint();
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    DECLARE_MESSAGE_MAP()

private:
    CMyListCtrl m_wndList;
};
