#include <gtest/gtest.h>

#include <climits>

#include "DibCanvas.h"
#include "Progress.h"

namespace {

const COLORREF kBar = RGB(57, 113, 189);
const COLORREF kWhite = RGB(255, 255, 255);

// The column where the bar colour ends on row y, scanning from the left.
int FilledWidth(DibCanvas& c, int width, int y)
{
    int x = 0;
    while (x < width && c.At(x, y) == kBar) ++x;
    return x;
}

ProgressDrawInfo Info(DWORD style, int pos, int lower, int upper)
{
    return ProgressDrawInfo{nullptr, style, CRect(0, 0, 200, 20), pos, lower, upper};
}

}  // namespace

TEST(ProgressText, FormatTakesOneIntegerAndNothingElse)
{
    struct Case {
        const wchar_t* format;
        int value;
        const wchar_t* expected;
    } cases[] = {
        {L"%d%%", 37, L"37%"},
        {L"%d of 500", 120, L"120 of 500"},
        {L"%s", 5, L"%s"},
        {L"%d/%d", 3, L"3/%d"},
        {L"%n%x%p", 1, L"%n%x%p"},
        {L"%%d", 4, L"%d"},
        {L"100%", 9, L"100%"},
        {L"%", 9, L"%"},
        {L"%5d", 9, L"%5d"},
    };
    for (const Case& c : cases) EXPECT_STREQ(FormatProgressValue(c.format, c.value), c.expected) << c.format;
}

TEST(ProgressText, PercentAndPositionValues)
{
    CProgress p;
    struct Case {
        DWORD style;
        int pos, lower, upper;
        const wchar_t* expected;
    } cases[] = {
        {PBS_X_SHOW_PERCENT, 37, 0, 100, L"37%"},
        {PBS_X_SHOW_PERCENT, 199, 0, 200, L"99%"},
        {PBS_X_SHOW_PERCENT, 0, 0, 0, L"0%"},  // an empty range: 0, no division
        {PBS_X_SHOW_PERCENT, 1500000000, -2000000000, 2000000000, L"87%"},
        {PBS_X_SHOW_PERCENT, 2999999, 0, 3000000, L"99%"},
        {PBS_X_SHOW_POSITION, 120, 0, 500, L"120"},
        {0, 50, 0, 100, L""},
    };
    for (const Case& c : cases) {
        ProgressDrawInfo info = Info(c.style, c.pos, c.lower, c.upper);
        EXPECT_STREQ(p.FormatText(info, CString(), p.GetTextValue(info)), c.expected) << c.pos;
    }
    ProgressDrawInfo info = Info(PBS_X_SHOW_POSITION, 120, 0, 500);
    EXPECT_STREQ(p.FormatText(info, L"%d of 500", p.GetTextValue(info)), L"120 of 500");
}

TEST(ProgressDraw, FilledPartMatchesThePosition)
{
    struct Case {
        int lower, upper, pos, expected;
    } cases[] = {
        {0, 100, 37, 74},
        {0, 200, 199, 199},
        {0, 100, 100, 200},
        {0, 0, 0, 0},  // empty range: an empty bar
        {-2000000000, 2000000000, 0, 100},  // a range of four billion
        {0, INT_MAX, INT_MAX / 4, 49},
        {0, 3000000, 1500000, 100},  // a recovery's range from a file size
    };
    for (const Case& c : cases) {
        CProgress p;
        p.SetRange(c.lower, c.upper);
        p.SetPos(c.pos);
        DibCanvas canvas(200, 20);
        p.Draw(&canvas.dc, CRect(0, 0, 200, 20));
        EXPECT_EQ(FilledWidth(canvas, 200, 10), c.expected) << c.lower << ".." << c.upper << " @" << c.pos;
        EXPECT_EQ(canvas.At(199, 10), c.expected == 200 ? kBar : kWhite);
    }
}

