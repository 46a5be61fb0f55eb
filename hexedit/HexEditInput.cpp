// The hex view's input half: the caret on a nibble, the selection, the keys, the
// mouse with auto-scroll, the scroll bars and wheel, and the byte search.
#include <string.h>

#include <algorithm>

#include "HexEditBase.h"

namespace {

bool ShiftDown() { return ::GetKeyState(VK_SHIFT) < 0; }

BYTE FoldAsciiUpper(BYTE b) { return (b >= 'A' && b <= 'Z') ? (BYTE)(b + ('a' - 'A')) : b; }

}  // namespace

void CHexEditBase::OrderedRange(UINT a, UINT b, UINT& begin, UINT& end)
{
    begin = std::min(a, b);
    end = std::max(a, b);
}

int CHexEditBase::HexCharX(UINT column) const
{
    return m_layout.dataRect.left - (int)m_nHScrollPos + m_layout.hexX + (int)(3 * column) * m_layout.charWidth;
}

void CHexEditBase::DestroyEditCaret()
{
    if (m_bCaretCreated) ::DestroyCaret();
    m_bCaretCreated = false;
}

void CHexEditBase::SetEditCaretPos(UINT nOffset, bool bHighNibble)
{
    m_nCaretOffset = nOffset;
    m_bHighNibble = bHighNibble;
    if (!HasData() || !m_hWnd) return;
    if (m_bRecalc) {
        HDC hDC = ::GetDC(m_hWnd);
        RecalcLayout(hDC);
        ::ReleaseDC(m_hWnd, hDC);
    }
    const Layout& l = m_layout;
    const UINT bpr = (UINT)l.bytesPerRow;
    const unsigned long long top = (unsigned long long)m_nFirstRow * bpr;
    const unsigned long long bottom = (unsigned long long)(m_nFirstRow + l.visibleRows) * bpr;
    if (nOffset < top || nOffset >= bottom || ::GetFocus() != m_hWnd) {
        DestroyEditCaret();
        return;
    }
    int r = (int)((nOffset - top) / bpr), c = (int)((nOffset - top) % bpr);
    int height = (r == l.visibleRows - 1) ? l.lastRowHeight : l.lineHeight;
    int width = l.charWidth;
    int x = HexCharX((UINT)c) + (bHighNibble ? 0 : 1) * l.charWidth;
    int y = l.dataRect.top + r * l.lineHeight + 1;
    if (x + width <= l.dataRect.left - 2 || x > l.dataRect.right) {
        DestroyEditCaret();
        return;
    }
    if (x < l.dataRect.left - 2) width -= (l.dataRect.left - 2) - x, x = l.dataRect.left - 2;
    if (x + width > l.dataRect.right + 2) width = l.dataRect.right + 2 - x;
    if (!m_bCaretCreated || m_nCaretWidth != width || m_nCaretHeight != height) {
        DestroyEditCaret();
        ::CreateCaret(m_hWnd, nullptr, width, std::max(1, height - 1));
        m_bCaretCreated = true;
        m_nCaretWidth = width;
        m_nCaretHeight = height;
    }
    ::SetCaretPos(x, y);
    ::ShowCaret(m_hWnd);
}

void CHexEditBase::MoveCaret(int nDelta, bool bHighNibble)
{
    const bool shift = ShiftDown();
    if (!HasData()) return;
    if (!shift) {
        m_nAnchor = m_nMovingEnd = NONE;
        m_nSelectionBegin = m_nSelectionEnd = NONE;
    }
    const UINT last = m_nLength - 1;
    // A forward search hit on the last byte leaves the caret at the length: start from the last byte.
    const UINT caret = std::min(m_nCaretOffset, last);
    UINT offset = caret;
    if (nDelta > 0) {
        if ((unsigned long long)caret + (unsigned)nDelta >= m_nLength) {
            offset = last;
            bHighNibble = false;
        } else {
            offset = caret + (UINT)nDelta;
        }
    } else if (nDelta < 0) {
        UINT back = (UINT)(-(long long)nDelta);
        if (back > caret) {
            offset = 0;
            bHighNibble = true;
        } else {
            offset = caret - back;
        }
    }
    if (shift && m_nAnchor != NONE) {
        m_nAnchor = std::min(m_nAnchor, last);
        m_nMovingEnd = offset;
        OrderedRange(m_nAnchor, m_nMovingEnd, m_nSelectionBegin, m_nSelectionEnd);
    }
    MakeVisible(offset, offset, true);
    SetEditCaretPos(offset, bHighNibble);
}

