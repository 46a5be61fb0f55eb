// The plain link static: a tooltip text filled from the address while it is empty,
// the shell call observed through the seam, a silent failure, the capture of the
// mouse while over the link, and the fitting to the client area.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "WinTestSupport.h"
#include "HyperLink.h"
#include "mapHyperLink.h"

namespace {

std::vector<std::wstring> g_opened;
INT_PTR g_answer = 42;

HINSTANCE WINAPI FakeShellExecute(HWND, LPCWSTR, LPCWSTR file, LPCWSTR, LPCWSTR, INT)
{
    g_opened.push_back(file);
    return (HINSTANCE)g_answer;
}

struct MapLinkHost {
    CWnd parent;
    CMapHyperLink link;
    // A URL given here is set before the static is subclassed.
    explicit MapLinkHost(DWORD style = SS_LEFT, DWORD exStyle = 0, const wchar_t* url = nullptr)
    {
        if (url) link.SetURL(url);
        parent.CreateEx(0, CWnd::GetDefaultClassName(), L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 500, 200,
                        nullptr, nullptr);
        HWND hStatic = ::CreateWindowExW(exStyle, L"STATIC", L"地图", WS_CHILD | WS_VISIBLE | style, 20, 20, 200, 40,
                                         parent.m_hWnd, (HMENU)7, nullptr, nullptr);
        link.SubclassWindow(hStatic);
    }
    ~MapLinkHost() { parent.DestroyWindow(); }
    std::wstring Tip()
    {
        wchar_t buf[256] = L"";
        TTTOOLINFOW ti = {};
        ti.cbSize = sizeof(ti);
        ti.hwnd = link.m_hWnd;
        ti.uId = 1;
        ti.lpszText = buf;
        link.GetToolTip().SendMessage(TTM_GETTEXTW, 256, (LPARAM)&ti);
        return buf;
    }
};

class MapHyperLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_opened.clear();
        g_answer = 42;
        CMapHyperLink::s_pfnShellExecute = FakeShellExecute;
    }
    void TearDown() override { CMapHyperLink::s_pfnShellExecute = ::ShellExecuteW; }
};

// The address fills an empty tooltip text once; from then on the tooltip shows
// that text whatever the address becomes, until the text itself is changed.
TEST_F(MapHyperLinkTest, TheTooltipTextIsFilledFromTheAddressWhileItIsEmpty)
{
    MapLinkHost host;
    EXPECT_EQ(host.Tip(), L"");
    host.link.SetURL(L"https://a.example/");
    EXPECT_EQ(host.Tip(), L"https://a.example/");
    EXPECT_EQ(host.link.GetTipText(), CString(L"https://a.example/"));
    host.link.SetURL(L"https://b.example/");
    EXPECT_EQ(host.Tip(), L"https://a.example/");
    EXPECT_EQ(host.link.GetTipText(), CString(L"https://a.example/"));

    host.link.SetTipText(L"打开地图");
    EXPECT_EQ(host.Tip(), L"打开地图");
    host.link.SetURL(L"https://c.example/");
    EXPECT_EQ(host.Tip(), L"打开地图");
    // An emptied text shows empty until the next address fills it.
    host.link.SetTipText(L"");
    EXPECT_EQ(host.Tip(), L"");
    host.link.SetURL(L"https://d.example/");
    EXPECT_EQ(host.Tip(), L"https://d.example/");
    EXPECT_EQ(host.link.GetURL(), CString(L"https://d.example/"));
}

// An address given before the static is subclassed is stored only; subclassing
// fills the empty tooltip text from it.
TEST_F(MapHyperLinkTest, SubclassingFillsTheTooltipTextFromAnEarlierAddress)
{
    MapLinkHost host(SS_LEFT, 0, L"https://early.example/");
    EXPECT_EQ(host.link.GetTipText(), CString(L"https://early.example/"));
    EXPECT_EQ(host.Tip(), L"https://early.example/");
    host.link.SetURL(L"https://later.example/");
    EXPECT_EQ(host.Tip(), L"https://early.example/");
}

TEST_F(MapHyperLinkTest, AClickOpensTheAddressAndAFailureOnlyBeeps)
{
    MapLinkHost host;
    host.link.SetURL(L"https://a.example/");
    host.parent.SendMessage(WM_COMMAND, MAKEWPARAM(7, STN_CLICKED), (LPARAM)host.link.m_hWnd);
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0], L"https://a.example/");
    EXPECT_TRUE(host.link.IsVisited());

    g_answer = SE_ERR_NOASSOC;
    MessageBoxWatcher boxes;
    host.parent.SendMessage(WM_COMMAND, MAKEWPARAM(7, STN_CLICKED), (LPARAM)host.link.m_hWnd);
    EXPECT_EQ(g_opened.size(), 2u);
    EXPECT_FALSE(host.link.IsVisited());
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(MapHyperLinkTest, TheMouseIsCapturedWhileOverTheLink)
{
    MapLinkHost host;
    host.link.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    EXPECT_TRUE(host.link.IsOverLink());
    EXPECT_EQ(::GetCapture(), host.link.m_hWnd);
    host.link.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(host.link.IsOverLink());
    host.link.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(-20, 5));
    EXPECT_FALSE(host.link.IsOverLink());
    EXPECT_NE(::GetCapture(), host.link.m_hWnd);
}

TEST_F(MapHyperLinkTest, ABorderedStaticShrinksToItsClientAreaOnSetUrl)
{
    MapLinkHost host(SS_RIGHT | WS_BORDER);
    CRect before, client;
    host.link.GetWindowRect(&before);
    host.link.GetClientRect(&client);
    ASSERT_GT(before.Width(), client.Width());
    host.link.SetURL(L"https://a.example/");
    CRect after;
    host.link.GetWindowRect(&after);
    EXPECT_EQ(after.Width(), client.Width());
    EXPECT_EQ(after.Height(), client.Height());
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.top, before.top);
}

// The map link's hand is its own copy too, gone with the control.
TEST_F(MapHyperLinkTest, TheCopiedHandCursorIsDestroyedWithTheControl)
{
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    CHyperLink::s_pszHandCursorModule = self;
    HCURSOR hCopy = nullptr;
    {
        MapLinkHost host;
        hCopy = host.link.GetLinkCursor();
        ASSERT_NE(hCopy, nullptr);
        ICONINFO info = {};
        ASSERT_TRUE(::GetIconInfo(hCopy, &info));
        ::DeleteObject(info.hbmMask);
        if (info.hbmColor) ::DeleteObject(info.hbmColor);
    }
    ICONINFO info = {};
    EXPECT_FALSE(::GetIconInfo(hCopy, &info));
    CHyperLink::s_pszHandCursorModule = nullptr;
}

}  // namespace
