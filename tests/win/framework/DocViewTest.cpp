/*
 * Tests that one command sent to the MDI main frame is offered in turn to the active view, its
 * document, the child frame, the main frame and the application, and that the first level with a
 * handler takes it. A document template ties the document, child frame and view classes together,
 * and opening a new document creates all three under the frame. The test then checks menu item
 * greying, that renaming the document renames its child frame's caption, and that destroying the
 * frame closes the document. All handlers write to one shared list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CCmdUI.h"
#include "CDocTemplate.h"
#include "CDocument.h"
#include "CMDIChildWnd.h"
#include "CMDIFrameWnd.h"
#include "CView.h"
#include "CWinApp.h"
#include "FrameworkTestRes.h"
#include "WinTestSupport.h"

namespace {

// Each handler appends its level's name here. The list is cleared before every command, so exactly
// one entry means one level took it.
std::vector<std::string> g_route;

class CRouteApp : public CWinApp {
public:
    afx_msg void OnAppCmd() { g_route.push_back("app"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CRouteApp, CWinApp)
    ON_COMMAND(604, OnAppCmd)
    ON_COMMAND(605, OnAppCmd)
END_MESSAGE_MAP()

CRouteApp g_app;

struct AppEnvironment : ::testing::Environment {
    // Runs once, before any test, so the global application object is initialised before frames
    // and templates are created.
    void SetUp() override { g_app.InitModule(::GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW); }
};
::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

class CRouteDoc : public CDocument {
    DECLARE_DYNCREATE(CRouteDoc)
public:
    afx_msg void OnDocCmd() { g_route.push_back("doc"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CRouteDoc, CDocument)
BEGIN_MESSAGE_MAP(CRouteDoc, CDocument)
    ON_COMMAND(601, OnDocCmd)
    ON_COMMAND(602, OnDocCmd)
END_MESSAGE_MAP()

class CRouteView : public CView {
    DECLARE_DYNCREATE(CRouteView)
public:
    afx_msg void OnViewCmd() { g_route.push_back("view"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CRouteView, CView)
BEGIN_MESSAGE_MAP(CRouteView, CView)
    ON_COMMAND(600, OnViewCmd)
    ON_COMMAND(601, OnViewCmd)
END_MESSAGE_MAP()

class CRouteChild : public CMDIChildWnd {
    DECLARE_DYNCREATE(CRouteChild)
public:
    afx_msg void OnChildCmd() { g_route.push_back("child"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CRouteChild, CMDIChildWnd)
BEGIN_MESSAGE_MAP(CRouteChild, CMDIChildWnd)
    ON_COMMAND(602, OnChildCmd)
    ON_COMMAND(603, OnChildCmd)
END_MESSAGE_MAP()

class CRouteFrame : public CMDIFrameWnd {
public:
    afx_msg void OnFrameCmd() { g_route.push_back("frame"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CRouteFrame, CMDIFrameWnd)
    ON_COMMAND(603, OnFrameCmd)
    ON_COMMAND(604, OnFrameCmd)
END_MESSAGE_MAP()

TEST(DocView, CommandsRouteViewDocumentChildFrameApplication)
{
    CRouteFrame* pFrame = new CRouteFrame;
    ASSERT_TRUE(pFrame->LoadFrame(IDR_TEST_FRAME, WS_OVERLAPPEDWINDOW));
    g_app.m_pMainWnd = pFrame;
    pFrame->ShowWindow(SW_SHOW);
    CString title;
    pFrame->GetWindowText(title);
    EXPECT_STREQ(title, L"测试框架");

    CMultiDocTemplate* pTemplate = new CMultiDocTemplate(IDR_TEST_DOC, RUNTIME_CLASS(CRouteDoc),
                                                         RUNTIME_CLASS(CRouteChild), RUNTIME_CLASS(CRouteView));
    g_app.AddDocTemplate(pTemplate);
    // A null path asks the template for a new, untitled document, which creates its child frame
    // and view.
    CDocument* pDoc = pTemplate->OpenDocumentFile(nullptr);
    ASSERT_NE(pDoc, nullptr);
    EXPECT_STREQ(pDoc->GetTitle(), L"测试文档");
    POSITION pos = pDoc->GetFirstViewPosition();
    ASSERT_NE(pos, nullptr);
    CView* pView = pDoc->GetNextView(pos);
    EXPECT_TRUE(pView->IsKindOf(RUNTIME_CLASS(CRouteView)));
    // Routing starts from the active child's active view, so these two checks are what make the
    // view the first level tried.
    EXPECT_EQ(pFrame->MDIGetActive(), pView->GetParentFrame());
    EXPECT_EQ(pView->GetParentFrame()->GetActiveView(), pView);

    // Every id except 600 and 605 has a handler at two adjacent levels, and the earlier level must
    // win. For example, 602 is mapped in both the document and the child frame, and it must reach
    // only "doc".
    struct Case {
        UINT id;
        const char* want;
    } cases[] = {
        {600, "view"}, {601, "view"}, {602, "doc"}, {603, "child"}, {604, "frame"}, {605, "app"},
    };
    for (const Case& c : cases) {
        g_route.clear();
        pFrame->SendMessage(WM_COMMAND, c.id, 0);
        EXPECT_EQ(g_route, std::vector<std::string>{c.want}) << c.id;
    }
    // A command nobody handles is disabled on the menus.
    HMENU hMenu = ::CreatePopupMenu();
    ::AppendMenuW(hMenu, MF_STRING, 600, L"v");
    ::AppendMenuW(hMenu, MF_STRING, 699, L"none");
    // Runs the update handlers for each item. 600 has a view handler and stays enabled, and 699
    // has no handler at any level, so it is greyed.
    pFrame->SendMessage(WM_INITMENUPOPUP, (WPARAM)hMenu, 0);
    EXPECT_EQ(::GetMenuState(hMenu, 600, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_NE(::GetMenuState(hMenu, 699, MF_BYCOMMAND) & MF_GRAYED, 0u);
    ::DestroyMenu(hMenu);

    // Retitling the document retitles its frame.
    pDoc->SetTitle(L"新标题");
    CString childTitle;
    pView->GetParentFrame()->GetWindowText(childTitle);
    EXPECT_STREQ(childTitle, L"新标题");

    // Closing the frame closes its documents.
    pFrame->DestroyWindow();
    // Pumping lets queued destruction work run before the template's document list is checked.
    PumpMessages();
    EXPECT_EQ(pTemplate->GetFirstDocPosition(), nullptr);
    g_app.m_pMainWnd = nullptr;
    MSG msg;
    // Removes any WM_QUIT left behind by destroying the main window, so that it cannot end a later
    // test's message loop.
    while (::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
}

}  // namespace
