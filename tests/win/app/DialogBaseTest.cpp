/*
 * Checks three pieces of the window framework with small probes: a dialog that records its system
 * menu and then closes itself, a window whose message map answers menu update requests, and a
 * frame whose accelerator table is searched for a command's key name. Each test builds real
 * windows or menus and removes them before it ends.
 */
#include <gtest/gtest.h>

#include "CCmdUI.h"
#include "CFrameWnd.h"
#include "CKeyboardManager.h"
#include "MyDialog.h"
#include "PopupMenu.h"
#include "WinTestSupport.h"
#include "resource.h"

namespace {

// Drives itself: the guard leaves it to the test while it lives.
class CProbeDialog : public CMyDialog {
public:
    // The predicate picks out dialogs that contain an IDC_TIP_TEXT control.
    ExpectDialogs driven{[](HWND hWnd) { return ::GetDlgItem(hWnd, IDC_TIP_TEXT) != nullptr; }};
    UINT closeState = 0;
    CProbeDialog() : CMyDialog(IDD_TIP) {}
    BOOL OnInitDialog() override
    {
        CMyDialog::OnInitDialog();
        // This runs after the base OnInitDialog, so the recorded state is what the base set up;
        // the test expects MF_GRAYED in it.
        closeState = ::GetMenuState(::GetSystemMenu(m_hWnd, FALSE), SC_CLOSE, MF_BYCOMMAND);
        // Esc still cancels.
        ::PostMessageW(GetDlgItem(IDOK)->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
        return TRUE;
    }
};

TEST(DialogBase, CloseBoxIsGreyedAndEscapeStillCancels)
{
    CProbeDialog dlg;
    // The Escape key posted during OnInitDialog ends the modal loop with IDCANCEL, even though the
    // close box is greyed.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_NE(dlg.closeState & MF_GRAYED, 0u);
}

class CMenuTarget : public CWnd {
public:
    afx_msg void OnCommandA() {}
    afx_msg void OnUpdateA(CCmdUI* pCmdUI) { pCmdUI->SetCheck(1); }
    afx_msg void OnUpdateB(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CMenuTarget, CWnd)
    ON_COMMAND(801, OnCommandA)
    ON_UPDATE_COMMAND_UI(801, OnUpdateA)
    ON_UPDATE_COMMAND_UI(802, OnUpdateB)
END_MESSAGE_MAP()

TEST(PopupMenu, ItemsWithoutAHandlerAreLeftAsTheyAre)
{
    CMenuTarget target;
    ASSERT_TRUE(target.CreateEx(0, nullptr, L"t", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr));
    HMENU hMenu = ::CreatePopupMenu();
    HMENU hSub = ::CreatePopupMenu();
    ::AppendMenuW(hSub, MF_STRING, 802, L"b");
    ::AppendMenuW(hMenu, MF_STRING, 801, L"a");
    ::AppendMenuW(hMenu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(hMenu, MF_STRING | MF_GRAYED, 803, L"c");
    ::AppendMenuW(hMenu, MF_STRING, 804, L"d");
    ::AppendMenuW(hMenu, MF_POPUP, (UINT_PTR)hSub, L"sub");
    // Only 801 and 802 have update handlers. 801 becomes checked, and 802, inside the submenu,
    // becomes disabled. 803 keeps the grey it was appended with, and 804 stays enabled and
    // unchecked.
    UpdateMenuCommandUI(&target, hMenu);
    struct Case {
        UINT id;
        bool grayed;
        bool checked;
    } cases[] = {{801, false, true}, {802, true, false}, {803, true, false}, {804, false, false}};
    for (const Case& c : cases) {
        UINT st = ::GetMenuState(hMenu, c.id, MF_BYCOMMAND);
        EXPECT_EQ((st & MF_GRAYED) != 0, c.grayed) << c.id;
        EXPECT_EQ((st & MF_CHECKED) != 0, c.checked) << c.id;
    }
    ::DestroyMenu(hMenu);
}

TEST(KeyboardManager, NamesTheShortcutOfACommand)
{
    CFrameWnd* frame = new CFrameWnd;
    ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW));
    CKeyboardManager keys;
    CString text;
    EXPECT_TRUE(keys.FindDefaultAccelerator(ID_FILE_NEW, text, frame));
    EXPECT_EQ(text.Find(L"Ctrl+"), 0);
    EXPECT_FALSE(keys.FindDefaultAccelerator(32794, text, frame));  // F3 has no key in the main window
    // A failed lookup leaves the text empty rather than keeping the Ctrl+ name found before it.
    EXPECT_TRUE(text.IsEmpty());
    frame->DestroyWindow();
}

}  // namespace
