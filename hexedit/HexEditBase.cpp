// The hex view's data, layout, painting, fonts and scroll bars. Its input half
// (caret, selection, keys, mouse, search) is in HexEditInput.cpp.
#include "HexEditBase.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <vector>

#include "CResourceException.h"
#include "MessageMap.h"

IMPLEMENT_DYNCREATE(CHexEditBase, CWnd)

BEGIN_MESSAGE_MAP(CHexEditBase, CWnd)
    ON_MESSAGE(WM_HEXEDIT_UPDATESCROLL, OnUpdateScroll)
    ON_MESSAGE(WM_CHAR, OnChar)
    ON_MESSAGE(WM_SETFONT, OnSetFontMsg)
    ON_MESSAGE(WM_GETFONT, OnGetFontMsg)
    ON_WM_TIMER()
    ON_MESSAGE(WM_KILLFOCUS, OnKillFocusMsg)
    ON_WM_PAINT()
    ON_MESSAGE(WM_SETFOCUS, OnSetFocusMsg)
    ON_WM_SIZE()
    ON_MESSAGE(WM_VSCROLL, OnVScroll)
    ON_MESSAGE(WM_HSCROLL, OnHScroll)
    ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCode)
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_MESSAGE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_MESSAGE(WM_KEYDOWN, OnKeyDown)
    ON_MESSAGE(WM_CONTEXTMENU, OnContextMenuMsg)
    ON_MESSAGE(WM_MOUSEWHEEL, OnMouseWheel)
    ON_COMMAND(57642, OnEditSelectAll)
END_MESSAGE_MAP()

namespace {

// Windows made through Create and CreateEx use kClassName with DefWindowProcW and are attached by
// CWnd creation. Windows of kSelfClassName, made elsewhere, get their object in WndProc instead.
const wchar_t kClassName[] = L"CHexEditBase";
const wchar_t kSelfClassName[] = L"CHexEditBase_SC";

// 8-bit row text shown through the system ANSI code page.
void DrawAnsi(HDC hDC, const char* text, int n, RECT* rc)
{
    // The first call measures and the second converts. The vector holds at least one element, so
    // data() stays usable when n is 0 or the conversion yields nothing.
    int wide = ::MultiByteToWideChar(CP_ACP, 0, text, n, nullptr, 0);
    std::vector<wchar_t> w((size_t)std::max(wide, 1));
    wide = ::MultiByteToWideChar(CP_ACP, 0, text, n, w.data(), wide);
    ::DrawTextW(hDC, w.data(), wide, rc, DT_SINGLELINE | DT_NOPREFIX);
}

}  // namespace

CHexEditBase::CHexEditBase()
    : m_crSelNoFocusText(::GetSysColor(COLOR_WINDOWTEXT)),
      m_crSelNoFocusBk(::GetSysColor(COLOR_BTNFACE)),
      m_crSelFocusText(::GetSysColor(COLOR_HIGHLIGHTTEXT)),
      m_crSelFocusBk(::GetSysColor(COLOR_HIGHLIGHT)),
      m_strCopy(L"Copy"),
      m_strPaste(L"Paste")
{
    m_hFont = (HFONT)::GetStockObject(ANSI_FIXED_FONT);
    // The constructor throws when even the stock font is missing.
    if (!m_hFont) AfxThrowResourceException();
    // Registering by name returns the same format id for the same name, so the format can be
    // shared.
    m_nBinaryDataFormat = ::RegisterClipboardFormatW(L"BinaryData");
    RegisterWindowClasses();
}

CHexEditBase::~CHexEditBase()
{
    FreeData();
    if (m_bOwnsFont && m_hFont) ::DeleteObject(m_hFont);
    if (m_hWnd) DestroyWindow();
}

void CHexEditBase::RegisterWindowClasses()
{
    HINSTANCE hInst = ::GetModuleHandleW(nullptr);
    const struct {
        const wchar_t* name;
        WNDPROC proc;
    } classes[] = {{kClassName, ::DefWindowProcW}, {kSelfClassName, &CHexEditBase::WndProc}};
    for (const auto& c : classes) {
        WNDCLASSW wc = {};
        // A class that already exists is skipped, so constructing many controls registers each
        // class once.
        if (::GetClassInfoW(hInst, c.name, &wc)) continue;
        wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
        wc.lpfnWndProc = c.proc;
        wc.hInstance = hInst;
        wc.hCursor = ::LoadCursorW(nullptr, IDC_IBEAM);
        wc.lpszClassName = c.name;
        if (!::RegisterClassW(&wc)) AfxThrowResourceException();
    }
}

