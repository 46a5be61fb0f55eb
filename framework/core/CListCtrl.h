/*
 * Wraps the list view control. Most methods send one list view message, casting arguments and
 * result. The out-of-line ones build item or column records with just the needed mask bits, read
 * texts through a growing buffer, and put input codes into RECTs for rectangle queries. Index or
 * count results are -1 on failure, and BOOL results are FALSE.
 */
#pragma once

#include "CHeaderCtrl.h"
#include "CWnd.h"

// The list-view common control (SysListView32); each method forwards to the
// control's message of the same name. Texts are read into a CString sized by
// asking again until the whole text fits.
class CListCtrl : public CWnd {
    DECLARE_DYNAMIC(CListCtrl)
public:
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // Columns.
    int InsertColumn(int nCol, const LVCOLUMNW* pColumn)
    {
        return (int)SendMessage(LVM_INSERTCOLUMNW, nCol, (LPARAM)pColumn);
    }
    // Defaults give a left-aligned column with the control's width and no explicit subitem.
    int InsertColumn(int nCol, LPCWSTR lpszHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1, int nSubItem = -1);
    // The column InsertColumn(nCol, heading, ...) inserts: width and subitem only when
    // they are not -1, a null heading as an empty one.
    static LVCOLUMNW MakeColumn(LPCWSTR lpszHeading, int nFormat, int nWidth, int nSubItem);
    BOOL DeleteColumn(int nCol) { return (BOOL)SendMessage(LVM_DELETECOLUMN, nCol); }
    BOOL GetColumn(int nCol, LVCOLUMNW* pColumn) const
    {
        return (BOOL)SendMessage(LVM_GETCOLUMNW, nCol, (LPARAM)pColumn);
    }
    BOOL SetColumn(int nCol, const LVCOLUMNW* pColumn)
    {
        return (BOOL)SendMessage(LVM_SETCOLUMNW, nCol, (LPARAM)pColumn);
    }
    int GetColumnWidth(int nCol) const { return (int)SendMessage(LVM_GETCOLUMNWIDTH, nCol); }
    // The width goes in the low word of lParam.
    BOOL SetColumnWidth(int nCol, int cx) { return (BOOL)SendMessage(LVM_SETCOLUMNWIDTH, nCol, MAKELPARAM(cx, 0)); }
    // The header's own object when one subclassed it; null otherwise.
    CHeaderCtrl* GetHeaderCtrl() const;
    // Counts the header's items; 0 without a header window.
    int GetColumnCount() const;

    // Items.
    int GetItemCount() const { return (int)SendMessage(LVM_GETITEMCOUNT); }
    // Sets the item count ahead of insertion, or sets the item total of a virtual list.
    void SetItemCount(int nItems) { SendMessage(LVM_SETITEMCOUNT, nItems); }
    // Returns the new item's index, or -1.
    int InsertItem(const LVITEMW* pItem) { return (int)SendMessage(LVM_INSERTITEMW, 0, (LPARAM)pItem); }
    // nImage -1 inserts text only.
    int InsertItem(int nItem, LPCWSTR lpszItem, int nImage = -1);
    BOOL DeleteItem(int nItem) { return (BOOL)SendMessage(LVM_DELETEITEM, nItem); }
    BOOL DeleteAllItems() { return (BOOL)SendMessage(LVM_DELETEALLITEMS); }
    BOOL GetItem(LVITEMW* pItem) const { return (BOOL)SendMessage(LVM_GETITEMW, 0, (LPARAM)pItem); }
    BOOL SetItem(const LVITEMW* pItem) { return (BOOL)SendMessage(LVM_SETITEMW, 0, (LPARAM)pItem); }
    CString GetItemText(int nItem, int nSubItem) const;
    BOOL SetItemText(int nItem, int nSubItem, LPCWSTR lpszText);
    DWORD_PTR GetItemData(int nItem) const;
    BOOL SetItemData(int nItem, DWORD_PTR dwData);
    UINT GetItemState(int nItem, UINT nMask) const { return (UINT)SendMessage(LVM_GETITEMSTATE, nItem, nMask); }
    BOOL SetItemState(int nItem, UINT nState, UINT nMask);
    int GetImage(int nItem) const;
    BOOL SetImage(int nItem, int nImage);
    // The state image index sits in bits 12 to 15, and 2 means checked. For example, 0x2000 gives
    // 2-1 = 1, which is TRUE, and 0x1000 gives 0, which is FALSE. A state of 0 wraps as unsigned
    // and is not 1, so it is FALSE.
    BOOL GetCheck(int nItem) const { return ((GetItemState(nItem, LVIS_STATEIMAGEMASK) >> 12) - 1) == 1; }
    BOOL SetCheck(int nItem, BOOL bCheck = TRUE)
    {
        // Index 2 is the checked image and 1 the unchecked one, matching GetCheck.
        return SetItemState(nItem, INDEXTOSTATEIMAGEMASK(bCheck ? 2 : 1), LVIS_STATEIMAGEMASK);
    }

