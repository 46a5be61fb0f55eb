// The hyperlink static: colours before and after a visit and while hovered, the
// underline modes, the tooltip, the shell call and its ".htm" fallback (observed
// through the control's seams, with the association under a private test key),
// the error texts, the fitting to the text and the hand cursor's lifetime.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "CDC.h"
#include "HyperLink.h"
#include "WinTestSupport.h"

namespace {

// Associations are read from this key under the current user, so nothing in the machine's own
// class registry is read or changed.
const wchar_t kTestClasses[] = L"Software\\YolTest\\Classes";

// What the shell and WinExec were asked, and what they answer.
struct ShellLog {
    std::vector<std::wstring> opened;
    std::vector<std::string> executed;
    // 42 is above 32, a shell success; 33 is above 31, a WinExec success.
    INT_PTR shellAnswer = 42;
    UINT execAnswer = 33;
} g_shell;

// Besides logging, it checks that the link asks only for "open", with no parameters and no
// directory.
HINSTANCE WINAPI FakeShellExecute(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR params, LPCWSTR dir, INT)
{
    EXPECT_STREQ(verb, L"open");
    EXPECT_EQ(params, nullptr);
    EXPECT_EQ(dir, nullptr);
    g_shell.opened.push_back(file);
    return (HINSTANCE)g_shell.shellAnswer;
}

// Keeps the narrow command line exactly as the fallback built it.
UINT WINAPI FakeWinExec(LPCSTR line, UINT) { g_shell.executed.push_back(line); return g_shell.execAnswer; }

// A top-level window holding one static control bound to a CHyperLink.
struct LinkHost {
    CWnd parent;
    CHyperLink link;
    // The URL, if given, is set before subclassing, so the link sees it while it binds to the
    // static; the static has id 1063 and the GUI font.
    explicit LinkHost(LPCWSTR text, DWORD style = SS_LEFT, const wchar_t* urlBefore = nullptr, int width = 300)
    {
        parent.CreateEx(0, CWnd::GetDefaultClassName(), L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 500, 200,
                        nullptr, nullptr);
        HWND hStatic = ::CreateWindowW(L"STATIC", text, WS_CHILD | WS_VISIBLE | style, 20, 20, width, 30,
                                       parent.m_hWnd, (HMENU)1063, nullptr, nullptr);
        ::SendMessageW(hStatic, WM_SETFONT, (WPARAM)::GetStockObject(DEFAULT_GUI_FONT), FALSE);
        if (urlBefore) link.SetURL(urlBefore);
        link.SubclassWindow(hStatic);
    }
    // Destroying the parent also destroys the static and its link.
    ~LinkHost() { parent.DestroyWindow(); }