LRESULT CALLBACK CHexEditBase::WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A window of the self class gets a heap object that deletes itself in PostNcDestroy;
    // returning FALSE when subclassing fails aborts the window's creation.
    if (message == WM_NCCREATE) {
        CHexEditBase* pEdit = new CHexEditBase;
        pEdit->m_bAutoDelete = true;
        if (!pEdit->SubclassWindow(hWnd)) {
            ::OutputDebugStringA("CHexEditBase::WndProc: ERROR: couldn't subclass window (WM_NCCREATE)\n");
            delete pEdit;
            return FALSE;
        }
        return ::DefWindowProcW(hWnd, message, wParam, lParam);
    }
    return ::DefWindowProcW(hWnd, message, wParam, lParam);
}

BOOL CHexEditBase::Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                          CWnd* pParentWnd, UINT nID, CCreateContext* pContext)
{
    return CWnd::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext) ? TRUE : FALSE;
}

BOOL CHexEditBase::Create(LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                          CCreateContext* pContext)
{
    return Create(kClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext);
}

BOOL CHexEditBase::CreateEx(DWORD dwExStyle, LPCWSTR lpszWindowName, DWORD dwStyle, int x, int y, int nWidth,
                            int nHeight, HWND hWndParent, UINT nID, LPVOID lpParam)
{
    return CWnd::CreateEx(dwExStyle, kClassName, lpszWindowName, dwStyle, x, y, nWidth, nHeight, hWndParent,
                          (HMENU)(UINT_PTR)nID, lpParam);
}

BOOL CHexEditBase::CreateEx(DWORD dwExStyle, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                            CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    // The rectangle becomes a position and a size.
    return CreateEx(dwExStyle, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr, nID, lpParam);
}

BOOL CHexEditBase::PreCreateWindow(CREATESTRUCT& cs) { return CWnd::PreCreateWindow(cs); }

void CHexEditBase::PostNcDestroy()
{
    if (m_bAutoDelete) {
        // The flag is cleared before the delete, so the object is deleted once.
        m_bAutoDelete = false;
        delete this;
    }
}

void CHexEditBase::SetReadonly(bool bReadOnly, bool bRedraw)
{
    m_bReadOnly = bReadOnly;
    InvalidateIf(bRedraw);
}

void CHexEditBase::InvalidateIf(bool bRedraw)
{
    if (bRedraw && m_hWnd) Invalidate(FALSE);
}

void CHexEditBase::FreeData()
{
    // Only a buffer this control owns is freed; one passed to SetDataPtr stays the caller's.
    if (m_bOwnsData) delete[] m_pData;
    m_pData = nullptr;
}

void CHexEditBase::ReplaceData(BYTE* pData, UINT nLength, bool bOwned, bool bRedraw)
{
    // Every stored offset is reset because it could lie beyond the new data.
    m_nAnchor = m_nMovingEnd = NONE;
    m_nSelectionBegin = m_nSelectionEnd = NONE;
    m_nHighlightBegin = m_nHighlightEnd = NONE;
    FreeData();
    m_pData = pData;
    // Null data means length 0, whatever nLength says.
    m_nLength = pData ? nLength : 0;
    m_bOwnsData = bOwned;
    // New data is shown from its start.
    m_nFirstRow = 0;
    m_nHScrollPos = 0;
    m_bRecalc = true;
    InvalidateIf(bRedraw);
    SetEditCaretPos(0, true);
}

void CHexEditBase::SetData(const BYTE* pData, UINT nLength, bool bRedraw)
{
    // Longer input is cut to MAX_LENGTH bytes.
    if (nLength > MAX_LENGTH) nLength = MAX_LENGTH;
    BYTE* pCopy = nullptr;
    if (pData) {
        // Zero-length data still gets a one-byte buffer, so it is told apart from null data and is
        // owned and freed like any copy.
        pCopy = new BYTE[nLength ? nLength : 1];
        memcpy(pCopy, pData, nLength);
    }
    ReplaceData(pCopy, nLength, pCopy != nullptr, bRedraw);
}

void CHexEditBase::SetDataPtr(BYTE* pData, UINT nLength, bool bRedraw)
{
    if (nLength > MAX_LENGTH) nLength = MAX_LENGTH;
    // Not owned: the caller must keep the buffer alive while the control shows it.
    ReplaceData(pData, nLength, false, bRedraw);
}

UINT CHexEditBase::CopyData(BYTE* pBuffer, UINT nBufferLength) const
{
    if (!HasData()) return 0;
    // Copies at most the buffer's length but returns the full length, so a null buffer asks for
    // the size. Example: 100 bytes into a 64-byte buffer copies 64 and returns 100.
    if (pBuffer) memcpy(pBuffer, m_pData, std::min(nBufferLength, m_nLength));
    return m_nLength;
}

