// What reaches the window procedure's last catch: every kind of exception a
// handler can throw is told to the user in exactly one message box that names
// what failed, and the window keeps working.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "CDialog.h"
#include "CException.h"
#include "CWinApp.h"
#include "CWnd.h"
#include "FrameworkTestRes.h"
#include "WinTestSupport.h"

namespace {

// A CException with a text of its own.
class CNamedException : public CException {
public:
    BOOL GetErrorMessage(LPWSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const override
    {
        if (pnHelpContext) *pnHelpContext = 0;
        lstrcpynW(lpszError, L"卷已被移除", (int)nMaxError);
        return TRUE;
    }
};

class CThrowingWnd : public CWnd {
public:
    int worked = 0;
    int paints = 0;
    bool throwInPaint = false;
    afx_msg void OnWork() { ++worked; }
    afx_msg void OnThrowCException() { throw new CNamedException; }
    afx_msg void OnThrowBadAlloc() { throw std::bad_alloc(); }
    afx_msg void OnThrowStdException() { throw std::runtime_error("no such table: V"); }
    afx_msg void OnThrowInt() { throw 42; }
    afx_msg void OnThrowUserException() { AfxThrowUserException(); }
    afx_msg void OnPaint()
    {
        ++paints;
        if (throwInPaint) throw std::bad_alloc();
        PAINTSTRUCT ps;
        ::BeginPaint(m_hWnd, &ps);
        ::EndPaint(m_hWnd, &ps);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CThrowingWnd, CWnd)
    ON_COMMAND(200, OnWork)
    ON_COMMAND(201, OnThrowCException)
    ON_COMMAND(202, OnThrowBadAlloc)
    ON_COMMAND(203, OnThrowStdException)
    ON_COMMAND(204, OnThrowInt)
    ON_COMMAND(205, OnThrowUserException)
    ON_WM_PAINT()
END_MESSAGE_MAP()

TEST(HandlerException, EachKindIsToldOnceByWhatFailedAndTheWindowWorksOn)
{
    CThrowingWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"throws", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
    struct Case {
        UINT id;
        const wchar_t* reason;  // null: no box (the user was told already)
    } cases[] = {
        {201, L"卷已被移除"},
        {202, L"内存不足"},
        {203, L"no such table: V"},
        {204, L"未知错误"},
        {205, nullptr},
    };
    for (const Case& c : cases) {
        MessageBoxWatcher watcher;
        const int workedBefore = wnd.worked;
        EXPECT_EQ(wnd.SendMessage(WM_COMMAND, c.id, 0), 0) << c.id;
        if (!c.reason) {
            EXPECT_TRUE(watcher.Boxes().empty()) << c.id;
        } else {
            ASSERT_EQ(watcher.Boxes().size(), 1u) << c.id;
            const std::wstring& text = watcher.Boxes()[0].text;
            EXPECT_EQ(watcher.Boxes()[0].caption, L"Tamsel数据恢复");
            EXPECT_NE(text.find(L"执行命令 " + std::to_wstring(c.id)), std::wstring::npos) << c.id;
            EXPECT_NE(text.find(c.reason), std::wstring::npos) << c.id;
        }
        // The window still handles its commands, and nothing else is shown.
        wnd.SendMessage(WM_COMMAND, 200, 0);
        EXPECT_EQ(wnd.worked, workedBefore + 1) << c.id;
        PumpMessages();
        EXPECT_EQ(watcher.Boxes().size(), c.reason ? 1u : 0u) << c.id;
    }
    wnd.DestroyWindow();
}

// Handles at most n waiting messages: a window that is never validated would
// keep an unbounded pump busy for ever.
void PumpAtMost(int n)
{
    MSG msg;
    for (int i = 0; i < n && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// A painting handler that fails is told once, not at every repaint behind the box.
TEST(HandlerException, AFailedPaintIsToldOnceNotAtEveryRepaint)
{
    CThrowingWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"paints", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                             nullptr));
    PumpAtMost(200);
    wnd.throwInPaint = true;
    {
        MessageBoxWatcher watcher;
        wnd.Invalidate();
        for (int i = 0; i < 20; ++i) {
            PumpAtMost(200);
            ::Sleep(5);
        }
        ASSERT_EQ(watcher.Boxes().size(), 1u);
        EXPECT_NE(watcher.Boxes()[0].text.find(L"绘制窗口"), std::wstring::npos);
        EXPECT_NE(watcher.Boxes()[0].text.find(L"内存不足"), std::wstring::npos);
        // Shown again (the box is gone), it fails again, and is not told again.
        ::RedrawWindow(wnd.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        PumpAtMost(200);
        EXPECT_EQ(watcher.Boxes().size(), 1u);
    }
    wnd.throwInPaint = false;
    wnd.SendMessage(WM_COMMAND, 200, 0);
    EXPECT_EQ(wnd.worked, 1);
    wnd.DestroyWindow();
}

// Each kind of exception a handler can throw, with the reason its report gives
// (null: none, the user was told already).
struct ThrownKind {
    void (*raise)();
    const wchar_t* reason;
};
const ThrownKind kThrownKinds[] = {
    {[] { throw new CNamedException; }, L"卷已被移除"},
    {[] { throw std::bad_alloc(); }, L"内存不足"},
    {[] { throw std::runtime_error("no such table: V"); }, L"no such table: V"},
    {[] { throw 42; }, L"未知错误"},
    {[] { AfxThrowUserException(); }, nullptr},
};

// The report of a failure while F3's key-down message (0x0100) was pretranslated.
std::wstring KeyDownReport(const wchar_t* reason)
{
    return std::wstring(L"处理窗口消息 0x0100时出错：") + reason + L"。操作没有完成。";
}

const UINT WM_AFTER_KEY = WM_APP + 20;

// A dialog whose own look at F3 (as a find behind a key does) throws.
class CThrowingKeyDialog : public CDialog {
public:
    void (*raise)() = nullptr;
    int handledAfter = 0;
    CThrowingKeyDialog() : CDialog(IDD_TEST_DIALOG) {}
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        PostMessage(WM_KEYDOWN, VK_F3, 0);
        PostMessage(WM_AFTER_KEY);
        return TRUE;
    }
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F3) raise();
        return CDialog::PreTranslateMessage(pMsg);
    }
    afx_msg LRESULT OnAfterKey(WPARAM, LPARAM)
    {
        ++handledAfter;
        EndDialog(IDOK);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CThrowingKeyDialog, CDialog)
    ON_MESSAGE(WM_AFTER_KEY, OnAfterKey)
END_MESSAGE_MAP()

// The modal loop offers each message to the dialog before any window procedure
// sees it: what that throws is told once, the dialog goes on with the next
// message, and its owner is enabled again when it ends.
TEST(HandlerException, AModalLoopTellsAThrowingPretranslationAndGoesOn)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                               nullptr));
    for (const ThrownKind& k : kThrownKinds) {
        CThrowingKeyDialog dlg;
        dlg.m_pParentWnd = &owner;
        dlg.raise = k.raise;
        MessageBoxWatcher watcher;
        INT_PTR result = -1;
        try {
            result = dlg.DoModal();
        } catch (...) {
            ADD_FAILURE() << "the exception left the modal loop";
            if (dlg.m_hWnd) dlg.DestroyWindow();
        }
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(dlg.handledAfter, 1);
        EXPECT_TRUE(owner.IsWindowEnabled());
        if (!k.reason) {
            EXPECT_TRUE(watcher.Boxes().empty());
            continue;
        }
        ASSERT_EQ(watcher.Boxes().size(), 1u) << watcher.Boxes().size();
        EXPECT_EQ(watcher.Boxes()[0].text, KeyDownReport(k.reason));
        EXPECT_EQ(watcher.Boxes()[0].caption, L"Tamsel数据恢复");
    }
    owner.DestroyWindow();
}

