/*
 * Wraps the list box control. Each method sends one list box message and returns its result, which
 * is LB_ERR (-1) on failure for most of them.
 */
#pragma once

#include "CWnd.h"

// The list box control (LISTBOX). Each method forwards to the control's message.
class CListBox : public CWnd {
    DECLARE_DYNAMIC(CListBox)
public:
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    // Returns the new item's index. In a sorted list box that is where the string landed.
    int AddString(LPCWSTR text) { return (int)SendMessage(LB_ADDSTRING, 0, (LPARAM)text); }
    int InsertString(int nIndex, LPCWSTR text) { return (int)SendMessage(LB_INSERTSTRING, nIndex, (LPARAM)text); }
    // Returns the number of items left.
    int DeleteString(UINT nIndex) { return (int)SendMessage(LB_DELETESTRING, nIndex); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    int GetCount() const { return (int)SendMessage(LB_GETCOUNT); }
    int GetCurSel() const { return (int)SendMessage(LB_GETCURSEL); }
    int SetCurSel(int nSelect) { return (int)SendMessage(LB_SETCURSEL, nSelect); }
    int GetSel(int nIndex) const { return (int)SendMessage(LB_GETSEL, nIndex); }
    // The select flag goes in wParam and the index in lParam, the reverse of the method's
    // arguments. Index -1 applies to every item. This works only in multiple-selection list boxes.
    int SetSel(int nIndex, BOOL bSelect = TRUE) { return (int)SendMessage(LB_SETSEL, bSelect, nIndex); }
    int GetSelCount() const { return (int)SendMessage(LB_GETSELCOUNT); }
    int GetTextLen(int nIndex) const { return (int)SendMessage(LB_GETTEXTLEN, nIndex); }
    void GetText(int nIndex, CString& text) const;
    // With nStart -1 the search begins at the first item. Otherwise it starts after nStart and
    // wraps around.
    int FindStringExact(int nStart, LPCWSTR text) const { return (int)SendMessage(LB_FINDSTRINGEXACT, nStart, (LPARAM)text); }
    DWORD_PTR GetItemData(int nIndex) const { return (DWORD_PTR)SendMessage(LB_GETITEMDATA, nIndex); }
    int SetItemData(int nIndex, DWORD_PTR data) { return (int)SendMessage(LB_SETITEMDATA, nIndex, (LPARAM)data); }
};
