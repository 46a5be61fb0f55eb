#include <gtest/gtest.h>

#include <string>

#include "CCmdUI.h"
#include "CContextMenuManager.h"
#include "CView.h"
#include "ChildFrm.h"
#include "MainFrm.h"
#include "Settings.h"
#include "StartView.h"
#include "AppStartFixture.h"
#include "WinTestSupport.h"
#include "YolApp.h"
#include "YolDoc.h"
#include "YolView.h"
#include "resource.h"

namespace {

const wchar_t kTips[] =
    L"第一步：先选择被删除文件所在的盘符。\r\n\r\n第二步：再选择快速扫描或深度扫描（强烈推荐）。\r\n\r\n"
    L"第三步：在扫描结果中，√选中需要恢复的文件，再点击恢复文件！\r\n\r\n如不会操作，请点击使用帮助！";

// A page view of the tests' own, standing where the program's views go.
class CTestPageView : public CView {
    DECLARE_DYNCREATE(CTestPageView)
};
IMPLEMENT_DYNCREATE(CTestPageView, CView)

class CFailingDoc : public CYolDoc {
    DECLARE_DYNCREATE(CFailingDoc)
public:
    BOOL OnNewDocument() override { return FALSE; }
};
IMPLEMENT_DYNCREATE(CFailingDoc, CYolDoc)

class StartupTest : public AppStartFixture {
protected:
    // Updates a menu of commands the way the frame does before it opens one.
    static UINT MenuState(CMainFrame* f, UINT id)
    {
        HMENU hMenu = ::CreatePopupMenu();
        ::AppendMenuW(hMenu, MF_STRING, id, L"x");
        f->SendMessage(WM_INITMENUPOPUP, (WPARAM)hMenu, 0);
        UINT state = ::GetMenuState(hMenu, id, MF_BYCOMMAND);
        ::DestroyMenu(hMenu);
        return state;
    }
};

TEST_F(StartupTest, FrameStartsMaximisedWithRibbonStatusBarAndNoMenu)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->IsZoomed());
    EXPECT_TRUE(f->IsWindowVisible());
    CString title;
    f->GetWindowText(title);
    EXPECT_STREQ(title, L"Tamsel数据恢复");
    EXPECT_EQ(::GetMenu(f->m_hWnd), nullptr);

    CMainRibbonBar& ribbon = f->m_wndRibbonBar;
    ASSERT_EQ(ribbon.GetCategoryCount(), 1);
    CRibbonCategory* home = ribbon.GetCategory(0);
    EXPECT_STREQ(home->GetName(), L"主页");
    EXPECT_EQ(home->GetLargeImages().GetImageCount(), 10);
    EXPECT_EQ(home->GetSmallImages().GetImageCount(), 12);
    EXPECT_EQ(f->m_PanelImages.GetImageCount(), 12);
    struct Button {
        UINT id;
        const wchar_t* text;
        int image;
    };
    struct Panel {
        const wchar_t* name;
        int icon;
        std::vector<Button> buttons;
    } panels[] = {
        {L"扫描", 0, {{32796, L"快速扫描", 0}, {32797, L"深度扫描", 1}}},
        {L"恢复", 3, {{32798, L"恢复文件", 2}, {32795, L"查找文件", 3}}},
        {L"帮助", 4, {{61208, L"使用帮助", 5}}},
    };
    ASSERT_EQ(home->GetPanelCount(), 3);
    for (int p = 0; p < 3; ++p) {
        CRibbonPanel* panel = home->GetPanel(p);
        EXPECT_STREQ(panel->GetName(), panels[p].name);
        EXPECT_EQ(panel->GetIconIndex(), panels[p].icon);
        std::vector<CRibbonButton*> buttons;
        for (int i = 0; i < panel->GetCount(); ++i)
            if (CRibbonButton* b = panel->GetButton(i)) buttons.push_back(b);
        ASSERT_EQ(buttons.size(), panels[p].buttons.size());
        for (size_t i = 0; i < buttons.size(); ++i) {
            EXPECT_EQ(buttons[i]->GetID(), panels[p].buttons[i].id);
            EXPECT_STREQ(buttons[i]->GetText(), panels[p].buttons[i].text);
            EXPECT_EQ(buttons[i]->GetLargeImageIndex(), panels[p].buttons[i].image);
            EXPECT_EQ(buttons[i]->GetSmallImageIndex(), panels[p].buttons[i].image);
        }
    }
    EXPECT_EQ(ribbon.GetApplicationButton()->GetID(), 32770u);
    EXPECT_TRUE(ribbon.IsToolTipEnabled());
    EXPECT_TRUE(ribbon.IsToolTipDescrEnabled());
    EXPECT_STREQ(ribbon.FindByID(32796)->GetDescription(), L"快速扫描");

    ASSERT_EQ(f->m_wndStatusBar.GetCount(), 4);
    const UINT indicators[] = {0, 59137, 59138, 59139};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f->m_wndStatusBar.GetItemID(i), indicators[i]);
    EXPECT_STREQ(f->m_wndStatusBar.GetPaneText(0), L"就绪");
    EXPECT_EQ(f->m_wndStatusBar.GetDlgCtrlID(), 59393);
    CRect rcRibbon, rcStatus, rcFrame;
    ribbon.GetWindowRect(&rcRibbon);
    f->m_wndStatusBar.GetWindowRect(&rcStatus);
    f->GetClientRect(&rcFrame);
    f->ClientToScreen((POINT*)&rcFrame);
    EXPECT_EQ(rcRibbon.top, rcFrame.top);
    EXPECT_LT(rcRibbon.bottom, rcStatus.top);

    EXPECT_EQ(g_pContextMenuManager->GetMenuByName(L"POPUP_FOLDER"), 155u);
    EXPECT_EQ(g_pContextMenuManager->GetMenuByName(L"POPUP_DRIVE"), 154u);
    EXPECT_EQ(g_pContextMenuManager->GetMenuByName(L"POPUP_FILE"), 141u);

    MINMAXINFO mmi = {};
    f->SendMessage(WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
    EXPECT_EQ(mmi.ptMinTrackSize.x, 780);
    EXPECT_EQ(mmi.ptMinTrackSize.y, 580);

    // Idle time has brought the buttons up to date before anyone looks: the
    // recovery button, which has its handler now, is enabled.
    EXPECT_TRUE(ribbon.FindByID(32798)->IsEnabled());
    f->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    // Wine hands what was painted to the display a moment later.
    for (int i = 0; i < 5; ++i) {
        ::Sleep(100);
        PumpMessages();
    }
    EXPECT_TRUE(SaveScreenshot(BuildFolder() + L"startup-screenshot.bmp"));
    Close();
}

