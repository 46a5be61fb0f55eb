/*
 * Checks that CProgressCtrlX answers the standard progress-bar window messages itself and draws as
 * a plain CProgress with the same settings would. Each test gets a fresh popup parent and a child
 * bar, made in SetUp and destroyed in TearDown. Send passes messages straight to the bar's window,
 * so the message handlers are exercised rather than the member calls. The tests cover range and
 * position packing, the window text as the drawing format, font ownership, the snake timer and the
 * tooltip.
 */
#include <gtest/gtest.h>

#include "CFrameWnd.h"
#include "DibCanvas.h"
#include "ProgressCtrlX.h"
#include "WinTestSupport.h"

namespace {

class ProgressCtrlXTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registers the common progress-bar class before any bar window is created.
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_PROGRESS_CLASS};
        ::InitCommonControlsEx(&icc);
        m_hParent = ::CreateWindowExW(0, L"STATIC", L"parent", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr,
                                      nullptr, nullptr, nullptr);
        ASSERT_TRUE(m_hParent);
        ASSERT_TRUE(m_bar.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 210, 40),
                                 CWnd::FromHandle(m_hParent), 1003));
    }
    void TearDown() override
    {
        m_bar.DestroyWindow();
        ::DestroyWindow(m_hParent);
    }
    LRESULT Send(UINT m, WPARAM w = 0, LPARAM l = 0) { return ::SendMessageW(m_bar.m_hWnd, m, w, l); }

    HWND m_hParent = nullptr;
    CProgressCtrlX m_bar;
};

}  // namespace

TEST_F(ProgressCtrlXTest, RangeMessagesReturnTheOldRangePacked)
{
    // Each set returns the old range as MAKELONG(low, high); the first shows the default 0..100.
    EXPECT_EQ(Send(PBM_SETRANGE, 0, MAKELPARAM(0, 500)), MAKELONG(0, 100));
    // The snake tail follows the range: 100 is one fifth of 0..500.
    EXPECT_EQ(m_bar.GetTailSize(), 100);
    EXPECT_EQ(Send(PBM_SETRANGE32, 10, 2000), MAKELONG(0, 500));
    EXPECT_EQ(Send(PBM_SETRANGE32, 0, 70000), MAKELONG(10, 2000));
    PBRANGE range = {};
    // With TRUE the struct is filled and the low bound is returned; with FALSE the high bound is
    // returned, here 70000, which only the 32-bit form can set.
    EXPECT_EQ(Send(PBM_GETRANGE, TRUE, (LPARAM)&range), 0);
    EXPECT_EQ(Send(PBM_GETRANGE, FALSE, 0), 70000);
    EXPECT_EQ(range.iLow, 0);
    EXPECT_EQ(range.iHigh, 70000);

    EXPECT_EQ(Send(PBM_SETPOS, 400), 10);  // clamped into 10 .. 2000 before
    EXPECT_EQ(Send(PBM_DELTAPOS, 100), 400);
    // SETSTEP returns the previous step, 2, and STEPIT returns the position before stepping: 500,
    // then 550 after it.
    EXPECT_EQ(Send(PBM_SETSTEP, 50), 2);
    EXPECT_EQ(Send(PBM_STEPIT), 500);
    EXPECT_EQ(Send(PBM_GETPOS), 550);
    EXPECT_EQ(Send(PBM_SETPOS, 100000), 550);
    EXPECT_EQ(Send(PBM_GETPOS), 70000);  // clamped
    // Setting the bar colour returns the old one, CLR_DEFAULT here, and both colours of the pair
    // become red.
    EXPECT_EQ(Send(PBM_SETBARCOLOR, 0, RGB(255, 0, 0)), (LRESULT)CLR_DEFAULT);
    COLORREF a = 0, b = 0;
    m_bar.GetColors(a, b);
    EXPECT_EQ(a, RGB(255, 0, 0));
    EXPECT_EQ(b, RGB(255, 0, 0));
}