bool CHexEditBase::ExportData(HexEditExportFunc pFunc, void* user) const
{
    if (!pFunc || !HasData()) return false;
    pFunc(m_pData, m_nLength, user);
    return true;
}

bool CHexEditBase::ExportSelection(HexEditExportFunc pFunc, void* user) const
{
    if (!pFunc || !HasData() || !IsSelection()) return false;
    // The stored ends are kept below the length; clamp again so that a stale
    // selection can never hand out bytes beyond the buffer.
    UINT end = std::min(m_nSelectionEnd, m_nLength - 1);
    if (m_nSelectionBegin > end) return false;
    // Both ends are inclusive: begin 10 and end 12 pass 3 bytes.
    pFunc(m_pData + m_nSelectionBegin, end - m_nSelectionBegin + 1, user);
    return true;
}

bool CHexEditBase::GetSelection(UINT& begin, UINT& end) const
{
    if (!IsSelection()) {
        begin = end = NONE;
        return false;
    }
    begin = m_nSelectionBegin;
    end = m_nSelectionEnd;
    return true;
}

bool CHexEditBase::GetHighlighted(UINT& begin, UINT& end) const
{
    if (!IsHighlighted()) {
        begin = end = NONE;
        return false;
    }
    begin = m_nHighlightBegin;
    end = m_nHighlightEnd;
    return true;
}

// ---- Layout and look ------------------------------------------------------

void CHexEditBase::AfterLayoutChange(bool bRedraw)
{
    m_bRecalc = true;
    // A new layout moves the caret's pixel position, so the caret is placed again at the same
    // offset and nibble.
    if (m_hWnd) SetEditCaretPos(m_nCaretOffset, m_bHighNibble);
    InvalidateIf(bRedraw);
}

void CHexEditBase::SetBytesPerRow(UINT nBytesPerRow, bool bFitToWidth, bool bRedraw)
{
    // Clamped to 1 through MAX_BYTES_PER_ROW; 0 becomes 1.
    nBytesPerRow = std::max(1u, std::min(nBytesPerRow, MAX_BYTES_PER_ROW));
    if (nBytesPerRow == m_nBytesPerRow && bFitToWidth == m_bFitToWidth) return;
    m_nBytesPerRow = nBytesPerRow;
    m_bFitToWidth = bFitToWidth;
    AfterLayoutChange(bRedraw);
}

void CHexEditBase::SetShowAddress(bool bShow, bool bRedraw)
{
    if (bShow == m_bShowAddress) return;
    m_bShowAddress = bShow;
    AfterLayoutChange(bRedraw);
}

void CHexEditBase::SetShowAnsi(bool bShow, bool bRedraw)
{
    // When both text columns are on, the ASCII one is turned off before the new ANSI state is
    // applied.
    if (m_bShowAnsi && m_bShowAscii) m_bShowAscii = false;
    if (m_bShowAnsi == bShow) return;
    m_bShowAnsi = bShow;
    AfterLayoutChange(bRedraw);
}

void CHexEditBase::SetShowAscii(bool bShow, bool bRedraw)
{
    // Likewise, when both are on, the ANSI column is turned off here.
    if (m_bShowAnsi && m_bShowAscii) m_bShowAnsi = false;
    if (m_bShowAscii == bShow) return;
    m_bShowAscii = bShow;
    AfterLayoutChange(bRedraw);
}

void CHexEditBase::SetAddressSize(BYTE nDigits, bool bRedraw)
{
    m_nAddressDigits = nDigits;
    AfterLayoutChange(bRedraw);
}

void CHexEditBase::SetAddressColors(COLORREF background, COLORREF text, bool bRedraw)
{
    m_crAddressBk = background;
    m_crAddressText = text;
    InvalidateIf(bRedraw);
}

void CHexEditBase::SetTextColumnColors(COLORREF background, COLORREF text, bool bRedraw)
{
    m_crTextBk = background;
    m_crTextText = text;
    InvalidateIf(bRedraw);
}

void CHexEditBase::SetHighlightColors(COLORREF frame, COLORREF background, COLORREF text, bool bRedraw)
{
    m_crHighlightFrame = frame;
    m_crHighlightBk = background;
    m_crHighlightText = text;
    InvalidateIf(bRedraw);
}

void CHexEditBase::SetHexColors(COLORREF background, COLORREF text, bool bRedraw)
{
    m_crHexBk = background;
    m_crHexText = text;
    InvalidateIf(bRedraw);
}

