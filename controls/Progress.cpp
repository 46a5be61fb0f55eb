/*
 * Paints a progress bar into a CMemDC. It draws the background by brush or colour, then a filled
 * span scaled from the position (a brush fill or a CGradient run), then optional text formatted by
 * FormatProgressValue and clipped to the bar. Position changes go through SetPosInternal, which
 * clamps to the range and lets OnPosChanging refuse them. In snake style, SetPos and OffsetPos go
 * through StepSnake instead, which also moves a tail m_nTailSize behind the head. Draw reads the
 * atomic position and tail once, so one paint uses a consistent pair.
 */
#include "Progress.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cwchar>

#include "DrawGdiX.h"
#include "MemDC.h"

namespace {

const COLORREF kNoBackground = 0xFFFFFFFF;

// Differences are taken in long long so a range from INT_MIN to INT_MAX does not overflow, and an
// empty range counts as 1 to keep the divisions defined.
long long RangeWidth(int nLower, int nUpper)
{
    long long range = (long long)nUpper - (long long)nLower;
    return range == 0 ? 1 : range;
}

}  // namespace

// Only the first %d takes the value, and %% gives one percent sign; any other sequence is copied
// as it stands. Example: "%d of %d%%" with 42 yields "42 of %d%".
CString FormatProgressValue(const CString& strFormat, int nValue)
{
    CString out;
    LPCWSTR p = strFormat;
    int n = strFormat.GetLength();
    bool bValueUsed = false;
    for (int i = 0; i < n; ++i) {
        if (p[i] == L'%' && i + 1 < n) {
            if (p[i + 1] == L'%') {
                out += L'%';
                ++i;
                continue;
            }
            if (p[i + 1] == L'd' && !bValueUsed) {
                wchar_t digits[16];
                swprintf(digits, 16, L"%d", nValue);
                out += digits;
                bValueUsed = true;
                ++i;
                continue;
            }
        }
        out += p[i];
    }
    return out;
}

CProgress::CProgress()
    : m_crTextOnBar(::GetSysColor(COLOR_CAPTIONTEXT)), m_crTextOnBk(::GetSysColor(COLOR_BTNTEXT))
{
    SetColors(2, (COLORREF)0xBD7139, (COLORREF)0xBD7139);
}

// Example: position 30 in 0..200 over 150 pixels gives 30 * 150 / 200 = 22, truncated; the product
// is formed in 64 bits.
int CProgress::ScaleToLength(int nPos, int nLower, int nUpper, int nLength)
{
    long long done = (long long)nPos - (long long)nLower;
    return (int)(done * (long long)nLength / RangeWidth(nLower, nUpper));
}

void CProgress::Draw(CDC* pDC, const CRect& rect, BOOL bDirect)
{
    if (!pDC) return;
    // The clip region is kept relative to the bar, so it is moved to the rectangle's corner on
    // each paint.
    if (m_rgnClip.m_hObject) {
        pDC->SelectClipRgn(&m_rgnClip);
        ::OffsetClipRgn(pDC->m_hDC, rect.left, rect.top);
    }
    // One read of the values a worker may change while this paints.
    int nPos = m_nPos.load();
    int nTail = m_nTail.load();
    int nLower = m_nLower, nUpper = m_nUpper;

    // With neither a brush nor a colour, the target's pixels are copied into the off-screen bitmap
    // so the bar is drawn over them.
    BOOL bCopyBk = !m_pBkBrush && m_crBk == kNoBackground;
    CMemDC memDC(pDC, &rect, bCopyBk, FALSE, bDirect);
    ProgressDrawInfo info{&memDC, 0, rect, nPos, nLower, nUpper};
    if (m_pBkBrush)
        memDC.FillRect(&info.rcBar, m_pBkBrush);
    else if (m_crBk != kNoBackground)
        memDC.FillSolidRect(&info.rcBar, m_crBk);

    info.rcBar.left += m_rcBorders.left;
    info.rcBar.top += m_rcBorders.top;
    info.rcBar.right -= m_rcBorders.right;
    info.rcBar.bottom -= m_rcBorders.bottom;
    // A position outside the range leaves only the background, which CMemDC still copies out.
    if (nPos < nLower || nPos > nUpper) return;

    info.dwStyle = GetBarStyle();
    int length = (info.dwStyle & PBS_X_VERTICAL) ? info.rcBar.Height() : info.rcBar.Width();
    if (length < 0) length = 0;
    CRect filled(0, 0, ScaleToLength(nPos, nLower, nUpper, length), 0);
    // In snake style the filled span starts at the tail, raised to at least the lower limit, and
    // never starts past the head.
    if (info.dwStyle & PBS_X_SNAKE) filled.left = ScaleToLength(nTail < nLower ? nLower : nTail, nLower, nUpper, length);
    if (filled.left > filled.right) filled.left = filled.right;

    if (m_pBarBrush) {
        CRect r = GetPartRect(info, filled);
        memDC.FillRect(&r, m_pBarBrush);
    } else {
        // A rubber bar squeezes the whole gradient into the filled span; otherwise the gradient
        // spans the full length and the filled part shows its own slice of it.
        CRect gradient = (info.dwStyle & PBS_X_RUBBER_BAR) ? filled : CRect(0, 0, length, 0);
        BOOL bReverse = (info.dwStyle & PBS_X_REVERSE) != 0;
        if (info.dwStyle & PBS_X_VERTICAL)
            SetDirection(bReverse ? DIR_TOP_TO_BOTTOM : DIR_BOTTOM_TO_TOP);
        else
            SetDirection(bReverse ? DIR_RIGHT_TO_LEFT : DIR_LEFT_TO_RIGHT);
        // The animation shift counts in range units and is scaled here to pixels of the gradient's
        // width.
        int shift = (int)((long long)gradient.Width() * m_nAnimShift / RangeWidth(nLower, nUpper));
        if (filled.right > filled.left)
            CGradient::Draw(&memDC, GetPartRect(info, gradient), filled.left - gradient.left,
                            filled.right - gradient.left, shift);
    }
    DrawText(info, CRect(0, 0, length, 0), filled);
}

