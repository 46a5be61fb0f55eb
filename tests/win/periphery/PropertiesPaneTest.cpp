// The properties pane in a frame: its two columns, the value column filling the
// width after a resize, the one-pixel frame around the list, no context menu.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "CFrameWnd.h"
#include "PropertiesView.h"
#include "WinTestSupport.h"
#include "resource.h"

namespace {

// Set by CloseAnyMenu when a popup menu is on screen; the context-menu test clears it before it
// starts watching.
bool g_menuSeen = false;

// Timer callback: "#32768" is the system class of popup menus, so a visible one means a menu was
// shown. EndMenu closes it so that a modal menu loop returns and the test does not hang.
void CALLBACK CloseAnyMenu(HWND, UINT, UINT_PTR, DWORD)
{
    HWND hMenu = ::FindWindowW(L"#32768", nullptr);
    if (hMenu && ::IsWindowVisible(hMenu)) {
        g_menuSeen = true;
        ::EndMenu();
    }
}

// Reads a column's header text through LVM_GETCOLUMNW into a 64-character buffer. The buffer
// starts empty, so a failed call gives "", and longer titles are cut to 63 characters.
std::wstring ColumnTitle(CListCtrl& list, int col)
{
    wchar_t buf[64] = L"";
    LVCOLUMNW lvc = {};
    lvc.mask = LVCF_TEXT;
    lvc.pszText = buf;
    lvc.cchTextMax = 64;
    list.SendMessage(LVM_GETCOLUMNW, col, (LPARAM)&lvc);
    return buf;
}

class PropertiesPaneTest : public ::testing::Test {
protected:
    CFrameWnd* frame = new CFrameWnd;
    CPropertiesBar pane;
    void SetUp() override
    {
        ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW));
        frame->SetWindowPos(nullptr, 0, 0, 900, 600, SWP_NOZORDER);
        frame->ShowWindow(SW_SHOW);
        // The pane is docked on the right. RecalcLayout and the pump let its sizing messages
        // settle before any test measures the list.
        ASSERT_TRUE(pane.Create(L"属性", frame, CRect(0, 0, 300, 200), TRUE, ID_PROPERTIES_PANE,
                                WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_RIGHT));
        frame->RecalcLayout();
        PumpMessages();
    }
    void TearDown() override
    {
        // The pane is destroyed while its frame still exists. Pumping afterwards drains what
        // destruction posted before the next test makes new windows.
        pane.DestroyWindow();
        frame->DestroyWindow();
        PumpMessages();
    }
};

TEST_F(PropertiesPaneTest, TwoColumnsWithGridLinesAndNoSortButtons)
{
    CListCtrl& list = pane.GetList();
    ASSERT_NE(list.m_hWnd, nullptr);
    EXPECT_EQ(list.GetDlgCtrlID(), (int)CPropertiesBar::kListId);
    EXPECT_EQ(::GetParent(list.m_hWnd), pane.m_hWnd);
    EXPECT_EQ(list.GetStyle() & LVS_TYPEMASK, (DWORD)LVS_REPORT);
    EXPECT_EQ(ColumnTitle(list, 0), L"属性名称");
    EXPECT_EQ(ColumnTitle(list, 1), L" 值");
    EXPECT_EQ(list.GetColumnWidth(0), 180);
    EXPECT_NE(list.SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE) & LVS_EX_GRIDLINES, 0);
    HWND hHeader = (HWND)list.SendMessage(LVM_GETHEADER);
    // Without HDS_BUTTONS the header items do not act as push buttons; the test name reads this as
    // "no sort buttons".
    EXPECT_EQ(::GetWindowLongW(hHeader, GWL_STYLE) & HDS_BUTTONS, 0);
    EXPECT_EQ(list.GetItemCount(), 0);
    // The list base's header and styles: the kit header sits on the list's header
    // window, the report list forces full-row selection, both columns are left-aligned.
    CMyListCtrl& base = pane.GetList();
    EXPECT_EQ(base.GetHeader().m_hWnd, hHeader);
    EXPECT_EQ(base.GetColumnCount(), 2);
    EXPECT_NE(base.GetExtendedStyle() & LVS_EX_FULLROWSELECT, 0u);
    for (int col : {0, 1}) {
        LVCOLUMNW lvc = {};
        lvc.mask = LVCF_FMT;
        list.SendMessage(LVM_GETCOLUMNW, col, (LPARAM)&lvc);
        // The justify mask isolates the alignment bits from the other format flags; the failing
        // column index goes into the message.
        EXPECT_EQ(lvc.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_LEFT) << col;
    }
}

