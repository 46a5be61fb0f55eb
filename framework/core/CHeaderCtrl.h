/*
 * Wraps the header control used above list columns. Each method sends one header message and
 * returns its result cast to the method's type.
 */
#pragma once

#include "CWnd.h"

// The header common control (SysHeader32); each method forwards to the control's
// message of the same name.
class CHeaderCtrl : public CWnd {
    DECLARE_DYNAMIC(CHeaderCtrl)
public:
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // Returns -1 when the control cannot answer.
    int GetItemCount() const { return (int)SendMessage(HDM_GETITEMCOUNT); }
    BOOL GetItem(int nPos, HDITEMW* pItem) const { return (BOOL)SendMessage(HDM_GETITEMW, nPos, (LPARAM)pItem); }
    BOOL SetItem(int nPos, HDITEMW* pItem) { return (BOOL)SendMessage(HDM_SETITEMW, nPos, (LPARAM)pItem); }
    int InsertItem(int nPos, HDITEMW* pItem) { return (int)SendMessage(HDM_INSERTITEMW, nPos, (LPARAM)pItem); }
    BOOL DeleteItem(int nPos) { return (BOOL)SendMessage(HDM_DELETEITEM, nPos); }
    BOOL GetItemRect(int nIndex, LPRECT lpRect) const { return (BOOL)SendMessage(HDM_GETITEMRECT, nIndex, (LPARAM)lpRect); }
    HIMAGELIST SetImageList(HIMAGELIST hImageList) { return (HIMAGELIST)SendMessage(HDM_SETIMAGELIST, 0, (LPARAM)hImageList); }
    HIMAGELIST GetImageList() const { return (HIMAGELIST)SendMessage(HDM_GETIMAGELIST); }
    // Maps a display position to an item index, which differ once columns are dragged into a new
    // order.
    int OrderToIndex(int nOrder) const { return (int)SendMessage(HDM_ORDERTOINDEX, nOrder); }
    // piArray must hold at least iCount ints, normally GetItemCount() of them.
    BOOL GetOrderArray(LPINT piArray, int iCount) const
    {
        return (BOOL)SendMessage(HDM_GETORDERARRAY, iCount, (LPARAM)piArray);
    }
    // pInfo->pt goes in; the hit flags come back in the struct, and the item index, or -1, is
    // returned.
    int HitTest(HDHITTESTINFO* pInfo) const { return (int)SendMessage(HDM_HITTEST, 0, (LPARAM)pInfo); }
};
