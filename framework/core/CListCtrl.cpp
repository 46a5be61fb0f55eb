/*
 * Builds LVCOLUMNW and LVITEMW records from simple arguments and sends them to the list view.
 * Setting only the mask bits needed keeps other fields untouched. Text is read with a buffer that
 * grows until it holds the whole string, and rectangle queries put their input codes into the RECT
 * before sending.
 */
#include "CListCtrl.h"

#include <string>

IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateEx(0, WC_LISTVIEWW, nullptr, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr, (HMENU)(UINT_PTR)nID);
}

int CListCtrl::InsertColumn(int nCol, LPCWSTR lpszHeading, int nFormat, int nWidth, int nSubItem)
{
    // Builds the record with MakeColumn, then sends it through the pointer overload.
    const LVCOLUMNW column = MakeColumn(lpszHeading, nFormat, nWidth, nSubItem);
    return InsertColumn(nCol, &column);
}

LVCOLUMNW CListCtrl::MakeColumn(LPCWSTR lpszHeading, int nFormat, int nWidth, int nSubItem)
{
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_FMT;
    column.pszText = const_cast<LPWSTR>(lpszHeading ? lpszHeading : L"");
    column.fmt = nFormat;
    // -1 leaves LVCF_WIDTH unset, so the control chooses the width.
    if (nWidth != -1) {
        column.mask |= LVCF_WIDTH;
        column.cx = nWidth;
    }
    // -1 leaves LVCF_SUBITEM unset, so the column takes no explicit subitem.
    if (nSubItem != -1) {
        column.mask |= LVCF_SUBITEM;
        column.iSubItem = nSubItem;
    }
    return column;
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const
{
    // The header object that subclassed the list's header window, if any.
    return dynamic_cast<CHeaderCtrl*>(CWnd::FromHandlePermanent((HWND)SendMessage(LVM_GETHEADER)));
}

// Counts columns as the header's items, and returns 0 when the list has no header window.
int CListCtrl::GetColumnCount() const
{
    HWND hHeader = (HWND)SendMessage(LVM_GETHEADER);
    return hHeader ? (int)::SendMessageW(hHeader, HDM_GETITEMCOUNT, 0, 0) : 0;
}

int CListCtrl::InsertItem(int nItem, LPCWSTR lpszItem, int nImage)
{
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    item.iItem = nItem;
    item.pszText = const_cast<LPWSTR>(lpszItem);
    if (nImage != -1) {
        item.mask |= LVIF_IMAGE;
        item.iImage = nImage;
    }
    return InsertItem(&item);
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    // LVM_GETITEMTEXT answers the length it copied: grow until it no longer fills the buffer.
    std::wstring buf(256, L'\0');
    for (;;) {
        LVITEMW item = {};
        item.iSubItem = nSubItem;
        item.pszText = &buf[0];
        item.cchTextMax = (int)buf.size();
        const int n = (int)SendMessage(LVM_GETITEMTEXTW, nItem, (LPARAM)&item);
        // A copy shorter than size-1 fits. For example, 300 characters give 255 at 256, then 300
        // at 1024, which is returned. Growth is 256, 1024, and so on up to 1048576, where a longer
        // text is returned truncated.
        if (n < (int)buf.size() - 1 || buf.size() >= (1u << 20)) return CString(buf.c_str());
        buf.assign(buf.size() * 4, L'\0');
    }
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCWSTR lpszText)
{
    LVITEMW item = {};
    item.iSubItem = nSubItem;
    // LVM_SETITEMTEXT takes the item index in wParam and only iSubItem and pszText from the
    // record, so no mask is set.
    item.pszText = const_cast<LPWSTR>(lpszText);
    return (BOOL)SendMessage(LVM_SETITEMTEXTW, nItem, (LPARAM)&item);
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const
{
    LVITEMW item = {};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    // Returns 0 on failure, which cannot be told apart from stored data of 0.
    return GetItem(&item) ? (DWORD_PTR)item.lParam : 0;
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData)
{
    LVITEMW item = {};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    item.lParam = (LPARAM)dwData;
    return SetItem(&item);
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
    LVITEMW item = {};
    // LVM_SETITEMSTATE changes only the bits in nMask. nItem -1 applies the change to every item.
    item.state = nState;
    item.stateMask = nMask;
    return (BOOL)SendMessage(LVM_SETITEMSTATE, nItem, (LPARAM)&item);
}

int CListCtrl::GetImage(int nItem) const
{
    LVITEMW item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = nItem;
    // Returns -1 when the item cannot be read.
    return GetItem(&item) ? item.iImage : -1;
}

BOOL CListCtrl::SetImage(int nItem, int nImage)
{
    LVITEMW item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = nItem;
    item.iImage = nImage;
    return SetItem(&item);
}

BOOL CListCtrl::GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const
{
    // LVM_GETITEMRECT reads the portion code, such as LVIR_BOUNDS, from left on input and then
    // overwrites the rectangle.
    lpRect->left = (LONG)nCode;
    return (BOOL)SendMessage(LVM_GETITEMRECT, nItem, (LPARAM)lpRect);
}

BOOL CListCtrl::GetSubItemRect(int nItem, int nSubItem, int nArea, LPRECT lpRect) const
{
    // On input, top carries the subitem index and left carries the area code.
    lpRect->top = nSubItem;
    lpRect->left = nArea;
    return (BOOL)SendMessage(LVM_GETSUBITEMRECT, nItem, (LPARAM)lpRect);
}

int CListCtrl::HitTest(POINT pt, UINT* pFlags) const
{
    LVHITTESTINFO info = {};
    info.pt = pt;
    const int n = HitTest(&info);
    // pFlags may be null when only the index is wanted.
    if (pFlags) *pFlags = info.flags;
    return n;
}
