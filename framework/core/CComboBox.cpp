/*
 * Creates the combo box control and copies one list item's text into a CString.
 */
#include "CComboBox.h"

#include <string>

IMPLEMENT_DYNAMIC(CComboBox, CWnd)

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateEx(0, WC_COMBOBOXW, nullptr, dwStyle, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                    pParentWnd ? pParentWnd->m_hWnd : nullptr, (HMENU)(UINT_PTR)nID);
}

void CComboBox::GetLBText(int nIndex, CString& text) const
{
    const int n = GetLBTextLen(nIndex);
    // A negative length is CB_ERR for an index that does not exist; the caller gets an empty
    // string.
    if (n < 0) {
        text.Empty();
        return;
    }
    // One extra character makes room for the terminator the control writes.
    std::wstring buf((size_t)n + 1, L'\0');
    SendMessage(CB_GETLBTEXT, nIndex, (LPARAM)&buf[0]);
    text = buf.c_str();
}