void CHexEditBase::SetSelectionNoFocusColors(COLORREF background, COLORREF text, bool bRedraw)
{
    m_crSelNoFocusBk = background;
    m_crSelNoFocusText = text;
    InvalidateIf(bRedraw);
}

void CHexEditBase::SetSelectionFocusColors(COLORREF text, COLORREF background, bool bRedraw)
{
    m_crSelFocusText = text;
    m_crSelFocusBk = background;
    InvalidateIf(bRedraw);
}

void CHexEditBase::SetControlColor(COLORREF background, bool bRedraw)
{
    m_crControlBk = background;
    InvalidateIf(bRedraw);
}

void CHexEditBase::NotifyParent(WORD code)
{
    HWND hParent = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
    if (!hParent) return;
    ::SendMessageW(hParent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), code), (LPARAM)m_hWnd);
}

// Derives all pixel geometry from the font and client area, then clamps the scroll positions to
// the new ranges.
void CHexEditBase::RecalcLayout(HDC hDC)
{
    m_bRecalc = false;
    HGDIOBJ hOldFont = ::SelectObject(hDC, m_hFont);
    Layout& l = m_layout;
    INT widths[1] = {0};
    ::GetCharWidthW(hDC, L'0', L'0', widths);
    SIZE extent = {};
    ::GetTextExtentPoint32W(hDC, L"0", 1, &extent);
    // At least 1, because both values divide below.
    l.charWidth = std::max(1, (int)widths[0]);
    l.lineHeight = std::max(1, (int)extent.cy);

    CRect rc;
    GetClientRect(&rc);
    const bool multi = IsMultiLine();
    if (multi) {
        // A multi-line view keeps a 2-pixel inset, and a window smaller than that gets an empty
        // rectangle.
        rc.left += 2, rc.top += 2, rc.right -= 2, rc.bottom -= 2;
        if (rc.right < rc.left) rc.right = rc.left;
        if (rc.bottom < rc.top) rc.bottom = rc.top;
    }
    l.dataRect = rc;

    int height = rc.Height();
    // Example: 100 pixels with 16-pixel lines gives 6 full rows, 4 left over, 7 visible rows, and
    // a last row 4 high.
    l.fullRows = height / l.lineHeight;
    int rest = height % l.lineHeight;
    l.visibleRows = l.fullRows + (rest > 0 ? 1 : 0);
    l.lastRowHeight = rest > 0 ? rest : l.lineHeight;

    l.addressX = 0;
    // Digits plus a 3-pixel gap: 8 digits of width 8 give 67.
    l.addressWidth = m_bShowAddress ? l.charWidth * m_nAddressDigits + 3 : 0;

    int perRow;
    if (multi && m_bFitToWidth) {
        // Each byte takes 3 characters in hex (digits and a blank) and 1 in the text column. The
        // last byte needs no blank, so a remainder of one character short still fits another byte.
        // Example: width 8 and a = 440 after the gap gives 13 rows of 32 with 24 left, which is at
        // least 24, so 14 bytes.
        int a = rc.Width() - l.addressWidth;
        if (HasTextColumn()) {
            a -= 3;
            perRow = a < 0 ? 1 : a / (4 * l.charWidth) + (a % (4 * l.charWidth) >= 3 * l.charWidth ? 1 : 0);
        } else {
            perRow = a < 0 ? 1 : a / (3 * l.charWidth) + (a % (3 * l.charWidth) >= 2 * l.charWidth ? 1 : 0);
        }
    } else {
        perRow = (int)m_nBytesPerRow;
    }
    // A single-line view puts every byte in its one row, up to MAX_BYTES_PER_ROW; empty data still
    // gets 1 through the clamp below.
    if (!multi) perRow = (int)std::min(m_nLength, MAX_BYTES_PER_ROW);
    // The row text is built in a line of three characters per byte: never more
    // bytes per row than that line holds.
    perRow = std::max(1, std::min(perRow, (int)MAX_BYTES_PER_ROW));
    l.bytesPerRow = perRow;

    l.hexX = l.addressX + l.addressWidth;
    // Three characters per byte minus the last blank, plus a 3-pixel gap before the text column.
    int total = l.hexX + (3 * perRow - 1) * l.charWidth;
    l.hexWidth = (3 * perRow - 1) * l.charWidth + 3;
    if (HasTextColumn()) {
        l.textX = l.hexX + l.hexWidth;
        l.textWidth = perRow * l.charWidth;
        total = l.textX + l.textWidth;
    } else {
        l.textX = l.textWidth = 0;
    }
    ::SelectObject(hDC, hOldFont);

    // Rows round up: 100 bytes at 16 per row gives 7 rows, and with 6 full rows the first row can
    // go up to 1.
    UINT rows = m_nLength / perRow + (m_nLength % perRow ? 1 : 0);
    m_nMaxFirstRow = rows > (UINT)l.fullRows ? rows - l.fullRows : 0;
    if (m_nFirstRow > m_nMaxFirstRow) m_nFirstRow = m_nMaxFirstRow;
    m_nMaxHScrollPos = total > rc.Width() ? total - rc.Width() : 0;
    if (m_nHScrollPos > m_nMaxHScrollPos) m_nHScrollPos = m_nMaxHScrollPos;
    // Posted rather than done now: RecalcLayout also runs during painting, and showing a scroll
    // bar changes the client area.
    if (m_hWnd) PostMessage(WM_HEXEDIT_UPDATESCROLL);
}

