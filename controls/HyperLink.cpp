/*
 * A static control that acts as a hyperlink. When it is subclassed, it builds a plain font and an
 * underlined font, sizes itself to its text, loads a hand cursor and adds a tooltip. Mouse moves
 * and a 100 ms polling timer track whether the cursor is over it, which drives the hover colour
 * and underline through CtlColor and the font swaps. A click opens the target through
 * ShellExecute, falling back to the .htm handler's command line through WinExec, and either marks
 * the link visited or shows an error box.
 */
#include "HyperLink.h"

#include <shellapi.h>

#include <string>

#include "AfxMessageBox.h"
#include "CDC.h"

// All shell, process and registry access goes through these statics, so each can be replaced.
CHyperLink::ShellExecuteProc CHyperLink::s_pfnShellExecute = ::ShellExecuteW;
CHyperLink::WinExecProc CHyperLink::s_pfnWinExec = ::WinExec;
HKEY CHyperLink::s_hClassesRoot = HKEY_CLASSES_ROOT;
LPCWSTR CHyperLink::s_pszHandCursorModule = nullptr;

BEGIN_MESSAGE_MAP(CHyperLink, CStatic)
    ON_WM_CTLCOLOR_REFLECT()
    ON_MESSAGE(WM_SETCURSOR, OnSetCursor)
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
    ON_CONTROL_REFLECT(STN_CLICKED, OnClicked)
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CHyperLink::CHyperLink() = default;

CHyperLink::~CHyperLink()
{
    // ReleaseLinkCursor destroys the cursor only if this control created it.
    m_UnderlineFont.DeleteObject();
    ReleaseLinkCursor();
}

void CHyperLink::ReleaseLinkCursor()
{
    // A cursor passed to SetLinkCursor belongs to the caller and is never destroyed here.
    if (m_bOwnCursor && m_hLinkCursor) ::DestroyCursor(m_hLinkCursor);
    m_hLinkCursor = nullptr;
    m_bOwnCursor = FALSE;
}

BOOL CHyperLink::DestroyWindow()
{
    // The hover timer is stopped before the window goes away.
    KillTimer(m_nTimerID);
    return CStatic::DestroyWindow();
}

BOOL CHyperLink::PreTranslateMessage(MSG* pMsg)
{
    // Lets the tooltip see mouse messages before the control handles them.
    if (m_ToolTip.m_hWnd) m_ToolTip.RelayEvent(pMsg);
    return CStatic::PreTranslateMessage(pMsg);
}

void CHyperLink::PreSubclassWindow()
{
    // Clicks arrive as STN_CLICKED only with SS_NOTIFY.
    ::SetWindowLongW(m_hWnd, GWL_STYLE, (LONG)(GetStyle() | SS_NOTIFY));

    // One of the two must be given: the link shows its target, or opens what it shows.
    CString strWndText;
    GetWindowText(strWndText);
    // If only one of the two is set, the other copies it: an empty URL takes the window text, and
    // empty text shows the URL.
    if (m_strURL.IsEmpty()) m_strURL = strWndText;
    if (strWndText.IsEmpty()) SetWindowText(m_strURL);

    HFONT hFont = GetFont();
    // Falls back to stock fonts when the control has none.
    if (!hFont) hFont = (HFONT)::GetStockObject(DEFAULT_GUI_FONT);
    if (!hFont) hFont = (HFONT)::GetStockObject(ANSI_VAR_FONT);
    LOGFONTW lf = {};
    ::GetObjectW(hFont, sizeof(lf), &lf);
    m_StdFont.DeleteObject();
    m_StdFont.CreateFontIndirect(&lf);
    // The two fonts differ only in underline, so text measured in one fits the other.
    lf.lfUnderline = TRUE;
    m_UnderlineFont.DeleteObject();
    m_UnderlineFont.CreateFontIndirect(&lf);

    // Must come after the fonts are created, because FitWindowToText measures with the underlined
    // font.
    FitWindowToText();
    LoadLinkCursor();
    // -1 underlines only while the cursor is over the link, 1 always underlines, and any other
    // value never does.
    SetUnderlineMode(-1);

    if (m_ToolTip.Create(this)) {
        CRect rect;
        GetClientRect(&rect);
        // Tool id 1 is the one SetURL updates.
        m_ToolTip.AddTool(this, m_strURL, &rect, 1);
    }
    CStatic::PreSubclassWindow();
}

