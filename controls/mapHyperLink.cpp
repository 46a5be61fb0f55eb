/*
 * A link static that opens its URL through a replaceable shell call when clicked. Subclassing adds
 * SS_NOTIFY so that clicks arrive as STN_CLICKED, loads the hand cursor and registers the tooltip
 * tool. The setters keep the tip text and window size in step. Mouse moves track hover by
 * capturing the mouse, and an ownership flag decides whether the cursor is destroyed with the
 * control.
 */
#include "mapHyperLink.h"

#include <shellapi.h>

#include "HyperLink.h"

// Defaults to the real shell call; replacing it redirects every GotoURL.
CMapHyperLink::ShellExecuteProc CMapHyperLink::s_pfnShellExecute = ::ShellExecuteW;

BEGIN_MESSAGE_MAP(CMapHyperLink, CStatic)
    ON_CONTROL_REFLECT(STN_CLICKED, OnClickedNotify)
    ON_MESSAGE(WM_SETCURSOR, OnSetCursor)
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CMapHyperLink::CMapHyperLink() = default;

CMapHyperLink::~CMapHyperLink()
{
    // The tooltip window goes first, then the cursor this control may own.
    if (m_ToolTip.m_hWnd) m_ToolTip.DestroyWindow();
    ReleaseLinkCursor();
}

void CMapHyperLink::ReleaseLinkCursor()
{
    // Only a cursor copied by LoadLinkCursor is destroyed; one passed to SetLinkCursor stays the
    // caller's.
    if (m_bOwnCursor && m_hLinkCursor) ::DestroyCursor(m_hLinkCursor);
    m_hLinkCursor = nullptr;
    m_bOwnCursor = FALSE;
}

BOOL CMapHyperLink::PreTranslateMessage(MSG* pMsg)
{
    // Relaying the mouse messages lets the tooltip see hover and time its display.
    if (m_ToolTip.m_hWnd) m_ToolTip.RelayEvent(pMsg);
    return CStatic::PreTranslateMessage(pMsg);
}

void CMapHyperLink::PreSubclassWindow()
{
    ::SetWindowLongW(m_hWnd, GWL_STYLE, (LONG)(GetStyle() | SS_NOTIFY));
    LoadLinkCursor();
    if (m_ToolTip.Create(this)) {
        if (m_strTipText.IsEmpty()) m_strTipText = m_strURL;
        CRect rect;
        GetClientRect(&rect);
        // Tool id 1 covers the client rect as it is now; ShowTipText updates the text of that same
        // id.
        m_ToolTip.AddTool(this, m_strTipText, &rect, 1);
    }
    CStatic::PreSubclassWindow();
}

void CMapHyperLink::ShowTipText()
{
    if (m_ToolTip.m_hWnd) m_ToolTip.UpdateTipText(m_strTipText, this, 1);
}

// The first address given to a live control becomes its tooltip text when it
// has none; a later address leaves that text as it is.
void CMapHyperLink::SetURL(const CString& strURL)
{
    m_strURL = strURL;
    if (m_hWnd) {
        FitWindowToClient();
        if (m_strTipText.IsEmpty()) m_strTipText = m_strURL;
        ShowTipText();
    }
}

void CMapHyperLink::SetTipText(const CString& strTipText)
{
    m_strTipText = strTipText;
    if (m_hWnd) {
        FitWindowToClient();
        ShowTipText();
    }
}

void CMapHyperLink::SetVisited(BOOL bVisited)
{
    m_bVisited = bVisited;
    if (m_hWnd) Invalidate();
}

void CMapHyperLink::SetLinkCursor(HCURSOR hCursor)
{
    // Releasing first avoids leaking an owned copy; a null argument loads a fresh hand copy, which
    // is marked as owned.
    ReleaseLinkCursor();
    m_hLinkCursor = hCursor;
    if (!m_hLinkCursor) LoadLinkCursor();
}