TEST(ProgressDraw, TwoToneCentredText)
{
    CProgress p;
    p.SetTextColors(RGB(255, 255, 0), RGB(0, 0, 0));
    p.SetPos(50);
    p.ShowPercentText(TRUE);
    DibCanvas canvas(200, 30);
    p.Draw(&canvas.dc, CRect(0, 0, 200, 30));
    COLORREF onBar = p.GetTextColorOnBar(), onBk = p.GetTextColorOnBk();
    ASSERT_NE(onBar, onBk);
    ASSERT_NE(onBar, kBar);
    // "50%" is centred on the end of the filled part: its left half is drawn in
    // the text colour of the bar, its right half in that of the background.
    EXPECT_GT(canvas.Count(CRect(80, 0, 100, 30), onBar), 0);
    EXPECT_EQ(canvas.Count(CRect(0, 0, 100, 30), onBk), 0);
    EXPECT_GT(canvas.Count(CRect(100, 0, 120, 30), onBk), 0);
    EXPECT_EQ(canvas.Count(CRect(0, 0, 80, 30), onBar), 0);
    // Text only on the filled part: not drawn while the bar is shorter than the text.
    CProgress q;
    q.SetTextColors(RGB(255, 255, 0), RGB(0, 0, 0));
    q.SetPos(2);
    q.ShowPercentText(TRUE);
    q.ModifyBarStyle(0, PBS_X_TEXT_ON_BAR);
    DibCanvas small(200, 30);
    q.Draw(&small.dc, CRect(0, 0, 200, 30));
    EXPECT_EQ(small.Count(CRect(0, 0, 200, 30), onBar) + small.Count(CRect(0, 0, 200, 30), onBk), 0);
    // With the bar past the centre the whole text is over the bar, in the bar's text colour.
    q.SetPos(90);
    DibCanvas big(200, 30);
    q.Draw(&big.dc, CRect(0, 0, 200, 30));
    EXPECT_GT(big.Count(CRect(0, 0, 180, 30), onBar), 0);
    EXPECT_EQ(big.Count(CRect(0, 0, 200, 30), onBk), 0);
}

TEST(ProgressDraw, VerticalBarFillsFromTheBottom)
{
    for (BOOL reverse : {FALSE, TRUE}) {
        CProgress p;
        p.ModifyBarStyle(0, PBS_X_VERTICAL | (reverse ? (DWORD)PBS_X_REVERSE : 0u));
        p.SetPos(50);
        DibCanvas canvas(20, 100);
        p.Draw(&canvas.dc, CRect(0, 0, 20, 100));
        EXPECT_EQ(canvas.At(10, reverse ? 10 : 90), kBar);
        EXPECT_EQ(canvas.At(10, reverse ? 90 : 10), kWhite);
        EXPECT_EQ(canvas.Count(CRect(0, 0, 20, 100), kBar), 20 * 50);
    }
}

TEST(ProgressDraw, NoBackgroundKeepsThePixelsUnder)
{
    CProgress p;
    p.SetBkColor(0xFFFFFFFF);
    p.SetPos(25);
    DibCanvas canvas(200, 20, RGB(9, 99, 9));
    p.Draw(&canvas.dc, CRect(0, 0, 200, 20));
    EXPECT_EQ(canvas.At(30, 10), kBar);
    EXPECT_EQ(canvas.At(150, 10), RGB(9, 99, 9));
}

TEST(ProgressPosition, RangeStepsAndSnake)
{
    CProgress p;
    p.SetRange(100, 0);  // exchanged
    int lower = -1, upper = -1;
    p.GetRange(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 100);
    EXPECT_EQ(p.GetTailSize(), 20);
    EXPECT_EQ(p.SetPos(150), 0);
    EXPECT_EQ(p.GetPos(), 100);
    p.OffsetPos(-10);  // at the upper bound nothing moves
    EXPECT_EQ(p.GetPos(), 100);
    p.SetPos(99);
    p.StepIt();
    p.StepIt();
    EXPECT_EQ(p.GetPos(), 100);  // no wrap outside snake mode

    p.SetSnake(TRUE);
    p.SetPos(0);
    p.OffsetPos(-10);  // the snake only moves forward
    EXPECT_EQ(p.GetPos(), 10);
    EXPECT_EQ(p.GetSnakeTail(), 0);
    p.SetPos(118);
    EXPECT_EQ(p.GetPos(), 100);
    EXPECT_EQ(p.GetSnakeTail(), 98);
    p.StepIt();  // head 120: an empty snake at the right edge
    EXPECT_EQ(p.GetSnakeTail(), 100);
    p.StepIt();  // wraps to the start
    EXPECT_EQ(p.GetPos(), 0);
    EXPECT_EQ(p.GetSnakeTail(), 0);

    // The snake draws tail .. head only.
    p.SetPos(60);
    DibCanvas canvas(200, 20);
    p.Draw(&canvas.dc, CRect(0, 0, 200, 20));
    EXPECT_EQ(canvas.At(70, 10), kWhite);
    EXPECT_EQ(canvas.At(90, 10), kBar);
    EXPECT_EQ(canvas.At(130, 10), kWhite);
}
