// What reaches the window procedure's last catch: every kind of exception a
// handler can throw is told to the user in exactly one message box that names
// what failed, and the window keeps working.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "CException.h"
#include "CWnd.h"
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

}  // namespace
