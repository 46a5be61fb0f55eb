#include "HexEditBaseView.h"

#include "MessageMap.h"

IMPLEMENT_DYNCREATE(CHexEditBaseView, CView)

BEGIN_MESSAGE_MAP(CHexEditBaseView, CView)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

int CHexEditBaseView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CView::OnCreate(lpcs) == -1) return -1;
    CRect rc(0, 0, lpcs->cx, lpcs->cy);
    // 0x0004: the multi-line style (rows scroll vertically).
    if (!m_hexEdit.Create(nullptr, WS_CHILD | WS_VISIBLE | 0x0004, rc, this, HEX_CONTROL_ID)) return -1;
    return 0;
}

void CHexEditBaseView::OnSize(UINT, int cx, int cy)
{
    Default();
    if (m_hexEdit.m_hWnd) m_hexEdit.MoveWindow(0, 0, cx, cy, TRUE);
}
