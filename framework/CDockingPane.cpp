#include "CDockingPane.h"

#include <algorithm>

#include "CFrameWnd.h"
#include "CVisualManager.h"

IMPLEMENT_DYNAMIC(CDockingPane, CBasePane)

BEGIN_MESSAGE_MAP(CDockingPane, CBasePane)
    ON_MESSAGE(WM_NCCALCSIZE, OnNcCalcSize)
    ON_MESSAGE(WM_NCPAINT, OnNcPaint)
    ON_MESSAGE(WM_NCHITTEST, OnNcHitTest)
    ON_MESSAGE(WM_NCLBUTTONDOWN, OnNcLButtonDown)
    ON_MESSAGE(WM_SETTEXT, OnSetText)
    ON_WM_TIMER()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace {

const UINT_PTR kSlideBackTimer = 1;
const UINT kSlideBackCheckMs = 300;
const int kButtonSize = 16;

LPCWSTR PaneClassName()
{
    static const wchar_t name[] = L"YolDockingPane";
    WNDCLASSW existing;
    if (::GetClassInfoW(::GetModuleHandleW(nullptr), name, &existing)) return name;
    WNDCLASSW wc = {};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, (LPCWSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = name;
    ::RegisterClassW(&wc);
    return name;
}

}  // namespace

BOOL CDockingPane::Create(LPCWSTR lpszCaption, CWnd* pParentWnd, const RECT& rect, BOOL bHasGripper, UINT nID,
                          DWORD dwStyle, DWORD, DWORD)
{
    m_dwBarStyle = dwStyle & 0xFFFF;
    m_bHasGripper = bHasGripper;
    if (rect.right - rect.left > 0) m_nWidth = rect.right - rect.left;
    DWORD wndStyle = (dwStyle & 0xFFFF0000) | WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    if (!CreateEx(0, PaneClassName(), lpszCaption, wndStyle, rect.left, rect.top, m_nWidth, rect.bottom - rect.top,
                  pParentWnd ? pParentWnd->m_hWnd : nullptr, (HMENU)(UINT_PTR)nID))
        return FALSE;
    if (CFrameWnd* pFrame = dynamic_cast<CFrameWnd*>(pParentWnd)) pFrame->AddPane(this);
    return TRUE;
}

CBasePane::DockSide CDockingPane::GetDockSide() const
{
    if (m_dwBarStyle & CBRS_ALIGN_RIGHT) return DockRight;
    if (m_dwBarStyle & CBRS_ALIGN_TOP) return DockTop;
    if (m_dwBarStyle & CBRS_ALIGN_BOTTOM) return DockBottom;
    return DockLeft;
}

int CDockingPane::CalcFixedSize(const CRect&) { return m_bAutoHide ? kStripWidth : m_nWidth; }

void CDockingPane::ShowPane(BOOL bShow, BOOL, BOOL bActivate)
{
    if (!m_hWnd) return;
    if (CFrameWnd* pFrame = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd))))
        pFrame->ShowPane(this, bShow);
    else
        ShowWindow(bShow ? SW_SHOW : SW_HIDE);
    if (bShow && bActivate) SetFocus();
}

void CDockingPane::SetAutoHideMode(BOOL bAutoHide)
{
    if (m_bAutoHide == bAutoHide) return;
    m_bAutoHide = bAutoHide;
    m_bSlidOut = FALSE;
    if (m_hWnd) KillTimer(kSlideBackTimer);
    RecalcFrame();
}

void CDockingPane::SlideOut(BOOL bOut)
{
    if (!m_bAutoHide || !m_hWnd || m_bSlidOut == bOut) return;
    m_bSlidOut = bOut;
    CRect rc;
    GetWindowRect(&rc);
    ::MapWindowPoints(nullptr, ::GetParent(m_hWnd), (LPPOINT)&rc, 2);
    int width = bOut ? m_nWidth : kStripWidth;
    // Slid out, the pane lies over its neighbours; the frame's layout keeps the strip.
    SetWindowPos(bOut ? HWND_TOP : nullptr, rc.left, rc.top, width, rc.Height(),
                 SWP_NOACTIVATE | SWP_FRAMECHANGED | (bOut ? 0 : SWP_NOZORDER));
    if (bOut) SetTimer(kSlideBackTimer, kSlideBackCheckMs);
    else KillTimer(kSlideBackTimer);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_ALLCHILDREN);
}

