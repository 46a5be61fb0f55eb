#pragma once

#include "CGdiObject.h"
#include "CStatic.h"
#include "CString.h"
#include "CToolTipCtrl.h"

class CDC;

// A static text that is a link: drawn in a link colour (another once visited, a
// third while the mouse is over it), underlined while hovered, with a hand cursor
// and a tooltip showing the target; a click opens the target through the shell,
// falling back to the program registered for ".htm" pages. Bound to a dialog's
// static control by subclassing.
class CHyperLink : public CStatic {
public:
    // The shell calls and the root of the ".htm" association, replaceable so that
    // tests observe what would be opened instead of opening it.
    using ShellExecuteProc = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
    using WinExecProc = UINT(WINAPI*)(LPCSTR, UINT);
    static ShellExecuteProc s_pfnShellExecute;
    static WinExecProc s_pfnWinExec;
    static HKEY s_hClassesRoot;
    // The module whose cursor 106 is the hand; none: winhlp32.exe in the Windows folder.
    static LPCWSTR s_pszHandCursorModule;

    enum : UINT_PTR { kHoverTimer = 100 };
    // Registry values larger than this many characters are refused.
    enum : DWORD { kMaxRegistryText = 32767 };

    CHyperLink();
    ~CHyperLink() override;

    void SetURL(const CString& strURL);
    CString GetURL() const { return m_strURL; }
    void SetLinkColors(COLORREF crLinkColor, COLORREF crVisitedColor, COLORREF crHoverColor = (COLORREF)-1);
    COLORREF GetLinkColor() const { return m_crLinkColor; }
    COLORREF GetVisitedColor() const { return m_crVisitedColor; }
    COLORREF GetHoverColor() const { return m_crHoverColor; }
    void SetVisited(BOOL bVisited = TRUE);
    BOOL IsVisited() const { return m_bVisited; }
    BOOL IsOverLink() const { return m_bOverControl; }
    // A null cursor loads the default hand. A cursor given here stays the caller's.
    void SetLinkCursor(HCURSOR hCursor);
    HCURSOR GetLinkCursor() const { return m_hLinkCursor; }
    // -1 underlined while hovered, 0 never, 1 always.
    void SetUnderlineMode(int nUnderline);
    int GetUnderlineMode() const { return m_nUnderline; }
    void SetAutoSize(BOOL bAutoSize = TRUE);
    BOOL GetAutoSize() const { return m_bAdjustToFit; }
    void SetBackgroundColor(COLORREF crBackground);
    COLORREF GetBackgroundColor() const { return m_crBackground; }
    CToolTipCtrl& GetToolTip() { return m_ToolTip; }

    // Opens a target: the shell first, then the ".htm" command; the result code
    // of the call that was made last (above 32 for success).
    static INT_PTR GotoURL(LPCWSTR url, int showcmd);
    // The message box of a failed opening.
    static void ReportError(INT_PTR nError);
    // The text of a failed opening, as the message box shows it.
    static CString ErrorText(INT_PTR nError);
    // The default value of a key; ERROR_SUCCESS or the failure of opening or reading.
    static LONG ReadRegistryDefault(HKEY hKey, LPCWSTR lpszSubKey, CString& strValue);
    // A copy of the help viewer's hand cursor for the caller to destroy; none when it has none.
    static HCURSOR CopyHelpHandCursor();

    BOOL DestroyWindow() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void PreSubclassWindow() override;
    void FitWindowToText();
    void LoadLinkCursor();

    afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    afx_msg LRESULT OnSetCursor(WPARAM wParam, LPARAM lParam);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnClicked();
    afx_msg BOOL OnEraseBkgnd(HDC hDC);
    DECLARE_MESSAGE_MAP()

private:
    COLORREF m_crLinkColor = RGB(0, 0, 238);
    COLORREF m_crVisitedColor = RGB(85, 26, 139);
    COLORREF m_crHoverColor = RGB(255, 0, 0);
    BOOL m_bOverControl = FALSE;
    BOOL m_bVisited = FALSE;
    int m_nUnderline = -1;
    BOOL m_bAdjustToFit = TRUE;
    CString m_strURL;
    CFont m_UnderlineFont;
    CFont m_StdFont;
    HCURSOR m_hLinkCursor = nullptr;
    BOOL m_bOwnCursor = FALSE;  // the cursor was copied by this control and is destroyed with it
    CToolTipCtrl m_ToolTip;
    UINT_PTR m_nTimerID = kHoverTimer;
    COLORREF m_crBackground = RGB(0xEA, 0xE8, 0xE4);

    void ReleaseLinkCursor();
};