// Rows a frame adds stay in its order: a click on a column header does not sort.
TEST_F(PropertiesPaneTest, AHeaderClickDoesNotSort)
{
    CMyListCtrl& list = pane.GetList();
    // Each append returns the new row's index, so the rows sit at 0, 1 and 2 in the order they
    // were added.
    ASSERT_EQ(list.AppendRowTexts(L"大小", L"2 KB", nullptr), 0);
    ASSERT_EQ(list.AppendRowTexts(L"名称", L"a.txt", nullptr), 1);
    ASSERT_EQ(list.AppendRowTexts(L"创建时间", L"2020-01-01", nullptr), 2);
    HWND hHeader = (HWND)list.SendMessage(LVM_GETHEADER);
    for (int col : {0, 1}) {
        RECT item = {};
        ASSERT_TRUE(::SendMessageW(hHeader, HDM_GETITEMRECT, col, (LPARAM)&item));
        // The click lands in the middle of each header item, in the header's client coordinates.
        LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
        ::SendMessageW(hHeader, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::SendMessageW(hHeader, WM_LBUTTONUP, 0, at);
        PumpMessages();
        // After a click on either column, -1 means no sort column, and the rows keep the order
        // they were appended in.
        EXPECT_EQ(list.GetSortColumn(), -1) << col;
        EXPECT_EQ(std::wstring(list.GetItemText(0, 0)), L"大小") << col;
        EXPECT_EQ(std::wstring(list.GetItemText(1, 0)), L"名称") << col;
        EXPECT_EQ(std::wstring(list.GetItemText(2, 0)), L"创建时间") << col;
    }
}

TEST_F(PropertiesPaneTest, TheValueColumnFillsTheWidthAfterAResize)
{
    CListCtrl& list = pane.GetList();
    // The width grows, shrinks and grows again, so the layout is checked in both directions.
    for (int width : {400, 260, 700}) {
        pane.SetWindowPos(nullptr, 0, 0, width, 300, SWP_NOMOVE | SWP_NOZORDER);
        CRect client, inList, listClient;
        pane.GetClientRect(&client);
        list.GetWindowRect(&inList);
        ::MapWindowPoints(nullptr, pane.m_hWnd, (LPPOINT)&inList, 2);
        // The list is inset one pixel on every side of the pane's client area, which leaves room
        // for the frame drawn around it.
        EXPECT_EQ(inList.left, client.left + 1) << width;
        EXPECT_EQ(inList.top, client.top + 1) << width;
        EXPECT_EQ(inList.Width(), client.Width() - 2) << width;
        EXPECT_EQ(inList.Height(), client.Height() - 2) << width;
        list.GetClientRect(&listClient);
        // Column 0 stays at 180 and column 1 takes the rest; a list client width of 396 would give
        // column 1 a width of 216.
        EXPECT_EQ(list.GetColumnWidth(1), listClient.Width() - 180) << width;
        EXPECT_EQ(list.GetColumnWidth(0), 180) << width;
    }
}

TEST_F(PropertiesPaneTest, ARightClickShowsNoMenuAndTheFocusGoesToTheList)
{
    g_menuSeen = false;
    // A thread timer with no window fires CloseAnyMenu every 30 ms, but only while messages are
    // being pumped.
    UINT_PTR timer = ::SetTimer(nullptr, 0, 30, CloseAnyMenu);
    CRect rc;
    pane.GetWindowRect(&rc);
    // WM_CONTEXTMENU carries screen coordinates, so the point is taken from the window rectangle
    // and lies inside the pane.
    pane.SendMessage(WM_CONTEXTMENU, (WPARAM)pane.m_hWnd, MAKELPARAM(rc.left + 20, rc.top + 40));
    // About 100 ms of sleeping and pumping spans several timer periods, so a menu that showed up
    // would be noticed.
    for (int i = 0; i < 5; ++i) {
        ::Sleep(20);
        PumpMessages();
    }
    ::KillTimer(nullptr, timer);
    EXPECT_FALSE(g_menuSeen);

    pane.SetFocus();
    EXPECT_EQ(::GetFocus(), pane.GetList().m_hWnd);
}

// The one-pixel frame around the list is drawn in the button-shadow colour.
TEST_F(PropertiesPaneTest, AFrameOfOnePixelSurroundsTheList)
{
    pane.SetWindowPos(nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
    pane.RedrawWindow();
    CRect inList;
    pane.GetList().GetWindowRect(&inList);
    ::MapWindowPoints(nullptr, pane.m_hWnd, (LPPOINT)&inList, 2);
    HDC hdc = ::GetDC(pane.m_hWnd);
    // GetNearestColor maps the system colour to what the DC can show, so the GetPixel comparison
    // also holds at lower colour depths.
    COLORREF shadow = ::GetNearestColor(hdc, ::GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(::GetPixel(hdc, inList.left - 1, inList.top + 10), shadow);
    // The bottom edge is exclusive, so inList.bottom is the first row below the list, where the
    // frame's lower line lies.
    EXPECT_EQ(::GetPixel(hdc, inList.left + 10, inList.bottom), shadow);
    ::ReleaseDC(pane.m_hWnd, hdc);
}

}  // namespace