TEST_F(StartupTest, CommandsFollowTheirEnablingRules)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    theApp.OnIdle(0);
    CMainRibbonBar& ribbon = f->m_wndRibbonBar;
    // With no scan running, the scans (which show the usage tips without a
    // selected volume), recover, search and help all work.
    struct RibbonCase {
        UINT id;
        BOOL enabled;
    } ribbonCases[] = {{32796, TRUE}, {32797, TRUE}, {32798, TRUE}, {32795, TRUE}, {61208, TRUE}};
    for (const RibbonCase& c : ribbonCases) EXPECT_EQ(ribbon.FindByID(c.id)->IsEnabled(), c.enabled) << c.id;

    struct MenuCase {
        UINT id;
        bool enabled;
        bool checked;
    };
    auto check = [&](const std::vector<MenuCase>& cases) {
        for (const MenuCase& c : cases) {
            UINT st = MenuState(f, c.id);
            EXPECT_EQ((st & MF_GRAYED) == 0, c.enabled) << c.id;
            EXPECT_EQ((st & MF_CHECKED) != 0, c.checked) << c.id;
        }
    };
    check({{32791, true, false}, {32794, false, false}, {32799, false, false}, {32800, false, false},
           {32793, false, false}, {59393, true, true}, {57665, true, false}, {32784, true, false},
           {32801, true, false}, {57664, true, false}, {32792, true, false}});

    // The filter switch: the check mark and Options.ini follow it.
    f->SendMessage(WM_COMMAND, 32791, 0);
    EXPECT_TRUE(GetUseFilters());
    f->m_bListHasRows = TRUE;
    f->m_bDriveSelected = TRUE;
    check({{32791, true, true}, {32794, true, false}, {32799, true, false}});
    f->SendMessage(WM_COMMAND, 32791, 0);
    EXPECT_FALSE(GetUseFilters());
    check({{32791, true, false}});

    // The status bar command hides and shows the bar.
    f->SendMessage(WM_COMMAND, 59393, 0);
    EXPECT_FALSE(f->m_wndStatusBar.IsWindowVisible());
    check({{59393, true, false}});
    f->SendMessage(WM_COMMAND, 59393, 0);
    EXPECT_TRUE(f->m_wndStatusBar.IsWindowVisible());
    Close();
}

