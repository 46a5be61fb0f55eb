/*
 * Draws a multi-stop colour gradient as a run of solid bands. The colour stops and their
 * percentage shares are kept normalised to 100 by the setters. Draw asks MakeBands for the range
 * it needs; MakeBands rotates the result of MakeSegmentBands, which in turn splits each segment
 * into ramps with MakeRampBands. On palette devices the number of distinct colours is capped, and
 * a cached logical palette is built from the same band code; any change to the colours drops that
 * cache.
 */
#include "Gradient.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <vector>

namespace {

// 0x02000000 marks a COLORREF as an index into the selected logical palette's
// nearest colour (PALETTERGB).
const COLORREF kPaletteRelative = 0x02000000;

}  // namespace

void CGradient::SetColors(int nCount, ...)
{
    std::vector<COLORREF> colors;
    va_list args;
    va_start(args, nCount);
    // Reads exactly nCount COLORREF arguments; the caller must pass that many.
    for (int i = 0; i < nCount; ++i) colors.push_back(va_arg(args, COLORREF));
    va_end(args);
    SetColors(colors);
}

void CGradient::SetColors(const std::vector<COLORREF>& colors)
{
    // With fewer than two colours the colours, shares and palette are all left unchanged.
    if (colors.size() < 2) return;  // at least two stops make a gradient
    m_colors = colors;
    // Resets the shares to equal parts: four colours give three shares of 33.33 each.
    m_shares.assign(colors.size() - 1, 100.0 / (double)(colors.size() - 1));
    // Drops the cached palette so the next GetPalette builds one from the new colours.
    m_palette.DeleteObject();
}

void CGradient::GetColors(COLORREF& crFirst, COLORREF& crSecond) const
{
    if (m_colors.empty()) {
        // (COLORREF)-1 in both outputs means there are no colours.
        crFirst = crSecond = (COLORREF)-1;
        return;
    }
    crFirst = m_colors[0];
    crSecond = m_colors.size() > 1 ? m_colors[1] : m_colors[0];
}

void CGradient::AddColor(COLORREF cr)
{
    m_colors.push_back(cr);
    if (m_colors.size() < 2) return;
    // The first pair takes the whole length; later ones get the same share as
    // each existing pair, so equal shares stay equal after normalising.
    size_t nBefore = m_shares.size();
    // Example: three colours with shares [50, 50]; adding a fourth pushes 100/2 = 50, giving [50,
    // 50, 50], which normalises to 33.3 each. When a second colour is added, nBefore is 0 and the
    // single share is 100.
    m_shares.push_back(nBefore == 0 ? 100.0 : 100.0 / (double)nBefore);
    NormalizeSegments();
    m_palette.DeleteObject();
}

BOOL CGradient::SetSegments(const std::vector<double>& shares)
{
    if (m_colors.size() < 2 || shares.size() != m_colors.size() - 1) return FALSE;
    double sum = 0.0;
    for (double s : shares) {
        if (s < 0.0) return FALSE;
        sum += s;
    }
    // Written as a negation so that a NaN sum is refused as well as a zero sum.
    if (!(sum > 0.0)) return FALSE;
    m_shares = shares;
    return NormalizeSegments();
}

BOOL CGradient::NormalizeSegments()
{
    // The shares must be exactly one fewer than the colours.
    if (m_colors.empty() || m_shares.size() != m_colors.size() - 1) return FALSE;
    double sum = 0.0;
    for (double s : m_shares) sum += s;
    if (!(sum > 0.0)) return FALSE;  // nothing to scale: keep the shares as they are
    // Example: [1, 3] sums to 4 and becomes [25, 75].
    for (double& s : m_shares) s = s * 100.0 / sum;
    return TRUE;
}

// Values below 1 are clamped to 1, so the gradient is never compressed.
void CGradient::SetStretch(float fStretch) { m_fStretch = fStretch < 1.0f ? 1.0f : fStretch; }

// For the reversed directions, positions are counted from the far edge: width 100, from 10 to 30,
// right to left gives left+70 to left+90. An nTo of -1 means the full length.
CRect CGradient::GetBandRect(const CRect& rect, int nFrom, int nTo) const
{
    CRect r = rect;
    if (m_nDirection == DIR_LEFT_TO_RIGHT || m_nDirection == DIR_RIGHT_TO_LEFT) {
        int width = rect.Width();
        if (nTo == -1) nTo = width;
        r.left = m_nDirection == DIR_LEFT_TO_RIGHT ? rect.left + nFrom : rect.left + width - nTo;
        r.right = r.left + (nTo - nFrom);
    } else {
        int height = rect.Height();
        if (nTo == -1) nTo = height;
        r.top = m_nDirection == DIR_TOP_TO_BOTTOM ? rect.top + nFrom : rect.top + height - nTo;
        r.bottom = r.top + (nTo - nFrom);
    }
    return r;
}

