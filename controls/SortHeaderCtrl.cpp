/*
 * Owner-draws header items so that the sorted column shows a triangle beside its caption.
 * SetSortArrow records the column and direction and switches that item to owner drawing. DrawItem
 * then paints each owner-drawn item: a button-face fill, the caption aligned as the item's format
 * says, and for the sorted column a two-tone triangle sized from the item height.
 */
#include "SortHeaderCtrl.h"

void CSortHeaderCtrl::SetSortArrow(int nColumn, BOOL bAscending)
{
    m_nSortColumn = nColumn;
    m_bSortAscending = bAscending;
    // An out-of-range column such as -1 is still recorded and the header redrawn, so the old arrow
    // disappears because no item matches it any more.
    if (nColumn >= 0 && nColumn < GetItemCount()) {
        HDITEMW item = {};
        item.mask = HDI_FORMAT;
        if (GetItem(nColumn, &item)) {
            item.fmt |= HDF_OWNERDRAW;
            SetItem(nColumn, &item);
        }
    }
    Invalidate();
}

void CSortHeaderCtrl::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    HDC hDC = lpDrawItemStruct->hDC;
    if (!hDC) return;
    int nSaved = ::SaveDC(hDC);
    RECT r = lpDrawItemStruct->rcItem;
    const RECT item = r;
    // The clip keeps text and arrow inside the item; SelectClipRgn copies the region, so it can be
    // deleted at once, and RestoreDC later undoes the clip and text settings.
    HRGN hClip = ::CreateRectRgnIndirect(&r);
    ::SelectClipRgn(hDC, hClip);
    ::DeleteObject(hClip);
    ::FillRect(hDC, &r, ::GetSysColorBrush(COLOR_BTNFACE));

    wchar_t text[256] = {};
    HDITEMW hdi = {};
    hdi.mask = HDI_TEXT | HDI_FORMAT;
    hdi.pszText = text;
    // One less than the buffer leaves room for the terminating NUL.
    hdi.cchTextMax = 255;
    GetItem((int)lpDrawItemStruct->itemID, &hdi);

    UINT format = DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
    if (hdi.fmt & HDF_CENTER)
        format |= DT_CENTER;
    else if (hdi.fmt & HDF_RIGHT)
        format |= DT_RIGHT;
    else
        format |= DT_LEFT;

    // A pressed item draws its caption shifted down and right.
    if (lpDrawItemStruct->itemState == ODS_SELECTED) {
        r.left += 1;
        r.top += 2;
        r.right += 1;
    }
    // Worked example: an item 24 high gives o = 6, so the caption keeps 6 px margins and a sorted
    // column gives up 18 px more on the right for the arrow.
    const int o = (item.bottom - item.top) / 4;
    const bool bSorted = (int)lpDrawItemStruct->itemID == m_nSortColumn;
    if (bSorted) r.right -= 3 * o;
    r.left += o;
    r.right -= o;
    // A column too narrow for the margins and arrow draws no caption.
    if (r.left < r.right) {
        ::SetBkMode(hDC, TRANSPARENT);
        ::SetTextColor(hDC, ::GetSysColor(COLOR_BTNTEXT));
        ::DrawTextW(hDC, text, -1, &r, format);
    }

    if (bSorted) {
        const int R = item.right, B = item.bottom;
        HPEN hLight = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
        HPEN hShadow = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
        HGDIOBJ hOld = ::SelectObject(hDC, hLight);
        // With R = 100 and B = 24, the ascending triangle has its apex at (88, 6) and its base
        // from (80, 17) to (94, 17); the light pen draws the right edge and base, and the shadow
        // pen draws the left edge.
        if (m_bSortAscending) {
            ::MoveToEx(hDC, R - 2 * o, o, nullptr);
            ::LineTo(hDC, R - o, B - o - 1);
            ::LineTo(hDC, R - 3 * o - 2, B - o - 1);
            ::SelectObject(hDC, hShadow);
            ::MoveToEx(hDC, R - 3 * o - 1, B - o - 1, nullptr);
            ::LineTo(hDC, R - 2 * o, o - 1);
        } else {
            ::MoveToEx(hDC, R - o - 1, o, nullptr);
            ::LineTo(hDC, R - 2 * o - 1, B - o);
            ::SelectObject(hDC, hShadow);
            ::MoveToEx(hDC, R - 2 * o - 2, B - o, nullptr);
            ::LineTo(hDC, R - 3 * o - 1, o);
            ::LineTo(hDC, R - o - 1, o);
        }
        ::SelectObject(hDC, hOld);
        ::DeleteObject(hLight);
        ::DeleteObject(hShadow);
    }
    ::RestoreDC(hDC, nSaved);
}