// Example: for a 100-pixel-wide bar at x = 0, a part from 0 to 30 gives 0..30, or 70..100 when
// reversed; vertical bars count from the bottom unless reversed.
CRect CProgress::GetPartRect(const ProgressDrawInfo& info, const CRect& rcPart) const
{
    const CRect& bar = info.rcBar;
    CRect r = bar;
    BOOL bReverse = (info.dwStyle & PBS_X_REVERSE) != 0;
    int size = rcPart.right - rcPart.left;
    if (info.dwStyle & PBS_X_VERTICAL) {
        r.top = bReverse ? bar.top + rcPart.left : bar.top + bar.Height() - rcPart.right;
        r.bottom = r.top + size;
    } else {
        r.left = bReverse ? bar.left + bar.Width() - rcPart.right : bar.left + rcPart.left;
        r.right = r.left + size;
    }
    return r;
}

void CProgress::SetRange(int nLower, int nUpper)
{
    if (nLower > nUpper) {
        int t = nLower;
        nLower = nUpper;
        nUpper = t;
    }
    m_nLower = nLower;
    m_nUpper = nUpper;
    // The snake's tail is a fifth of the range: 0..200 gives 40.
    m_nTailSize = (int)((double)((long long)nUpper - (long long)nLower) * 0.2);
    SetPosInternal(m_nPos.load(), FALSE);
}

int CProgress::SetPos(int nPos)
{
    int old = m_nPos.load();
    if (IsSnake())
        StepSnake(nPos, FALSE);
    else
        SetPosInternal(nPos, FALSE);
    return old;
}

int CProgress::OffsetPos(int nDelta)
{
    int old = m_nPos.load();
    // Outside snake style, a bar already at its upper limit does not move; otherwise the sum is
    // clamped to int before SetPosInternal clamps it to the range.
    if (IsSnake())
        StepSnake(nDelta, TRUE);
    else if (old != m_nUpper)
        SetPosInternal((int)std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, (long long)old + nDelta)), FALSE);
    return old;
}

int CProgress::SetStep(int nStep)
{
    int old = m_nStep;
    m_nStep = nStep;
    return old;
}

void CProgress::SetPosInternal(int nPos, BOOL bForce)
{
    if (nPos < m_nLower) nPos = m_nLower;
    if (nPos > m_nUpper) nPos = m_nUpper;
    int old = m_nPos.load();
    // An unchanged position calls neither OnPosChanging nor OnPosChanged.
    if (nPos == old) return;
    if (bForce || OnPosChanging(old, nPos)) {
        m_nPos.store(nPos);
        OnPosChanged(nPos);
    }
}

