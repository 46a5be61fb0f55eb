/*
 * Wraps the standard edit control so callers use member calls instead of raw messages. Create
 * makes it a child window with an id, and each inline method sends one or two EM_ messages and
 * passes back the control's answer.
 */
#pragma once

#include "CWnd.h"

// The edit control (EDIT). Each method forwards to the control's message.
class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    void SetSel(int nStart, int nEnd, BOOL bNoScroll = FALSE)
    {
        // A start of 0 with an end of -1 selects all the text; a start of -1 removes the
        // selection.
        SendMessage(EM_SETSEL, nStart, nEnd);
        if (!bNoScroll) SendMessage(EM_SCROLLCARET);
    }
    void GetSel(int& nStart, int& nEnd) const { SendMessage(EM_GETSEL, (WPARAM)&nStart, (LPARAM)&nEnd); }
    void ReplaceSel(LPCWSTR text, BOOL bCanUndo = FALSE) { SendMessage(EM_REPLACESEL, bCanUndo, (LPARAM)text); }
    void SetLimitText(UINT nMax) { SendMessage(EM_LIMITTEXT, nMax); }
    BOOL SetReadOnly(BOOL bReadOnly = TRUE) { return (BOOL)SendMessage(EM_SETREADONLY, bReadOnly); }
    int GetLineCount() const { return (int)SendMessage(EM_GETLINECOUNT); }
};
