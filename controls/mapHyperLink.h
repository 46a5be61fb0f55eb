#pragma once

#include "CStatic.h"
#include "CString.h"
#include "CToolTipCtrl.h"

// A plain link static: opens its URL through the shell when clicked, shows a hand
// cursor and a tooltip (its own text, filled from the URL while it is empty), tracks the
// mouse by capturing it, and can shrink its window to its client area. It keeps
// the static control's own drawing: no link colours, no underline.
class CMapHyperLink : public CStatic {
public:
    using ShellExecuteProc = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
    // The shell call, replaceable so that tests observe what would be opened.
    static ShellExecuteProc s_pfnShellExecute;

    CMapHyperLink();
    ~CMapHyperLink() override;

    void SetURL(const CString& strURL);
    CString GetURL() const { return m_strURL; }
    // The tooltip shows this text as it is; an empty one is filled from the
    // URL at the next SetURL or subclassing.
    void SetTipText(const CString& strTipText);
    CString GetTipText() const { return m_strTipText; }
    void SetVisited(BOOL bVisited = TRUE);
    BOOL IsVisited() const { return m_bVisited; }
    BOOL IsOverLink() const { return m_bOverControl; }
    // A null cursor loads the default hand. A cursor given here stays the caller's.
    void SetLinkCursor(HCURSOR hCursor);
    HCURSOR GetLinkCursor() const { return m_hLinkCursor; }
    void SetAutoSize(BOOL bAutoSize = TRUE);
    BOOL GetAutoSize() const { return m_bAdjustToFit; }
    CToolTipCtrl& GetToolTip() { return m_ToolTip; }

    static INT_PTR GotoURL(LPCWSTR url, int showcmd);
    // A failed opening shows nothing beyond the beep of the click.
    static void ReportError(INT_PTR) {}
    static LONG ReadRegistryDefault(HKEY hKey, LPCWSTR lpszSubKey, CString& strValue);

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void PreSubclassWindow() override;
    void FitWindowToClient();
    void LoadLinkCursor();

    afx_msg INT_PTR OnClicked();
    afx_msg void OnClickedNotify() { OnClicked(); }
    afx_msg LRESULT OnSetCursor(WPARAM wParam, LPARAM lParam);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    BOOL m_bOverControl = FALSE;
    BOOL m_bVisited = FALSE;
    BOOL m_bAdjustToFit = TRUE;
    CString m_strURL;
    CString m_strTipText;
    HCURSOR m_hLinkCursor = nullptr;
    BOOL m_bOwnCursor = FALSE;  // the cursor was copied by this control and is destroyed with it
    CToolTipCtrl m_ToolTip;

    void ReleaseLinkCursor();
    void ShowTipText();
};