BOOL CProgress::StepSnake(int nValue, BOOL bRelative)
{
    if (!(GetBarStyle() & PBS_X_SNAKE)) return FALSE;
    long long head = nValue;
    if (bRelative) {
        long long current = m_nPos.load();
        // When the head has reached the upper limit but the tail is still closer than m_nTailSize,
        // stepping continues from a virtual head past the limit, so the tail keeps moving.
        // Example: range 0..200, tail size 40, head 200 and tail 170 give a virtual head of 210.
        if (current == m_nUpper && current - m_nTail.load() < m_nTailSize) current = (long long)m_nTail.load() + m_nTailSize;
        // The step's sign is dropped, so negative steps also move forward.
        head = current + std::llabs((long long)nValue);
    }
    // A head beyond the upper limit plus the tail size restarts at 0, and the tail is then clamped
    // to the lower limit.
    if (head > (long long)m_nUpper + m_nTailSize) head = 0;
    long long tail = head - m_nTailSize;
    if (tail < m_nLower) tail = m_nLower;
    m_nTail.store((int)tail);
    SetPosInternal((int)std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, head)), FALSE);
    return TRUE;
}

void CProgress::SetTextFormat(LPCWSTR lpszFormat, DWORD dwMode)
{
    // An empty format or a zero mode turns the text off entirely.
    if (!lpszFormat || !*lpszFormat || dwMode == 0) {
        dwMode = 0;
        lpszFormat = L"";
    }
    ModifyBarStyle(PBS_X_TEXT_MODE, dwMode & PBS_X_TEXT_MODE);
    m_strTextFormat = lpszFormat;
}

void CProgress::ShowPercentText(BOOL bShow)
{
    if (bShow)
        SetTextFormat(L"%d%%", PBS_X_SHOW_PERCENT);
    else
        SetTextFormat(nullptr, PBS_X_SHOW_PERCENT);
}

void CProgress::SetSnake(BOOL bOn)
{
    if (bOn)
        ModifyBarStyle(0, PBS_X_SNAKE | PBS_X_RUBBER_BAR);
    else
        ModifyBarStyle(PBS_X_SNAKE | PBS_X_RUBBER_BAR, 0);
}

BOOL CProgress::SetClipRegion(HRGN hRgn)
{
    m_rgnClip.DeleteObject();
    if (!hRgn) return TRUE;
    // The region is attached, so this object holds it from here on and deletes it when it is
    // replaced.
    return m_rgnClip.Attach(hRgn);
}

void CProgress::Animate(int nAmount)
{
    long long range = (long long)m_nUpper - (long long)m_nLower;
    long long modulus = (long long)((double)range * (double)GetStretch());
    if (modulus <= 0) {
        m_nAnimShift = 0;
        return;
    }
    // Example: a range of 100 with a stretch of 2 gives a modulus of 200, so a shift of 190
    // advanced by 20 becomes 10.
    m_nAnimShift = (int)(((long long)m_nAnimShift + nAmount) % modulus);
}

float CProgress::GetTextValue(const ProgressDrawInfo& info)
{
    DWORD mode = info.dwStyle & PBS_X_TEXT_MODE;
    if (mode == PBS_X_SHOW_PERCENT) {
        long long range = (long long)info.nUpper - (long long)info.nLower;
        if (range == 0) return 0.0f;
        // In double: the product does not round up to the next whole percent.
        double percent = (double)((long long)info.nPos - (long long)info.nLower) * 100.0 / (double)range;
        // The percentage is truncated: position 1 in 0..3 is 33.33 percent and shows as 33.
        return (float)(long long)percent;
    }
    if (mode == PBS_X_SHOW_POSITION) return (float)info.nPos;
    return 0.0f;
}

CString CProgress::FormatText(const ProgressDrawInfo& info, const CString& strFormat, float fValue)
{
    DWORD mode = info.dwStyle & PBS_X_TEXT_MODE;
    CString format = strFormat;
    if (format.IsEmpty()) {
        if (mode == PBS_X_SHOW_PERCENT)
            format = L"%d%%";
        else if (mode == PBS_X_SHOW_POSITION)
            format = L"%d";
        else
            return CString();
    }
    return FormatProgressValue(format, (int)fValue);
}

