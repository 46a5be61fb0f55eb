#pragma once

#include <windows.h>

#include <vector>

#include "CDC.h"
#include "CGdiObject.h"
#include "CRect.h"

// One solid stretch of a gradient: its colour and its length in pixels.
struct GradientBand {
    COLORREF color;
    int length;
};
typedef std::vector<GradientBand> CGradientBandList;

// A multi-colour linear gradient drawn as solid bands. The colours are stops; the
// shares give the percentage of the length between neighbouring stops (they sum
// to 100). Positions count in pixels from the edge where the direction starts.
class CGradient {
public:
    enum { DIR_LEFT_TO_RIGHT = 0, DIR_RIGHT_TO_LEFT = 1, DIR_TOP_TO_BOTTOM = 2, DIR_BOTTOM_TO_TOP = 3 };
    // Colour limit on a palette device: the 256 system colours less the 20 static ones.
    static const UINT kPaletteColors = 236;

    CGradient() = default;
    virtual ~CGradient() = default;
    CGradient(const CGradient&) = delete;
    CGradient& operator=(const CGradient&) = delete;

    // Fills rect from start to end (-1: the whole length) with the gradient rotated by shift.
    virtual void Draw(CDC* pDC, const CRect& rect, int nStart, int nEnd, int nShift);
    virtual void MakeBands(CGradientBandList& bands, int nShift, int nTotal, int nStart, int nEnd, UINT nLimit);
    virtual void MakeSegmentBands(CGradientBandList& bands, int nTotal, int nStart, int nEnd, UINT nLimit);
    virtual void MakeRampBands(CGradientBandList& bands, COLORREF crA, COLORREF crB, int nLength, int nFrom,
                               int nTo, UINT nLimit);

    CRect GetBandRect(const CRect& rect, int nFrom, int nTo) const;

    void SetColors(int nCount, ...);
    void SetColors(const std::vector<COLORREF>& colors);
    void GetColors(COLORREF& crFirst, COLORREF& crSecond) const;
    void AddColor(COLORREF cr);
    // One share per pair of neighbouring colours; refused (FALSE) when the count
    // does not match or the shares do not sum to a positive value.
    BOOL SetSegments(const std::vector<double>& shares);
    BOOL NormalizeSegments();
    const std::vector<COLORREF>& GetColorList() const { return m_colors; }
    const std::vector<double>& GetSegments() const { return m_shares; }

    void SetStretch(float fStretch);
    float GetStretch() const { return m_fStretch; }
    void SetDirection(int nDirection) { m_nDirection = nDirection & 3; }
    int GetDirection() const { return m_nDirection; }
    BOOL GetUsePalette() const { return m_bUsePalette; }
    void BuildPalette();
    CPalette* GetPalette();

protected:
    std::vector<COLORREF> m_colors;
    BOOL m_bUsePalette = FALSE;
    CPalette m_palette;
    std::vector<double> m_shares;
    int m_nDirection = DIR_LEFT_TO_RIGHT;
    float m_fStretch = 1.0f;
};