void CGradient::Draw(CDC* pDC, const CRect& rect, int nStart, int nEnd, int nShift)
{
    if (!pDC || m_colors.empty()) return;
    BOOL bPaletteDevice = (pDC->GetDeviceCaps(RASTERCAPS) & RC_PALETTE) != 0;
    // A non-palette device with fewer than 8 bits per pixel gets a solid fill in the first colour.
    if (!bPaletteDevice && pDC->GetDeviceCaps(BITSPIXEL) * pDC->GetDeviceCaps(PLANES) < 8) {
        pDC->FillSolidRect(GetBandRect(rect, nStart, nEnd), m_colors[0]);
        return;
    }
    int total = (m_nDirection == DIR_TOP_TO_BOTTOM || m_nDirection == DIR_BOTTOM_TO_TOP) ? rect.Height() : rect.Width();
    if (nEnd == -1) nEnd = total;
    // The range is checked against the real length; stretching then lengthens the gradient. For
    // example, width 200 at stretch 1.5 computes 300 pixels, and only the requested part of the
    // first 200 is drawn.
    if (total < nEnd || nStart < 0 || nStart > nEnd) return;
    total = (int)((float)total * (m_fStretch < 1.0f ? 1.0f : m_fStretch));

    // Only palette devices cap the number of distinct colours; the cap is split across segments in
    // MakeSegmentBands.
    UINT limit = bPaletteDevice ? kPaletteColors : 0xFFFFFFFFu;
    CGradientBandList bands;
    MakeBands(bands, nShift, total, nStart, nEnd, limit);

    HPALETTE hOldPalette = nullptr;
    BOOL bPaletteSelected = FALSE;
    if (bPaletteDevice && m_bUsePalette) {
        CPalette* pPalette = GetPalette();
        if (pPalette && pPalette->m_hObject) {
            // The gradient palette is selected as foreground and realised; at the end the old
            // palette goes back in background mode.
            hOldPalette = pDC->SelectPalette((HPALETTE)pPalette->m_hObject, FALSE);
            pDC->RealizePalette();
            bPaletteSelected = TRUE;
        }
    }
    int pos = nStart;
    // Bands are laid end to end starting at nStart, and GetBandRect maps each one into place for
    // the current direction.
    for (const GradientBand& band : bands) {
        int next = pos + band.length;
        CRect r = GetBandRect(rect, pos, next);
        if (bPaletteDevice) {
            // The palette-relative flag makes the brush use the nearest entry of the selected
            // palette.
            CBrush brush(bPaletteSelected ? (band.color | kPaletteRelative) : band.color);
            pDC->FillRect(&r, &brush);
        } else {
            pDC->FillSolidRect(&r, band.color);
        }
        pos = next;
    }
    if (bPaletteSelected) pDC->SelectPalette(hOldPalette, TRUE);
}

void CGradient::MakeBands(CGradientBandList& bands, int nShift, int nTotal, int nStart, int nEnd, UINT nLimit)
{
    if (nTotal <= 0) {
        nShift = 0;
    } else {
        // The shift is wrapped into 0..total-1: with a total of 300, a shift of -50 becomes 250.
        nShift %= nTotal;
        if (nShift < 0) nShift += nTotal;
    }
    if (nShift == 0 || m_colors.size() < 2) {
        MakeSegmentBands(bands, nTotal, nStart, nEnd, nLimit);
        return;
    }
    if (nEnd == -1) nEnd = nTotal;
    CGradientBandList full;
    MakeSegmentBands(full, nTotal, 0, -1, nLimit);
    // Rotating a single band changes nothing visible, so the first colour fills the whole range.
    if (full.size() < 2) {
        bands.push_back(GradientBand{m_colors[0], nEnd - nStart});
        return;
    }
    // Rotate: the last nShift pixels of the gradient come first, in their order.
    CGradientBandList front;
    int acc = 0;
    // Example: bands of 100, 100, 100 with a shift of 150. The last band moves whole (acc 100),
    // then 50 is cut from the second, giving front [c2:50, c3:100]. The remainder [c1:100, c2:50]
    // is appended after it.
    while (!full.empty()) {
        GradientBand& last = full.back();
        if (acc + last.length > nShift) {
            int cut = nShift - acc;
            front.insert(front.begin(), GradientBand{last.color, cut});
            last.length -= cut;
            break;
        }
        acc += last.length;
        front.insert(front.begin(), last);
        full.pop_back();
        if (acc == nShift) break;
    }
    front.insert(front.end(), full.begin(), full.end());

    // Clips the rotated list to nStart..nEnd, trimming the bands at both ends.
    acc = 0;
    for (const GradientBand& band : front) {
        int bandStart = acc;
        acc += band.length;
        if (acc <= nStart) continue;
        int from = std::max(bandStart, nStart);
        int to = std::min(acc, nEnd);
        if (to > from) bands.push_back(GradientBand{band.color, to - from});
        if (acc >= nEnd) break;
    }
}

