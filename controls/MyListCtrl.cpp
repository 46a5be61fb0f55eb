/*
 * Extends the report list with a subclassed flat header, per-cell colours and fonts through custom
 * draw, sorting through the list view's item sort, and a darker strip behind the sorted column.
 * Initialisation (header subclassing and the mark colour) runs once the window exists: from
 * OnCreate when the control is created, or from PreSubclassWindow when an existing window is
 * subclassed, with m_bCreating telling the two apart. The mark colour is recomputed on system
 * colour changes. The header is subclassed late when the style switches into report view.
 */
#include "MyListCtrl.h"

IMPLEMENT_DYNAMIC(CMyListCtrl, CListCtrl)

BEGIN_MESSAGE_MAP(CMyListCtrl, CReportCtrl)
    ON_WM_CREATE()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_SYSCOLORCHANGE, OnSysColorChangeMsg)
    ON_WM_SIZE()
    ON_MESSAGE(WM_STYLECHANGED, OnStyleChangedMsg)
    ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, OnListColumnClick)
    ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnListCustomDraw)
END_MESSAGE_MAP()

BOOL CMyListCtrl::PreCreateWindow(CREATESTRUCT& cs)
{
    m_bCreating = TRUE;
    return CReportCtrl::PreCreateWindow(cs);
}

void CMyListCtrl::PreSubclassWindow()
{
    CReportCtrl::PreSubclassWindow();
    // During Create this runs before OnCreate, so m_bCreating defers initialisation to OnCreate.
    if (!m_bCreating) InitControl();
}

int CMyListCtrl::OnCreate(LPCREATESTRUCT lpcs)
{
    m_bCreating = FALSE;
    if (CReportCtrl::OnCreate(lpcs) == -1) return -1;
    InitControl();
    return 0;
}

BOOL CMyListCtrl::InitControl()
{
    SubclassHeader();
    ComputeMarkColor();
    return TRUE;
}

BOOL CMyListCtrl::SubclassHeader()
{
    // The header is already subclassed and subclassing it again would fail, so this answers TRUE.
    if (m_wndHeader.m_hWnd) return TRUE;
    HWND hHeader = ::GetDlgItem(m_hWnd, 0);
    if (!hHeader) hHeader = (HWND)SendMessage(LVM_GETHEADER);
    return hHeader ? m_wndHeader.SubclassWindow(hHeader) : FALSE;
}

void CMyListCtrl::EnableSortedColumnMarking(BOOL bMark, BOOL bRedraw)
{
    m_bMarkSortedColumn = bMark;
    if (m_hWnd && bRedraw) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
}

COLORREF CMyListCtrl::ComputeMarkColor()
{
    COLORREF bk = GetBkColor();
    // Example: a white background gives 255 * 0.97 + 0.5 = 247.85, so each channel becomes 247.
    auto scale = [](BYTE v) {
        int x = (int)(v * 0.97 + 0.5);
        return (BYTE)(x > 255 ? 255 : x);
    };
    m_clrMark = RGB(scale(GetRValue(bk)), scale(GetGValue(bk)), scale(GetBValue(bk)));
    return m_clrMark;
}

void CMyListCtrl::SetHeaderSortColumn(int nColumn, BOOL bAscending, BOOL bAdd)
{
    m_wndHeader.SetSortColumn(nColumn, bAscending, bAdd);
}

void CMyListCtrl::RemoveHeaderSortColumn(int nColumn) { m_wndHeader.RemoveSortColumn(nColumn); }

void CMyListCtrl::EnableHeaderMultiSort(BOOL bEnable) { m_wndHeader.EnableMultipleSort(bEnable); }

BOOL CMyListCtrl::IsHeaderMultiSort() const { return m_wndHeader.IsMultipleSort(); }

void CMyListCtrl::SortColumn(int nColumn, BOOL bAscending, BOOL bAdd)
{
    HCURSOR hOld = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    m_wndHeader.SetSortColumn(nColumn, bAscending, bAdd);
    m_nListSortColumn = nColumn;
    m_bListSortAscending = bAscending;
    // lParamSort carries this object, so the static callback can reach CompareRows and the sort
    // settings stored just above.
    SortItems(SortCallback, (DWORD_PTR)this);
    ::SetCursor(hOld);
}

int CMyListCtrl::CompareRows(LPARAM, LPARAM, int) { return 0; }

int CALLBACK CMyListCtrl::SortCallback(LPARAM lParamA, LPARAM lParamB, LPARAM lParamSort)
{
    CMyListCtrl* pList = reinterpret_cast<CMyListCtrl*>(lParamSort);
    int r = pList->CompareRows(lParamA, lParamB, pList->m_nListSortColumn);
    // Descending order is the negation of the comparison.
    return pList->m_bListSortAscending ? r : -r;
}