    // The text colour and brush the link asks its parent to paint with.
    COLORREF TextColour(HBRUSH* pBrush = nullptr)
    {
        // The colour is seeded with 1,2,3, so if the link sets no colour, the seed comes back.
        HDC hdc = ::GetDC(link.m_hWnd);
        ::SetTextColor(hdc, RGB(1, 2, 3));
        // Sent to the parent, the link answers through it.
        HBRUSH hBrush = (HBRUSH)parent.SendMessage(WM_CTLCOLORSTATIC, (WPARAM)hdc, (LPARAM)link.m_hWnd);
        COLORREF cr = ::GetTextColor(hdc);
        ::ReleaseDC(link.m_hWnd, hdc);
        if (pBrush) *pBrush = hBrush;
        return cr;
    }
    bool Underlined()
    {
        // Reads the font the link currently paints with, which changes with hover and the
        // underline mode.
        LOGFONTW lf = {};
        ::GetObjectW(link.GetFont(), sizeof(lf), &lf);
        return lf.lfUnderline != 0;
    }
    CRect RectInParent()
    {
        CRect r;
        link.GetWindowRect(&r);
        ::MapWindowPoints(nullptr, parent.m_hWnd, (LPPOINT)&r, 2);
        return r;
    }
    void Hover()
    {
        CRect r;
        link.GetWindowRect(&r);
        ::SetCursorPos(r.left + 2, r.top + 2);
        // A moved cursor alone posts nothing here, so the move message is sent directly at client
        // point (2,2).
        link.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    }
    // The mouse goes far away; the hover timer notices within 100 ms.
    void Leave()
    {
        ::SetCursorPos(5, 700);
        // Polls up to 30 times 20 ms.
        for (int i = 0; i < 30 && link.IsOverLink(); ++i) {
            ::Sleep(20);
            PumpMessages();
        }
    }
    // The notification a static sends when clicked, with the link's id.
    void Click() { parent.SendMessage(WM_COMMAND, MAKEWPARAM(1063, STN_CLICKED), (LPARAM)link.m_hWnd); }
};

std::wstring TipText(CToolTipCtrl& tip, CWnd& owner)
{
    wchar_t buf[512] = L"";
    TTTOOLINFOW ti = {};
    ti.cbSize = sizeof(ti);
    ti.hwnd = owner.m_hWnd;
    // The link registers its tool under id 1 on its own window.
    ti.uId = 1;
    ti.lpszText = buf;
    tip.SendMessage(TTM_GETTEXTW, 512, (LPARAM)&ti);
    return buf;
}

class HyperLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fresh logs and answers for each test, and the real shell and WinExec are swapped for the
        // fakes.
        g_shell = ShellLog();
        CHyperLink::s_pfnShellExecute = FakeShellExecute;
        CHyperLink::s_pfnWinExec = FakeWinExec;
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kTestClasses);
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, kTestClasses, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    &m_hClasses, nullptr),
                  ERROR_SUCCESS);
        CHyperLink::s_hClassesRoot = m_hClasses;
    }
    // Restores the real calls and the real class root before removing the test key.
    void TearDown() override
    {
        CHyperLink::s_pfnShellExecute = ::ShellExecuteW;
        CHyperLink::s_pfnWinExec = ::WinExec;
        CHyperLink::s_hClassesRoot = HKEY_CLASSES_ROOT;
        ::RegCloseKey(m_hClasses);
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kTestClasses);
    }
    // Writes a key's default value; the byte size counts the terminator, so "yolhtmlfile" (11
    // characters) is 24 bytes.
    void SetDefault(const std::wstring& subKey, const std::wstring& value)
    {
        HKEY h;
        ASSERT_EQ(::RegCreateKeyExW(m_hClasses, subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        ::RegSetValueExW(h, nullptr, 0, REG_SZ, (const BYTE*)value.c_str(), (DWORD)((value.size() + 1) * 2));
        ::RegCloseKey(h);
    }
    HKEY m_hClasses = nullptr;
};

TEST_F(HyperLinkTest, ColoursBeforeAndAfterAVisitAndWhileHovered)
{
    LinkHost host(L"https://www.example.com/");
    HBRUSH hBrush = nullptr;
    // An unvisited link is 0,0,238 on a null brush, which leaves the parent's background showing.
    EXPECT_EQ(host.TextColour(&hBrush), RGB(0, 0, 238));
    EXPECT_EQ(hBrush, (HBRUSH)::GetStockObject(NULL_BRUSH));
    EXPECT_FALSE(host.Underlined());

    host.Hover();
    EXPECT_TRUE(host.link.IsOverLink());
    EXPECT_EQ(host.TextColour(), RGB(255, 0, 0));
    EXPECT_TRUE(host.Underlined());
    host.Leave();
    EXPECT_FALSE(host.link.IsOverLink());
    EXPECT_EQ(host.TextColour(), RGB(0, 0, 238));
    EXPECT_FALSE(host.Underlined());

    host.Click();
    ASSERT_EQ(g_shell.opened.size(), 1u);
    EXPECT_EQ(g_shell.opened[0], L"https://www.example.com/");
    EXPECT_TRUE(host.link.IsVisited());
    EXPECT_EQ(host.TextColour(), RGB(85, 26, 139));

    host.link.SetLinkColors(RGB(1, 1, 1), RGB(2, 2, 2), (COLORREF)-1);
    // Passing -1 as the hover colour falls back to the system highlight colour.
    EXPECT_EQ(host.link.GetHoverColor(), ::GetSysColor(COLOR_HIGHLIGHT));
    // The link is still visited, so the visited colour given here is used.
    EXPECT_EQ(host.TextColour(), RGB(2, 2, 2));
    host.link.SetVisited(FALSE);
    EXPECT_EQ(host.TextColour(), RGB(1, 1, 1));
}

TEST_F(HyperLinkTest, UnderlineModes)
{
    struct Case {
        int mode;
        bool whileHovered, afterLeaving;
    } cases[] = {{-1, true, false}, {0, false, false}, {1, true, true}};
    for (const Case& c : cases) {
        LinkHost host(L"https://www.example.com/");
        host.link.SetUnderlineMode(c.mode);
        EXPECT_EQ(host.link.GetUnderlineMode(), c.mode);
        EXPECT_EQ(host.Underlined(), c.mode == 1) << c.mode;
        host.Hover();
        EXPECT_EQ(host.Underlined(), c.whileHovered) << c.mode;
        host.Leave();
        EXPECT_EQ(host.Underlined(), c.afterLeaving) << c.mode;
    }
}

TEST_F(HyperLinkTest, TheTooltipShowsTheTargetAndFollowsIt)
{
    // With no URL set, the text is the target, and the tooltip shows it.
    LinkHost host(L"网站");
    EXPECT_EQ(host.link.GetURL(), CString(L"网站"));
    EXPECT_EQ(TipText(host.link.GetToolTip(), host.link), L"网站");
    host.link.SetURL(L"https://www.example.org/");
    EXPECT_EQ(TipText(host.link.GetToolTip(), host.link), L"https://www.example.org/");
}

TEST_F(HyperLinkTest, AnEmptyTextShowsTheUrlSetBeforeSubclassing)
{
    LinkHost host(L"", SS_LEFT, L"https://www.example.net/");
    CString text;
    host.link.GetWindowText(text);
    EXPECT_EQ(text, CString(L"https://www.example.net/"));
    EXPECT_EQ(host.link.GetURL(), CString(L"https://www.example.net/"));
}

TEST_F(HyperLinkTest, TheWindowFitsItsTextKeepingItsAlignment)
{
    LinkHost left(L"abc", SS_LEFT);
    LinkHost right(L"abc", SS_RIGHT);
    LinkHost centre(L"abc", SS_CENTER);
    // Each static starts 300 wide at x=20, so right alignment keeps its right edge at 320 and
    // centring keeps the middle at 170.
    CRect l = left.RectInParent(), r = right.RectInParent(), c = centre.RectInParent();
    EXPECT_LT(l.Width(), 300);
    EXPECT_GT(l.Width(), 0);
    EXPECT_EQ(l.left, 20);
    EXPECT_EQ(r.right, 320);
    EXPECT_EQ(r.Width(), l.Width());
    EXPECT_NEAR((c.left + c.right) / 2, 170, 1);
    EXPECT_LT(l.Height(), 30);

    // Without auto-size the window keeps its size.
    right.link.SetAutoSize(FALSE);
    ::SetWindowPos(right.link.m_hWnd, nullptr, 20, 20, 300, 30, SWP_NOZORDER);
    right.link.SetURL(L"x");
    EXPECT_EQ(right.RectInParent().Width(), 300);
}

TEST_F(HyperLinkTest, AShellFailureWithoutTheHtmFallbackShowsItsText)
{
    // The shell fails, and the empty test key offers no ".htm" command to fall back on.
    g_shell.shellAnswer = SE_ERR_NOASSOC;
    LinkHost host(L"https://www.example.com/");
    MessageBoxWatcher boxes;
    host.Click();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              L"Unable to open hyperlink:\n\nThere is no application associated\nwith the given filename extension.");
    // A failed open leaves the link unvisited and does not change its colour.
    EXPECT_FALSE(host.link.IsVisited());
    EXPECT_TRUE(g_shell.executed.empty());
    EXPECT_EQ(host.TextColour(), RGB(0, 0, 238));
}

