// The program's periphery as its user meets it: the About box from its command
// (texts, height, the link opening the address it shows, observed through the
// shell seam) and the ribbon's tooltip over 快速扫描.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "AboutDlg.h"
#include "AppStartFixture.h"
#include "RibbonTooltipCtrl.h"
#include "resource.h"

namespace {

// Global because the timer callback gets no context pointer; each test resets it before opening
// the box.
struct AboutSeen {
    bool found = false;
    std::wstring caption, product, legal, label, linkText, url;
    int windowWidth = 0, windowHeight = 0, templateWidth = 0;
    std::vector<std::wstring> opened;
    bool visitedAfterClick = false;
    COLORREF colourAfterClick = 0;
} g_about;

// Records the target and returns 42, above 32, which the shell API counts as success.
HINSTANCE WINAPI FakeShellExecute(HWND, LPCWSTR, LPCWSTR file, LPCWSTR, LPCWSTR, INT)
{
    g_about.opened.push_back(file);
    return (HINSTANCE)42;
}

// Reads up to 255 characters of a control's text, and longer text is cut.
std::wstring ItemText(HWND hDlg, int id)
{
    wchar_t buf[256] = L"";
    ::GetDlgItemTextW(hDlg, id, buf, 256);
    return buf;
}

// The About box is the thread window that holds the website control; returning FALSE stops the
// enumeration there.
BOOL CALLBACK FindAbout(HWND hWnd, LPARAM lParam)
{
    if (::GetDlgItem(hWnd, IDC_ABOUT_WEBSITE)) {
        *(HWND*)lParam = hWnd;
        return FALSE;
    }
    return TRUE;
}

// Runs inside the About box's modal loop: looks, clicks the link, closes the box.
void CALLBACK InspectAbout(HWND, UINT, UINT_PTR idEvent, DWORD)
{
    HWND hDlg = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindAbout, (LPARAM)&hDlg);
    // The box may not be up yet at this tick; the timer stays alive and tries again on the next
    // one.
    if (!hDlg) return;
    ::KillTimer(nullptr, idEvent);
    g_about.found = true;
    CAboutDlg* pDlg = dynamic_cast<CAboutDlg*>(CWnd::FromHandlePermanent(hDlg));
    wchar_t caption[128] = L"";
    ::GetWindowTextW(hDlg, caption, 128);
    g_about.caption = caption;
    g_about.product = ItemText(hDlg, IDC_ABOUT_PRODUCT);
    g_about.legal = ItemText(hDlg, IDC_ABOUT_LEGAL);
    g_about.label = ItemText(hDlg, IDC_ABOUT_WEBSITE_LABEL);
    g_about.linkText = ItemText(hDlg, IDC_ABOUT_WEBSITE);
    RECT rc;
    ::GetWindowRect(hDlg, &rc);
    g_about.windowWidth = rc.right - rc.left;
    g_about.windowHeight = rc.bottom - rc.top;
    // The dialog-unit width 267 is mapped to pixels so the window width can be compared with it.
    RECT units = {0, 0, 267, 88};
    ::MapDialogRect(hDlg, &units);
    g_about.templateWidth = units.right;
    if (pDlg) {
        g_about.url = (LPCWSTR)pDlg->m_wndWebsite.GetURL();
        HWND hLink = ::GetDlgItem(hDlg, IDC_ABOUT_WEBSITE);
        ::SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDC_ABOUT_WEBSITE, STN_CLICKED), (LPARAM)hLink);
        g_about.visitedAfterClick = pDlg->m_wndWebsite.IsVisited() != FALSE;
        HDC hdc = ::GetDC(hLink);
        ::SendMessageW(hDlg, WM_CTLCOLORSTATIC, (WPARAM)hdc, (LPARAM)hLink);
        g_about.colourAfterClick = ::GetTextColor(hdc);
        ::ReleaseDC(hLink, hdc);
    }
    ::PostMessageW(hDlg, WM_COMMAND, IDOK, 0);
}

class PeripheryAppTest : public AppStartFixture {};