void CHyperLink::SetURL(const CString& strURL)
{
    m_strURL = strURL;
    if (m_hWnd) {
        FitWindowToText();
        if (m_ToolTip.m_hWnd) m_ToolTip.UpdateTipText(strURL, this, 1);
    }
}

void CHyperLink::SetLinkColors(COLORREF crLinkColor, COLORREF crVisitedColor, COLORREF crHoverColor)
{
    m_crLinkColor = crLinkColor;
    m_crVisitedColor = crVisitedColor;
    // A hover colour of -1 means the system highlight colour.
    m_crHoverColor = crHoverColor == (COLORREF)-1 ? ::GetSysColor(COLOR_HIGHLIGHT) : crHoverColor;
    if (m_hWnd) Invalidate();
}

void CHyperLink::SetVisited(BOOL bVisited)
{
    m_bVisited = bVisited;
    if (m_hWnd) Invalidate();
}

void CHyperLink::SetLinkCursor(HCURSOR hCursor)
{
    ReleaseLinkCursor();
    m_hLinkCursor = hCursor;
    if (!m_hLinkCursor) LoadLinkCursor();
}

void CHyperLink::SetUnderlineMode(int nUnderline)
{
    if (nUnderline == m_nUnderline) return;
    if (m_hWnd) {
        // Every mode except 1 starts on the plain font; hover mode switches fonts in OnMouseMove
        // and OnTimer.
        SetFont(nUnderline == 1 ? (HFONT)m_UnderlineFont : (HFONT)m_StdFont);
        Invalidate();
    }
    m_nUnderline = nUnderline;
}

void CHyperLink::SetAutoSize(BOOL bAutoSize)
{
    m_bAdjustToFit = bAutoSize;
    if (m_hWnd) FitWindowToText();
}

void CHyperLink::SetBackgroundColor(COLORREF crBackground)
{
    m_crBackground = crBackground;
    if (m_hWnd) Invalidate();
}

HBRUSH CHyperLink::CtlColor(CDC* pDC, UINT nCtlColor)
{
    if (nCtlColor != CTLCOLOR_STATIC) return nullptr;
    // Hover takes priority over visited, which takes priority over normal. The null brush and
    // transparent mode let the background painted by OnEraseBkgnd show through.
    COLORREF cr = m_bOverControl ? m_crHoverColor : m_bVisited ? m_crVisitedColor : m_crLinkColor;
    ::SetTextColor(pDC->m_hDC, cr);
    ::SetBkMode(pDC->m_hDC, TRANSPARENT);
    return (HBRUSH)::GetStockObject(NULL_BRUSH);
}

BOOL CHyperLink::OnEraseBkgnd(HDC hDC)
{
    COLORREF cr = m_bOverControl ? m_crHoverColor : m_bVisited ? m_crVisitedColor : m_crLinkColor;
    ::SetTextColor(hDC, cr);
    ::SetBkMode(hDC, TRANSPARENT);
    CRect rect;
    GetClientRect(&rect);
    ::FillRect(hDC, &rect, ::GetSysColorBrush(COLOR_BTNFACE));
    return TRUE;
}

void CHyperLink::OnMouseMove(UINT, CPoint)
{
    // Acts only on entry: it sets the underline, repaints and starts a 100 ms timer that polls for
    // the cursor leaving.
    if (!m_bOverControl) {
        m_bOverControl = TRUE;
        if (m_nUnderline == -1) SetFont(m_UnderlineFont);
        Invalidate();
        SetTimer(m_nTimerID, 100);
    }
    Default();
}

void CHyperLink::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == m_nTimerID) {
        DWORD pos = ::GetMessagePos();
        // The casts to short keep negative screen coordinates on monitors left of or above the
        // primary one.
        POINT p = {(short)LOWORD(pos), (short)HIWORD(pos)};
        ScreenToClient(&p);
        CRect rect;
        GetClientRect(&rect);
        if (!rect.PtInRect(p)) {
            m_bOverControl = FALSE;
            KillTimer(m_nTimerID);
            if (m_nUnderline != 1) SetFont(m_StdFont);
            // The underline reaches below the client area of a tight static.
            rect.bottom += 10;
            InvalidateRect(&rect);
        }
    }
    Default();
}

LRESULT CHyperLink::OnSetCursor(WPARAM, LPARAM)
{
    if (m_hLinkCursor) {
        ::SetCursor(m_hLinkCursor);
        return TRUE;
    }
    return FALSE;
}