void CHexEditBase::MakeVisible(UINT begin, UINT end, bool bRedraw)
{
    if (!m_hWnd) return;
    if (m_bRecalc) {
        HDC hDC = ::GetDC(m_hWnd);
        RecalcLayout(hDC);
        ::ReleaseDC(m_hWnd, hDC);
    }
    const Layout& l = m_layout;
    const long long bpr = l.bytesPerRow;
    const long long top = (long long)m_nFirstRow * bpr;
    const long long page = (long long)l.fullRows * bpr;
    const long long bottom = top + page;
    const long long b = begin, e = end;
    if (!(b <= top && e >= bottom)) {
        long long row = -1;
        if (e - b > page) {
            if (b > top)
                row = b / bpr;
            else if (e < bottom)
                row = (e - page + bpr) / bpr;
        } else {
            if (b < top)
                row = b / bpr;
            else if (e >= bottom)
                row = (e - page + bpr) / bpr;
        }
        if (row >= 0) SetFirstRow((UINT)row, false);
    }
    int xL = HexCharX(begin % (UINT)bpr);
    int xR = HexCharX(end % (UINT)bpr) + 2 * l.charWidth;
    if (xL > xR) std::swap(xL, xR);
    if (!(xL <= l.dataRect.left && xR >= l.dataRect.right)) {
        if (xL < l.dataRect.left)
            SetHScrollPos((UINT)std::max(0, (int)m_nHScrollPos + xL - (int)l.dataRect.left), false);
        else if (xR >= l.dataRect.right)
            SetHScrollPos((UINT)std::max(0, (int)m_nHScrollPos + xR - (int)l.dataRect.Width()), false);
    }
    InvalidateIf(bRedraw);
}

void CHexEditBase::SetFirstRow(UINT nRow, bool bRedraw)
{
    if (!IsMultiLine()) return;
    nRow = std::min(nRow, m_nMaxFirstRow);
    ::SetScrollPos(m_hWnd, SB_VERT, (int)nRow, TRUE);
    if (nRow != m_nFirstRow && bRedraw) Invalidate(FALSE);
    m_nFirstRow = nRow;
    SetEditCaretPos(m_nCaretOffset, m_bHighNibble);
}

void CHexEditBase::SetHScrollPos(UINT nPixels, bool bRedraw)
{
    nPixels = std::min(nPixels, m_nMaxHScrollPos);
    if (m_hWnd) ::SetScrollPos(m_hWnd, SB_HORZ, (int)nPixels, TRUE);
    if (nPixels != m_nHScrollPos && bRedraw && m_hWnd) {
        m_nHScrollPos = nPixels;
        Invalidate(FALSE);
        SetEditCaretPos(m_nCaretOffset, m_bHighNibble);
    }
    m_nHScrollPos = nPixels;
}

void CHexEditBase::ScrollRows(int nDelta, bool bRedraw)
{
    long long row = (long long)m_nFirstRow + nDelta;
    SetFirstRow((UINT)std::max(0LL, std::min(row, (long long)0xFFFFFFFF)), bRedraw);
}

void CHexEditBase::ScrollPixels(int nDelta, bool bRedraw)
{
    long long pos = (long long)m_nHScrollPos + nDelta;
    SetHScrollPos((UINT)std::max(0LL, std::min(pos, (long long)0xFFFFFFFF)), bRedraw);
}

// Ends beyond the data come down to the last byte; without data there is nothing
// to mark. The ends come back ordered, or both NONE.
void CHexEditBase::ClampRange(UINT& begin, UINT& end) const
{
    auto clamp = [this](UINT v) { return (v == NONE || v < m_nLength) ? v : (HasData() ? m_nLength - 1 : NONE); };
    begin = clamp(begin);
    end = clamp(end);
    if (begin == NONE || end == NONE) begin = end = NONE;
    if (begin > end) std::swap(begin, end);
}

void CHexEditBase::SetSelection(UINT begin, UINT end, bool bMakeVisible, bool bRedraw)
{
    if (begin == m_nSelectionBegin && end == m_nSelectionEnd) return;
    ClampRange(begin, end);
    m_nSelectionBegin = begin;
    m_nSelectionEnd = end;
    if (bMakeVisible && begin != NONE) MakeVisible(begin, end, false);
    InvalidateIf(bRedraw);
}

void CHexEditBase::SetHighlighted(UINT begin, UINT end, bool bMakeVisible, bool bRedraw)
{
    if (begin == m_nHighlightBegin && end == m_nHighlightEnd) return;
    ClampRange(begin, end);
    m_nHighlightBegin = begin;
    m_nHighlightEnd = end;
    if (bMakeVisible && begin != NONE) MakeVisible(begin, end, false);
    InvalidateIf(bRedraw);
}

