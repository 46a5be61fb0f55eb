/*
 * Draws and drives a docked pane whose non-client area is a caption strip and a resizing edge.
 * OnNcCalcSize takes that area out of the client rect. CaptionRect, SplitterRect and
 * CloseButtonRect work the same strips out again in window coordinates from the window rect and
 * m_side, so painting, hit-testing and the layout agree. A button press on the edge captures the
 * mouse, and each move becomes SetPaneSize, which clamps the size and has the frame lay itself out
 * again. Commands and notifications go on to the parent window.
 */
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
    ON_MESSAGE(WM_SETCURSOR, OnSetCursor)
    ON_MESSAGE(WM_SETTEXT, OnSetText)
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

BOOL CDockingPane::Create(LPCWSTR lpszCaption, CWnd* pParentWnd, const RECT& rect, BOOL bHasGripper, UINT nID,
                          DWORD dwStyle, DWORD, DWORD)
{
    m_strCaption = lpszCaption ? lpszCaption : L"";
    m_bHasGripper = bHasGripper;
    // The bits are tested right, top, bottom, so a style holding both CBRS_LEFT and CBRS_RIGHT
    // docks right; no side bit means left.
    if (dwStyle & CBRS_RIGHT) m_side = DockRight;
    else if (dwStyle & CBRS_TOP) m_side = DockTop;
    else if (dwStyle & CBRS_BOTTOM) m_side = DockBottom;
    else m_side = DockLeft;
    bool horizontal = m_side == DockLeft || m_side == DockRight;
    // The size is the extent across the docked edge: a left pane from rect 0,0,40,300 gets 40,
    // raised to kMinSize, 60.
    m_nSize = horizontal ? rect.right - rect.left : rect.bottom - rect.top;
    m_nSize = std::max<int>(m_nSize, (int)kMinSize);
    // Only visibility and clipping are kept from dwStyle, so the CBRS side bits never reach the
    // window; WS_CHILD is always added.
    DWORD style = (dwStyle & (WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN)) | WS_CHILD;
    if (!CreateEx(0, nullptr, m_strCaption, style, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr, (HMENU)(UINT_PTR)nID))
        return FALSE;
    // Only a CFrameWnd parent learns of the pane and lays it out.
    if (CFrameWnd* pFrame = dynamic_cast<CFrameWnd*>(pParentWnd)) pFrame->AddPane(this);
    return TRUE;
}

void CDockingPane::ShowPane(BOOL bShow, BOOL, BOOL bActivate)
{
    // Through the frame, so the layout follows the change; without a frame only the window is
    // shown or hidden.
    CFrameWnd* pFrame = GetParentFrame();
    if (pFrame) pFrame->ShowPane(this, bShow);
    else ShowWindow(bShow ? SW_SHOW : SW_HIDE);
    if (bShow && bActivate) SetFocus();
}

void CDockingPane::SetPaneSize(int nSize)
{
    m_nSize = std::max<int>(nSize, (int)kMinSize);
    if (CFrameWnd* pFrame = GetParentFrame()) pFrame->RecalcLayout();
}

int CDockingPane::CalcFixedSize(const CRect& rectAvailable)
{
    // A pane never takes the whole frame: something of the centre stays.
    int room = (m_side == DockLeft || m_side == DockRight) ? rectAvailable.Width() : rectAvailable.Height();
    // Leaves at least kMinSize of the centre, but never goes below kMinSize: m_nSize 200 with room
    // 230 gives 170; room 100 gives 60.
    return std::min<int>(m_nSize, std::max<int>(room - (int)kMinSize, (int)kMinSize));
}

CRect CDockingPane::CaptionRect() const
{
    CRect rc;
    GetWindowRect(&rc);
    // Window coordinates, origin at the window's top-left, as the DC from GetWindowDC and
    // OnNcHitTest use.
    rc.OffsetRect(-rc.left, -rc.top);
    CRect split = SplitterRect();
    // The caption lies beside the edge (below it for a bottom pane), then is cut to kCaptionHeight
    // from its top.
    if (m_side == DockLeft) rc.right = split.left;
    else if (m_side == DockRight) rc.left = split.right;
    else if (m_side == DockTop) rc.bottom = split.top;
    else rc.top = split.bottom;
    rc.bottom = std::min<LONG>(rc.bottom, rc.top + kCaptionHeight);
    return rc;
}

