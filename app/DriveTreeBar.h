#pragma once

#include "CDockingPane.h"
#include "CImageList.h"
#include "ClassTreeWnd.h"

// The docking pane "本地磁盘" that holds the drive tree (control id 1081).
class CDriveTreeBar : public CDockingPane {
public:
    CClassTreeWnd* GetTree() { return &m_wndTree; }
    void LoadImages();

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    afx_msg void OnPaint();
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    DECLARE_MESSAGE_MAP()

private:
    CClassTreeWnd m_wndTree;
    CImageList m_images;
};