void CHyperLink::OnClicked()
{
    m_bOverControl = FALSE;
    INT_PTR result = GotoURL(m_strURL, SW_SHOW);
    // Both ShellExecute and WinExec return a value above 32 on success.
    m_bVisited = result > 32;
    if (result > 32) {
        SetVisited(TRUE);
    } else {
        ::MessageBeep(MB_ICONEXCLAMATION);
        ReportError(result);
    }
}

// Reads a key's unnamed default value and returns the Win32 result; strValue is changed only on
// success.
LONG CHyperLink::ReadRegistryDefault(HKEY hKey, LPCWSTR lpszSubKey, CString& strValue)
{
    HKEY hSub = nullptr;
    LONG rc = ::RegOpenKeyExW(hKey, lpszSubKey, 0, KEY_QUERY_VALUE, &hSub);
    if (rc != ERROR_SUCCESS) return rc;
    // The buffer is sized from the value itself; an oversized value is refused
    // rather than cut, since a cut command line would run something else.
    DWORD type = 0, size = 0;
    rc = ::RegQueryValueExW(hSub, nullptr, nullptr, &type, nullptr, &size);
    if (rc == ERROR_SUCCESS && type != REG_SZ && type != REG_EXPAND_SZ) rc = ERROR_INVALID_DATA;
    // size is in bytes while the limit is in characters, hence the division.
    if (rc == ERROR_SUCCESS && size / sizeof(wchar_t) > kMaxRegistryText) rc = ERROR_MORE_DATA;
    if (rc == ERROR_SUCCESS) {
        // One extra character guarantees a terminator even when the stored value has none.
        std::wstring buf(size / sizeof(wchar_t) + 1, L'\0');
        DWORD got = size;
        rc = ::RegQueryValueExW(hSub, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(&buf[0]), &got);
        if (rc == ERROR_SUCCESS) {
            // The stored value need not end in a terminator, and may have grown meanwhile.
            if (got > size) got = size;
            buf.resize(got / sizeof(wchar_t));
            size_t end = buf.find(L'\0');
            if (end != std::wstring::npos) buf.resize(end);
            strValue = buf.c_str();
        }
    }
    ::RegCloseKey(hSub);
    return rc;
}