void CHexEditBase::SelectAll()
{
    if (HasData()) SetSelection(0, m_nLength - 1, false, true);
}

int CHexEditBase::SearchBytes(const BYTE* data, int n, const BYTE* pattern, int m, int direction,
                              bool bCaseSensitive)
{
    if (!data || !pattern || m <= 0 || n < 0 || m > n) return -1;
    auto matchesAt = [&](int pos) {
        for (int i = 0; i < m; ++i) {
            BYTE a = data[pos + i], b = pattern[i];
            if (!bCaseSensitive) a = FoldAsciiUpper(a), b = FoldAsciiUpper(b);
            if (a != b) return false;
        }
        return true;
    };
    if (direction >= 0) {
        for (int pos = 0; pos <= n - m; ++pos)
            if (matchesAt(pos)) return pos;
    } else {
        for (int pos = n - m; pos >= 0; --pos)
            if (matchesAt(pos)) return pos;
    }
    return -1;
}

bool CHexEditBase::FindData(const char* text, bool bForward, bool bCaseSensitive)
{
    if (!HasData() || !text) return false;
    const size_t textLength = strlen(text);
    if (textLength == 0 || textLength > m_nLength) return false;
    const int m = (int)textLength;
    const BYTE* pattern = reinterpret_cast<const BYTE*>(text);
    const UINT caret = std::min(m_nCaretOffset, m_nLength);
    UINT hit;
    if (bForward) {
        // From the caret, which a forward hit leaves one byte after the hit's start,
        // so overlapping matches are found; after a backward hit (caret on the
        // selected hit) from one byte after the selection's start.
        UINT start = caret;
        if (IsSelection()) start = std::max(start, std::min(m_nSelectionBegin + 1, m_nLength));
        int d = SearchBytes(m_pData + start, (int)(m_nLength - start), pattern, m, +1, bCaseSensitive);
        if (d < 0) return false;
        hit = start + (UINT)d;
        m_nCaretOffset = hit + 1;
    } else {
        // Every match that starts before the caret and before the selected hit;
        // the caret then stands on the new hit, so the next backward search finds
        // the match just before it (adjacent and overlapping ones included).
        UINT limit = caret;
        if (IsSelection()) limit = std::min(limit, m_nSelectionBegin);
        UINT n = (UINT)std::min<unsigned long long>((unsigned long long)limit + m - 1, m_nLength);
        int h = SearchBytes(m_pData, (int)n, pattern, m, -1, bCaseSensitive);
        if (h < 0) return false;
        hit = (UINT)h;
        m_nCaretOffset = hit;
    }
    SetSelection(hit, hit + (UINT)m - 1, true, true);
    return true;
}

bool CHexEditBase::EnterNibble(UINT ch)
{
    if (ch > 255 || !HasData() || m_bReadOnly || m_nCaretOffset >= m_nLength) return false;
    ch = (UINT)tolower((int)ch);
    UINT value;
    if (ch >= '0' && ch <= '9')
        value = ch - '0';
    else if (ch >= 'a' && ch <= 'f')
        value = ch - 'a' + 10;
    else
        return false;
    BYTE& b = m_pData[m_nCaretOffset];
    if (m_bHighNibble) {
        b = (BYTE)((b & 0x0F) | (value << 4));
        MoveCaret(0, false);
    } else {
        b = (BYTE)((b & 0xF0) | value);
        MoveCaret(+1, true);
    }
    InvalidateIf(true);
    NotifyParent(EN_CHANGE);
    return true;
}

bool CHexEditBase::PointToOffset(CPoint pt, UINT& nOffset, bool& bHighNibble)
{
    if (!HasData() || !m_hWnd) return false;
    // A window subclassed after its first sizing has had no layout yet: its
    // character width and line height are still 0.
    if (m_bRecalc) {
        HDC hDC = ::GetDC(m_hWnd);
        RecalcLayout(hDC);
        ::ReleaseDC(m_hWnd, hDC);
    }
    const Layout& l = m_layout;
    if (l.charWidth <= 0 || l.lineHeight <= 0) return false;
    int x = pt.x + (int)m_nHScrollPos + l.charWidth / 2 - (IsMultiLine() ? 2 : 0);
    int y = std::max(0, std::min((int)(pt.y - l.dataRect.top), l.visibleRows * l.lineHeight));
    x = std::max(l.hexX, std::min(x, l.hexX + l.hexWidth - 3));
    int k = (x - l.hexX) / l.charWidth;
    bHighNibble = (k % 3) == 0;
    unsigned long long offset = ((unsigned long long)(y / l.lineHeight) + m_nFirstRow) * (UINT)l.bytesPerRow + k / 3;
    if (offset >= m_nLength) {
        offset = m_nLength - 1;
        bHighNibble = false;
    }
    nOffset = (UINT)offset;
    return true;
}

