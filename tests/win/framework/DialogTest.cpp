#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>

#include "CDialog.h"
#include "FrameworkTestRes.h"
#include "WinTestSupport.h"

namespace {

const UINT WM_RUN_SCRIPT = WM_APP + 10;

class CTestDialog : public CDialog {
public:
    CString m_strName = L"初始";
    int m_nNumber = 5;
    int m_bCheck = 1;
    int m_nRadio = 1;
    int m_nRadioWithLabel = 1;  // a group with a label between its first two buttons
    int nameChanges = 0;
    int exchanges = 0;
    std::function<void(CTestDialog&)> script;
    // Driven by its script: the guard leaves it to the test while it lives.
    ExpectDialogs driven{[](HWND hWnd) { return ::GetDlgItem(hWnd, IDC_TEST_NAME) != nullptr; }};

    CTestDialog() : CDialog(IDD_TEST_DIALOG) {}

    void DoDataExchange(CDataExchange* pDX) override
    {
        ++exchanges;
        DDX_Text(pDX, IDC_TEST_NAME, m_strName);
        DDX_Text(pDX, IDC_TEST_NUMBER, m_nNumber);
        DDX_Check(pDX, IDC_TEST_CHECK, m_bCheck);
        DDX_Radio(pDX, IDC_TEST_RADIO1, m_nRadio);
        DDX_Radio(pDX, IDC_TEST_RADIO3, m_nRadioWithLabel);
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        PostMessage(WM_RUN_SCRIPT);
        return TRUE;
    }
    afx_msg void OnNameChange()
    {
        ++nameChanges;
        // A handler that exchanges data itself must not recurse without end.
        UpdateData(TRUE);
    }
    afx_msg LRESULT OnRunScript(WPARAM, LPARAM)
    {
        if (script) script(*this);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestDialog, CDialog)
    ON_EN_CHANGE(IDC_TEST_NAME, OnNameChange)
    ON_MESSAGE(WM_RUN_SCRIPT, OnRunScript)
END_MESSAGE_MAP()

TEST(Dialog, ModalRoundTripThroughUpdateData)
{
    CTestDialog dlg;
    CString shownName, shownNumber;
    UINT shownCheck = 0, shownRadio2 = 0;
    int changesWhileFilling = -1;
    dlg.script = [&](CTestDialog& d) {
        // The members are in the controls, and filling them raised no notification.
        changesWhileFilling = d.nameChanges;
        d.GetDlgItem(IDC_TEST_NAME)->GetWindowText(shownName);
        d.GetDlgItem(IDC_TEST_NUMBER)->GetWindowText(shownNumber);
        shownCheck = d.IsDlgButtonChecked(IDC_TEST_CHECK);
        shownRadio2 = d.IsDlgButtonChecked(IDC_TEST_RADIO2);
        // Filling again changes nothing.
        d.UpdateData(FALSE);
        // The user edits.
        d.SetDlgItemText(IDC_TEST_NAME, L"新名字");
        d.SetDlgItemText(IDC_TEST_NUMBER, L"42");
        d.CheckDlgButton(IDC_TEST_CHECK, BST_UNCHECKED);
        d.CheckDlgButton(IDC_TEST_RADIO2, BST_UNCHECKED);
        d.CheckDlgButton(IDC_TEST_RADIO1, BST_CHECKED);
        d.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(changesWhileFilling, 0);
    EXPECT_STREQ(shownName, L"初始");
    EXPECT_STREQ(shownNumber, L"5");
    EXPECT_EQ(shownCheck, (UINT)BST_CHECKED);
    EXPECT_EQ(shownRadio2, (UINT)BST_CHECKED);
    EXPECT_EQ(dlg.nameChanges, 1);  // the user's edit, once
    EXPECT_STREQ(dlg.m_strName, L"新名字");
    EXPECT_EQ(dlg.m_nNumber, 42);
    EXPECT_EQ(dlg.m_bCheck, 0);
    EXPECT_EQ(dlg.m_nRadio, 0);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

// The buttons of a radio group are numbered 0, 1, 2 in their order; a label
// between them takes no number, in either direction of the exchange.
TEST(Dialog, ARadioGroupNumbersOnlyItsRadioButtons)
{
    const int buttons[] = {IDC_TEST_RADIO3, IDC_TEST_RADIO4, IDC_TEST_RADIO5};
    for (int value = 0; value < 3; ++value) {
        CTestDialog dlg;
        dlg.m_nRadioWithLabel = value;
        int shown = -1;
        dlg.script = [&](CTestDialog& d) {
            for (int i = 0; i < 3; ++i)
                if (d.IsDlgButtonChecked(buttons[i]) == BST_CHECKED) shown = shown == -1 ? i : 99;
            // The user picks the button after the one shown (the first after the last).
            for (int i = 0; i < 3; ++i) d.CheckDlgButton(buttons[i], BST_UNCHECKED);
            d.CheckDlgButton(buttons[(value + 1) % 3], BST_CHECKED);
            d.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        };
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(shown, value);
        EXPECT_EQ(dlg.m_nRadioWithLabel, (value + 1) % 3);
    }
}

TEST(Dialog, RefusedValueKeepsTheDialogOpen)
{
    MessageBoxWatcher watcher;
    CTestDialog dlg;
    int attempts = 0;
    dlg.script = [&](CTestDialog& d) {
        ++attempts;
        if (attempts == 1) {
            d.SetDlgItemText(IDC_TEST_NUMBER, L"abc");
            d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            // Still open: try again with a number.
            d.SetDlgItemText(IDC_TEST_NUMBER, L"7");
            d.PostMessage(WM_RUN_SCRIPT);
        } else {
            d.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(watcher.Boxes().size(), 1u);
    EXPECT_EQ(dlg.m_nNumber, 7);
}

TEST(Dialog, ModalDisablesTheOwnerAndCancelKeepsTheMembers)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                               nullptr));
    CTestDialog dlg;
    dlg.m_pParentWnd = &owner;
    BOOL ownerEnabledDuring = TRUE;
    dlg.script = [&](CTestDialog& d) {
        ownerEnabledDuring = owner.IsWindowEnabled();
        d.SetDlgItemText(IDC_TEST_NUMBER, L"99");
        // Esc goes through the dialog's own keyboard handling.
        d.GetDlgItem(IDC_TEST_NAME)->SetFocus();
        ::PostMessageW(::GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0);
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(ownerEnabledDuring);
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_EQ(dlg.m_nNumber, 5);
}

// The framework's own modal loop, with an owner and without (no main window
// here), is one the test programs' guard takes when no test expects it: closed
// with Cancel, the test failed with its caption. Left waiting, the dialog would
// end itself with OK at the timer's bound.
void CALLBACK EndWaitingDialog(HWND, UINT, UINT_PTR id, DWORD)
{
    ::KillTimer(nullptr, id);
    if (HWND hDlg = ::FindWindowW(L"#32770", L"测试")) ::PostMessageW(hDlg, WM_COMMAND, IDOK, 0);
}

TEST(Dialog, AnUnexpectedModalDialogIsTakenByTheGuardWithOrWithoutOwner)
{
    for (const bool bOwned : {true, false}) {
        SCOPED_TRACE(bOwned ? "owned" : "without owner");
        CWnd owner;
        if (bOwned) {
            ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                                       nullptr, nullptr));
        }
        ::testing::TestPartResultArray failures;
        INT_PTR result = -2;
        {
            ::testing::ScopedFakeTestPartResultReporter spy(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
            const UINT_PTR bound = ::SetTimer(nullptr, 0, 6000, EndWaitingDialog);
            CDialog dlg(IDD_TEST_DIALOG, bOwned ? &owner : nullptr);
            result = dlg.DoModal();
            ::KillTimer(nullptr, bound);
        }
        EXPECT_EQ(result, IDCANCEL);
        ASSERT_EQ(failures.size(), 1);
        const std::string message = failures.GetTestPartResult(0).message();
        EXPECT_NE(message.find("unexpected dialog \"\xE6\xB5\x8B\xE8\xAF\x95\"" /* 测试 */),
                  std::string::npos)
            << message;
        if (bOwned) owner.DestroyWindow();
    }
}

}  // namespace