void CHexEditBase::UpdateScrollBars()
{
    // A single-line view never has scroll bars.
    if (!m_hWnd || !IsMultiLine()) return;
    const Layout& l = m_layout;
    SCROLLINFO si = {};
    si.cbSize = sizeof(si);
    if (m_nMaxFirstRow > 0) {
        if (m_nFirstRow > m_nMaxFirstRow) m_nFirstRow = m_nMaxFirstRow;
        ::ShowScrollBar(m_hWnd, SB_VERT, TRUE);
        ::EnableScrollBar(m_hWnd, SB_VERT, ESB_ENABLE_BOTH);
        si.fMask = SIF_ALL;
        si.nMin = 0;
        // nMax is the largest first row plus the page minus 1, so the thumb moves over
        // 0..m_nMaxFirstRow: a maximum of 1 and a page of 6 give nMax 6.
        si.nMax = (int)(m_nMaxFirstRow + l.fullRows - 1);
        si.nPage = (UINT)l.fullRows;
        si.nPos = (int)m_nFirstRow;
        ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
    } else {
        ::ShowScrollBar(m_hWnd, SB_VERT, FALSE);
    }
    if (m_nMaxHScrollPos > 0) {
        ::ShowScrollBar(m_hWnd, SB_HORZ, TRUE);
        ::EnableScrollBar(m_hWnd, SB_HORZ, ESB_ENABLE_BOTH);
        si.fMask = SIF_ALL;
        si.nMin = 0;
        // The same scheme in pixels: the page is the data width and the range ends at the largest
        // horizontal offset.
        si.nMax = (int)(m_nMaxHScrollPos + l.dataRect.Width() - 1);
        si.nPage = (UINT)l.dataRect.Width();
        si.nPos = (int)m_nHScrollPos;
        ::SetScrollInfo(m_hWnd, SB_HORZ, &si, TRUE);
    } else {
        ::ShowScrollBar(m_hWnd, SB_HORZ, FALSE);
    }
}

LRESULT CHexEditBase::OnUpdateScroll(WPARAM, LPARAM)
{
    UpdateScrollBars();
    return 0;
}

void CHexEditBase::OnSize(UINT, int, int)
{
    // The default handling runs first; the layout is then rebuilt at once with a window DC rather
    // than at the next paint.
    Default();
    HDC hDC = ::GetDC(m_hWnd);
    RecalcLayout(hDC);
    ::ReleaseDC(m_hWnd, hDC);
    SetEditCaretPos(m_nCaretOffset, m_bHighNibble);
    UpdateScrollBars();
}

LRESULT CHexEditBase::OnSetFontMsg(WPARAM wParam, LPARAM lParam)
{
    HFONT hFont = (HFONT)wParam;
    LOGFONTW lf;
    // Only fixed-pitch fonts are taken, since the layout assumes one width for every character.
    // The control makes and owns its own copy of the font.
    if (hFont && ::GetObjectW(hFont, sizeof(lf), &lf) == sizeof(lf) && (lf.lfPitchAndFamily & 3) == FIXED_PITCH) {
        if (m_bOwnsFont && m_hFont) ::DeleteObject(m_hFont);
        m_hFont = ::CreateFontIndirectW(&lf);
        m_bOwnsFont = m_hFont != nullptr;
    }
    // With no usable font, the stock system fixed font is used and is not owned.
    if (!m_hFont) {
        m_hFont = (HFONT)::GetStockObject(SYSTEM_FIXED_FONT);
        m_bOwnsFont = false;
    }
    m_bRecalc = true;
    // WM_SETFONT's lParam is the redraw flag.
    if (lParam) Invalidate(FALSE);
    return 0;
}

LRESULT CHexEditBase::OnGetFontMsg(WPARAM, LPARAM) { return (LRESULT)m_hFont; }

// ---- Painting ---------------------------------------------------------------