// ---- Messages ---------------------------------------------------------------

BOOL CHexEditBase::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == 'A' && ::GetKeyState(VK_CONTROL) < 0) {
        SelectAll();
        return TRUE;
    }
    return CWnd::PreTranslateMessage(pMsg);
}

LRESULT CHexEditBase::OnKeyDown(WPARAM wParam, LPARAM)
{
    const bool shift = ShiftDown();
    if (wParam == VK_TAB) {
        if (HWND hParent = ::GetParent(m_hWnd)) ::SendMessageW(hParent, WM_NEXTDLGCTL, shift ? 1 : 0, 0);
        return 0;
    }
    if (!HasData()) return 0;
    if (shift && m_nAnchor == NONE) m_nAnchor = std::min(m_nCaretOffset, m_nLength - 1);
    const int bpr = m_layout.bytesPerRow > 0 ? m_layout.bytesPerRow : (int)m_nBytesPerRow;
    const int page = std::max(0, m_layout.visibleRows - 1) * bpr;
    switch (wParam) {
    case VK_PRIOR: MoveCaret(-page, m_bHighNibble); break;
    case VK_NEXT: MoveCaret(page, m_bHighNibble); break;
    case VK_END: MoveCaret(0x7FFFFFF, false); break;
    case VK_HOME: MoveCaret(-0x8000000, true); break;
    case VK_LEFT: MoveCaret(m_bHighNibble ? -1 : 0, !m_bHighNibble); break;
    case VK_UP: MoveCaret(-bpr, m_bHighNibble); break;
    case VK_RIGHT: MoveCaret(m_bHighNibble ? 0 : 1, !m_bHighNibble); break;
    case VK_DOWN: MoveCaret(bpr, m_bHighNibble); break;
    default: break;
    }
    return 0;
}

LRESULT CHexEditBase::OnChar(WPARAM wParam, LPARAM)
{
    if (wParam == 8) return 1;
    return EnterNibble((UINT)wParam) ? 0 : 1;
}

LRESULT CHexEditBase::OnSetFocusMsg(WPARAM, LPARAM)
{
    Default();
    if (HasData()) {
        SetEditCaretPos(m_nCaretOffset, m_bHighNibble);
        Invalidate(FALSE);
    }
    return 0;
}

LRESULT CHexEditBase::OnKillFocusMsg(WPARAM, LPARAM)
{
    DestroyEditCaret();
    Default();
    Invalidate(FALSE);
    return 0;
}

LRESULT CHexEditBase::OnVScroll(WPARAM wParam, LPARAM)
{
    if (!HasData()) return 0;
    const int full = m_layout.fullRows;
    switch (LOWORD(wParam)) {
    case SB_LINEUP: ScrollRows(-1, true); break;
    case SB_LINEDOWN: ScrollRows(1, true); break;
    case SB_PAGEUP: ScrollRows(-full, true); break;
    case SB_PAGEDOWN: ScrollRows(full, true); break;
    case SB_THUMBTRACK: {
        SCROLLINFO si = {};
        si.cbSize = sizeof(si);
        si.fMask = SIF_TRACKPOS;
        if (::GetScrollInfo(m_hWnd, SB_VERT, &si))
            SetFirstRow((UINT)std::max(0, si.nTrackPos), true);
        else
            ::OutputDebugStringA("CHexEditBase::OnVScroll: Error receiving trackposition while thumbtracking\n");
        break;
    }
    default: break;
    }
    return 0;
}

LRESULT CHexEditBase::OnHScroll(WPARAM wParam, LPARAM)
{
    if (!HasData()) return 0;
    const int w = m_layout.charWidth, page = m_layout.dataRect.Width();
    switch (LOWORD(wParam)) {
    case SB_LINELEFT: ScrollPixels(-w, true); break;
    case SB_LINERIGHT: ScrollPixels(w, true); break;
    case SB_PAGELEFT: ScrollPixels(-page, true); break;
    case SB_PAGERIGHT: ScrollPixels(page, true); break;
    case SB_THUMBTRACK: SetHScrollPos(HIWORD(wParam), true); break;
    default: break;
    }
    return 0;
}

