#include <gtest/gtest.h>

#include "CDockingPane.h"
#include "CFrameWnd.h"
#include "FrameworkTestRes.h"
#include "WinTestSupport.h"

namespace {

// A pane that fills its client area with one child, as the program's panes do.
class CTestPane : public CDockingPane {
public:
    CWnd m_child;
    afx_msg int OnCreate(LPCREATESTRUCT lpcs)
    {
        if (CDockingPane::OnCreate(lpcs) == -1) return -1;
        return m_child.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, m_hWnd, (HMENU)1) ? 0 : -1;
    }
    afx_msg void OnSize(UINT, int cx, int cy)
    {
        if (m_child.m_hWnd) m_child.SetWindowPos(nullptr, 1, 1, cx - 2, cy - 2, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestPane, CDockingPane)
    ON_WM_CREATE()
    ON_WM_SIZE()
END_MESSAGE_MAP()

class DockingPaneTest : public ::testing::Test {
protected:
    CFrameWnd* frame = new CFrameWnd;
    CTestPane pane;
    void SetUp() override
    {
        ASSERT_TRUE(frame->LoadFrame(IDR_TEST_FRAME, WS_OVERLAPPEDWINDOW));
        frame->SetWindowPos(nullptr, 0, 0, 800, 600, SWP_NOZORDER);
        frame->ShowWindow(SW_SHOW);
        ASSERT_TRUE(pane.Create(L"本地磁盘", frame, CRect(0, 0, 200, 200), TRUE, 61205,
                                WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_LEFT));
        frame->RecalcLayout();
    }
    void TearDown() override
    {
        pane.DestroyWindow();
        frame->DestroyWindow();  // deletes the frame
        PumpMessages();
    }
    LRESULT HitAt(int x, int y)
    {
        CRect rc;
        pane.GetWindowRect(&rc);
        return pane.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(rc.left + x, rc.top + y));
    }
    void Drag(int fromX, int toX)
    {
        CRect rc;
        pane.GetWindowRect(&rc);
        int y = rc.top + 100;
        pane.SendMessage(WM_NCLBUTTONDOWN, CDockingPane::HitSplitter, MAKELPARAM(rc.left + fromX, y));
        CPoint to(rc.left + toX, y);
        pane.ScreenToClient(&to);
        pane.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
        pane.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    }
};

TEST_F(DockingPaneTest, DocksLeftWithItsCaptionAndLeavesTheRestToTheFrame)
{
    CRect client, rc;
    frame->GetClientRect(&client);
    pane.GetWindowRect(&rc);
    frame->ScreenToClient((POINT*)&rc);
    frame->ScreenToClient((POINT*)&rc + 1);
    EXPECT_EQ(rc, CRect(0, 0, 200, client.bottom));
    EXPECT_EQ(frame->GetLayoutRect().left, 200);

    // Below the caption, left of the resizing edge: the child's room.
    CRect inner, child;
    pane.GetClientRect(&inner);
    EXPECT_EQ(inner.Width(), 200 - CDockingPane::kSplitterWidth);
    EXPECT_EQ(inner.Height(), client.bottom - CDockingPane::kCaptionHeight);
    pane.m_child.GetClientRect(&child);
    EXPECT_EQ(child.Width(), inner.Width() - 2);

    struct Case {
        int x, y;
        LRESULT hit;
    } cases[] = {
        {10, 10, HTCAPTION},
        {200 - CDockingPane::kSplitterWidth - 12, 11, CDockingPane::HitClose},
        {198, 300, CDockingPane::HitSplitter},
        {50, 100, HTCLIENT},
    };
    for (const Case& c : cases) EXPECT_EQ(HitAt(c.x, c.y), c.hit) << c.x << "," << c.y;
    CString caption;
    pane.GetWindowText(caption);
    EXPECT_STREQ(caption, L"本地磁盘");
}

TEST_F(DockingPaneTest, CloseButtonHidesAndShowPaneBringsItBack)
{
    pane.SendMessage(WM_NCLBUTTONDOWN, CDockingPane::HitClose, 0);
    EXPECT_FALSE(pane.IsPaneVisible());
    EXPECT_EQ(frame->GetLayoutRect().left, 0);
    pane.ShowPane(TRUE);
    EXPECT_TRUE(pane.IsPaneVisible());
    EXPECT_EQ(frame->GetLayoutRect().left, 200);
}

TEST_F(DockingPaneTest, DraggingTheEdgeResizesWithinBounds)
{
    struct Case {
        int toX;
        int width;
    } cases[] = {
        {258, 260},    // 60 pixels wider
        {0, CDockingPane::kMinSize},
    };
    for (const Case& c : cases) {
        Drag(pane.GetPaneSize() - 2, c.toX);
        EXPECT_EQ(frame->GetLayoutRect().left, c.width) << c.toX;
    }
    // However wide it is asked to be, the frame keeps some centre.
    pane.SetPaneSize(5000);
    CRect client;
    frame->GetClientRect(&client);
    EXPECT_EQ(frame->GetLayoutRect().left, client.right - CDockingPane::kMinSize);
}

// The pane's rectangle in the frame's client coordinates.
CRect PaneRect(CWnd& pane, CWnd* frame)
{
    CRect rc;
    pane.GetWindowRect(&rc);
    frame->ScreenToClient((POINT*)&rc);
    frame->ScreenToClient((POINT*)&rc + 1);
    return rc;
}

TEST_F(DockingPaneTest, ThePinCollapsesThePaneToATabOnItsEdge)
{
    CRect client;
    frame->GetClientRect(&client);
    int pinX = 200 - CDockingPane::kSplitterWidth - 12 - (CDockingPane::kCloseButtonSize + 2);
    ASSERT_EQ(HitAt(pinX, 11), CDockingPane::HitPin);
    pane.SendMessage(WM_NCLBUTTONDOWN, CDockingPane::HitPin, 0);
    EXPECT_TRUE(pane.IsAutoHideMode());
    EXPECT_FALSE(pane.IsSlidOut());
    EXPECT_TRUE(pane.IsPaneVisible());
    EXPECT_EQ(PaneRect(pane, frame), CRect(0, 0, CDockingPane::kTabStripSize, client.bottom));
    EXPECT_EQ(frame->GetLayoutRect().left, CDockingPane::kTabStripSize);
    // All of it is the tab: the child has no room and every point answers as the tab.
    CRect inner;
    pane.GetClientRect(&inner);
    EXPECT_TRUE(inner.IsRectEmpty());
    EXPECT_EQ(HitAt(5, 10), CDockingPane::HitTab);
    EXPECT_EQ(HitAt(5, 300), CDockingPane::HitTab);

    // Clicking the tab slides the pane out over the centre, whose layout stays.
    pane.SendMessage(WM_NCLBUTTONDOWN, CDockingPane::HitTab, 0);
    EXPECT_TRUE(pane.IsSlidOut());
    EXPECT_EQ(PaneRect(pane, frame), CRect(0, 0, 200, client.bottom));
    EXPECT_EQ(frame->GetLayoutRect().left, CDockingPane::kTabStripSize);
    EXPECT_EQ(::GetWindow(frame->m_hWnd, GW_CHILD), pane.m_hWnd);  // above the frame's other windows
    CRect child;
    pane.m_child.GetClientRect(&child);
    EXPECT_EQ(child.Width(), 200 - CDockingPane::kSplitterWidth - 2);

    // The pin docks it again at its width.
    pane.SendMessage(WM_NCLBUTTONDOWN, CDockingPane::HitPin, 0);
    EXPECT_FALSE(pane.IsAutoHideMode());
    EXPECT_EQ(PaneRect(pane, frame), CRect(0, 0, 200, client.bottom));
    EXPECT_EQ(frame->GetLayoutRect().left, 200);
}

TEST_F(DockingPaneTest, ASlidOutPaneGoesBackWhenTheMouseHasLeftIt)
{
    pane.SetAutoHideMode(TRUE);
    // Pointing at the tab slides it out.
    pane.SendMessage(WM_NCMOUSEMOVE, CDockingPane::HitTab, 0);
    ASSERT_TRUE(pane.IsSlidOut());
    frame->SetFocus();

    CRect rc;
    pane.GetWindowRect(&rc);
    // The mouse still over the pane: it stays out.
    ::SetCursorPos(rc.left + 50, rc.top + 100);
    pane.SendMessage(WM_TIMER, CDockingPane::kSlideTimer, 0);
    EXPECT_TRUE(pane.IsSlidOut());
    // The keyboard in the pane keeps it out too, wherever the mouse is.
    ::SetCursorPos(rc.right + 200, rc.top + 100);
    pane.m_child.SetFocus();
    pane.SendMessage(WM_TIMER, CDockingPane::kSlideTimer, 0);
    EXPECT_TRUE(pane.IsSlidOut());
    // Mouse and keyboard elsewhere: back to the tab.
    frame->SetFocus();
    pane.SendMessage(WM_TIMER, CDockingPane::kSlideTimer, 0);
    EXPECT_FALSE(pane.IsSlidOut());
    EXPECT_EQ(PaneRect(pane, frame).Width(), CDockingPane::kTabStripSize);

    // A new layout of the frame takes a slid-out pane in as well.
    pane.Slide(TRUE);
    ASSERT_TRUE(pane.IsSlidOut());
    frame->SetWindowPos(nullptr, 0, 0, 700, 500, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_FALSE(pane.IsSlidOut());
    EXPECT_EQ(PaneRect(pane, frame).Width(), CDockingPane::kTabStripSize);
    EXPECT_EQ(frame->GetLayoutRect().left, CDockingPane::kTabStripSize);
}

}  // namespace