TEST_F(PeripheryAppTest, TheAboutBoxOpensFromItsCommandWithItsTextsAndAWorkingLink)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    g_about = AboutSeen();
    CHyperLink::s_pfnShellExecute = FakeShellExecute;
    // A thread timer runs inside the About box's modal loop while SendMessage below is blocked in
    // it.
    UINT_PTR timer = ::SetTimer(nullptr, 0, 50, InspectAbout);
    {
        // The expected dialog is matched by a caption that starts with "关于"; rfind at position 0
        // is a prefix test.
        ExpectDialogs about([](HWND hWnd) { return StoredWindowText(hWnd).rfind(L"关于", 0) == 0; });
        // Returns only after the timer callback has posted IDOK.
        f->SendMessage(WM_COMMAND, ID_APP_ABOUT, 0);
    }
    ::KillTimer(nullptr, timer);
    // Restores the real shell call so later tests open nothing through the fake.
    CHyperLink::s_pfnShellExecute = ::ShellExecuteW;

    ASSERT_TRUE(g_about.found);
    EXPECT_NE(g_about.caption.find(L"Tamsel数据恢复"), std::wstring::npos);
    EXPECT_NE(g_about.product.find(L"Tamsel数据恢复"), std::wstring::npos);
    EXPECT_NE(g_about.legal.find(L"版权所有"), std::wstring::npos);
    EXPECT_EQ(g_about.label, L"Websites: ");
    EXPECT_EQ(g_about.linkText, L"https://www.tamsel.com/");
    EXPECT_EQ(g_about.url, g_about.linkText);
    // The height is fixed by the dialog's constant, while the width follows the template's 267
    // units.
    EXPECT_EQ(g_about.windowHeight, CAboutDlg::kHeight);
    EXPECT_EQ(g_about.windowWidth, g_about.templateWidth);
    ASSERT_EQ(g_about.opened.size(), 1u);
    EXPECT_EQ(g_about.opened[0], L"https://www.tamsel.com/");
    EXPECT_TRUE(g_about.visitedAfterClick);
    EXPECT_EQ(g_about.colourAfterClick, RGB(85, 26, 139));
    // The modal box re-enables the frame when it closes.
    EXPECT_TRUE(f->IsWindowEnabled());
    Close();
}

// A real hover over 快速扫描: the tooltip comes up by itself and knows its command.
TEST_F(PeripheryAppTest, TheTooltipOverQuickScanKnowsItsCommand)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    CRibbonBar& ribbon = f->m_wndRibbonBar;
    CRibbonTooltipCtrl* pTip = dynamic_cast<CRibbonTooltipCtrl*>(ribbon.GetToolTip());
    ASSERT_NE(pTip, nullptr);
    EXPECT_EQ(pTip->GetRibbonBar(), &ribbon);
    CRibbonButton* pScan = ribbon.FindByID(ID_QUICK_SCAN);
    ASSERT_NE(pScan, nullptr);
    EXPECT_EQ(std::wstring(pScan->GetText()), L"快速扫描");

    CRect rc = pScan->GetRect();
    CPoint pt((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    CPoint screen = pt;
    ribbon.ClientToScreen(&screen);
    ::SetCursorPos(screen.x, screen.y);
    // Confirms nothing covers the ribbon at the button's centre, so the hover goes to the ribbon.
    EXPECT_EQ(::WindowFromPoint(screen), ribbon.m_hWnd);
    ribbon.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
    // Polls up to 150 times 20 ms, about three seconds, for the tip to come up on its own.
    for (int i = 0; i < 150 && !pTip->IsWindowVisible(); ++i) {
        ::Sleep(20);
        theApp.PumpWaitingMessages();
        PumpMessages();
    }
    EXPECT_TRUE(pTip->IsWindowVisible());
    EXPECT_EQ(pTip->GetCommandId(), (UINT)ID_QUICK_SCAN);
    // The main frame gives no pictures: the toolkit's own tip.
    EXPECT_EQ(pTip->MeasureIcon().cx, 0);

    // Over an empty part of the ribbon the tip has no command.
    CRect client;
    ribbon.GetClientRect(&client);
    CPoint empty(client.right - 5, client.bottom - 5);
    ribbon.ClientToScreen(&empty);
    ::SetCursorPos(empty.x, empty.y);
    // A TTN_SHOW from the tip itself, sent while the cursor is over an empty corner, makes the tip
    // look up the command again.
    NMHDR hdr = {pTip->m_hWnd, 0, (UINT)TTN_SHOW};
    ribbon.SendMessage(WM_NOTIFY, 0, (LPARAM)&hdr);
    EXPECT_EQ(pTip->GetCommandId(), 0u);
    Close();
}

}  // namespace