INT_PTR CHyperLink::GotoURL(LPCWSTR url, int showcmd)
{
    // Tries the shell first; only on failure does it build a command line from the .htm
    // association.
    INT_PTR result = (INT_PTR)s_pfnShellExecute(nullptr, L"open", url, nullptr, nullptr, showcmd);
    if (result > 32) return result;

    CString strKey;
    // The default value of .htm names a class key, whose shell\open\command holds the command
    // line.
    if (ReadRegistryDefault(s_hClassesRoot, L".htm", strKey) != ERROR_SUCCESS) return result;
    strKey += L"\\shell\\open\\command";
    CString strCommand;
    if (ReadRegistryDefault(s_hClassesRoot, strKey, strCommand) != ERROR_SUCCESS) return result;

    // The target replaces the command's "%1" (with the quotes around it, when it has them).
    int pos = strCommand.Find(L"\"%1\"");
    if (pos < 0) pos = strCommand.Find(L"%1");
    if (pos >= 0) strCommand = strCommand.Left(pos);
    strCommand += L" ";
    strCommand += url;

    // WinExec takes an ANSI string, so the command is converted with the ANSI code page; n
    // includes the terminator.
    int n = ::WideCharToMultiByte(CP_ACP, 0, strCommand, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return result;
    std::string line((size_t)n, '\0');
    ::WideCharToMultiByte(CP_ACP, 0, strCommand, -1, &line[0], n, nullptr, nullptr);
    return (INT_PTR)s_pfnWinExec(line.c_str(), (UINT)showcmd);
}

CString CHyperLink::ErrorText(INT_PTR nError)
{
    CString str;
    switch (nError) {
    // 0 is the out-of-memory return of both ShellExecute and WinExec.
    case 0: str = L"The operating system is out\nof memory or resources."; break;
    case SE_ERR_FNF: str = L"The specified file was not found."; break;
    case SE_ERR_PNF: str = L"The specified path was not found."; break;
    case SE_ERR_ACCESSDENIED: str = L"The operating system denied\naccess to the specified file."; break;
    case SE_ERR_OOM: str = L"There was not enough memory to complete the operation."; break;
    case ERROR_BAD_FORMAT: str = L"The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."; break;
    case SE_ERR_SHARE: str = L"A sharing violation occurred. "; break;
    case SE_ERR_ASSOCINCOMPLETE: str = L"The filename association is\nincomplete or invalid."; break;
    case SE_ERR_DDETIMEOUT: str = L"The DDE transaction could not\nbe completed because the request timed out."; break;
    case SE_ERR_DDEFAIL: str = L"The DDE transaction failed."; break;
    case SE_ERR_DDEBUSY:
        str = L"The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed.";
        break;
    case SE_ERR_NOASSOC: str = L"There is no application associated\nwith the given filename extension."; break;
    case SE_ERR_DLLNOTFOUND: str = L"The specified dynamic-link library was not found."; break;
    default: str.Format(L"Unknown Error (%d) occurred.", (int)nError); break;
    }
    return CString(L"Unable to open hyperlink:\n\n") + str;
}

void CHyperLink::ReportError(INT_PTR nError)
{
    AfxMessageBox(ErrorText(nError), MB_ICONEXCLAMATION);
}

void CHyperLink::FitWindowToText()
{
    // Resizes only when auto-size is on and the control has a parent.
    if (!m_hWnd || !m_bAdjustToFit) return;
    CWnd* pParent = GetParent();
    if (!pParent) return;

    CRect rcWnd, rcClient;
    GetWindowRect(&rcWnd);
    GetClientRect(&rcClient);
    ::MapWindowPoints(nullptr, pParent->m_hWnd, (LPPOINT)&rcWnd, 2);
    ::MapWindowPoints(m_hWnd, pParent->m_hWnd, (LPPOINT)&rcClient, 2);

    CString strText;
    GetWindowText(strText);
    HDC hdc = ::GetDC(m_hWnd);
    HGDIOBJ hOld = ::SelectObject(hdc, m_UnderlineFont.m_hObject);
    SIZE extent = {};
    ::GetTextExtentPoint32W(hdc, strText, strText.GetLength(), &extent);
    ::SelectObject(hdc, hOld);
    ::ReleaseDC(m_hWnd, hdc);
    // Adds the border: text 80×16 in a window 84 wide with an 80-wide client gives 84 across.
    extent.cx += rcWnd.Width() - rcClient.Width();
    extent.cy += rcWnd.Height() - rcClient.Height();

    DWORD style = GetStyle();
    // With SS_CENTERIMAGE the height shrinks evenly: height 30 with an extent of 20 trims 5 from
    // each side.
    if (style & SS_CENTERIMAGE)
        rcWnd.DeflateRect(0, (rcWnd.Height() - extent.cy) / 2);
    else
        rcWnd.bottom = rcWnd.top + extent.cy;

    // The text alignment picks which edge stays fixed when the width changes.
    if ((style & SS_TYPEMASK) == SS_CENTER)
        rcWnd.DeflateRect((rcWnd.Width() - extent.cx) / 2, 0);
    else if ((style & SS_TYPEMASK) == SS_RIGHT)
        rcWnd.left = rcWnd.right - extent.cx;
    else
        rcWnd.right = rcWnd.left + extent.cx;

    // The coordinates are in the parent's client space because of the mapping above.
    SetWindowPos(nullptr, rcWnd.left, rcWnd.top, rcWnd.Width(), rcWnd.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

HCURSOR CHyperLink::CopyHelpHandCursor()
{
    // The hand of the help viewer: cursor 106 of winhlp32.exe in the Windows folder.
    std::wstring path;
    if (s_pszHandCursorModule) {
        path = s_pszHandCursorModule;
    } else {
        wchar_t szWindowsDir[MAX_PATH] = L"";
        UINT n = ::GetWindowsDirectoryW(szWindowsDir, MAX_PATH);
        // A result of MAX_PATH or more means the buffer was too small.
        if (n == 0 || n >= MAX_PATH) return nullptr;
        path = std::wstring(szWindowsDir) + L"\\winhlp32.exe";
    }
    HMODULE hModule = ::LoadLibraryW(path.c_str());
    if (!hModule) return nullptr;
    HCURSOR hCopy = nullptr;
    // The module's own cursor goes with the module: keep a copy.
    if (HCURSOR hHand = ::LoadCursorW(hModule, MAKEINTRESOURCEW(106))) hCopy = ::CopyIcon(hHand);
    ::FreeLibrary(hModule);
    return hCopy;
}

void CHyperLink::LoadLinkCursor()
{
    // Does nothing if a cursor is already set; the control owns the cursor only when the copy
    // succeeded.
    if (m_hLinkCursor) return;
    m_hLinkCursor = CopyHelpHandCursor();
    m_bOwnCursor = m_hLinkCursor != nullptr;
}
