#pragma once

#include "CView.h"
#include "HexEditBase.h"

// A view that hosts one multi-line hex view filling its whole client area.
class CHexEditBaseView : public CView {
    DECLARE_DYNCREATE(CHexEditBaseView)
public:
    static constexpr UINT HEX_CONTROL_ID = 256;
    CHexEditBase& GetHexEditCtrl() { return m_hexEdit; }
    void OnDraw(HDC) override {}

protected:
    CHexEditBase m_hexEdit;
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(HDC) { return TRUE; }
    DECLARE_MESSAGE_MAP()
};