TEST_F(StartupTest, SearchWithNothingSelectedShowsTheUsageTips)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    {
        MessageBoxWatcher watcher(IDOK, IDC_TIP_TEXT);
        // A click on the ribbon's search button.
        CRect r = f->m_wndRibbonBar.FindByID(32795)->GetRect();
        LPARAM at = MAKELPARAM(r.left + r.Width() / 2, r.top + r.Height() / 2);
        f->m_wndRibbonBar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        f->m_wndRibbonBar.SendMessage(WM_LBUTTONUP, 0, at);
        ASSERT_EQ(watcher.Boxes().size(), 1u);
        EXPECT_EQ(watcher.Boxes()[0].caption, L"Tamsel数据恢复");
        EXPECT_EQ(watcher.Boxes()[0].text, kTips);
    }
    EXPECT_TRUE(f->IsWindowEnabled());
    {
        // With rows listed but no tree selection, the tips still come.
        f->m_bListHasRows = TRUE;
        MessageBoxWatcher watcher(IDOK, IDC_TIP_TEXT);
        f->SendMessage(WM_COMMAND, 32795, 0);
        EXPECT_EQ(watcher.Boxes().size(), 1u);
    }
    Close();
}

TEST_F(StartupTest, SavedPlacementComesBackAtTheNextStart)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    f->ShowWindow(SW_RESTORE);
    f->MoveWindow(120, 80, 900, 640);
    CRect before;
    f->GetWindowRect(&before);
    Close();

    f = Start();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->IsZoomed());
    CRect after;
    f->GetWindowRect(&after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.Width(), before.Width());
    EXPECT_EQ(after.Height(), before.Height());
    // A window smaller than the minimum is not possible.
    f->MoveWindow(0, 0, 300, 200);
    f->GetWindowRect(&after);
    EXPECT_GE(after.Width(), 780);
    EXPECT_GE(after.Height(), 580);
    f->ShowWindow(SW_SHOWMAXIMIZED);
    Close();

    f = Start();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->IsZoomed());
    Close();
}