void CDockingPane::RecalcFrame()
{
    if (!m_hWnd) return;
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    if (CFrameWnd* pFrame = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd))))
        pFrame->RecalcLayout();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_ALLCHILDREN);
}

CRect CDockingPane::GetCloseButtonRect() const
{
    CRect rc;
    GetWindowRect(&rc);
    int top = (kCaptionHeight - kButtonSize) / 2;
    return CRect(rc.Width() - 4 - kButtonSize, top, rc.Width() - 4, top + kButtonSize);
}

CRect CDockingPane::GetPinButtonRect() const
{
    CRect close = GetCloseButtonRect();
    return CRect(close.left - 2 - kButtonSize, close.top, close.left - 2, close.bottom);
}

LRESULT CDockingPane::OnNcCalcSize(WPARAM, LPARAM lParam)
{
    RECT* rc = (RECT*)lParam;  // the window rectangle in, the client rectangle out
    if (IsCollapsed()) {
        rc->right = rc->left;  // only the strip: no client area
        rc->bottom = rc->top;
        return 0;
    }
    if (m_bHasGripper) rc->top = std::min(rc->bottom, rc->top + (LONG)kCaptionHeight);
    rc->right = std::max(rc->left, rc->right - 1);  // the splitter line to the client area
    return 0;
}

LRESULT CDockingPane::OnNcPaint(WPARAM, LPARAM)
{
    HDC hdc = ::GetWindowDC(m_hWnd);
    CRect rc;
    GetWindowRect(&rc);
    rc.OffsetRect(-rc.left, -rc.top);
    if (IsCollapsed()) DrawStrip(hdc, rc);
    else DrawCaption(hdc, rc);
    ::ReleaseDC(m_hWnd, hdc);
    return 0;
}

