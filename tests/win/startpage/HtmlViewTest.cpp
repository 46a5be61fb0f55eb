/*
 * Checks that a web view created on a fresh thread hosts a browser control only when that thread
 * has started OLE. Either way the view is created and goes away with its window, and it reports an
 * empty location when it has no control.
 */
#include <gtest/gtest.h>

#include <ole2.h>

#include <string>
#include <thread>

#include "AfxCore.h"
#include "CHtmlView.h"
#include "WinTestSupport.h"

namespace {

struct ViewOutcome {
    bool created = false;
    bool hasBrowser = false;
    // Stays "?" only when Create fails, since the location is read only after a successful create.
    std::wstring location = L"?";
    bool destroyed = false;
};

// Builds a web view in a window of a new thread, navigates, resizes, paints
// and destroys it; with bOle the thread starts OLE first.
ViewOutcome RunViewOnNewThread(bool bOle)
{
    ViewOutcome out;
    // The lambda writes out by reference, and the join below ends the thread before out is
    // returned.
    std::thread worker([&] {
        if (bOle) ::OleInitialize(nullptr);
        HWND hParent = ::CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 400, 300,
                                         nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        CWnd parent;
        parent.Attach(hParent);
        auto* view = new CHtmlView;
        CRect rc(0, 0, 400, 300);
        out.created = view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rc, &parent, AFX_IDW_PANE_FIRST) != FALSE;
        if (out.created) {
            out.hasBrowser = view->GetWebBrowser() != nullptr;
            view->Navigate(L"about:blank");
            PumpMessages();
            out.location = view->GetLocationURL().GetString();
            ::ShowWindow(hParent, SW_SHOW);
            view->MoveWindow(0, 0, 200, 100);
            view->UpdateWindow();
            PumpMessages();
            // The handle is saved first because the view object is gone after DestroyWindow, so
            // the check uses IsWindow on the saved handle.
            HWND hView = view->m_hWnd;
            view->DestroyWindow();  // the view deletes itself
            out.destroyed = !::IsWindow(hView);
        }
        // Detached before the raw DestroyWindow so the stack CWnd holds no handle when its scope
        // ends.
        parent.Detach();
        ::DestroyWindow(hParent);
        PumpMessages();
        if (bOle) ::OleUninitialize();
    });
    worker.join();
    return out;
}

TEST(HtmlView, WithoutABrowserControlTheViewStaysAnEmptyView)
{
    // Without OLE on the thread the control cannot be created.
    ViewOutcome out = RunViewOnNewThread(false);
    EXPECT_TRUE(out.created);
    EXPECT_FALSE(out.hasBrowser);
    EXPECT_EQ(out.location, L"");
    EXPECT_TRUE(out.destroyed);
}

TEST(HtmlView, WithOleTheViewHostsTheControlAndNavigates)
{
    ViewOutcome out = RunViewOnNewThread(true);
    EXPECT_TRUE(out.created);
    ASSERT_TRUE(out.hasBrowser);
    EXPECT_EQ(out.location, L"about:blank");
    EXPECT_TRUE(out.destroyed);
}

}  // namespace
