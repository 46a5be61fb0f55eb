/*
 * A side-docked pane that draws its whole frame in the non-client area: a caption with a pin and a
 * close button, plus a resizing edge toward the frame's centre. In auto-hide mode it shrinks to a
 * tab, and its client area becomes empty. The hit-test codes from OnNcHitTest drive the mouse
 * handlers. A 250 ms timer collapses a slid-out pane once the mouse and focus have left it. Layout
 * passes from the frame call CalcFixedSize, which also pulls a slid-out pane back in.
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
    ON_MESSAGE(WM_NCMOUSEMOVE, OnNcMouseMove)
    ON_WM_TIMER()
END_MESSAGE_MAP()

BOOL CDockingPane::Create(LPCWSTR lpszCaption, CWnd* pParentWnd, const RECT& rect, BOOL bHasGripper, UINT nID,
                          DWORD dwStyle, DWORD, DWORD)
{
    // A null caption is stored as empty text.
    m_strCaption = lpszCaption ? lpszCaption : L"";
    m_bHasGripper = bHasGripper;
    // The side is chosen in the order right, top, bottom; any other style docks left.
    if (dwStyle & CBRS_RIGHT) m_side = DockRight;
    else if (dwStyle & CBRS_TOP) m_side = DockTop;
    else if (dwStyle & CBRS_BOTTOM) m_side = DockBottom;
    else m_side = DockLeft;
    bool horizontal = m_side == DockLeft || m_side == DockRight;
    // Example: docked left with a rect from 0 to 150 wide gives 150; a rect 40 wide is raised to
    // kMinSize, 60.
    m_nSize = horizontal ? rect.right - rect.left : rect.bottom - rect.top;
    m_nSize = std::max<int>(m_nSize, (int)kMinSize);
    // Only these visibility and clipping styles are kept, and WS_CHILD is always added; the side
    // bits are not window styles.
    DWORD style = (dwStyle & (WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN)) | WS_CHILD;
    if (!CreateEx(0, nullptr, m_strCaption, style, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr, (HMENU)(UINT_PTR)nID))
        return FALSE;
    // Only a CFrameWnd parent lays the pane out; any other parent just holds the window.
    if (CFrameWnd* pFrame = dynamic_cast<CFrameWnd*>(pParentWnd)) pFrame->AddPane(this);
    return TRUE;
}

void CDockingPane::ShowPane(BOOL bShow, BOOL, BOOL bActivate)
{
    CFrameWnd* pFrame = GetParentFrame();
    // The frame handles hiding and showing so that it can lay itself out again.
    if (pFrame) pFrame->ShowPane(this, bShow);
    else ShowWindow(bShow ? SW_SHOW : SW_HIDE);
    if (bShow && bActivate) SetFocus();
}

void CDockingPane::SetPaneSize(int nSize)
{
    // Sizes below kMinSize are raised to 60.
    m_nSize = std::max<int>(nSize, (int)kMinSize);
    // A slid-out pane is resized where it is; a new layout would take it in.
    if (IsSlidOut()) {
        // Clearing the flag first lets Slide(TRUE) get past its already-out check, so it re-places
        // the pane at the new size.
        m_bSlidOut = FALSE;
        Slide(TRUE);
        return;
    }
    if (CFrameWnd* pFrame = GetParentFrame()) pFrame->RecalcLayout();
}

int CDockingPane::CalcFixedSize(const CRect& rectAvailable)
{
    // An auto-hidden pane keeps only its tab in the layout; a new layout (the
    // frame resized, another pane shown) takes a slid-out pane back in.
    if (m_bAutoHide) {
        // The timer is stopped and the frame recalculated, so the collapsed pane's client area
        // shrinks to nothing again.
        if (m_bSlidOut) {
            m_bSlidOut = FALSE;
            KillTimer(kSlideTimer);
            ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                           SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        }
        // An auto-hidden pane claims only the 24-pixel tab strip from the layout.
        return (int)kTabStripSize;
    }
    // A pane never takes the whole frame: something of the centre stays.
    int room = (m_side == DockLeft || m_side == DockRight) ? rectAvailable.Width() : rectAvailable.Height();
    // Example: m_nSize 200 in a 500-wide space gives min(200, max(440, 60)) = 200. In a 100-wide
    // space it gives min(200, max(40, 60)) = 60.
    return std::min<int>(m_nSize, std::max<int>(room - (int)kMinSize, (int)kMinSize));
}

CRect CDockingPane::CaptionRect() const
{
    CRect rc;
    GetWindowRect(&rc);
    // Converts to window coordinates, with the origin at the pane's top-left corner.
    rc.OffsetRect(-rc.left, -rc.top);
    CRect split = SplitterRect();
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
    // Example: a caption 200 wide and 22 high gives top = (22 - 16) / 2 = 3 and the rect (180, 3,
    // 196, 19), 4 pixels in from the right.
    int top = cap.top + (cap.Height() - kCloseButtonSize) / 2;
    return CRect(cap.right - kCloseButtonSize - 4, top, cap.right - 4, top + kCloseButtonSize);
}

CRect CDockingPane::PinButtonRect() const
{
    CRect rc = CloseButtonRect();
    // The pin sits 18 pixels left of the close button, leaving a 2-pixel gap.
    rc.OffsetRect(-(kCloseButtonSize + 2), 0);
    return rc;
}

CRect CDockingPane::RectInParent() const
{
    CRect rc;
    GetWindowRect(&rc);
    HWND hParent = ::GetParent(m_hWnd);
    // Maps from screen coordinates into the parent's client coordinates; without a parent the
    // rectangle stays in screen coordinates.
    if (hParent) ::MapWindowPoints(nullptr, hParent, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

void CDockingPane::SetAutoHideMode(BOOL bAutoHide)
{
    // Normalised to TRUE or FALSE so that any nonzero value compares equal to the stored flag.
    bAutoHide = bAutoHide ? TRUE : FALSE;
    if (m_bAutoHide == bAutoHide) return;
    m_bAutoHide = bAutoHide;
    m_bSlidOut = FALSE;
    KillTimer(kSlideTimer);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    if (CFrameWnd* pFrame = GetParentFrame()) pFrame->RecalcLayout();
}

void CDockingPane::Slide(BOOL bOut)
{
    // Does nothing unless the pane auto-hides and the request changes its current state.
    if (!m_bAutoHide || (m_bSlidOut ? TRUE : FALSE) == (bOut ? TRUE : FALSE)) return;
    // The tab's place in the layout stays as it is; the pane grows from it
    // toward the centre, above the frame's other windows.
    CRect rc = RectInParent();
    if (bOut) {
        HWND hParent = ::GetParent(m_hWnd);
        CRect room;
        ::GetClientRect(hParent, &room);
        CRect layout = rc;
        if (CFrameWnd* pFrame = GetParentFrame()) layout = pFrame->GetLayoutRect();
        // Example: a layout 400 wide with m_nSize 200 gives min(200, max(400 + 24 - 60, 60)) =
        // 200. A layout 100 wide gives max(64, 60) = 64.
        int size = std::min<int>(m_nSize, std::max<int>(
            (IsHorizontalSide() ? layout.Width() : layout.Height()) + (int)kTabStripSize - (int)kMinSize, (int)kMinSize));
        switch (m_side) {
        case DockLeft: rc.right = rc.left + size; break;
        case DockRight: rc.left = rc.right - size; break;
        case DockTop: rc.bottom = rc.top + size; break;
        case DockBottom: rc.top = rc.bottom - size; break;
        }
        // The flag is set before SetWindowPos, because the resulting WM_NCCALCSIZE reads
        // IsCollapsed.
        m_bSlidOut = TRUE;
        ::SetWindowPos(m_hWnd, HWND_TOP, rc.left, rc.top, rc.Width(), rc.Height(), SWP_FRAMECHANGED | SWP_NOACTIVATE);
        SetTimer(kSlideTimer, 250);
    } else {
        switch (m_side) {
        // The pane shrinks back to the 24-pixel tab, anchored on its own side.
        case DockLeft: rc.right = rc.left + kTabStripSize; break;
        case DockRight: rc.left = rc.right - kTabStripSize; break;
        case DockTop: rc.bottom = rc.top + kTabStripSize; break;
        case DockBottom: rc.top = rc.bottom - kTabStripSize; break;
        }
        m_bSlidOut = FALSE;
        KillTimer(kSlideTimer);
        ::SetWindowPos(m_hWnd, nullptr, rc.left, rc.top, rc.Width(), rc.Height(),
                       SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER);
    }
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_ALLCHILDREN);
}

void CDockingPane::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kSlideTimer) {
        Default();
        return;
    }
    // While the splitter is being dragged, the pane stays out even if the cursor leaves it.
    if (!IsSlidOut() || m_bDragging) return;
    POINT pt;
    ::GetCursorPos(&pt);
    CRect rc;
    GetWindowRect(&rc);
    HWND hFocus = ::GetFocus();
    // A child holding focus counts too, so typing in the pane's control keeps it open.
    bool focusInside = hFocus && (hFocus == m_hWnd || ::IsChild(m_hWnd, hFocus));
    if (!rc.PtInRect(pt) && !focusInside) Slide(FALSE);
}

LRESULT CDockingPane::OnNcMouseMove(WPARAM wParam, LPARAM lParam)
{
    // Pointing at the collapsed tab slides the pane out.
    if (IsCollapsed() && wParam == (WPARAM)HitTab) Slide(TRUE);
    return DefWindowProc(WM_NCMOUSEMOVE, wParam, lParam);
}

CRect CDockingPane::SplitterRect() const
{
    CRect rc;
    GetWindowRect(&rc);
    rc.OffsetRect(-rc.left, -rc.top);
    switch (m_side) {
    // The splitter is the 5-pixel edge facing the frame's centre, for example the right edge of a
    // left-docked pane.
    case DockLeft: rc.left = rc.right - kSplitterWidth; break;
    case DockRight: rc.right = rc.left + kSplitterWidth; break;
    case DockTop: rc.top = rc.bottom - kSplitterWidth; break;
    case DockBottom: rc.bottom = rc.top + kSplitterWidth; break;
    }
    return rc;
}

LRESULT CDockingPane::OnNcCalcSize(WPARAM, LPARAM lParam)
{
    // The caption and the resizing edge are the non-client area; a collapsed
    // pane is all tab, its client (and the child in it) has no room.
    RECT* rc = &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0];
    // Zero client area hides the derived class's child while the pane is collapsed.
    if (IsCollapsed()) {
        rc->right = rc->left;
        rc->bottom = rc->top;
        return 0;
    }
    switch (m_side) {
    case DockLeft: rc->right -= kSplitterWidth; break;
    case DockRight: rc->left += kSplitterWidth; break;
    case DockTop: rc->bottom -= kSplitterWidth; break;
    case DockBottom: rc->top += kSplitterWidth; break;
    }
    rc->top += kCaptionHeight;
    // Clamps the rectangle so that a pane smaller than its caption and splitter gets an empty
    // client area, not an inverted one.
    if (rc->bottom < rc->top) rc->bottom = rc->top;
    if (rc->right < rc->left) rc->right = rc->left;
    return 0;
}

LRESULT CDockingPane::OnNcPaint(WPARAM, LPARAM)
{
    // The window DC covers the non-client area, which is where all of this drawing happens.
    HDC hdc = ::GetWindowDC(m_hWnd);
    if (IsCollapsed()) DrawTab(hdc);
    else DrawCaption(hdc);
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
        text.left += 20;
    }
    // The title stops 2 pixels left of the pin and is cut off with an ellipsis when it does not
    // fit.
    text.right = PinButtonRect().left - 2;
    ::SetBkMode(hdc, TRANSPARENT);
    ::SetTextColor(hdc, vm->m_clrText);
    HGDIOBJ old = ::SelectObject(hdc, vm->GetFont());
    ::DrawTextW(hdc, m_strCaption, -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    CRect x = CloseButtonRect();
    x.DeflateRect(4, 4);
    // The cross of the close button is drawn with a 2-pixel pen, created and deleted on each
    // paint.
    HPEN pen = ::CreatePen(PS_SOLID, 2, vm->m_clrText);
    HGDIOBJ oldPen = ::SelectObject(hdc, pen);
    ::MoveToEx(hdc, x.left, x.top, nullptr);
    ::LineTo(hdc, x.right, x.bottom);
    ::MoveToEx(hdc, x.right, x.top, nullptr);
    ::LineTo(hdc, x.left, x.bottom);
    ::SelectObject(hdc, oldPen);
    ::DeleteObject(pen);
    ::SelectObject(hdc, old);
    DrawPin(hdc, PinButtonRect());
}

void CDockingPane::DrawPin(HDC hdc, const CRect& rcButton)
{
    // A pin standing up while docked, lying down while the pane auto-hides.
    CVisualManager* vm = CVisualManager::GetInstance();
    HPEN pen = ::CreatePen(PS_SOLID, 1, vm->m_clrText);
    HGDIOBJ oldPen = ::SelectObject(hdc, pen);
    // A null brush keeps the pin's head hollow.
    HGDIOBJ oldBrush = ::SelectObject(hdc, ::GetStockObject(NULL_BRUSH));
    CRect r = rcButton;
    r.DeflateRect(4, 3);
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    if (!m_bAutoHide) {
        ::Rectangle(hdc, cx - 2, r.top, cx + 3, cy + 1);
        ::MoveToEx(hdc, r.left, cy + 1, nullptr);
        ::LineTo(hdc, r.right, cy + 1);
        ::MoveToEx(hdc, cx, cy + 1, nullptr);
        ::LineTo(hdc, cx, r.bottom);
    } else {
        ::Rectangle(hdc, cx, cy - 2, r.right, cy + 3);
        ::MoveToEx(hdc, cx, r.top, nullptr);
        ::LineTo(hdc, cx, r.bottom);
        ::MoveToEx(hdc, r.left, cy, nullptr);
        ::LineTo(hdc, cx, cy);
    }
    ::SelectObject(hdc, oldBrush);
    ::SelectObject(hdc, oldPen);
    ::DeleteObject(pen);
}

void CDockingPane::DrawTab(HDC hdc)
{
    CVisualManager* vm = CVisualManager::GetInstance();
    CRect rc;
    GetWindowRect(&rc);
    rc.OffsetRect(-rc.left, -rc.top);
    vm->FillGradient(hdc, rc, vm->m_clrRibbonTop, vm->m_clrRibbonBottom);
    vm->DrawFrame(hdc, rc, vm->m_clrPanelBorder);
    int pos = 4;
    if (m_hIcon) {
        // On left or right sides the tab is tall, so the icon is centred across it and the text
        // runs downward.
        int x = IsHorizontalSide() ? (rc.Width() - 16) / 2 : pos;
        int y = IsHorizontalSide() ? pos : (rc.Height() - 16) / 2;
        ::DrawIconEx(hdc, x, y, m_hIcon, 16, 16, 0, nullptr, DI_NORMAL);
        pos += 20;
    }
    ::SetBkMode(hdc, TRANSPARENT);
    ::SetTextColor(hdc, vm->m_clrText);
    HGDIOBJ old = ::SelectObject(hdc, vm->GetFont());
    if (IsHorizontalSide()) {
        // Down the tab one character under the other, as a vertical title reads.
        TEXTMETRICW tm;
        ::GetTextMetricsW(hdc, &tm);
        int lineHeight = tm.tmHeight;
        // Drawing stops at the tab's bottom; any characters that do not fit are left out.
        for (int i = 0; i < m_strCaption.GetLength() && pos + lineHeight <= rc.bottom; ++i, pos += lineHeight) {
            CRect cell(0, pos, rc.right, pos + lineHeight);
            wchar_t ch = m_strCaption[i];
            ::DrawTextW(hdc, &ch, 1, &cell, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
    } else {
        CRect text(pos, 0, rc.right - 4, rc.bottom);
        ::DrawTextW(hdc, m_strCaption, -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    ::SelectObject(hdc, old);
}

LRESULT CDockingPane::OnNcHitTest(WPARAM, LPARAM lParam)
{
    CRect rc;
    GetWindowRect(&rc);
    // lParam is in screen coordinates; subtracting the window's origin gives the window
    // coordinates the rect helpers use.
    CPoint pt((short)LOWORD(lParam) - rc.left, (short)HIWORD(lParam) - rc.top);
    // The whole collapsed pane acts as its tab.
    if (IsCollapsed()) return HitTab;
    // The splitter is tested first, so it wins wherever it overlaps another area.
    if (SplitterRect().PtInRect(pt)) return HitSplitter;
    if (CloseButtonRect().PtInRect(pt)) return HitClose;
    if (PinButtonRect().PtInRect(pt)) return HitPin;
    if (CaptionRect().PtInRect(pt)) return HTCAPTION;
    return HTCLIENT;
}

LRESULT CDockingPane::OnNcLButtonDown(WPARAM wParam, LPARAM lParam)
{
    if (IsCollapsed()) {
        // Clicking the tab slides the pane out, the same as pointing at it.
        Slide(TRUE);
        return 0;
    }
    if (wParam == (WPARAM)HitClose) {
        ShowPane(FALSE, FALSE, FALSE);
        return 0;
    }
    if (wParam == (WPARAM)HitPin) {
        SetAutoHideMode(!m_bAutoHide);
        return 0;
    }
    if (wParam == (WPARAM)HitSplitter) {
        m_bDragging = TRUE;
        bool horizontal = m_side == DockLeft || m_side == DockRight;
        // The origin is kept in screen coordinates, as WM_NCLBUTTONDOWN reports them. The capture
        // keeps mouse messages coming to the pane while the cursor is outside it.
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
    // Converted to screen coordinates so the point can be compared with the screen-coordinate drag
    // origin.
    ClientToScreen(&point);
    bool horizontal = m_side == DockLeft || m_side == DockRight;
    int delta = (horizontal ? point.x : point.y) - m_nDragOrigin;
    // Example: docked left, with the origin at x 300 and the mouse at 340, the delta is +40 and
    // size 200 becomes 240. Docked right, the same move gives -40, which shrinks the pane.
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
    // The low word of lParam is the hit-test code, so the sizing cursor appears only over the
    // splitter.
    if (LOWORD(lParam) == HitSplitter) {
        bool horizontal = m_side == DockLeft || m_side == DockRight;
        ::SetCursor(::LoadCursorW(nullptr, (LPCWSTR)(horizontal ? IDC_SIZEWE : IDC_SIZENS)));
        return TRUE;
    }
    return DefWindowProc(WM_SETCURSOR, wParam, lParam);
}

LRESULT CDockingPane::OnSetText(WPARAM, LPARAM lParam)
{
    // The default handler stores the window text first; the cached copy and a frame refresh then
    // let the caption and tab redraw it.
    LRESULT r = Default();
    m_strCaption = lParam ? (LPCWSTR)lParam : L"";
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return r;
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
    // The frame reflects the notification to its control and then runs its own map.
    HWND hFrame = ::GetParent(m_hWnd);
    if (!hFrame) return CBasePane::OnNotify(wParam, lParam, pResult);
    *pResult = ::SendMessageW(hFrame, WM_NOTIFY, wParam, lParam);
    return TRUE;
}