CRect CDockingPane::CloseButtonRect() const
{
    CRect cap = CaptionRect();
    // Centred in the caption, 4 px from its right end: a 22 px caption puts the top 3 px down.
    int top = cap.top + (cap.Height() - kCloseButtonSize) / 2;
    return CRect(cap.right - kCloseButtonSize - 4, top, cap.right - 4, top + kCloseButtonSize);
}

CRect CDockingPane::SplitterRect() const
{
    CRect rc;
    GetWindowRect(&rc);
    rc.OffsetRect(-rc.left, -rc.top);
    switch (m_side) {
    case DockLeft: rc.left = rc.right - kSplitterWidth; break;
    case DockRight: rc.right = rc.left + kSplitterWidth; break;
    case DockTop: rc.top = rc.bottom - kSplitterWidth; break;
    case DockBottom: rc.bottom = rc.top + kSplitterWidth; break;
    }
    return rc;
}

LRESULT CDockingPane::OnNcCalcSize(WPARAM, LPARAM lParam)
{
    // The caption and the resizing edge are the non-client area.
    RECT* rc = &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0];
    switch (m_side) {
    case DockLeft: rc->right -= kSplitterWidth; break;
    case DockRight: rc->left += kSplitterWidth; break;
    case DockTop: rc->bottom -= kSplitterWidth; break;
    case DockBottom: rc->top += kSplitterWidth; break;
    }
    rc->top += kCaptionHeight;
    // A window smaller than the strips gets an empty client rect, not an inverted one.
    if (rc->bottom < rc->top) rc->bottom = rc->top;
    if (rc->right < rc->left) rc->right = rc->left;
    return 0;
}

LRESULT CDockingPane::OnNcPaint(WPARAM, LPARAM)
{
    HDC hdc = ::GetWindowDC(m_hWnd);
    DrawCaption(hdc);
    ::ReleaseDC(m_hWnd, hdc);
    return 0;
}

