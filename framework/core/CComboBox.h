/*
 * Declares a thin wrapper over the combo box window: each call sends the matching CB_ message to
 * m_hWnd and returns its result cast to the wrapper's type, so error values such as CB_ERR reach
 * the caller unchanged. Item data and text are held by the control itself, not by this object.
 */
#pragma once

#include "CWnd.h"

// The combo box control (COMBOBOX). Each method forwards to the control's message.
class CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)
public:
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    // Returns the new item's index, which in a sorted box need not be the last one.
    int AddString(LPCWSTR text) { return (int)SendMessage(CB_ADDSTRING, 0, (LPARAM)text); }
    int InsertString(int nIndex, LPCWSTR text) { return (int)SendMessage(CB_INSERTSTRING, nIndex, (LPARAM)text); }
    int DeleteString(UINT nIndex) { return (int)SendMessage(CB_DELETESTRING, nIndex); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int GetCount() const { return (int)SendMessage(CB_GETCOUNT); }
    // CB_ERR when no item is selected.
    int GetCurSel() const { return (int)SendMessage(CB_GETCURSEL); }
    // Passing -1 clears the selection.
    int SetCurSel(int nSelect) { return (int)SendMessage(CB_SETCURSEL, nSelect); }
    int GetLBTextLen(int nIndex) const { return (int)SendMessage(CB_GETLBTEXTLEN, nIndex); }
    void GetLBText(int nIndex, CString& text) const;
    // With nStart -1 the search covers the whole list; the match ignores case.
    int FindStringExact(int nStart, LPCWSTR text) const { return (int)SendMessage(CB_FINDSTRINGEXACT, nStart, (LPARAM)text); }
    DWORD_PTR GetItemData(int nIndex) const { return (DWORD_PTR)SendMessage(CB_GETITEMDATA, nIndex); }
    int SetItemData(int nIndex, DWORD_PTR data) { return (int)SendMessage(CB_SETITEMDATA, nIndex, (LPARAM)data); }
    BOOL GetDroppedState() const { return (BOOL)SendMessage(CB_GETDROPPEDSTATE); }
};
