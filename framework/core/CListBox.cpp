/*
 * Creates the list box window and reads item text into a CString.
 */
#include "CListBox.h"

#include <string>

IMPLEMENT_DYNAMIC(CListBox, CWnd)

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateEx(0, WC_LISTBOXW, nullptr, dwStyle, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                    pParentWnd ? pParentWnd->m_hWnd : nullptr, (HMENU)(UINT_PTR)nID);
}

void CListBox::GetText(int nIndex, CString& text) const
{
    // LB_GETTEXTLEN gives LB_ERR (-1) for a bad index; that case yields an empty string.
    const int n = GetTextLen(nIndex);
    if (n < 0) {
        text.Empty();
        return;
    }
    // The buffer is one longer than the length for the terminator.
    std::wstring buf((size_t)n + 1, L'\0');
    SendMessage(LB_GETTEXT, nIndex, (LPARAM)&buf[0]);
    text = buf.c_str();
}