LRESULT CHexEditBase::OnMouseWheel(WPARAM wParam, LPARAM)
{
    ScrollRows((short)HIWORD(wParam) / -120, true);
    return TRUE;
}

void CHexEditBase::OnLButtonDown(UINT, CPoint pt)
{
    SetFocus();
    if (!HasData()) return;
    UINT offset;
    bool high;
    if (!PointToOffset(pt, offset, high)) return;
    SetEditCaretPos(offset, high);
    int cx = ::GetSystemMetrics(SM_CXDRAG), cy = ::GetSystemMetrics(SM_CYDRAG);
    m_rcDragStart = CRect(pt.x - cx / 2, pt.y - cy / 2, pt.x + cx / 2 + cx % 2, pt.y + cy / 2 + cy % 2);
    m_nSelectionBegin = m_nSelectionEnd = NONE;
    m_nMovingEnd = NONE;
    m_nAnchor = m_nCaretOffset;
    ::SetCapture(m_hWnd);
    Invalidate(FALSE);
}

void CHexEditBase::UpdateDragSelection()
{
    m_nMovingEnd = std::min(m_nCaretOffset, m_nLength - 1);
    m_nAnchor = std::min(m_nAnchor, m_nLength - 1);
    OrderedRange(m_nAnchor, m_nMovingEnd, m_nSelectionBegin, m_nSelectionEnd);
    Invalidate(FALSE);
}

void CHexEditBase::OnMouseMove(UINT nFlags, CPoint pt)
{
    if (!HasData() || !(nFlags & MK_LBUTTON) || m_nAnchor == NONE) return;
    if (::PtInRect(&m_rcDragStart, pt)) return;
    m_rcDragStart = CRect(-1, -1, -1, -1);
    const CRect& rc = m_layout.dataRect;
    bool outside = IsMultiLine() && (pt.y < rc.top || pt.y >= rc.bottom);
    if (outside) {
        int direction = pt.y < rc.top ? -1 : 1;
        int distance = pt.y < rc.top ? rc.top - pt.y + 1 : pt.y - rc.bottom + 1;
        int speed = distance / 5;
        if (speed > 5) speed = 6;
        m_ptAutoScroll = pt;
        StartAutoScroll(pt, direction, (WORD)(7 - speed));
    } else {
        StopAutoScroll();
    }
    UINT offset;
    bool high;
    if (!PointToOffset(pt, offset, high)) return;
    SetEditCaretPos(offset, high);
    UpdateDragSelection();
}

void CHexEditBase::StartAutoScroll(CPoint pt, int direction, WORD delay)
{
    if (!HasData()) return;
    m_ptAutoScroll = pt;
    m_nAutoScrollDelay = delay;
    m_nAutoScrollDirection = direction;
    if (!m_bAutoScrollRunning && IsMultiLine()) {
        m_bAutoScrollRunning = true;
        m_nAutoScrollCountdown = delay;
        SetTimer(AUTOSCROLL_TIMER, 5);
    }
}

void CHexEditBase::StopAutoScroll()
{
    if (!m_bAutoScrollRunning) return;
    m_bAutoScrollRunning = false;
    KillTimer(AUTOSCROLL_TIMER);
}

void CHexEditBase::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != AUTOSCROLL_TIMER || !HasData() || !m_bAutoScrollRunning) return;
    if (m_nAutoScrollCountdown > 0) {
        --m_nAutoScrollCountdown;
        return;
    }
    m_nAutoScrollCountdown = m_nAutoScrollDelay;
    ScrollRows(m_nAutoScrollDirection, false);
    UINT offset;
    bool high;
    if (!PointToOffset(m_ptAutoScroll, offset, high)) return;
    SetEditCaretPos(offset, high);
    if (m_nAnchor != NONE) UpdateDragSelection();
}

void CHexEditBase::OnLButtonUp(UINT, CPoint)
{
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    StopAutoScroll();
    Invalidate(FALSE);
}

LRESULT CHexEditBase::OnLButtonDblClk(WPARAM, LPARAM lParam)
{
    SetFocus();
    if (!HasData()) return 0;
    UINT offset;
    bool high;
    if (!PointToOffset(CPoint((short)LOWORD(lParam), (short)HIWORD(lParam)), offset, high)) return 0;
    SetEditCaretPos(offset, high);
    if (IsHighlighted() && m_nHighlightBegin <= offset && offset <= m_nHighlightEnd)
        m_nSelectionBegin = m_nHighlightBegin, m_nSelectionEnd = m_nHighlightEnd;
    else
        m_nSelectionBegin = m_nSelectionEnd = offset;
    Invalidate(FALSE);
    return 0;
}