void CDockingPane::DrawCaption(HDC hdc)
{
    CVisualManager* vm = CVisualManager::GetInstance();
    CRect split = SplitterRect();
    vm->FillGradient(hdc, split, vm->m_clrRibbonTop, vm->m_clrRibbonBottom);
    CRect cap = CaptionRect();
    vm->FillGradient(hdc, cap, vm->m_clrRibbonTop, vm->m_clrPanelCaption);
    vm->DrawFrame(hdc, cap, vm->m_clrPanelBorder);
    CRect text = cap;
    text.left += 6;
    if (m_hIcon) {
        ::DrawIconEx(hdc, text.left, cap.top + (cap.Height() - 16) / 2, m_hIcon, 16, 16, 0, nullptr, DI_NORMAL);
        // The 16 px icon plus a 4 px gap.
        text.left += 20;
    }
    // The title stops 2 px before the close button, ending in an ellipsis when it is too long.
    text.right = CloseButtonRect().left - 2;
    ::SetBkMode(hdc, TRANSPARENT);
    ::SetTextColor(hdc, vm->m_clrText);
    HGDIOBJ old = ::SelectObject(hdc, vm->GetFont());
    ::DrawTextW(hdc, m_strCaption, -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    CRect x = CloseButtonRect();
    // The X is two 2 px diagonals inside the button, 4 px in from each side.
    x.DeflateRect(4, 4);
    HPEN pen = ::CreatePen(PS_SOLID, 2, vm->m_clrText);
    HGDIOBJ oldPen = ::SelectObject(hdc, pen);
    ::MoveToEx(hdc, x.left, x.top, nullptr);
    ::LineTo(hdc, x.right, x.bottom);
    ::MoveToEx(hdc, x.right, x.top, nullptr);
    ::LineTo(hdc, x.left, x.bottom);
    ::SelectObject(hdc, oldPen);
    ::DeleteObject(pen);
    ::SelectObject(hdc, old);
}

LRESULT CDockingPane::OnNcHitTest(WPARAM, LPARAM lParam)
{
    CRect rc;
    GetWindowRect(&rc);
    // The cast to short keeps negative screen coordinates, as on a monitor left of the primary
    // one.
    CPoint pt((short)LOWORD(lParam) - rc.left, (short)HIWORD(lParam) - rc.top);
    if (SplitterRect().PtInRect(pt)) return HitSplitter;
    if (CloseButtonRect().PtInRect(pt)) return HitClose;
    // The close button lies within the caption, so it is tested before it.
    if (CaptionRect().PtInRect(pt)) return HTCAPTION;
    return HTCLIENT;
}

LRESULT CDockingPane::OnNcLButtonDown(WPARAM wParam, LPARAM lParam)
{
    // wParam is the hit-test code OnNcHitTest returned.
    if (wParam == (WPARAM)HitClose) {
        ShowPane(FALSE, FALSE, FALSE);
        return 0;
    }
    if (wParam == (WPARAM)HitSplitter) {
        m_bDragging = TRUE;
        bool horizontal = m_side == DockLeft || m_side == DockRight;
        // A screen coordinate, as OnMouseMove converts the point to screen before subtracting.
        m_nDragOrigin = horizontal ? (short)LOWORD(lParam) : (short)HIWORD(lParam);
        m_nDragStartSize = m_nSize;
        ::SetCapture(m_hWnd);
        return 0;
    }
    // The caption is not a handle for moving the pane.
    return 0;
}

void CDockingPane::OnMouseMove(UINT, CPoint point)
{
    if (!m_bDragging) {
        Default();
        return;
    }
    ClientToScreen(&point);
    bool horizontal = m_side == DockLeft || m_side == DockRight;
    int delta = (horizontal ? point.x : point.y) - m_nDragOrigin;
    // Right and bottom panes grow as the edge moves toward smaller coordinates: origin x 800,
    // start size 200, mouse at 780 gives delta 20 and size 220.
    if (m_side == DockRight || m_side == DockBottom) delta = -delta;
    SetPaneSize(m_nDragStartSize + delta);
}

void CDockingPane::OnLButtonUp(UINT, CPoint)
{
    if (!m_bDragging) {
        Default();
        return;
    }
    m_bDragging = FALSE;
    ::ReleaseCapture();
}

LRESULT CDockingPane::OnSetCursor(WPARAM wParam, LPARAM lParam)
{
    // The low word of lParam is the hit-test code.
    if (LOWORD(lParam) == HitSplitter) {
        bool horizontal = m_side == DockLeft || m_side == DockRight;
        ::SetCursor(::LoadCursorW(nullptr, (LPCWSTR)(horizontal ? IDC_SIZEWE : IDC_SIZENS)));
        return TRUE;
    }
    return DefWindowProc(WM_SETCURSOR, wParam, lParam);
}

LRESULT CDockingPane::OnSetText(WPARAM, LPARAM lParam)
{
    // Default first stores the window text; SWP_FRAMECHANGED then recalculates the non-client area
    // so the caption repaints.
    LRESULT r = Default();
    m_strCaption = lParam ? (LPCWSTR)lParam : L"";
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return r;
}

BOOL CDockingPane::OnCommand(WPARAM wParam, LPARAM lParam)
{
    HWND hFrame = ::GetParent(m_hWnd);
    // Without a parent the pane's own handling runs; otherwise the parent answers and TRUE stops
    // further routing here.
    if (!hFrame) return CBasePane::OnCommand(wParam, lParam);
    ::SendMessageW(hFrame, WM_COMMAND, wParam, lParam);
    return TRUE;
}

BOOL CDockingPane::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // The frame reflects the notification to its control and then runs its own map.
    HWND hFrame = ::GetParent(m_hWnd);
    if (!hFrame) return CBasePane::OnNotify(wParam, lParam, pResult);
    *pResult = ::SendMessageW(hFrame, WM_NOTIFY, wParam, lParam);
    return TRUE;
}