COLORREF CMyListCtrl::GetCellTextColor(int, int) { return GetTextColor(); }

COLORREF CMyListCtrl::GetCellBkColor(int, int) { return GetBkColor(); }

HFONT CMyListCtrl::GetCellFont(int, int, LPARAM) { return nullptr; }

void CMyListCtrl::OnListColumnClick(NMHDR* pNMHDR, LRESULT* pResult)
{
    const int nCol = ((NMLISTVIEW*)pNMHDR)->iSubItem;
    // A newly clicked column sorts ascending; clicking the column already sorted ascending
    // switches it to descending.
    SortByColumn(nCol, nCol != GetSortColumn() || !IsSortAscending());
    *pResult = 0;
}

void CMyListCtrl::OnListCustomDraw(NMHDR* pNMHDR, LRESULT* pResult)
{
    NMLVCUSTOMDRAW* pDraw = (NMLVCUSTOMDRAW*)pNMHDR;
    const DWORD stage = pDraw->nmcd.dwDrawStage;
    // At the item stage the same flag asks for sub-item notifications, which is where the cells
    // are coloured.
    if (stage == CDDS_PREPAINT || stage == CDDS_ITEMPREPAINT) {
        *pResult = CDRF_NOTIFYITEMDRAW;
        return;
    }
    if (stage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) {
        const int nRow = (int)pDraw->nmcd.dwItemSpec, nCol = pDraw->iSubItem;
        COLORREF bk = GetCellBkColor(nRow, nCol);
        pDraw->clrText = GetCellTextColor(nRow, nCol);
        // Only cells still using the list's own background take the mark colour, so colours from
        // GetCellBkColor win.
        if (nCol == m_nListSortColumn && m_bMarkSortedColumn && bk == GetBkColor()) bk = m_clrMark;
        pDraw->clrTextBk = bk;
        HFONT hFont = GetCellFont(nRow, nCol, pDraw->nmcd.lItemlParam);
        if (hFont) {
            // The previous font is kept so the post-paint stage can put it back.
            m_hSavedFont = (HFONT)::SelectObject(pDraw->nmcd.hdc, hFont);
            *pResult = CDRF_NEWFONT | CDRF_NOTIFYPOSTPAINT;
        } else {
            *pResult = CDRF_DODEFAULT;
        }
        return;
    }
    if (stage == (CDDS_ITEMPOSTPAINT | CDDS_SUBITEM)) {
        if (m_hSavedFont) {
            ::SelectObject(pDraw->nmcd.hdc, m_hSavedFont);
            m_hSavedFont = nullptr;
        }
        *pResult = CDRF_DODEFAULT;
    }
}

BOOL CMyListCtrl::OnEraseBkgnd(HDC hDC)
{
    BOOL result = (BOOL)Default();
    // After the default erase, the sorted column's header item gives the strip's left and right
    // edges, mapped into list coordinates, and the strip spans the full client height.
    if (m_nListSortColumn >= 0 && m_bMarkSortedColumn && m_wndHeader.m_hWnd) {
        RECT client, item;
        GetClientRect(&client);
        if (m_wndHeader.GetItemRect(m_nListSortColumn, &item)) {
            ::MapWindowPoints(m_wndHeader.m_hWnd, m_hWnd, (LPPOINT)&item, 2);
            RECT fill = {item.left, client.top, item.right, client.bottom};
            HBRUSH hBrush = ::CreateSolidBrush(m_clrMark);
            ::FillRect(hDC, &fill, hBrush);
            ::DeleteObject(hBrush);
        }
    }
    return result;
}

LRESULT CMyListCtrl::OnSysColorChangeMsg(WPARAM, LPARAM)
{
    Default();
    ComputeMarkColor();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    return 0;
}

void CMyListCtrl::OnSize(UINT, int, int)
{
    Default();
    if (m_wndHeader.m_hWnd) m_wndHeader.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
}

LRESULT CMyListCtrl::OnStyleChangedMsg(WPARAM, LPARAM lParam)
{
    LRESULT result = Default();
    const STYLESTRUCT* pStyles = (const STYLESTRUCT*)lParam;
    if (pStyles && (pStyles->styleNew & LVS_TYPEMASK) == LVS_REPORT &&
        (pStyles->styleOld & LVS_TYPEMASK) != LVS_REPORT && !m_wndHeader.m_hWnd)
        SubclassHeader();
    return result;
}