void CHexEditBase::OnPaint()
{
    PAINTSTRUCT ps;
    HDC hPaint = ::BeginPaint(m_hWnd, &ps);
    CRect client;
    GetClientRect(&client);
    // All drawing goes to an off-screen bitmap, which is copied to the window in one BitBlt.
    HDC hMem = ::CreateCompatibleDC(hPaint);
    HBITMAP hBitmap = ::CreateCompatibleBitmap(hPaint, std::max(1, client.Width()), std::max(1, client.Height()));
    HGDIOBJ hOldBitmap = ::SelectObject(hMem, hBitmap);
    HGDIOBJ hOldFont = ::SelectObject(hMem, m_hFont);
    // The layout is measured on the memory DC that already has the font selected.
    if (m_bRecalc) RecalcLayout(hMem);

    HBRUSH hBk = ::CreateSolidBrush(m_crControlBk);
    ::FillRect(hMem, &client, hBk);
    ::DeleteObject(hBk);

    // A view too low for any row (its window shrunk to a few pixels) paints
    // only its background: there is no byte to show.
    if (HasData() && m_layout.visibleRows > 0) {
        const Layout& l = m_layout;
        CRect clip = l.dataRect;
        // The clip reaches 2 pixels past each side so that the highlight outline, which sits at L
        // - 2, is not cut.
        clip.left -= 2, clip.right += 2;
        ::IntersectClipRect(hMem, clip.left, clip.top, clip.right, clip.bottom);
        // 64-bit, so a first row far down multiplied by the row width cannot wrap.
        const unsigned long long first = (unsigned long long)m_nFirstRow * (UINT)l.bytesPerRow;
        if (first < m_nLength) {
            const unsigned long long end = first + (unsigned long long)l.visibleRows * (UINT)l.bytesPerRow;
            // At least the first row's byte: first < length and end > first.
            const UINT last = (UINT)(std::min<unsigned long long>(end, m_nLength) - 1);
            if (m_bShowAddress) PaintAddresses(hMem, (UINT)first, last);
            PaintHex(hMem, (UINT)first, last);
            // With both text columns on, ASCII is drawn.
            if (m_bShowAscii)
                PaintText(hMem, (UINT)first, last, true);
            else if (m_bShowAnsi)
                PaintText(hMem, (UINT)first, last, false);
        }
        ::SelectClipRgn(hMem, nullptr);
    }

    ::BitBlt(hPaint, 0, 0, client.Width(), client.Height(), hMem, 0, 0, SRCCOPY);
    ::SelectObject(hMem, hOldFont);
    ::SelectObject(hMem, hOldBitmap);
    ::DeleteObject(hBitmap);
    ::DeleteDC(hMem);
    ::EndPaint(m_hWnd, &ps);
}

void CHexEditBase::PaintAddresses(HDC hDC, UINT firstByte, UINT lastByte)
{
    const Layout& l = m_layout;
    // Every column moves left by the horizontal scroll position.
    int x = l.dataRect.left + l.addressX - (int)m_nHScrollPos;
    RECT fill = {x, l.dataRect.top, x + l.addressWidth - 3, l.dataRect.bottom};
    HBRUSH hBrush = ::CreateSolidBrush(m_crAddressBk);
    ::FillRect(hDC, &fill, hBrush);
    ::DeleteObject(hBrush);
    ::SetTextColor(hDC, m_crAddressText);
    ::SetBkMode(hDC, OPAQUE);
    ::SetBkColor(hDC, m_crAddressBk);
    wchar_t format[16];
    // Builds "%0NX" with N capped at 31 so that the text fits its buffer: 8 digits give "%08X",
    // printing offset 0x20 as "00000020".
    swprintf(format, 16, L"%%0%uX", (unsigned)std::min<BYTE>(m_nAddressDigits, 31));
    int row = 0;
    // The same rows as the hex column: none when the range is empty, and the
    // last row ends the loop before the offset could run past the 32-bit range.
    for (UINT offset = firstByte; offset <= lastByte; offset += (UINT)l.bytesPerRow, ++row) {
        wchar_t text[32];
        int n = swprintf(text, 32, format, offset);
        if (n < 0) n = 31;
        RECT rc = {x, l.dataRect.top + row * l.lineHeight, x + l.addressWidth, l.dataRect.top + (row + 1) * l.lineHeight};
        ::DrawTextW(hDC, text, n, &rc, DT_SINGLELINE | DT_NOPREFIX);
        if (lastByte - offset < (UINT)l.bytesPerRow) break;
    }
}