    // Selection and position.
    int GetNextItem(int nItem, int nFlags) const { return (int)SendMessage(LVM_GETNEXTITEM, nItem, MAKELPARAM(nFlags, 0)); }
    UINT GetSelectedCount() const { return (UINT)SendMessage(LVM_GETSELECTEDCOUNT); }
    int GetSelectionMark() const { return (int)SendMessage(LVM_GETSELECTIONMARK); }
    // The index goes in lParam, and the previous mark is returned.
    int SetSelectionMark(int nIndex) { return (int)SendMessage(LVM_SETSELECTIONMARK, 0, nIndex); }
    BOOL EnsureVisible(int nItem, BOOL bPartialOK) { return (BOOL)SendMessage(LVM_ENSUREVISIBLE, nItem, bPartialOK); }
    int GetTopIndex() const { return (int)SendMessage(LVM_GETTOPINDEX); }
    int GetCountPerPage() const { return (int)SendMessage(LVM_GETCOUNTPERPAGE); }
    // nCode is a portion code such as LVIR_BOUNDS or LVIR_LABEL.
    BOOL GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const;
    BOOL GetSubItemRect(int nItem, int nSubItem, int nArea, LPRECT lpRect) const;
    int HitTest(LVHITTESTINFO* pInfo) const { return (int)SendMessage(LVM_HITTEST, 0, (LPARAM)pInfo); }
    int HitTest(POINT pt, UINT* pFlags = nullptr) const;
    // Like HitTest, but also fills iSubItem with the column hit.
    int SubItemHitTest(LVHITTESTINFO* pInfo) { return (int)SendMessage(LVM_SUBITEMHITTEST, 0, (LPARAM)pInfo); }
    BOOL Scroll(SIZE size) { return (BOOL)SendMessage(LVM_SCROLL, size.cx, size.cy); }
    BOOL RedrawItems(int nFirst, int nLast) { return (BOOL)SendMessage(LVM_REDRAWITEMS, nFirst, nLast); }
    BOOL Update(int nItem) { return (BOOL)SendMessage(LVM_UPDATE, nItem); }
    // The control calls pfnCompare with two items' lParam values and dwData. Indices change after
    // sorting.
    BOOL SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData)
    {
        return (BOOL)SendMessage(LVM_SORTITEMS, dwData, (LPARAM)pfnCompare);
    }
    // nStart -1 searches from the first item; otherwise the search begins after nStart.
    int FindItem(LVFINDINFOW* pFindInfo, int nStart = -1) const
    {
        return (int)SendMessage(LVM_FINDITEMW, nStart, (LPARAM)pFindInfo);
    }
    // Returns the label edit control, or null when editing does not start.
    HWND EditLabel(int nItem) { return (HWND)SendMessage(LVM_EDITLABELW, nItem); }
    HWND GetEditControl() const { return (HWND)SendMessage(LVM_GETEDITCONTROL); }

    // Look.
    DWORD GetExtendedStyle() const { return (DWORD)SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE); }
    // A mask of 0 in wParam replaces all extended style bits with dwNewStyle.
    DWORD SetExtendedStyle(DWORD dwNewStyle) { return (DWORD)SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, dwNewStyle); }
    // nImageList picks which list, such as LVSIL_NORMAL or LVSIL_SMALL. The previous list is
    // returned.
    HIMAGELIST SetImageList(HIMAGELIST hImageList, int nImageList)
    {
        return (HIMAGELIST)SendMessage(LVM_SETIMAGELIST, nImageList, (LPARAM)hImageList);
    }
    HIMAGELIST GetImageList(int nImageList) const { return (HIMAGELIST)SendMessage(LVM_GETIMAGELIST, nImageList); }
    COLORREF GetBkColor() const { return (COLORREF)SendMessage(LVM_GETBKCOLOR); }
    BOOL SetBkColor(COLORREF cr) { return (BOOL)SendMessage(LVM_SETBKCOLOR, 0, cr); }
    COLORREF GetTextColor() const { return (COLORREF)SendMessage(LVM_GETTEXTCOLOR); }
    BOOL SetTextColor(COLORREF cr) { return (BOOL)SendMessage(LVM_SETTEXTCOLOR, 0, cr); }
    BOOL SetTextBkColor(COLORREF cr) { return (BOOL)SendMessage(LVM_SETTEXTBKCOLOR, 0, cr); }
};
