/*
 * Tests the options dialog, the tip dialog and the options file behind them. The fixture deletes
 * the file and then writes known values through the setters, so the dialog opens on a known state.
 * ReadIniBytes takes a snapshot of the file to show that Cancel leaves it unchanged byte for byte.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "DialogDriver.h"
#include "OptionsDlg.h"
#include "Settings.h"
#include "TipDlg.h"
#include "resource.h"

namespace {

const wchar_t kOptionsCaption[] = L"选项";

// Returns the file's whole content; a missing file gives an empty string.
std::string ReadIniBytes()
{
    std::ifstream in(GetOptionsIniPath().GetString(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::DeleteFileW(GetOptionsIniPath());
        SetDefaultPath(L"W:\\saved");
        SetWarnRecover(TRUE);
        SetHideEmptyFolder(FALSE);
        SetUseFilters(TRUE);
    }
    void TearDown() override { ::DeleteFileW(GetOptionsIniPath()); }
};

TEST_F(OptionsTest, ShowsTheSettingsAndStoresThemOnlyOnOK)
{
    const std::string before = ReadIniBytes();
    BOOL result = TRUE;
    DriveModal(
        kOptionsCaption,
        [&] {
            result = RunOptionsDialog();
            return (INT_PTR)0;
        },
        [](HWND hDlg) {
            EXPECT_EQ(GetText(hDlg, IDC_OPTIONS_PATH), L"W:\\saved");
            EXPECT_TRUE(IsChecked(hDlg, IDC_OPTIONS_WARN_RECOVER));
            EXPECT_FALSE(IsChecked(hDlg, IDC_OPTIONS_HIDE_EMPTY));
            EXPECT_TRUE(IsChecked(hDlg, IDC_OPTIONS_USE_FILTERS));
            ::CheckDlgButton(hDlg, IDC_OPTIONS_WARN_RECOVER, BST_UNCHECKED);
            ::CheckDlgButton(hDlg, IDC_OPTIONS_HIDE_EMPTY, BST_CHECKED);
            Click(hDlg, IDCANCEL);
        });
    EXPECT_FALSE(result);
    // Cancel after changing two boxes must leave the file exactly as it was.
    EXPECT_EQ(ReadIniBytes(), before);

    DriveModal(
        kOptionsCaption,
        [&] {
            result = RunOptionsDialog();
            return (INT_PTR)0;
        },
        [](HWND hDlg) {
            ::CheckDlgButton(hDlg, IDC_OPTIONS_WARN_RECOVER, BST_UNCHECKED);
            ::CheckDlgButton(hDlg, IDC_OPTIONS_HIDE_EMPTY, BST_CHECKED);
            ::CheckDlgButton(hDlg, IDC_OPTIONS_USE_FILTERS, BST_UNCHECKED);
            Click(hDlg, IDOK);
        });
    EXPECT_TRUE(result);
    EXPECT_FALSE(GetWarnRecover());
    EXPECT_TRUE(GetHideEmptyFolder());
    EXPECT_FALSE(GetUseFilters());
    // The path was not touched, so OK writes back the same value.
    EXPECT_STREQ(GetDefaultPath(), L"W:\\saved");
}

TEST_F(OptionsTest, ALongHandEditedDefaultPathIsNotHandedToThePicker)
{
    // DefaultPath is a hand-editable text; the picker holds MAX_PATH characters.
    CString longPath = L"W:\\";
    for (int i = 0; i < 60; ++i) longPath += L"abcd\\";
    // At 303 characters, the path is longer than MAX_PATH.
    ASSERT_GT(longPath.GetLength(), 300);
    SetDefaultPath(longPath);
    BoxAnswerer picker({IDCANCEL}, IsFolderPicker);
    BOOL result = TRUE;
    DriveModal(
        kOptionsCaption,
        [&] {
            result = RunOptionsDialog();
            return (INT_PTR)0;
        },
        [&](HWND hDlg) {
            EXPECT_EQ(GetText(hDlg, IDC_OPTIONS_PATH), std::wstring(longPath.GetString()));
            Click(hDlg, IDC_OPTIONS_BROWSE);
            // The cancelled picker leaves the long path in the field.
            EXPECT_EQ(GetText(hDlg, IDC_OPTIONS_PATH), std::wstring(longPath.GetString()));
            Click(hDlg, IDCANCEL);
        });
    EXPECT_EQ(picker.Boxes().size(), 1u);  // the picker did open, and was cancelled
    // The stored path keeps its full length.
    EXPECT_STREQ(GetDefaultPath(), longPath);
}

TEST_F(OptionsTest, TheEditFiltersButtonOpensTheFilterDialogAndStaysOpen)
{
    // Answers the filter dialog with Cancel, matching it by its caption.
    BoxAnswerer filter({IDCANCEL}, [](HWND hWnd) {
        wchar_t caption[64] = L"";
        ::GetWindowTextW(hWnd, caption, 64);
        return wcscmp(caption, L"文件扩展名过滤设置") == 0;
    });
    bool open = false;
    DriveModal(
        kOptionsCaption, [] { return (INT_PTR)RunOptionsDialog(); },
        [&](HWND hDlg) {
            Click(hDlg, IDC_OPTIONS_EDIT_FILTERS);
            // The nested filter dialog has ended, while the options dialog is still in its modal
            // loop.
            open = IsOpen(hDlg);
            Click(hDlg, IDCANCEL);
        });
    EXPECT_EQ(filter.Boxes().size(), 1u);
    EXPECT_TRUE(open);
}

TEST(TipDialog, ShowsTheThreeStepsOrTheTextItIsGiven)
{
    std::wstring shown;
    CTipDlg dlg;
    DriveModal(L"Tamsel数据恢复", [&] { return dlg.DoModal(); },
               [&](HWND hDlg) {
                   shown = GetText(hDlg, IDC_TIP_TEXT);
                   Click(hDlg, IDOK);
               });
    // The default text begins with the first of the three steps and contains the third.
    EXPECT_EQ(shown.find(L"第一步：先选择被删除文件所在的盘符。"), 0u);
    EXPECT_NE(shown.find(L"第三步：在扫描结果中，√选中需要恢复的文件，再点击恢复文件！"), std::wstring::npos);

    // SetText replaces the default text for later openings.
    dlg.SetText(L"另一段提示");
    DriveModal(L"Tamsel数据恢复", [&] { return dlg.DoModal(); },
               [&](HWND hDlg) {
                   shown = GetText(hDlg, IDC_TIP_TEXT);
                   Click(hDlg, IDOK);
               });
    EXPECT_EQ(shown, L"另一段提示");
}

}  // namespace
