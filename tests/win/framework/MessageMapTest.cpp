/*
 * Tests the window message maps: a derived map's entry replaces the base entry for the same id
 * while base-only entries stay reachable, and update handlers decide whether menu items are
 * enabled and checked. It also checks that a handler's exception is reported in one message box
 * and the window goes on working. Other checks cover reflected control notifications, which stay
 * with a subclassed control, and PreTranslateMessage, which walks from the target window up its
 * parents to the main window until one returns TRUE. Handlers record their calls in a shared list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CCmdUI.h"
#include "CException.h"
#include "CWinApp.h"
#include "CWnd.h"
#include "WinTestSupport.h"

namespace {

// Names of the handlers that ran, in order. Tests clear it right before the call they check.
std::vector<std::string> g_calls;

class CBaseTestWnd : public CWnd {
public:
    afx_msg void OnBaseOnly() { g_calls.push_back("base-only"); }
    afx_msg void OnShared() { g_calls.push_back("base-shared"); }
    afx_msg LRESULT OnPing(WPARAM w, LPARAM) { g_calls.push_back("base-ping"); return (LRESULT)w + 1; }
    afx_msg void OnThrow() { throw new CException; }
    afx_msg void OnUpdateBaseOnly(CCmdUI* pCmdUI) { pCmdUI->SetCheck(1); }
    afx_msg void OnUpdateDisabled(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    afx_msg void OnDisabled() { g_calls.push_back("disabled-ran"); }
    afx_msg void OnUpdateSetsNothing(CCmdUI*) {}
    DECLARE_MESSAGE_MAP()
};

// Ids 100 to 105 each cover a different pairing of command handler and update handler. 104 and 105
// share an update handler that sets nothing, and only 104 gets a command handler, in the derived
// map.
BEGIN_MESSAGE_MAP(CBaseTestWnd, CWnd)
    ON_COMMAND(100, OnBaseOnly)
    ON_COMMAND(101, OnShared)
    ON_COMMAND(102, OnThrow)
    ON_COMMAND(103, OnDisabled)
    ON_UPDATE_COMMAND_UI(100, OnUpdateBaseOnly)
    ON_UPDATE_COMMAND_UI(103, OnUpdateDisabled)
    ON_UPDATE_COMMAND_UI(104, OnUpdateSetsNothing)
    ON_UPDATE_COMMAND_UI(105, OnUpdateSetsNothing)
    ON_MESSAGE(WM_APP + 1, OnPing)
END_MESSAGE_MAP()

class CDerivedTestWnd : public CBaseTestWnd {
public:
    afx_msg void OnShared() { g_calls.push_back("derived-shared"); }
    afx_msg void OnHandled() { g_calls.push_back("handled"); }
    afx_msg int OnCreate(LPCREATESTRUCT lpcs)
    {
        g_calls.push_back("create");
        return CBaseTestWnd::OnCreate(lpcs);
    }
    DECLARE_MESSAGE_MAP()
};

// Maps only 101, 104 and WM_CREATE itself; every other id must come from the base map through the
// chain.
BEGIN_MESSAGE_MAP(CDerivedTestWnd, CBaseTestWnd)
    ON_WM_CREATE()
    ON_COMMAND(101, OnShared)
    ON_COMMAND(104, OnHandled)
END_MESSAGE_MAP()

struct TestWindow {
    CDerivedTestWnd wnd;
    // Clears the list before creating the window, so the derived OnCreate's "create" is the first
    // entry.
    TestWindow()
    {
        g_calls.clear();
        EXPECT_TRUE(wnd.CreateEx(0, nullptr, L"test", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
    }
};

TEST(MessageMap, DerivedEntryWinsAndBaseEntriesStayReachable)
{
    TestWindow t;
    EXPECT_EQ(g_calls, std::vector<std::string>{"create"});
    g_calls.clear();
    // 100 exists only in the base map, 101 is in both maps and must reach the derived handler, and
    // 104 is only in the derived map.
    struct Case {
        UINT id;
        const char* want;
    } cases[] = {{100, "base-only"}, {101, "derived-shared"}, {104, "handled"}};
    for (const Case& c : cases) {
        g_calls.clear();
        t.wnd.SendMessage(WM_COMMAND, c.id, 0);
        EXPECT_EQ(g_calls, std::vector<std::string>{c.want}) << c.id;
    }
    // OnPing returns wParam + 1, so 41 comes back as 42 through SendMessage.
    EXPECT_EQ(t.wnd.SendMessage(WM_APP + 1, 41, 0), 42);
    // The handle must map back to this very object, not to a temporary wrapper.
    EXPECT_EQ(CWnd::FromHandlePermanent(t.wnd.m_hWnd), &t.wnd);
}

TEST(MessageMap, DisabledCommandIsRefusedFromMenusAndKeys)
{
    TestWindow t;
    g_calls.clear();
    // The update handler for 103 disables it, so OnDisabled must not run even though it is mapped.
    t.wnd.SendMessage(WM_COMMAND, 103, 0);
    EXPECT_TRUE(g_calls.empty());
}

// Menu items updated through the window's handlers.
TEST(CmdUI, EnablingAndCheckMarks)
{
    TestWindow t;
    HMENU hMenu = ::CreatePopupMenu();
    const UINT ids[] = {100, 103, 104, 105, 106};
    for (UINT id : ids) ::AppendMenuW(hMenu, MF_STRING, id, L"item");
    CCmdUI state;
    state.m_hMenu = hMenu;
    // The items were appended in the order of ids, so menu position i holds ids[i].
    for (UINT i = 0; i < 5; ++i) {
        state.m_nIndex = i;
        state.m_nID = ids[i];
        // TRUE asks for items whose update leaves the enabled state unset to be disabled when no
        // command handler exists. Cases 104 to 106 below depend on this.
        state.DoUpdate(&t.wnd, TRUE);
    }
    struct Case {
        UINT id;
        bool enabled;
        bool checked;
    } cases[] = {
        {100, true, true},    // handler and a check mark
        {103, false, false},  // the update handler disables it
        {104, true, false},   // an update handler that sets nothing, with a command handler
        {105, false, false},  // an update handler that sets nothing, no command handler
        {106, false, false},  // nothing at all
    };
    for (const Case& c : cases) {
        UINT st = ::GetMenuState(hMenu, c.id, MF_BYCOMMAND);
        EXPECT_EQ((st & MF_GRAYED) == 0, c.enabled) << c.id;
        EXPECT_EQ((st & MF_CHECKED) != 0, c.checked) << c.id;
    }
    ::DestroyMenu(hMenu);
}

TEST(WindowProcedure, ExceptionInAHandlerIsReportedAndTheProgramGoesOn)
{
    TestWindow t;
    MessageBoxWatcher watcher;
    // OnThrow throws a heap CException; the window procedure must catch it and show exactly one
    // box.
    t.wnd.SendMessage(WM_COMMAND, 102, 0);
    ASSERT_EQ(watcher.Boxes().size(), 1u);
    EXPECT_EQ(watcher.Boxes()[0].caption, L"Tamsel数据恢复");
    // A later command still reaches its handler, so the window kept working.
    t.wnd.SendMessage(WM_COMMAND, 100, 0);
    EXPECT_EQ(g_calls.back(), "base-only");
}

// A control that handles its own notification through reflection.
class CReflectingButton : public CWnd {
public:
    int reflected = 0;
    bool presubclassed = false;
    void PreSubclassWindow() override { presubclassed = true; }
    afx_msg void OnClickedReflect() { ++reflected; }
    // The value written to *pResult becomes the result of the WM_NOTIFY sent to the parent.
    afx_msg void OnCustomReflect(NMHDR*, LRESULT* pResult) { ++reflected; *pResult = 7; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReflectingButton, CWnd)
    ON_CONTROL_REFLECT(BN_CLICKED, OnClickedReflect)
    ON_NOTIFY_REFLECT(NM_RCLICK, OnCustomReflect)
END_MESSAGE_MAP()

class CParentWnd : public CWnd {
public:
    int parentSaw = 0;
    afx_msg void OnButton() { ++parentSaw; }
    afx_msg void OnButtonNotify(NMHDR*, LRESULT*) { ++parentSaw; }
    afx_msg void OnOther() { ++parentSaw; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CParentWnd, CWnd)
    ON_BN_CLICKED(501, OnButton)
    ON_NOTIFY(NM_RCLICK, 501, OnButtonNotify)
    ON_BN_CLICKED(502, OnOther)
END_MESSAGE_MAP()

TEST(Subclassing, ReflectedNotificationsStayWithTheControl)
{
    CParentWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"parent", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
    HWND hButton = ::CreateWindowW(L"BUTTON", L"b", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, parent.m_hWnd,
                                   (HMENU)501, nullptr, nullptr);
    HWND hOther = ::CreateWindowW(L"BUTTON", L"o", WS_CHILD | WS_VISIBLE, 60, 0, 50, 20, parent.m_hWnd,
                                  (HMENU)502, nullptr, nullptr);
    CReflectingButton button;
    // Attaches the object to the existing button by its id. PreSubclassWindow must run as part of
    // this.
    ASSERT_TRUE(button.SubclassDlgItem(501, &parent));
    EXPECT_TRUE(button.presubclassed);
    // The original procedure still does the control's work.
    button.SetWindowText(L"新文字");
    CString text;
    button.GetWindowText(text);
    EXPECT_STREQ(text, L"新文字");

    // The parent receives the click and the right-click notification for 501 and has handlers for
    // both, yet both must go to the button's reflect entries. The count reaches 2, the result is 7
    // and the parent's count stays 0.
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(501, BN_CLICKED), (LPARAM)hButton);
    NMHDR nm = {hButton, 501, (UINT)NM_RCLICK};
    LRESULT r = parent.SendMessage(WM_NOTIFY, 501, (LPARAM)&nm);
    EXPECT_EQ(button.reflected, 2);
    EXPECT_EQ(r, 7);
    EXPECT_EQ(parent.parentSaw, 0);
    // A control without reflection leaves its notification to the parent.
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(502, BN_CLICKED), (LPARAM)hOther);
    // 502 has no subclassed object, so its click reaches the parent's own handler.
    EXPECT_EQ(parent.parentSaw, 1);

    // Detaching returns the handle, and it must leave the permanent handle map.
    EXPECT_EQ(button.UnsubclassWindow(), hButton);
    EXPECT_EQ(CWnd::FromHandlePermanent(hButton), nullptr);
}

class CTranslatingWnd : public CWnd {
public:
    std::vector<HWND> seen;
    bool eat = false;
    // Records only key-downs. Returning TRUE marks the message as taken, which ends the walk up
    // the parents.
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == WM_KEYDOWN) seen.push_back(m_hWnd);
        return eat;
    }
};

TEST(PreTranslate, WalksFromTheTargetUpToTheMainWindow)
{
    CTranslatingWnd top, middle, leaf;
    ASSERT_TRUE(top.CreateEx(0, nullptr, L"top", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
    ASSERT_TRUE(middle.CreateEx(0, nullptr, nullptr, WS_CHILD, 0, 0, 100, 100, top.m_hWnd, (HMENU)1));
    ASSERT_TRUE(leaf.CreateEx(0, nullptr, nullptr, WS_CHILD, 0, 0, 50, 50, middle.m_hWnd, (HMENU)2));
    CWinApp* app = AfxGetApp();
    ASSERT_NE(app, nullptr);
    app->m_pMainWnd = &top;
    ::PostMessageW(leaf.m_hWnd, WM_KEYDOWN, VK_F3, 0);
    // The key-down posted to the leaf is offered to the leaf, then the middle window, then the top
    // window, once each, because all of them return FALSE.
    app->PumpWaitingMessages();
    EXPECT_EQ(top.seen.size(), 1u);
    EXPECT_EQ(leaf.seen, std::vector<HWND>{leaf.m_hWnd});
    EXPECT_EQ(middle.seen, std::vector<HWND>{middle.m_hWnd});

    // A window that takes the message ends the walk.
    middle.eat = true;
    ::PostMessageW(leaf.m_hWnd, WM_KEYDOWN, VK_F3, 0);
    // The middle window now takes it, so the leaf and the middle window see it again and the top
    // window's count stays 1.
    app->PumpWaitingMessages();
    EXPECT_EQ(leaf.seen.size(), 2u);
    EXPECT_EQ(middle.seen.size(), 2u);
    EXPECT_EQ(top.seen.size(), 1u);
    // Cleared because the main-window pointer refers to a local window that is gone once the test
    // ends.
    app->m_pMainWnd = nullptr;
}

}  // namespace