void CGradient::MakeSegmentBands(CGradientBandList& bands, int nTotal, int nStart, int nEnd, UINT nLimit)
{
    if (nEnd == -1) nEnd = nTotal;
    if (m_colors.empty()) return;
    if (m_colors.size() == 1) {
        bands.push_back(GradientBand{m_colors[0], nEnd - nStart});
        return;
    }
    size_t segments = m_colors.size() - 1;
    // The colour limit is split evenly: 236 over 3 segments gives 78 ramp steps each.
    UINT perSegment = nLimit / (UINT)segments;
    double p = 0.0;
    for (size_t i = 0; i < segments; ++i) {
        // Segment boundaries come from the running total of the shares. The last segment ends
        // exactly at nTotal, so rounding leaves no gap at the end.
        int segStart = (int)((double)nTotal * p / 100.0);
        // A missing share counts as 0, which gives that segment no length.
        p += i < m_shares.size() ? m_shares[i] : 0.0;
        int segEnd = i + 1 == segments ? nTotal : (int)((double)nTotal * p / 100.0);
        if (segEnd < nStart) continue;
        int from = std::max(segStart, nStart);
        int to = std::min(segEnd, nEnd);
        MakeRampBands(bands, m_colors[i], m_colors[i + 1], segEnd - segStart, from - segStart, to - segStart,
                      perSegment);
        // Stops after the segment that reaches nEnd; the later segments would lie outside the
        // range.
        if (to == nEnd) break;
    }
}

void CGradient::MakeRampBands(CGradientBandList& bands, COLORREF crA, COLORREF crB, int nLength, int nFrom, int nTo,
                              UINT nLimit)
{
    if (nTo == -1) nTo = nLength;
    if (nLength <= 0 || nTo <= nFrom) return;
    int dR = (int)GetRValue(crB) - (int)GetRValue(crA);
    int dG = (int)GetGValue(crB) - (int)GetGValue(crA);
    int dB = (int)GetBValue(crB) - (int)GetBValue(crA);
    // The number of bands is the largest channel difference, capped by the limit and by the
    // length, and at least 1. Black to (255,128,0) over 100 px gives min(255, 100) = 100 bands of
    // 1 px.
    UINT n = (UINT)std::max(std::abs(dR), std::max(std::abs(dG), std::abs(dB)));
    n = std::min(n, nLimit);
    n = std::min(n, (UINT)nLength);
    if (n == 0) n = 1;
    float stepR = (float)dR / (float)n, stepG = (float)dG / (float)n, stepB = (float)dB / (float)n;
    float width = (float)nLength / (float)n;
    for (UINT i = 0; i < n; ++i) {
        int bandStart = (int)((float)i * width);
        // The last band ends exactly at nLength, so float rounding never leaves a gap.
        int bandEnd = i + 1 == n ? nLength : (int)((float)(i + 1) * width);
        if (bandEnd < nFrom) continue;
        bandStart = std::max(bandStart, nFrom);
        bandEnd = std::min(bandEnd, nTo);
        // Each band takes the colour at its start; & 0xFF keeps each channel within a byte.
        int r = ((int)GetRValue(crA) + (int)((float)i * stepR)) & 0xFF;
        int g = ((int)GetGValue(crA) + (int)((float)i * stepG)) & 0xFF;
        int b = ((int)GetBValue(crA) + (int)((float)i * stepB)) & 0xFF;
        if (bandEnd > bandStart) bands.push_back(GradientBand{RGB(r, g, b), bandEnd - bandStart});
        if (bandEnd >= nTo) break;
    }
}

void CGradient::BuildPalette()
{
    // The palette is built once and only when palette use is on; SetColors and AddColor clear it
    // to force a rebuild.
    if (!m_bUsePalette || m_palette.m_hObject) return;
    CGradientBandList bands;
    // Builds a gradient 236 pixels long at the same limit, so each band becomes one palette entry.
    MakeSegmentBands(bands, (int)kPaletteColors, 0, (int)kPaletteColors, kPaletteColors);
    if (bands.empty() || bands.size() > kPaletteColors) return;
    std::vector<BYTE> buffer(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * bands.size());
    LOGPALETTE* pLog = reinterpret_cast<LOGPALETTE*>(buffer.data());
    // 0x300 is the palette version that LOGPALETTE requires.
    pLog->palVersion = 0x300;
    pLog->palNumEntries = (WORD)bands.size();
    for (size_t i = 0; i < bands.size(); ++i) {
        pLog->palPalEntry[i].peRed = GetRValue(bands[i].color);
        pLog->palPalEntry[i].peGreen = GetGValue(bands[i].color);
        pLog->palPalEntry[i].peBlue = GetBValue(bands[i].color);
        pLog->palPalEntry[i].peFlags = 0;
    }
    m_palette.CreatePalette(pLog);
}

CPalette* CGradient::GetPalette()
{
    // Returns the member even when building failed; callers must check m_hObject, as Draw does.
    BuildPalette();
    return &m_palette;
}