void CProgress::DrawText(const ProgressDrawInfo& info, const CRect& rcWhole, const CRect& rcFilled)
{
    DWORD mode = info.dwStyle & PBS_X_TEXT_MODE;
    if (mode == 0) return;
    CString text = FormatText(info, m_strTextFormat, GetTextValue(info));
    if (text.IsEmpty()) return;
    CDC* pDC = info.pDC;

    CFontSelector font(pDC);
    if (m_hFont) font.Select(m_hFont);
    CTextColorHolder color(pDC, m_crTextOnBar);
    CBkModeHolder bkMode(pDC, TRANSPARENT);
    CTextAlignHolder align(pDC, TA_BOTTOM | TA_CENTER);
    POINT ptOrg = {};
    ::GetWindowOrgEx(pDC->m_hDC, &ptOrg);
    CPoint windowOrg(ptOrg.x, ptOrg.y);

    int angle = 0;
    if (m_hFont) {
        LOGFONTW lf = {};
        if (::GetObjectW(m_hFont, sizeof(lf), &lf)) angle = lf.lfEscapement / 10;
    }
    CSize ext = pDC->GetTextExtent(text);
    int W = 0, H = 0, offX = 0, offY = 0;
    // Only the four right angles set an offset; any other escapement leaves the text unshifted.
    switch (angle) {
    case 0: W = ext.cx; H = ext.cy; offX = 0; offY = ext.cy; break;
    case 90: W = ext.cy; H = ext.cx; offX = ext.cy; offY = 0; break;
    case 180: W = ext.cx; H = ext.cy; offX = 0; offY = -ext.cy; break;
    case 270: W = ext.cy; H = ext.cx; offX = -ext.cy; offY = 0; break;
    default: break;
    }
    BOOL bVertical = (info.dwStyle & PBS_X_VERTICAL) != 0;
    // Example: a 100-pixel rectangle and 30-pixel text put the origin at 50, the centre; TEXT_LEFT
    // subtracts 70 from the offset, moving it to 15, so the centred text spans 0 to 30.
    auto moveOrigin = [&](const CRect& r) {
        int ox = offX, oy = offY;
        int RW = r.Width(), RH = r.Height();
        if (info.dwStyle & PBS_X_TEXT_LEFT) ox -= RW - W;
        if (info.dwStyle & PBS_X_TEXT_RIGHT) ox += RW - W;
        if (info.dwStyle & PBS_X_TEXT_TOP) oy -= RH - H;
        if (info.dwStyle & PBS_X_TEXT_BOTTOM) oy += RH - H;
        ::SetViewportOrgEx(pDC->m_hDC, r.left + (RW + ox) / 2, r.top + (RH + oy) / 2, nullptr);
    };
    POINT ptOldViewport = {};
    ::GetViewportOrgEx(pDC->m_hDC, &ptOldViewport);
    if (info.dwStyle & PBS_X_TEXT_ON_BAR) {
        CRect r = GetPartRect(info, rcFilled);
        int filledLength = rcFilled.right - rcFilled.left;
        // Text on the bar is drawn only when it fits inside the filled length.
        if ((bVertical ? H : W) <= filledLength) {
            moveOrigin(r);
            DrawClippedText(info, rcFilled, text, windowOrg);
        }
    } else {
        moveOrigin(info.rcBar);
        color.Set(m_crTextOnBk);
        ::SetTextColor(pDC->m_hDC, m_crTextOnBk);
        // The text is drawn twice: first in the background colour across the whole bar, then in
        // the bar colour clipped to the filled part, so it changes colour where the bar covers it.
        DrawClippedText(info, rcWhole, text, windowOrg);
        if (m_crTextOnBk != m_crTextOnBar) {
            ::SetTextColor(pDC->m_hDC, m_crTextOnBar);
            DrawClippedText(info, rcFilled, text, windowOrg);
        }
    }
    ::SetViewportOrgEx(pDC->m_hDC, ptOldViewport.x, ptOldViewport.y, nullptr);
}

void CProgress::DrawClippedText(const ProgressDrawInfo& info, const CRect& rcPart, const CString& strText,
                                const CPoint& ptWindowOrg)
{
    CRect r = GetPartRect(info, rcPart);
    if (r.Width() <= 0 || r.Height() <= 0) return;
    // The part's rectangle is offset by the negative window origin before it becomes the clip
    // region; TextOut at (0,0) then lands at the viewport origin that moveOrigin placed.
    r.OffsetRect(-ptWindowOrg.x, -ptWindowOrg.y);
    CRgn rgn;
    rgn.CreateRectRgnIndirect(&r);
    info.pDC->SelectClipRgn(&rgn);
    info.pDC->TextOut(0, 0, strText);
    info.pDC->SelectClipRgn(nullptr);
}
