/*
 * Wraps the tree-view common control so that each method becomes one message to it, with a few
 * helpers built from those messages. Navigation helpers all go through GetNextItem with a
 * different relation code, and the item getters and setters go through GetItem and SetItem.
 */
#pragma once

#include "CWnd.h"

// The tree-view common control (SysTreeView32); each method forwards to the
// control's message of the same name.
class CTreeCtrl : public CWnd {
    DECLARE_DYNAMIC(CTreeCtrl)
public:
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    HTREEITEM InsertItem(const TVINSERTSTRUCTW* pInsert)
    {
        return (HTREEITEM)SendMessage(TVM_INSERTITEMW, 0, (LPARAM)pInsert);
    }
    HTREEITEM InsertItem(UINT nMask, LPCWSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                         UINT nStateMask, LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter);
    BOOL DeleteItem(HTREEITEM hItem) { return (BOOL)SendMessage(TVM_DELETEITEM, 0, (LPARAM)hItem); }
    // TVI_ROOT passed to TVM_DELETEITEM removes every item in the control, not one root item.
    BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
    BOOL Expand(HTREEITEM hItem, UINT nCode) { return (BOOL)SendMessage(TVM_EXPAND, nCode, (LPARAM)hItem); }
    // TVGN_CARET moves the selection itself rather than only scrolling to or highlighting the
    // item; passing nullptr clears the selection.
    BOOL SelectItem(HTREEITEM hItem) { return (BOOL)SendMessage(TVM_SELECTITEM, TVGN_CARET, (LPARAM)hItem); }
    HTREEITEM GetNextItem(HTREEITEM hItem, UINT nCode) const
    {
        return (HTREEITEM)SendMessage(TVM_GETNEXTITEM, nCode, (LPARAM)hItem);
    }
    HTREEITEM GetChildItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXT); }
    HTREEITEM GetParentItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PARENT); }
    // With TVGN_CARET and TVGN_ROOT the item argument is ignored by the control, so nullptr is
    // passed; both return nullptr on an empty tree or when nothing is selected.
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    // Looks for a real first child, so an item whose expand button is forced on but which has no
    // children yet answers FALSE here, unlike GetItemChildrenFlag.
    BOOL ItemHasChildren(HTREEITEM hItem) const { return GetChildItem(hItem) != nullptr; }
    UINT GetCount() const { return (UINT)SendMessage(TVM_GETCOUNT); }

    BOOL GetItem(TVITEMW* pItem) const { return (BOOL)SendMessage(TVM_GETITEMW, 0, (LPARAM)pItem); }
    BOOL SetItem(TVITEMW* pItem) { return (BOOL)SendMessage(TVM_SETITEMW, 0, (LPARAM)pItem); }
    CString GetItemText(HTREEITEM hItem) const;
    BOOL SetItemText(HTREEITEM hItem, LPCWSTR lpszItem);
    DWORD_PTR GetItemData(HTREEITEM hItem) const;
    BOOL SetItemData(HTREEITEM hItem, DWORD_PTR dwData);
    BOOL GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const;
    UINT GetItemState(HTREEITEM hItem, UINT nStateMask) const;
    BOOL SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask);
    // The item's children count as the control shows it (the expand button).
    int GetItemChildrenFlag(HTREEITEM hItem) const;

    HIMAGELIST SetImageList(HIMAGELIST hImageList, int nImageList)
    {
        // The list kind (for example normal or state images) travels in wParam; the result is the
        // list the control held before, which the caller still owns.
        return (HIMAGELIST)SendMessage(TVM_SETIMAGELIST, nImageList, (LPARAM)hImageList);
    }
    HIMAGELIST GetImageList(int nImageList) const { return (HIMAGELIST)SendMessage(TVM_GETIMAGELIST, nImageList); }
    HTREEITEM HitTest(POINT pt, UINT* pFlags = nullptr) const;
    BOOL GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const;
};