TEST_F(ProgressCtrlXTest, WindowTextIsTheBarFormat)
{
    Send(WM_SETTEXT, 0, (LPARAM)L"%d%%");
    wchar_t buffer[4] = {L'x', L'x', L'x', L'x'};
    // A 4-character buffer takes three characters and the terminator, so "%d%%" comes back cut to
    // "%d%", and the count leaves out the terminator; a zero size copies nothing.
    EXPECT_EQ(Send(WM_GETTEXT, 4, (LPARAM)buffer), 3);
    EXPECT_STREQ(buffer, L"%d%");
    EXPECT_EQ(Send(WM_GETTEXT, 0, (LPARAM)buffer), 0);
    EXPECT_EQ(Send(WM_GETTEXTLENGTH), 4);

    // A "%s" in the window text is drawn as it stands: the bar shows exactly what
    // a format giving the two characters "%s" shows.
    m_bar.ModifyBarStyle(0, PBS_X_SHOW_POSITION);
    Send(PBM_SETPOS, 30);
    Send(WM_SETTEXT, 0, (LPARAM)L"%s%n %d");
    DibCanvas drawn(200, 30), expected(200, 30);
    m_bar.Draw(&drawn.dc, CRect(0, 0, 200, 30));
    CProgress reference;
    // A mask of all bits clears the reference's style before copying the control's, so both draw
    // with the same flags.
    reference.ModifyBarStyle(~0u, m_bar.GetBarStyle());
    reference.SetPos(30);
    reference.SetTextFormatString(L"%%s%%n %d");
    reference.Draw(&expected.dc, CRect(0, 0, 200, 30));
    EXPECT_TRUE(drawn.SameAs(expected));
    // At position 30 part of the text lies over the background, so that text colour must appear.
    EXPECT_GT(drawn.Count(CRect(0, 0, 200, 30), m_bar.GetTextColorOnBk()), 0);

    // The control paints itself without passing anything to the system's bar.
    ::UpdateWindow(m_bar.m_hWnd);
}

TEST_F(ProgressCtrlXTest, FontIsKeptByHandle)
{
    HFONT hFont = ::CreateFontW(20, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, L"Arial");
    Send(WM_SETFONT, (WPARAM)hFont, TRUE);
    EXPECT_EQ((HFONT)Send(WM_GETFONT), hFont);
    // Freeing the temporary wrappers of the framework changes nothing.
    CWnd::DeleteTempMap();
    // If the bar kept its font only through a temporary wrapper, these calls would free it and
    // WM_GETFONT would change.
    CDC::DeleteTempMap();
    EXPECT_EQ((HFONT)Send(WM_GETFONT), hFont);
    m_bar.ShowPercent();
    // ShowPercent puts in a font of its own, keeping the weight and face but with height 18.
    HFONT hOwn = (HFONT)Send(WM_GETFONT);
    EXPECT_NE(hOwn, hFont);
    LOGFONTW lf = {};
    ASSERT_TRUE(::GetObjectW(hOwn, sizeof(lf), &lf));
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfHeight, 18);
    EXPECT_STREQ(lf.lfFaceName, L"Arial");
    ::DeleteObject(hFont);
}

TEST_F(ProgressCtrlXTest, SnakeTimerAndTooltip)
{
    ASSERT_NE(m_bar.StartSnake(10), 0u);
    EXPECT_TRUE(m_bar.IsSnake());
    EXPECT_EQ(m_bar.GetStyle() & PBS_X_SNAKE, (DWORD)PBS_X_SNAKE);
    // Waits up to two seconds for the timer to move the head to 6 or past it.
    DWORD until = ::GetTickCount() + 2000;
    while (m_bar.GetPos() < 6 && ::GetTickCount() < until) {
        PumpMessages();
        ::Sleep(5);
    }
    EXPECT_GE(m_bar.GetPos(), 6);  // timer 11 steps the snake
    m_bar.ShowPercent();
    EXPECT_FALSE(m_bar.IsSnake());
    int pos = m_bar.GetPos();
    ::Sleep(50);
    PumpMessages();
    EXPECT_EQ(m_bar.GetPos(), pos);  // the timer is gone

    // An empty format is refused and no tooltip window is made.
    EXPECT_FALSE(m_bar.SetTooltipFormat(L"", 0x100));
    EXPECT_EQ(m_bar.GetTooltip().m_hWnd, nullptr);
    EXPECT_TRUE(m_bar.SetTooltipFormat(L"%d%% done", 0x100));
    m_bar.SetPos(45);
    TOOLINFOW ti = {};
    wchar_t text[80] = {};
    ti.cbSize = sizeof(ti);
    ti.hwnd = m_bar.m_hWnd;
    ti.uId = (UINT_PTR)m_bar.m_hWnd;  // the tool is the control itself
    ti.lpszText = text;
    ::SendMessageW(m_bar.GetTooltip().m_hWnd, TTM_GETTEXTW, 80, (LPARAM)&ti);
    // The tooltip text is formatted from the current position.
    EXPECT_STREQ(text, L"45% done");
}
