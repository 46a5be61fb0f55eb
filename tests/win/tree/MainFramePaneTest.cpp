/*
 * Starts the whole application with its settings key removed, then checks the main frame's drive
 * tree pane: its caption, control ids, root text, the presence of volumes X and Y, and that it
 * sits at the frame's left client edge. It then sends ID_VIEW_DRIVE_TREE four times and checks
 * that each command flips both the pane's visibility and the menu check. Finally it closes the
 * frame, drains WM_QUIT, and removes the key and the options file.
 */
#include <gtest/gtest.h>

#include "MainFrm.h"
#include "Settings.h"
#include "WinTestSupport.h"
#include "YolApp.h"
#include "resource.h"

namespace {

UINT MenuState(CMainFrame* f, UINT id)
{
    HMENU hMenu = ::CreatePopupMenu();
    ::AppendMenuW(hMenu, MF_STRING, id, L"x");
    // WM_INITMENUPOPUP makes the frame run its command UI update for the item, which sets the
    // check state read next.
    f->SendMessage(WM_INITMENUPOPUP, (WPARAM)hMenu, 0);
    UINT state = ::GetMenuState(hMenu, id, MF_BYCOMMAND);
    ::DestroyMenu(hMenu);
    return state;
}

TEST(MainFramePane, TheDriveTreePaneDocksLeftAndCommand61205TogglesIt)
{
    theApp.InitModule(::GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TSRecovery");
    ASSERT_TRUE(theApp.InitInstance());
    theApp.PumpWaitingMessages();
    CMainFrame* f = GetMainFrame();
    ASSERT_NE(f, nullptr);
    CDriveTreeBar& bar = f->m_wndDriveTreeBar;
    ASSERT_NE(bar.m_hWnd, nullptr);
    ASSERT_EQ(f->m_pDriveTree, bar.GetTree());
    wchar_t title[64] = L"";
    ::GetWindowTextW(bar.m_hWnd, title, 64);
    EXPECT_STREQ(title, L"本地磁盘");
    EXPECT_EQ(bar.GetDlgCtrlID(), ID_VIEW_DRIVE_TREE);
    EXPECT_EQ(f->m_pDriveTree->GetDlgCtrlID(), IDC_DRIVE_TREE);
    EXPECT_EQ(std::wstring(f->m_pDriveTree->GetItemText(f->m_pDriveTree->GetRootItem())), L"我的电脑");
    int volumes = 0;
    for (HTREEITEM h = f->m_pDriveTree->GetChildItem(f->m_pDriveTree->GetRootItem()); h;
         h = f->m_pDriveTree->GetNextSiblingItem(h)) {
        char letter = f->m_pDriveTree->GetItemTreeData(h)->volume->driveLetter;
        // Counts only X and Y, so other mapped letters do not affect the expected 2.
        volumes += letter == 'X' || letter == 'Y';
    }
    EXPECT_EQ(volumes, 2);

    CRect pane, frameClient;
    bar.GetWindowRect(&pane);
    f->GetClientRect(&frameClient);
    // Converts only the rect's top-left corner to screen coordinates, which is all the left-edge
    // comparison needs.
    f->ClientToScreen((LPPOINT)&frameClient);
    EXPECT_EQ(pane.left, frameClient.left);

    struct Step {
        bool visibleAfter;
    } steps[] = {{false}, {true}, {false}, {true}};
    EXPECT_NE(MenuState(f, ID_VIEW_DRIVE_TREE) & MF_CHECKED, 0u);
    for (const Step& s : steps) {
        f->SendMessage(WM_COMMAND, ID_VIEW_DRIVE_TREE, 0);
        EXPECT_EQ(bar.IsWindowVisible() != FALSE, s.visibleAfter);
        EXPECT_EQ((MenuState(f, ID_VIEW_DRIVE_TREE) & MF_CHECKED) != 0, s.visibleAfter);
    }

    f->SendMessage(WM_CLOSE);
    PumpMessages();
    MSG msg;
    // Removes the WM_QUIT posted by closing the main window so it cannot end a later message loop.
    while (::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TSRecovery");
    ::DeleteFileW(GetOptionsIniPath().GetString());
}

}  // namespace