TEST_F(HyperLinkTest, ErrorTexts)
{
    struct Case {
        INT_PTR code;
        const wchar_t* text;
    } cases[] = {
        {0, L"The operating system is out\nof memory or resources."},
        {2, L"The specified file was not found."},
        {26, L"A sharing violation occurred. "},
        {31, L"There is no application associated\nwith the given filename extension."},
        {32, L"The specified dynamic-link library was not found."},
        {4, L"Unknown Error (4) occurred."},
    };
    // Every text carries the same prefix; a code with no known text shows its number, as with 4.
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(CHyperLink::ErrorText(c.code)), std::wstring(L"Unable to open hyperlink:\n\n") + c.text);
}

// The ".htm" command replaces its "%1" by the target; a quoted one loses its quotes.
TEST_F(HyperLinkTest, TheHtmFallbackRunsTheRegisteredCommandWithTheTarget)
{
    struct Case {
        const wchar_t* command;
        const char* line;
    } cases[] = {
        {L"\"C:\\b\\browser.exe\" -nohome \"%1\"", "\"C:\\b\\browser.exe\" -nohome  https://w.example/a"},
        {L"C:\\b\\browser.exe %1", "C:\\b\\browser.exe  https://w.example/a"},
        {L"C:\\b\\browser.exe -url", "C:\\b\\browser.exe -url https://w.example/a"},
    };
    SetDefault(L".htm", L"yolhtmlfile");
    g_shell.shellAnswer = SE_ERR_NOASSOC;
    for (const Case& c : cases) {
        SetDefault(L"yolhtmlfile\\shell\\open\\command", c.command);
        g_shell.executed.clear();
        // The fallback's answer, 33 from the fake WinExec, is what GotoURL returns.
        EXPECT_EQ(CHyperLink::GotoURL(L"https://w.example/a", SW_SHOW), 33);
        ASSERT_EQ(g_shell.executed.size(), 1u);
        EXPECT_EQ(g_shell.executed[0], c.line);
    }

    // The fallback's own failure is what the box reports.
    g_shell.execAnswer = ERROR_FILE_NOT_FOUND;
    LinkHost host(L"https://w.example/a");
    MessageBoxWatcher boxes;
    host.Click();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, L"Unable to open hyperlink:\n\nThe specified file was not found.");
}

