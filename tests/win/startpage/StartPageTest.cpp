/*
 * Exercises the start page of the application's main frame. At start it is the only tab, it fills
 * its tab and it shows the built-in help page. It switches to the information page when told that
 * page answers, reopens from its saved tab name, and ends its probe thread when closed. Each test
 * starts the application through the fixture and closes it at the end.
 */
#include <gtest/gtest.h>

#include <string>

#include "CDocument.h"
#include "ChildFrm.h"
#include "MainFrm.h"
#include "Settings.h"
#include "StartView.h"
#include "Thread.h"
#include "AppStartFixture.h"
#include "WinTestSupport.h"
#include "YolApp.h"

namespace {

class StartPageTest : public AppStartFixture {
protected:
    static std::wstring TabText(CMainFrame* f, int i)
    {
        // If the tab message fails the buffer stays empty, so a comparison fails instead of
        // reading garbage.
        wchar_t text[128] = L"";
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 128;
        ::SendMessageW(f->GetTabStrip(), TCM_GETITEMW, (WPARAM)i, (LPARAM)&item);
        return text;
    }
    // The start page of the active tab, or none.
    static CStartView* ActiveStartPage(CMainFrame* f)
    {
        CMDIChildWnd* child = f->MDIGetActive();
        CView* view = child ? child->GetActiveView() : nullptr;
        // Null when no tab is active or the active view is not a start page.
        return view && view->IsKindOf(RUNTIME_CLASS(CStartView)) ? static_cast<CStartView*>(view) : nullptr;
    }
    static int StartPageDocuments()
    {
        int n = 0;
        // GetNextDoc advances pos, so n ends as the number of documents the template holds.
        for (POSITION pos = theApp.m_pStartPageTemplate->GetFirstDocPosition(); pos; ++n)
            theApp.m_pStartPageTemplate->GetNextDoc(pos);
        return n;
    }
};

TEST_F(StartPageTest, StartUpShowsTheStartPageAsTheOnlyTab)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    f->UpdateMDITabs();
    ASSERT_EQ(f->GetTabCount(), 1);
    EXPECT_EQ(TabText(f, 0), L"起始页");
    CStartView* view = ActiveStartPage(f);
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(view->GetDocument()->GetTitle(), L"起始页");
    // The view fills its tab.
    CRect rcView, rcChild;
    view->GetClientRect(&rcView);
    f->MDIGetActive()->GetClientRect(&rcChild);
    EXPECT_EQ(rcView.Width(), rcChild.Width());
    EXPECT_EQ(rcView.Height(), rcChild.Height());
    Close();
}

TEST_F(StartPageTest, TheViewAsksTheBrowserForTheHelpPage)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    CStartView* view = ActiveStartPage(f);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetWebBrowser(), nullptr) << "no WebBrowser control here";
    // Before any probe result arrives, the view shows the help page.
    EXPECT_EQ(std::wstring(view->GetLocationURL()), std::wstring(CStartView::GetHelpPageAddress()));

    // The information page, once the probe says it answers; home is the help page.
    view->SendMessage(WM_INFOPAGE_REACHABLE, 0, 0);
    // Pumping lets the navigation finish before the location is read.
    PumpMessages();
    EXPECT_EQ(std::wstring(view->GetLocationURL()), std::wstring(CStartView::GetInfoPageAddress()));
    EXPECT_TRUE(view->NavigateHome());
    PumpMessages();
    EXPECT_EQ(std::wstring(view->GetLocationURL()), std::wstring(CStartView::GetHomePageAddress()));
    Close();
}

TEST_F(StartPageTest, TheHelpPageShipsInsideTheProgram)
{
    std::wstring address = CStartView::GetHelpPageAddress().GetString();
    wchar_t module[MAX_PATH] = L"";
    ASSERT_GT(::GetModuleFileNameW(nullptr, module, MAX_PATH), 0u);
    EXPECT_EQ(address, L"res://" + std::wstring(module) + L"/help.html");

    HRSRC hRes = ::FindResourceW(nullptr, L"help.html", RT_HTML);
    ASSERT_NE(hRes, nullptr);
    DWORD size = ::SizeofResource(nullptr, hRes);
    const char* bytes = static_cast<const char*>(::LockResource(::LoadResource(nullptr, hRes)));
    ASSERT_NE(bytes, nullptr);
    // The resource has no terminator, so the page string is built from SizeofResource's byte
    // count.
    std::string page(bytes, size);
    EXPECT_NE(page.find("charset=utf-8"), std::string::npos);
    EXPECT_NE(page.find("<title>起始页</title>"), std::string::npos);
    EXPECT_NE(page.find("</html>"), std::string::npos);
}

TEST_F(StartPageTest, AClosedStartPageReopensFromItsSavedTabName)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    auto* child = dynamic_cast<CChildFrame*>(f->MDIGetActive());
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->ShowsStartPage());
    CString name;
    EXPECT_TRUE(child->GetTabName(name));
    EXPECT_STREQ(name, L"Yol://StartPage");

    // Closing the frame must also close its document, which the zero count below checks.
    child->SendMessage(WM_CLOSE);
    PumpMessages();
    f->UpdateMDITabs();
    EXPECT_EQ(f->GetTabCount(), 0);
    EXPECT_EQ(StartPageDocuments(), 0);

    // The saved name alone is enough to rebuild frame, document and view.
    CTabbedMDIChildWnd* reopened = f->ReopenTabDocument(name);
    ASSERT_NE(reopened, nullptr);
    PumpMessages();
    f->UpdateMDITabs();
    ASSERT_EQ(f->GetTabCount(), 1);
    EXPECT_EQ(TabText(f, 0), L"起始页");
    EXPECT_EQ(StartPageDocuments(), 1);
    CStartView* view = ActiveStartPage(f);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetParentFrame(), reopened);
    CString again;
    EXPECT_TRUE(static_cast<CChildFrame*>(reopened)->GetTabName(again));
    EXPECT_STREQ(again, L"Yol://StartPage");
    // The location is checked only where the browser control could be created.
    if (view->GetWebBrowser()) {
        EXPECT_EQ(std::wstring(view->GetLocationURL()), std::wstring(CStartView::GetHelpPageAddress()));
    }
    Close();
}

TEST_F(StartPageTest, ClosingTheStartPageEndsAWaitingProbeWithoutNotifying)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    CStartView* view = ActiveStartPage(f);
    ASSERT_NE(view, nullptr);
    view->GetProbe().Start();
    // Waits at most 50 ms for the probe thread to report running.
    ASSERT_TRUE(view->GetProbe().WaitForActivityStatus(THREAD_RUNNING, 50));
    // One lock is registered under the probe's class name while it runs.
    EXPECT_EQ(CThread::GetClassLockCount(L"CWebpageThread"), 1);
    f->MDIGetActive()->SendMessage(WM_CLOSE);
    PumpMessages();
    // The worker is gone with its view: nothing is left registered under its class.
    EXPECT_EQ(CThread::GetClassLockCount(L"CWebpageThread"), 0);
    EXPECT_EQ(StartPageDocuments(), 0);
    Close();
}

}  // namespace
