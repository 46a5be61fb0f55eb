/*
 * Checks that the main frame's filter and options commands open their dialogs and set
 * m_bFilterChanged only when the listing must change. The frame is started through
 * AppStartFixture. Commands are sent as WM_COMMAND inside DriveModal's show callback, since
 * SendMessage blocks until the dialog closes.
 */
#include <gtest/gtest.h>

#include "AppStartFixture.h"
#include "DialogDriver.h"
#include "FilterDlg.h"
#include "resource.h"

namespace {

class FrameDialogCommands : public AppStartFixture {};

TEST_F(FrameDialogCommands, FilterAndOptionsCommandsOpenTheirDialogsAndMarkTheListing)
{
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    GetOptionsIni().WriteString(L"Filters", L"OnlyDisplay", L"1");
    // The show-only switch is on and the shared filter has been reloaded, so a category chosen
    // below applies at once.
    GetFilterDlg().LoadFilters();

    // Cancel changes nothing the listing shows.
    DriveModal(L"文件扩展名过滤设置", [&] { return f->SendMessage(WM_COMMAND, ID_EDIT_FILTERS, 0); },
               [](HWND hDlg) { Click(hDlg, IDCANCEL); });
    EXPECT_FALSE(f->m_bFilterChanged);
    DriveModal(L"文件扩展名过滤设置", [&] { return f->SendMessage(WM_COMMAND, ID_EDIT_FILTERS, 0); },
               [](HWND hDlg) {
                   ::CheckRadioButton(hDlg, IDC_FILTER_PICTURES, IDC_FILTER_ARCHIVES, IDC_FILTER_ARCHIVES);
                   Click(hDlg, IDOK);
               });
    EXPECT_TRUE(f->m_bFilterChanged);
    EXPECT_TRUE(IsFilterActive());

    // OK in the options hands the filter switch to the frame.
    f->m_bFilterChanged = FALSE;
    bool bWasOn = f->m_bUseFilters;
    DriveModal(L"选项", [&] { return f->SendMessage(WM_COMMAND, ID_OPTIONS, 0); },
               [&](HWND hDlg) {
                   ::CheckDlgButton(hDlg, IDC_OPTIONS_USE_FILTERS, bWasOn ? BST_UNCHECKED : BST_CHECKED);
                   Click(hDlg, IDOK);
               });
    EXPECT_EQ(f->m_bUseFilters, !bWasOn);
    EXPECT_EQ(GetUseFilters() != FALSE, !bWasOn);
    EXPECT_TRUE(f->m_bFilterChanged);

    // Reset for the next runs of the program in this process.
    GetOptionsIni().WriteString(L"Filters", L"OnlyDisplay", L"0");
    GetOptionsIni().WriteString(L"Filters", L"OnlyDisplayFilters", L"");
    GetFilterDlg().LoadFilters();
    Close();
}

}  // namespace