// Closed while maximised, the window comes back maximised over the work area,
// with the normal rectangle it had before, which a restore then brings back.
TEST_F(StartupTest, AMaximisedWindowComesBackMaximisedOverItsNormalRectangle)
{
    RECT work;
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Everything the user sees of the frame lies on the work area: its client
    // area with the ribbon, the status bar and the tabs.
    auto expectOnScreen = [&](CMainFrame* f, const char* when) {
        CRect client;
        f->GetClientRect(&client);
        f->ClientToScreen((POINT*)&client.left);
        f->ClientToScreen((POINT*)&client.right);
        EXPECT_GE(client.left, work.left) << when;
        EXPECT_GE(client.top, work.top) << when;
        EXPECT_LE(client.right, work.right) << when;
        EXPECT_LE(client.bottom, work.bottom) << when;
        CRect status;
        f->m_wndStatusBar.GetWindowRect(&status);
        EXPECT_LE(status.right, work.right) << when;
        EXPECT_LE(status.bottom, work.bottom) << when;
        // Maximised, the client area fills the work area's width.
        EXPECT_GE(client.Width(), work.right - work.left - 16) << when;
    };
    struct Case {
        const char* what;
        bool userPlaced;  // restored, moved and maximised again before closing
    } cases[] = {{"maximised from the first start", false}, {"maximised after a move", true}};
    for (const Case& c : cases) {
        ForgetSavedState();
        CMainFrame* f = Start();
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(f->IsZoomed());
        if (c.userPlaced) {
            f->ShowWindow(SW_RESTORE);
            f->MoveWindow(work.left + 120, work.top + 80, 900, 640);
            f->ShowWindow(SW_SHOWMAXIMIZED);
        }
        WINDOWPLACEMENT before = {};
        f->GetWindowPlacement(&before);
        Close();

        f = Start();
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->IsZoomed()) << c.what;
        WINDOWPLACEMENT after = {};
        f->GetWindowPlacement(&after);
        EXPECT_EQ(after.showCmd, (UINT)SW_SHOWMAXIMIZED) << c.what;
        EXPECT_TRUE(::EqualRect(&after.rcNormalPosition, &before.rcNormalPosition))
            << c.what << ": " << after.rcNormalPosition.left << "," << after.rcNormalPosition.top << ","
            << after.rcNormalPosition.right << "," << after.rcNormalPosition.bottom;
        if (c.userPlaced) {
            EXPECT_EQ(after.rcNormalPosition.left, 120) << c.what;
            EXPECT_EQ(after.rcNormalPosition.top, 80) << c.what;
            EXPECT_EQ(after.rcNormalPosition.right - after.rcNormalPosition.left, 900) << c.what;
            EXPECT_EQ(after.rcNormalPosition.bottom - after.rcNormalPosition.top, 640) << c.what;
        }
        expectOnScreen(f, c.what);
        f->ShowWindow(SW_RESTORE);
        CRect restored;
        f->GetWindowRect(&restored);
        RECT want = before.rcNormalPosition;
        ::OffsetRect(&want, work.left, work.top);
        EXPECT_TRUE(::EqualRect(&restored, &want)) << c.what << ": " << restored.left << "," << restored.top
                                                   << "," << restored.right << "," << restored.bottom;
        Close();
    }
}

TEST_F(StartupTest, ShowViewOpensOneDocumentPerKind)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    // The file list opens once and keeps its one view.
    CView* fileList = theApp.ShowView(0);
    ASSERT_NE(fileList, nullptr);
    EXPECT_TRUE(fileList->IsKindOf(RUNTIME_CLASS(CYolView)));
    EXPECT_EQ(theApp.ShowView(0), fileList);

    // The start page opened at start-up is the one ShowView answers, every time.
    CMultiDocTemplate* pTemplate = theApp.m_pStartPageTemplate;
    ASSERT_NE(pTemplate, nullptr);
    CView* first = theApp.ShowView(1);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsKindOf(RUNTIME_CLASS(CStartView)));
    EXPECT_EQ(theApp.ShowView(1), first);
    theApp.OnFileNew();
    POSITION pos = pTemplate->GetFirstDocPosition();
    ASSERT_NE(pos, nullptr);
    pTemplate->GetNextDoc(pos);
    EXPECT_EQ(pos, nullptr);  // one document
    CFrameWnd* child = first->GetParentFrame();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetStyle() & WS_SYSMENU, 0u);
    EXPECT_EQ(f->MDIGetActive(), child);

    theApp.SetViewTitle(1, L"帮助");
    f->UpdateMDITabs();
    ASSERT_EQ(f->GetTabCount(), 2);
    wchar_t text[64] = L"";
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 64;
    ::SendMessageW(f->GetTabStrip(), TCM_GETITEMW, 0, (LPARAM)&item);
    EXPECT_STREQ(text, L"帮助");
    // Empty or missing tab names reopen nothing.
    EXPECT_EQ(f->ReopenTabDocument(L""), nullptr);
    EXPECT_EQ(f->ReopenTabDocument(nullptr), nullptr);

    // A document that cannot be opened gives no view, and no endless retry.
    auto* pFailing = new CMultiDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CFailingDoc), RUNTIME_CLASS(CChildFrame),
                                           RUNTIME_CLASS(CTestPageView));
    theApp.AddDocTemplate(pFailing);
    CMultiDocTemplate* pFileListTemplate = theApp.m_pFileListTemplate;
    theApp.m_pFileListTemplate = pFailing;
    EXPECT_EQ(theApp.ShowView(0), nullptr);
    EXPECT_EQ(pFailing->GetFirstDocPosition(), nullptr);
    theApp.m_pFileListTemplate = pFileListTemplate;
    Close();
    EXPECT_EQ(pTemplate->GetFirstDocPosition(), nullptr);
}

