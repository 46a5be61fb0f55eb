#include <gtest/gtest.h>

#include <numeric>

#include "Gradient.h"

namespace {

int TotalLength(const CGradientBandList& bands)
{
    int n = 0;
    for (const GradientBand& b : bands) n += b.length;
    return n;
}

// The colour at a pixel position of a band list laid out from 0.
COLORREF ColorAt(const CGradientBandList& bands, int pos)
{
    int acc = 0;
    for (const GradientBand& b : bands) {
        if (pos < acc + b.length) return b.color;
        acc += b.length;
    }
    return CLR_INVALID;
}

}  // namespace

TEST(Gradient, BandCountsFollowColourDifferencesAndLength)
{
    struct Case {
        COLORREF a, b;
        int total;
        size_t bands;
    } cases[] = {
        {RGB(10, 20, 30), RGB(10, 20, 30), 500, 1},  // equal colours: one band
        {RGB(0, 0, 0), RGB(255, 0, 0), 100, 100},    // limited by the length
        {RGB(0, 0, 0), RGB(255, 0, 0), 1000, 255},   // limited by the difference
        {RGB(0, 0, 200), RGB(0, 0, 190), 300, 10},
    };
    for (const Case& c : cases) {
        CGradient g;
        g.SetColors(2, c.a, c.b);
        CGradientBandList bands;
        g.MakeSegmentBands(bands, c.total, 0, -1, 0xFFFFFFFFu);
        EXPECT_EQ(bands.size(), c.bands) << c.total;
        EXPECT_EQ(TotalLength(bands), c.total);
        EXPECT_EQ(bands.front().color, c.a);
    }
    // The palette limit caps the bands of one step.
    CGradient g;
    g.SetColors(2, RGB(0, 0, 0), RGB(255, 255, 255));
    CGradientBandList bands;
    g.MakeSegmentBands(bands, 1000, 0, -1, CGradient::kPaletteColors);
    EXPECT_EQ(bands.size(), 236u);
    EXPECT_EQ(TotalLength(bands), 1000);
}

TEST(Gradient, ShiftsWrapAroundTheLength)
{
    CGradient g;
    g.SetColors(3, RGB(0, 0, 0), RGB(200, 0, 0), RGB(0, 200, 0));
    const int total = 400;
    CGradientBandList plain;
    g.MakeBands(plain, 0, total, 0, -1, 0xFFFFFFFFu);
    for (int shift : {total, 2 * total, -total}) {
        CGradientBandList shifted;
        g.MakeBands(shifted, shift, total, 0, -1, 0xFFFFFFFFu);
        ASSERT_EQ(TotalLength(shifted), total) << shift;
        for (int x = 0; x < total; x += 7) EXPECT_EQ(ColorAt(shifted, x), ColorAt(plain, x)) << shift << " " << x;
    }
    // A shift of s shows the last s pixels first; -s is total - s.
    for (int shift : {1, 37, 250, -37}) {
        CGradientBandList shifted;
        g.MakeBands(shifted, shift, total, 0, -1, 0xFFFFFFFFu);
        ASSERT_EQ(TotalLength(shifted), total) << shift;
        int s = ((shift % total) + total) % total;
        for (int x = 0; x < total; x += 3)
            EXPECT_EQ(ColorAt(shifted, x), ColorAt(plain, (x - s + total) % total)) << shift << " " << x;
    }
    // Clipping a shifted gradient keeps the positions start .. end.
    CGradientBandList clipped, whole;
    g.MakeBands(whole, 90, total, 0, -1, 0xFFFFFFFFu);
    g.MakeBands(clipped, 90, total, 100, 300, 0xFFFFFFFFu);
    ASSERT_EQ(TotalLength(clipped), 200);
    for (int x = 0; x < 200; x += 5) EXPECT_EQ(ColorAt(clipped, x), ColorAt(whole, x + 100)) << x;
}