// Long registry values neither overrun nor get cut: an association name too long
// for a key fails the fallback with the shell's code, and a long command runs whole.
TEST_F(HyperLinkTest, LongRegistryValuesAreReadWholeAndNeverOverrun)
{
    g_shell.shellAnswer = SE_ERR_NOASSOC;
    std::wstring longName(300, L'h');
    // A 300-character name is longer than a registry key name may be, so the lookup fails and the
    // shell's own code comes back.
    SetDefault(L".htm", longName);
    EXPECT_EQ(CHyperLink::GotoURL(L"https://w.example/", SW_SHOW), SE_ERR_NOASSOC);
    EXPECT_TRUE(g_shell.executed.empty());

    std::wstring longDir(600, L'd');
    SetDefault(L".htm", L"yolhtmlfile");
    SetDefault(L"yolhtmlfile\\shell\\open\\command", L"C:\\" + longDir + L"\\browser.exe \"%1\"");
    std::wstring target = L"https://w.example/" + std::wstring(400, L'p');
    EXPECT_EQ(CHyperLink::GotoURL(target.c_str(), SW_SHOW), 33);
    ASSERT_EQ(g_shell.executed.size(), 1u);
    // The 600-character directory and the 400-character target survive whole in the command line.
    std::string expected = "C:\\" + std::string(600, 'd') + "\\browser.exe  https://w.example/" + std::string(400, 'p');
    EXPECT_EQ(g_shell.executed[0], expected);

    CString value;
    EXPECT_EQ(CHyperLink::ReadRegistryDefault(m_hClasses, L"yolhtmlfile\\shell\\open\\command", value), ERROR_SUCCESS);
    // 3 for "C:\", 600 for the directory and 17 for "\browser.exe "%1"" gives 620 characters.
    EXPECT_EQ(value.GetLength(), 3 + 600 + 17);
    EXPECT_NE(CHyperLink::ReadRegistryDefault(m_hClasses, L"no-such-key", value), ERROR_SUCCESS);
}

// The hand is a copy the control made: it is destroyed with the control, while a
// cursor the caller gave stays the caller's. The test program carries cursor 106.
bool CursorAlive(HCURSOR h)
{
    // GetIconInfo fails on a destroyed cursor; on success it returns bitmap copies that must be
    // deleted.
    ICONINFO info = {};
    if (!::GetIconInfo(h, &info)) return false;
    if (info.hbmMask) ::DeleteObject(info.hbmMask);
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
    return true;
}

TEST_F(HyperLinkTest, TheCopiedHandCursorIsDestroyedWithTheControl)
{
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The hand cursor is loaded from this test program itself.
    CHyperLink::s_pszHandCursorModule = self;
    HCURSOR hCopy = nullptr;
    {
        LinkHost host(L"https://www.example.com/");
        hCopy = host.link.GetLinkCursor();
        ASSERT_NE(hCopy, nullptr);
        // Differs from the module's shared handle because the control keeps its own copy.
        EXPECT_NE(hCopy, ::LoadCursorW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(106)));
        EXPECT_TRUE(CursorAlive(hCopy));
        // The control answers WM_SETCURSOR over its client area by setting its cursor and
        // returning TRUE.
        EXPECT_EQ(host.link.SendMessage(WM_SETCURSOR, (WPARAM)host.link.m_hWnd, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
                  TRUE);
        EXPECT_EQ(::GetCursor(), hCopy);
        ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    }
    EXPECT_FALSE(CursorAlive(hCopy));

    HCURSOR hMine = (HCURSOR)::CopyIcon((HICON)::LoadCursorW(nullptr, IDC_HAND));
    {
        LinkHost host(L"https://www.example.com/");
        // A cursor given by the caller replaces the copy, and the control does not destroy it.
        host.link.SetLinkCursor(hMine);
        EXPECT_EQ(host.link.GetLinkCursor(), hMine);
    }
    EXPECT_TRUE(CursorAlive(hMine));
    ::DestroyCursor(hMine);

    // Without the module's cursor there is no link cursor, and no cursor is set.
    CHyperLink::s_pszHandCursorModule = L"C:\\no-such-folder\\winhlp32.exe";
    {
        LinkHost host(L"https://www.example.com/");
        EXPECT_EQ(host.link.GetLinkCursor(), nullptr);
        // With no link cursor, the message is not handled and returns FALSE.
        EXPECT_EQ(host.link.SendMessage(WM_SETCURSOR, (WPARAM)host.link.m_hWnd, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
                  FALSE);
    }
    // Clears the module path so later tests do not load from this program.
    CHyperLink::s_pszHandCursorModule = nullptr;
}

}  // namespace
