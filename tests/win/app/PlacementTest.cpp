// The main window's saved placement on a desktop whose work area does not
// begin at the screen's corner, as with a panel or taskbar at the top or at
// the left. Each run of this program has such a display: its work area is
// YOL_WORK_AREA ("X,Y,WIDTH,HEIGHT"), set on the display before Wine starts.
#include <gtest/gtest.h>

#include <cwchar>
#include <sstream>
#include <string>
#include <vector>

#include "AppStartFixture.h"
#include "MainFrm.h"
#include "WinTestSupport.h"
#include "YolApp.h"

namespace {

std::string Describe(const RECT& r)
{
    std::ostringstream s;
    s << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    return s.str();
}

// The work area the run's display was given; FALSE when none was.
bool GivenWorkArea(RECT* pArea)
{
    wchar_t text[64] = L"";
    DWORD n = ::GetEnvironmentVariableW(L"YOL_WORK_AREA", text, 64);
    if (n == 0 || n >= 64) return false;
    int x, y, width, height;
    if (std::swscanf(text, L"%d,%d,%d,%d", &x, &y, &width, &height) != 4) return false;
    ::SetRect(pArea, x, y, x + width, y + height);
    return true;
}

class PlacementTest : public AppStartFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GivenWorkArea(&m_work)) << "YOL_WORK_AREA must name the display's work area as X,Y,WIDTH,HEIGHT";
        ASSERT_TRUE(m_work.left > 0 || m_work.top > 0)
            << "the work area " << Describe(m_work) << " leaves no room for a panel at the top or at the left";
        // Unless Wine took the work area from the display, this program would
        // test a desktop without a panel and prove nothing.
        RECT reported = {};
        ASSERT_TRUE(::SystemParametersInfoW(SPI_GETWORKAREA, 0, &reported, 0));
        ASSERT_TRUE(::EqualRect(&reported, &m_work))
            << "the desktop's work area is " << Describe(reported) << ", not the display's " << Describe(m_work);
        MONITORINFO monitor = {};
        monitor.cbSize = sizeof(monitor);
        ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor));
        ASSERT_TRUE(::EqualRect(&monitor.rcWork, &m_work))
            << "the monitor's work area is " << Describe(monitor.rcWork) << ", not " << Describe(m_work);
    }

    RECT m_work = {};
};

// Closed normal or maximised, the window comes back exactly as it was closed
// (the same normal rectangle, the same state, the same place on the screen),
// and again at every start after that, each of which saves it once more.
TEST_F(PlacementTest, TheWindowComesBackWhereItWasClosedStartAfterStart)
{
    struct Case {
        const char* what;
        bool maximised;
    } cases[] = {{"closed normal", false}, {"closed maximised", true}};
    for (const Case& c : cases) {
        ForgetSavedState();
        CMainFrame* f = Start();
        ASSERT_NE(f, nullptr) << c.what;
        // The user's own place: inside the work area, off its corner.
        f->ShowWindow(SW_RESTORE);
        f->MoveWindow(m_work.left + 120, m_work.top + 80, 900, 640);
        CRect normal;
        f->GetWindowRect(&normal);
        ASSERT_EQ(normal.top, m_work.top + 80) << c.what;
        if (c.maximised) f->ShowWindow(SW_SHOWMAXIMIZED);
        ASSERT_EQ(f->IsZoomed() != FALSE, c.maximised) << c.what;
        WINDOWPLACEMENT closed = {};
        ASSERT_TRUE(f->GetWindowPlacement(&closed));
        CRect shown;
        f->GetWindowRect(&shown);
        Close();

        for (int start = 1; start <= 3; ++start) {
            std::ostringstream where;
            where << c.what << ", start " << start;
            f = Start();
            ASSERT_NE(f, nullptr) << where.str();
            EXPECT_EQ(f->IsZoomed() != FALSE, c.maximised) << where.str();
            WINDOWPLACEMENT now = {};
            ASSERT_TRUE(f->GetWindowPlacement(&now)) << where.str();
            EXPECT_EQ(now.showCmd, closed.showCmd) << where.str();
            EXPECT_TRUE(::EqualRect(&now.rcNormalPosition, &closed.rcNormalPosition))
                << where.str() << ": normal rectangle " << Describe(now.rcNormalPosition) << ", closed with "
                << Describe(closed.rcNormalPosition);
            CRect rect;
            f->GetWindowRect(&rect);
            EXPECT_TRUE(::EqualRect(&rect, &shown))
                << where.str() << ": on the screen at " << Describe(rect) << ", closed at " << Describe(shown);
            // A window that came back maximised is restored to where the user had put it.
            if (c.maximised && start == 3) {
                f->ShowWindow(SW_RESTORE);
                f->GetWindowRect(&rect);
                EXPECT_TRUE(::EqualRect(&rect, &normal))
                    << where.str() << ": restored at " << Describe(rect) << ", placed at " << Describe(normal);
            }
            Close();
            // What else the workspace keeps is kept alongside: the start page's tab.
            std::vector<CString> tabs = theApp.GetSavedTabNames();
            ASSERT_EQ(tabs.size(), 1u) << where.str();
            EXPECT_STREQ(tabs[0], L"Yol://StartPage") << where.str();
        }
    }
}

}  // namespace