void CMapHyperLink::SetAutoSize(BOOL bAutoSize)
{
    m_bAdjustToFit = bAutoSize;
    if (m_hWnd) FitWindowToClient();
}

void CMapHyperLink::OnMouseMove(UINT, CPoint point)
{
    Default();
    const UINT redraw = RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW;
    // The first move marks hover and captures the mouse, so moves keep arriving after the cursor
    // leaves; a later move outside the client rect ends hover and releases the capture.
    if (!m_bOverControl) {
        m_bOverControl = TRUE;
        RedrawWindow(nullptr, nullptr, redraw);
        ::SetCapture(m_hWnd);
        return;
    }
    CRect rect;
    GetClientRect(&rect);
    if (!rect.PtInRect(point)) {
        m_bOverControl = FALSE;
        ::ReleaseCapture();
        RedrawWindow(nullptr, nullptr, redraw);
    }
}

LRESULT CMapHyperLink::OnSetCursor(WPARAM, LPARAM)
{
    if (m_hLinkCursor) {
        ::SetCursor(m_hLinkCursor);
        // TRUE tells the system the cursor is already set.
        return TRUE;
    }
    return FALSE;
}

INT_PTR CMapHyperLink::OnClicked()
{
    INT_PTR result = GotoURL(m_strURL, SW_SHOW);
    // The shell reports success with a value above 32; for example 2 makes the control beep and
    // leaves it not visited. On success SetVisited also redraws the control.
    m_bVisited = result > 32;
    if (result > 32) {
        SetVisited(TRUE);
    } else {
        ::MessageBeep(MB_ICONEXCLAMATION);
        ReportError(result);
    }
    return result;
}

INT_PTR CMapHyperLink::GotoURL(LPCWSTR url, int showcmd)
{
    return (INT_PTR)s_pfnShellExecute(nullptr, L"open", url, nullptr, nullptr, showcmd);
}

LONG CMapHyperLink::ReadRegistryDefault(HKEY hKey, LPCWSTR lpszSubKey, CString& strValue)
{
    return CHyperLink::ReadRegistryDefault(hKey, lpszSubKey, strValue);
}

void CMapHyperLink::FitWindowToClient()
{
    // This does nothing before creation or when auto-size is off.
    if (!m_hWnd || !m_bAdjustToFit) return;
    CWnd* pParent = GetParent();
    if (!pParent) return;
    CRect rcWnd, rcClient;
    GetWindowRect(&rcWnd);
    GetClientRect(&rcClient);
    ::MapWindowPoints(nullptr, pParent->m_hWnd, (LPPOINT)&rcWnd, 2);

    DWORD style = GetStyle();
    // Example: a window 30 high with a client area 20 high is trimmed 5 px top and bottom when the
    // image is centred; otherwise it keeps its top and its bottom becomes top + 20. The width is
    // handled the same way by alignment.
    if (style & SS_CENTERIMAGE)
        rcWnd.DeflateRect(0, (rcWnd.Height() - rcClient.Height()) / 2);
    else
        rcWnd.bottom = rcWnd.top + rcClient.Height();

    if ((style & SS_TYPEMASK) == SS_CENTER)
        rcWnd.DeflateRect((rcWnd.Width() - rcClient.Width()) / 2, 0);
    else if ((style & SS_TYPEMASK) == SS_RIGHT)
        rcWnd.left = rcWnd.right - rcClient.Width();
    else
        rcWnd.right = rcWnd.left + rcClient.Width();

    SetWindowPos(nullptr, rcWnd.left, rcWnd.top, rcWnd.Width(), rcWnd.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void CMapHyperLink::LoadLinkCursor()
{
    // A cursor already set, whether copied or the caller's, is kept.
    if (m_hLinkCursor) return;
    m_hLinkCursor = CHyperLink::CopyHelpHandCursor();
    // The cursor is owned only when the copy succeeded.
    m_bOwnCursor = m_hLinkCursor != nullptr;
}