// Fills pts with a closed outline of the highlight in the hex column and returns its point count,
// or 0 when the highlight is outside the view. Byte column k spans x from L + 3kw to L + (3k+2)w,
// rows are h high from T, and d and n are the begin and one-past-end offsets counted from the
// first visible byte. At most 8 points plus the closing one are written.
int CHexEditBase::BuildHighlightOutline(POINT* pts) const
{
    const Layout& l = m_layout;
    const int c = l.bytesPerRow, w = l.charWidth, h = l.lineHeight;
    const int L = l.dataRect.left + l.hexX - (int)m_nHScrollPos;
    const int R = L + (3 * c - 1) * w;
    const int T = l.dataRect.top;
    const long long firstVisible = (long long)m_nFirstRow * c;
    long long d = (long long)m_nHighlightBegin - firstVisible;
    long long n = (long long)m_nHighlightEnd + 1 - firstVisible;
    // Nothing is drawn when the range ends before the first visible byte or starts after the
    // visible rows.
    if (n <= 0 || d >= (long long)l.visibleRows * c) return 0;
    // g, f are the begin's row and column, and r, e those of the end. A range that ends exactly at
    // a row's end counts as ending in its own row at column c rather than at column 0 of the next.
    long long g = d / c, f = d % c, r = n / c, e = n % c;
    if (r == g + 1 && e == 0) r = g, e = c;
    int count = 0;
    // A begin more than a row above the view puts the top edge just above the clipped area.
    if (g < -1) {
        pts[count++] = {L - 2, T - 1};
    } else {
        // Division truncates toward zero, so a begin less than a row above the view gives g 0 and
        // a negative f; it becomes row -1. Example with c = 16 and d = -3: f 13, g -1.
        if (f < 0 && g == 0) f += c, g = -1;
        int x = L - 2 + (f >= 0 ? (int)(3 * f * w) : 0);
        pts[count++] = {x, T + (int)(g + 1) * h};
        pts[count++] = {x, T + (int)g * h};
    }
    // The right edge of the end's last byte, column e - 1, plus 2 pixels.
    int m = L + (int)(3 * e - 1) * w + 2;
    if (r == g) {
        pts[count++] = {m, T + (int)r * h};
        pts[count++] = {m, T + (int)(r + 1) * h};
    } else {
        // Several rows: along the top to the right edge, down to row r, in to m when the last row
        // is partial, down again, then back along the bottom and up the left edge.
        int y0 = pts[count - 1].y;
        pts[count++] = {R + 1, y0};
        pts[count++] = {R + 1, T + (int)r * h};
        if (e > 0) {
            pts[count++] = {m, T + (int)r * h};
            pts[count++] = {m, T + (int)(r + 1) * h};
        }
        int yPrev = pts[count - 1].y;
        pts[count++] = {L - 2, yPrev};
        pts[count++] = {L - 2, pts[0].y};
    }
    // The first point is repeated so that Polyline closes the shape.
    pts[count] = pts[0];
    return count + 1;
}