// The file list's template is the first: a document opened by name is a file
// list, while the start page stays the command line's new document.
TEST_F(StartupTest, ADocumentOpenedByNameIsAFileList)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    POSITION pos = theApp.GetFirstDocTemplatePosition();
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(theApp.GetNextDocTemplate(pos), theApp.m_pFileListTemplate);
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(theApp.GetNextDocTemplate(pos), theApp.m_pStartPageTemplate);
    EXPECT_NE(theApp.m_pStartPageTemplate->GetFirstDocPosition(), nullptr);
    EXPECT_EQ(theApp.m_pFileListTemplate->GetFirstDocPosition(), nullptr);

    std::wstring path = ProgramFolder() + L"named-document.txt";
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ::CloseHandle(h);
    CDocument* pDoc = theApp.OpenDocumentFile(path.c_str());
    ASSERT_NE(pDoc, nullptr);
    EXPECT_EQ(pDoc->GetDocTemplate(), theApp.m_pFileListTemplate);
    POSITION viewPos = pDoc->GetFirstViewPosition();
    ASSERT_NE(viewPos, nullptr);
    EXPECT_TRUE(pDoc->GetNextView(viewPos)->IsKindOf(RUNTIME_CLASS(CYolView)));
    // The start page is still the one document of its template.
    pos = theApp.m_pStartPageTemplate->GetFirstDocPosition();
    ASSERT_NE(pos, nullptr);
    theApp.m_pStartPageTemplate->GetNextDoc(pos);
    EXPECT_EQ(pos, nullptr);
    Close();
    ::DeleteFileW(path.c_str());
}

// The frame's list is the list of the file list view, whose tab comes to the front.
TEST_F(StartupTest, TheFileListCtrlIsTheFileListViewsList)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    CMainListCtrl* pList = f->GetFileListCtrl();
    ASSERT_NE(pList, nullptr);
    auto* pView = dynamic_cast<CYolView*>(theApp.ShowView(0));
    ASSERT_NE(pView, nullptr);
    EXPECT_EQ(pList, &pView->GetList());
    EXPECT_EQ(::GetParent(pList->m_hWnd), pView->m_hWnd);

    theApp.ShowView(1);
    ASSERT_NE(f->MDIGetActive(), pView->GetParentFrame());
    EXPECT_EQ(f->GetFileListCtrl(), pList);
    EXPECT_EQ(f->MDIGetActive(), pView->GetParentFrame());
    Close();
}