TEST(Gradient, BandRectsFollowTheDirection)
{
    CGradient g;
    CRect rect(10, 20, 210, 120);  // 200 x 100
    struct Case {
        int direction, from, to;
        CRect expected;
    } cases[] = {
        {0, 0, 50, CRect(10, 20, 60, 120)},
        {1, 0, 50, CRect(160, 20, 210, 120)},  // the rightmost 50 pixels
        {2, 10, 30, CRect(10, 30, 210, 50)},
        {3, 10, 30, CRect(10, 90, 210, 110)},  // from the bottom edge
        {1, 50, -1, CRect(10, 20, 160, 120)},
    };
    for (const Case& c : cases) {
        g.SetDirection(c.direction);
        CRect r = g.GetBandRect(rect, c.from, c.to);
        EXPECT_TRUE(::EqualRect(&c.expected, &r)) << c.direction;
    }
}

TEST(Gradient, SegmentsPlaceTheMiddleColour)
{
    CGradient g;
    g.SetColors(3, RGB(0, 0, 0), RGB(0, 0, 255), RGB(0, 0, 0));
    ASSERT_TRUE(g.SetSegments({25.0, 75.0}));
    CGradientBandList bands;
    g.MakeSegmentBands(bands, 400, 0, -1, 0xFFFFFFFFu);
    EXPECT_EQ(ColorAt(bands, 100), RGB(0, 0, 255));  // the second segment starts a quarter along
    EXPECT_NE(ColorAt(bands, 99), RGB(0, 0, 255));
    EXPECT_EQ(TotalLength(bands), 400);
}

TEST(Gradient, SharesNeverDivideByZero)
{
    // One colour and no share, then a second: the single pair takes the whole length.
    CGradient g;
    g.AddColor(RGB(255, 0, 0));
    EXPECT_TRUE(g.GetSegments().empty());
    g.AddColor(RGB(0, 255, 0));
    ASSERT_EQ(g.GetSegments().size(), 1u);
    EXPECT_DOUBLE_EQ(g.GetSegments()[0], 100.0);
    g.AddColor(RGB(0, 0, 255));
    ASSERT_EQ(g.GetSegments().size(), 2u);
    EXPECT_DOUBLE_EQ(g.GetSegments()[0], 50.0);
    EXPECT_DOUBLE_EQ(g.GetSegments()[1], 50.0);

    // Shares summing to 0 are refused; the gradient keeps what it had and still draws.
    EXPECT_FALSE(g.SetSegments({0.0, 0.0}));
    EXPECT_FALSE(g.SetSegments({10.0}));  // wrong count
    EXPECT_DOUBLE_EQ(g.GetSegments()[0], 50.0);
    CGradientBandList bands;
    g.MakeSegmentBands(bands, 100, 0, -1, 0xFFFFFFFFu);
    EXPECT_EQ(TotalLength(bands), 100);

    // Unequal shares are scaled to 100.
    EXPECT_TRUE(g.SetSegments({1.0, 3.0}));
    EXPECT_DOUBLE_EQ(g.GetSegments()[0], 25.0);
    EXPECT_DOUBLE_EQ(g.GetSegments()[1], 75.0);
}

TEST(Gradient, StretchShowsOnlyTheFirstPart)
{
    HDC hScreen = ::GetDC(nullptr);
    HDC hMem = ::CreateCompatibleDC(hScreen);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = 200;
    bi.bmiHeader.biHeight = -10;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP hBmp = ::CreateDIBSection(hMem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ hOld = ::SelectObject(hMem, hBmp);
    CDC dc;
    dc.Attach(hMem);
    CGradient g;
    g.SetColors(2, RGB(0, 0, 0), RGB(200, 0, 0));
    g.SetStretch(2.0f);
    g.Draw(&dc, CRect(0, 0, 200, 10), 0, -1, 0);
    // Over the doubled length the rectangle holds the first half of the step only.
    EXPECT_LE(GetRValue(dc.GetPixel(199, 5)), 101);
    EXPECT_GE(GetRValue(dc.GetPixel(199, 5)), 95);
    EXPECT_EQ(GetRValue(dc.GetPixel(0, 5)), 0);
    dc.Detach();
    ::SelectObject(hMem, hOld);
    ::DeleteObject(hBmp);
    ::DeleteDC(hMem);
    ::ReleaseDC(nullptr, hScreen);
}
