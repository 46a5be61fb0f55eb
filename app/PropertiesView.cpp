#include "PropertiesView.h"

#include "CDC.h"

BEGIN_MESSAGE_MAP(CPropertiesBar, CDockingPane)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_CONTEXTMENU()
    ON_WM_PAINT()
    ON_WM_SETFOCUS()
END_MESSAGE_MAP()

int CPropertiesBar::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CDockingPane::OnCreate(lpcs) == -1) return -1;
    CRect rc;
    GetClientRect(&rc);
    // No style of our own: the report list forces the report view and its own bits.
    if (!m_wndList.Create(this, kListId, &rc, 0)) return -1;
    // Titles are not trimmed, so the value column's title keeps its leading blank.
    m_wndList.SetColumns(L"属性名称,180; 值, 340");
    m_wndList.SetGridLines(TRUE);
    // Not sortable: the headers are not buttons.
    m_wndList.SetSortable(FALSE);
    return 0;
}

void CPropertiesBar::OnSize(UINT nType, int cx, int cy)
{
    CDockingPane::OnSize(nType, cx, cy);
    if (!CanAdjustLayout() || !m_wndList.m_hWnd) return;
    CRect rc;
    GetClientRect(&rc);
    m_wndList.SetWindowPos(nullptr, rc.left + 1, rc.top + 1, rc.Width() - 2, rc.Height() - 2,
                           SWP_NOACTIVATE | SWP_NOZORDER);
    CRect rcList;
    m_wndList.GetClientRect(&rcList);
    m_wndList.SetColumnWidth(1, rcList.Width() - kNameColumnWidth);
}

void CPropertiesBar::OnContextMenu(CWnd*, CPoint) {}

void CPropertiesBar::OnPaint()
{
    CPaintDC dc(this);
    if (!m_wndList.m_hWnd) return;
    CRect rc;
    m_wndList.GetWindowRect(&rc);
    ::MapWindowPoints(nullptr, m_hWnd, (LPPOINT)&rc, 2);
    rc.InflateRect(1, 1);
    dc.Draw3dRect(&rc, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNSHADOW));
}

void CPropertiesBar::OnSetFocus(CWnd* pOldWnd)
{
    CDockingPane::OnSetFocus(pOldWnd);
    if (m_wndList.m_hWnd) m_wndList.SetFocus();
}