// The tabs open when the frame closed come back when it loads: the start page
// through its tab name, a document with a path by that path (a file list),
// while a file list without a path has no name to come back by.
TEST_F(StartupTest, SavedTabsReopenWhenTheFrameLoads)
{
    ForgetSavedState();
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    ASSERT_NE(theApp.ShowView(0), nullptr);
    Close();
    std::vector<CString> saved = theApp.GetSavedTabNames();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_STREQ(saved[0], L"Yol://StartPage");

    std::wstring path = ProgramFolder() + L"saved-tab.txt";
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ::CloseHandle(h);
    std::wstring missing = ProgramFolder() + L"no-such-tab.txt";
    ::DeleteFileW(missing.c_str());
    // The start page saved first comes back first, ahead of the file list:
    // reopened while the frame loads, not by the command line after it.
    ASSERT_TRUE(theApp.SaveTabNames({L"Yol://StartPage", missing.c_str(), path.c_str()}));

    // A tab whose file is gone is left out, without a message.
    MessageBoxWatcher boxes;
    f = Start();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(boxes.Boxes().empty());
    f->UpdateMDITabs();
    ASSERT_EQ(f->GetTabCount(), 2);
    auto viewOf = [&](int tab) -> CView* {
        CFrameWnd* pChild = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(f->GetTabFrame(tab)));
        return pChild ? pChild->GetActiveView() : nullptr;
    };
    CView* first = viewOf(0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsKindOf(RUNTIME_CLASS(CStartView)));
    CView* second = viewOf(1);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->IsKindOf(RUNTIME_CLASS(CYolView)));
    EXPECT_STREQ(second->GetDocument()->GetPathName(), path.c_str());
    // The command line's start page is the reopened one, brought to the front.
    EXPECT_EQ(f->MDIGetActive(), first->GetParentFrame());
    EXPECT_EQ(theApp.ShowView(1), first);
    POSITION pos = theApp.m_pStartPageTemplate->GetFirstDocPosition();
    ASSERT_NE(pos, nullptr);
    theApp.m_pStartPageTemplate->GetNextDoc(pos);
    EXPECT_EQ(pos, nullptr);
    Close();
    saved = theApp.GetSavedTabNames();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_STREQ(saved[0], L"Yol://StartPage");
    EXPECT_STREQ(saved[1], path.c_str());
    ForgetSavedState();
    ::DeleteFileW(path.c_str());
}

TEST_F(StartupTest, StatusBarShowsPromptsAndKeyStates)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    // Pointing at a ribbon button shows its prompt; leaving shows the idle text.
    CRect r = f->m_wndRibbonBar.FindByID(32796)->GetRect();
    f->m_wndRibbonBar.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(r.left + 5, r.top + 5));
    EXPECT_STREQ(f->m_wndStatusBar.GetPaneText(0), L"快速扫描");
    f->m_wndRibbonBar.SendMessage(WM_MOUSELEAVE);
    EXPECT_STREQ(f->m_wndStatusBar.GetPaneText(0), L"就绪");

    BYTE keys[256];
    ::GetKeyboardState(keys);
    BYTE saved[256];
    memcpy(saved, keys, sizeof(keys));
    struct Case {
        BYTE caps, num;
        const wchar_t* capsText;
        const wchar_t* numText;
    } cases[] = {{1, 0, L"大写", L""}, {0, 1, L"", L"数字"}};
    for (const Case& c : cases) {
        keys[VK_CAPITAL] = c.caps;
        keys[VK_NUMLOCK] = c.num;
        keys[VK_SCROLL] = 0;
        ::SetKeyboardState(keys);
        theApp.OnIdle(0);
        EXPECT_STREQ(f->m_wndStatusBar.GetPaneText(1), c.capsText);
        EXPECT_STREQ(f->m_wndStatusBar.GetPaneText(2), c.numText);
        EXPECT_STREQ(f->m_wndStatusBar.GetPaneText(3), L"");
    }
    ::SetKeyboardState(saved);
    Close();
}

TEST_F(StartupTest, RibbonCaptionAreaAndHitTest)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    CMainRibbonBar& ribbon = f->m_wndRibbonBar;
    CRect tab = ribbon.GetCategory(0)->GetTabRect();
    CRect button = ribbon.FindByID(32796)->GetRect();
    CRect mainButton = ribbon.GetApplicationButton()->GetRect();
    struct Case {
        CPoint pt;
        bool caption;
        UINT hit;  // command id under the point, 0 for none
    } cases[] = {
        {CPoint(tab.right + 200, 10), true, 0},
        {CPoint(tab.left + 5, tab.top + 5), false, 0},
        {CPoint(mainButton.left + 22, mainButton.top + 22), false, 32770},
        {CPoint(button.left + 5, button.top + 5), false, 32796},
        {CPoint(1200, 60), false, 0},  // the panel area right of the last panel
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ribbon.IsCaptionArea(c.pt) != FALSE, c.caption) << c.pt.x << "," << c.pt.y;
        CRibbonButton* b = ribbon.HitTest(c.pt);
        EXPECT_EQ(b ? b->GetID() : 0u, c.hit) << c.pt.x << "," << c.pt.y;
    }
    Close();
}

}  // namespace