void CDockingPane::DrawCaption(HDC hdc, const CRect& rcWindow)
{
    CVisualManager* vm = CVisualManager::GetInstance();
    CRect line(rcWindow.right - 1, rcWindow.top, rcWindow.right, rcWindow.bottom);
    HBRUSH border = ::CreateSolidBrush(vm->m_clrPanelBorder);
    ::FillRect(hdc, &line, border);
    ::DeleteObject(border);
    if (!m_bHasGripper) return;
    CRect caption(rcWindow.left, rcWindow.top, rcWindow.right - 1, rcWindow.top + kCaptionHeight);
    vm->FillGradient(hdc, caption, vm->m_clrRibbonTop, vm->m_clrPanelCaption);
    int x = caption.left + 4;
    if (m_hIcon) {
        ::DrawIconEx(hdc, x, caption.top + (kCaptionHeight - 16) / 2, m_hIcon, 16, 16, 0, nullptr, DI_NORMAL);
        x += 20;
    }
    wchar_t title[128] = L"";
    ::GetWindowTextW(m_hWnd, title, 128);
    HGDIOBJ oldFont = ::SelectObject(hdc, vm->GetFont());
    ::SetBkMode(hdc, TRANSPARENT);
    ::SetTextColor(hdc, vm->m_clrText);
    CRect text(x, caption.top, GetPinButtonRect().left - 2, caption.bottom);
    ::DrawTextW(hdc, title, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    // The pin: upright while docked, lying down while auto-hidden; the close cross.
    HPEN pen = ::CreatePen(PS_SOLID, 1, vm->m_clrText);
    HGDIOBJ oldPen = ::SelectObject(hdc, pen);
    CRect pin = GetPinButtonRect();
    int cx = pin.left + kButtonSize / 2, cy = pin.top + kButtonSize / 2;
    if (m_bAutoHide) {
        ::Rectangle(hdc, cx - 2, cy - 3, cx + 4, cy + 3);
        ::MoveToEx(hdc, cx - 6, cy, nullptr);
        ::LineTo(hdc, cx - 2, cy);
    } else {
        ::Rectangle(hdc, cx - 3, cy - 5, cx + 3, cy + 1);
        ::MoveToEx(hdc, cx, cy + 1, nullptr);
        ::LineTo(hdc, cx, cy + 6);
    }
    CRect close = GetCloseButtonRect();
    close.DeflateRect(4, 4);
    ::MoveToEx(hdc, close.left, close.top, nullptr);
    ::LineTo(hdc, close.right, close.bottom);
    ::MoveToEx(hdc, close.right - 1, close.top, nullptr);
    ::LineTo(hdc, close.left - 1, close.bottom);
    ::SelectObject(hdc, oldPen);
    ::DeleteObject(pen);
    ::SelectObject(hdc, oldFont);
}

void CDockingPane::DrawStrip(HDC hdc, const CRect& rcWindow)
{
    CVisualManager* vm = CVisualManager::GetInstance();
    vm->FillGradient(hdc, rcWindow, vm->m_clrRibbonTop, vm->m_clrRibbonBottom);
    vm->DrawFrame(hdc, rcWindow, vm->m_clrPanelBorder);
    if (m_hIcon) ::DrawIconEx(hdc, rcWindow.left + 4, rcWindow.top + 4, m_hIcon, 16, 16, 0, nullptr, DI_NORMAL);
    // The title runs down the strip.
    LOGFONTW lf = {};
    ::GetObjectW(vm->GetFont(), sizeof(lf), &lf);
    lf.lfEscapement = lf.lfOrientation = 2700;
    HFONT font = ::CreateFontIndirectW(&lf);
    HGDIOBJ oldFont = ::SelectObject(hdc, font);
    ::SetBkMode(hdc, TRANSPARENT);
    ::SetTextColor(hdc, vm->m_clrText);
    wchar_t title[128] = L"";
    int n = ::GetWindowTextW(m_hWnd, title, 128);
    TEXTMETRICW tm = {};
    ::GetTextMetricsW(hdc, &tm);
    ::TextOutW(hdc, rcWindow.left + (kStripWidth + tm.tmHeight) / 2, rcWindow.top + 26, title, n);
    ::SelectObject(hdc, oldFont);
    ::DeleteObject(font);
}

LRESULT CDockingPane::OnNcHitTest(WPARAM, LPARAM lParam)
{
    POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
    CRect rc;
    GetWindowRect(&rc);
    if (!rc.PtInRect(pt)) return HTNOWHERE;
    if (IsCollapsed()) return HTCAPTION;
    if (m_bHasGripper && pt.y < rc.top + kCaptionHeight) return HTCAPTION;
    if (pt.x >= rc.right - 1) return HTBORDER;
    return HTCLIENT;
}

LRESULT CDockingPane::OnNcLButtonDown(WPARAM, LPARAM lParam)
{
    POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
    CRect rc;
    GetWindowRect(&rc);
    pt.x -= rc.left;
    pt.y -= rc.top;
    if (IsCollapsed()) {
        SlideOut(TRUE);
        return 0;
    }
    if (!m_bHasGripper || pt.y >= kCaptionHeight) return 0;
    if (GetPinButtonRect().PtInRect(pt)) SetAutoHideMode(!m_bAutoHide);
    else if (GetCloseButtonRect().PtInRect(pt)) ShowPane(FALSE, FALSE, FALSE);
    else SetFocus();
    return 0;
}

LRESULT CDockingPane::OnSetText(WPARAM, LPARAM)
{
    LRESULT r = Default();
    if (m_hWnd) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    return r;
}

void CDockingPane::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kSlideBackTimer) {
        Default();
        return;
    }
    POINT pt;
    ::GetCursorPos(&pt);
    CRect rc;
    GetWindowRect(&rc);
    HWND hFocus = ::GetFocus();
    BOOL bFocusInside = hFocus && (hFocus == m_hWnd || ::IsChild(m_hWnd, hFocus));
    if (!rc.PtInRect(pt) && !bFocusInside) SlideOut(FALSE);
}

BOOL CDockingPane::OnEraseBkgnd(HDC hdc)
{
    CRect rc;
    GetClientRect(&rc);
    ::FillRect(hdc, &rc, ::GetSysColorBrush(COLOR_WINDOW));
    return TRUE;
}

BOOL CDockingPane::OnCommand(WPARAM wParam, LPARAM lParam)
{
    HWND hFrame = ::GetParent(m_hWnd);
    if (!hFrame) return CBasePane::OnCommand(wParam, lParam);
    ::SendMessageW(hFrame, WM_COMMAND, wParam, lParam);
    return TRUE;
}

BOOL CDockingPane::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    HWND hFrame = ::GetParent(m_hWnd);
    if (!hFrame) return CBasePane::OnNotify(wParam, lParam, pResult);
    *pResult = ::SendMessageW(hFrame, WM_NOTIFY, wParam, lParam);
    return TRUE;
}