void CHexEditBase::PaintHex(HDC hDC, UINT firstByte, UINT lastByte)
{
    static const char kDigits[] = "0123456789ABCDEF";
    const Layout& l = m_layout;
    const int x = l.dataRect.left + l.hexX - (int)m_nHScrollPos;
    RECT fill = {x, l.dataRect.top, x + l.hexWidth - 3, l.dataRect.bottom};
    HBRUSH hBrush = ::CreateSolidBrush(m_crHexBk);
    ::FillRect(hDC, &fill, hBrush);
    ::DeleteObject(hBrush);

    HPEN hPen = ::CreatePen(PS_SOLID, 1, m_crHighlightFrame);
    POINT outline[12];
    // The fill goes under the text, and the border is drawn again after the rows so that text
    // drawing cannot cover it.
    int outlinePoints = IsHighlighted() ? BuildHighlightOutline(outline) : 0;
    if (outlinePoints > 0) {
        HBRUSH hHigh = ::CreateSolidBrush(m_crHighlightBk);
        HGDIOBJ oldBrush = ::SelectObject(hDC, hHigh);
        HGDIOBJ oldPen = ::SelectObject(hDC, hPen);
        ::Polygon(hDC, outline, outlinePoints);
        ::SelectObject(hDC, oldPen);
        ::SelectObject(hDC, oldBrush);
        ::DeleteObject(hHigh);
    }

    ::SetBkMode(hDC, TRANSPARENT);
    const bool focused = ::GetFocus() == m_hWnd;
    // An unfocused single-line view hides its selection; a multi-line view shows it in the
    // no-focus colours.
    const bool showSelection = IsSelection() && (focused || IsMultiLine());
    char line[MAX_BYTES_PER_ROW * 3 + 1];
    int row = 0;
    for (UINT rowStart = firstByte; rowStart <= lastByte; rowStart += (UINT)l.bytesPerRow, ++row) {
        UINT rowLast = std::min(lastByte, rowStart + (UINT)l.bytesPerRow - 1);
        int len = 0;
        for (UINT i = rowStart; i <= rowLast; ++i) {
            line[len++] = kDigits[m_pData[i] >> 4];
            line[len++] = kDigits[m_pData[i] & 15];
            line[len++] = ' ';
        }
        // Every row holds at least one byte, so len is at least 2 after dropping the blank.
        --len;  // the last blank
        int top = l.dataRect.top + row * l.lineHeight;
        RECT rc = {x, top, x + l.hexWidth, top + l.lineHeight};
        ::SetTextColor(hDC, m_crHexText);
        DrawAnsi(hDC, line, len, &rc);

        // A range's part of this row, as character positions [from, to).
        auto part = [&](UINT begin, UINT end, int& from, int& to) {
            if (end < rowStart || begin > rowLast) return false;
            // Example: for row 16..31 with range 18..20, from is 6 and to is 14, covering "xx xx
            // xx".
            from = begin <= rowStart ? 0 : (int)(begin - rowStart) * 3;
            to = end > rowLast ? len : (int)(end - rowStart) * 3 + 2;
            return true;
        };
        int from, to;
        if (IsHighlighted() && part(m_nHighlightBegin, m_nHighlightEnd, from, to)) {
            RECT hr = {x + from * l.charWidth, top, x + to * l.charWidth, top + l.lineHeight};
            // The clip is narrowed only for this redraw and restored after it.
            int saved = ::SaveDC(hDC);
            ::IntersectClipRect(hDC, hr.left, hr.top, hr.right, hr.bottom);
            ::SetTextColor(hDC, m_crHighlightText);
            DrawAnsi(hDC, line + from, to - from, &hr);
            ::RestoreDC(hDC, saved);
        }
        if (showSelection && part(m_nSelectionBegin, m_nSelectionEnd, from, to)) {
            RECT sr = {x + from * l.charWidth, top + 1, x + to * l.charWidth + 1, top + l.lineHeight};
            HBRUSH hSel = ::CreateSolidBrush(focused ? m_crSelFocusBk : m_crSelNoFocusBk);
            ::FillRect(hDC, &sr, hSel);
            ::DeleteObject(hSel);
            ::SetTextColor(hDC, focused ? m_crSelFocusText : m_crSelNoFocusText);
            RECT tr = {sr.left, top, sr.right, top + l.lineHeight};
            DrawAnsi(hDC, line + from, to - from, &tr);
        }
        // The loop stops on the last row itself, as in PaintAddresses, so rowStart never steps
        // past the 32-bit range.
        if (rowLast == lastByte) break;
    }
    if (outlinePoints > 0) {
        HGDIOBJ oldPen = ::SelectObject(hDC, hPen);
        ::Polyline(hDC, outline, outlinePoints);
        ::SelectObject(hDC, oldPen);
    }
    ::DeleteObject(hPen);
}

void CHexEditBase::PaintText(HDC hDC, UINT firstByte, UINT lastByte, bool bAscii)
{
    const Layout& l = m_layout;
    const int x = l.dataRect.left + l.textX - (int)m_nHScrollPos;
    RECT fill = {x, l.dataRect.top, x + l.textWidth, l.dataRect.bottom};
    HBRUSH hBrush = ::CreateSolidBrush(m_crTextBk);
    ::FillRect(hDC, &fill, hBrush);
    ::DeleteObject(hBrush);
    ::SetBkMode(hDC, OPAQUE);
    ::SetBkColor(hDC, m_crTextBk);
    ::SetTextColor(hDC, m_crTextText);
    char line[MAX_BYTES_PER_ROW + 1];
    int row = 0;
    for (UINT rowStart = firstByte; rowStart <= lastByte; rowStart += (UINT)l.bytesPerRow, ++row) {
        UINT rowLast = std::min(lastByte, rowStart + (UINT)l.bytesPerRow - 1);
        int len = 0;
        for (UINT i = rowStart; i <= rowLast; ++i) {
            BYTE b = m_pData[i];
            // ASCII uses isprint; ANSI shows 32..126, 145, 146 and 160 and above. Every other byte
            // shows as '.'.
            bool shown = bAscii ? isprint(b) != 0
                                : ((b >= 32 && b <= 126) || b == 145 || b == 146 || b >= 160);
            line[len++] = shown ? (char)b : '.';
        }
        int top = l.dataRect.top + row * l.lineHeight;
        RECT rc = {x, top, x + l.textWidth, top + l.lineHeight};
        DrawAnsi(hDC, line, len, &rc);
        if (rowLast == lastByte) break;
    }
}