// The same window as the program's main window, under the application's own
// message loop.
class CThrowingKeyWnd : public CThrowingWnd {
public:
    void (*raise)() = nullptr;
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F3) raise();
        return FALSE;
    }
};

TEST(HandlerException, TheMainLoopTellsAThrowingPretranslationAndGoesOn)
{
    CWinApp* app = AfxGetApp();
    ASSERT_NE(app, nullptr);
    CThrowingKeyWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"main", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
    app->m_pMainWnd = &wnd;
    for (const ThrownKind& k : kThrownKinds) {
        wnd.raise = k.raise;
        const int workedBefore = wnd.worked;
        MessageBoxWatcher watcher;
        wnd.PostMessage(WM_KEYDOWN, VK_F3, 0);
        wnd.PostMessage(WM_COMMAND, 200, 0);
        // Taken once the queue is empty: after both messages above.
        ::PostQuitMessage(7);
        int exitCode = -1;
        try {
            exitCode = app->Run();
        } catch (...) {
            ADD_FAILURE() << "the exception left the program's message loop";
        }
        // Run leaves the quit for an outer loop; there is none here.
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
        EXPECT_EQ(exitCode, 0);
        EXPECT_EQ(wnd.worked, workedBefore + 1);
        if (!k.reason) {
            EXPECT_TRUE(watcher.Boxes().empty());
            continue;
        }
        ASSERT_EQ(watcher.Boxes().size(), 1u);
        EXPECT_EQ(watcher.Boxes()[0].text, KeyDownReport(k.reason));
    }
    app->m_pMainWnd = nullptr;
    wnd.DestroyWindow();
}

}  // namespace
