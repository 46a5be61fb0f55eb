/*
 * Tests the drive picker behind SelectDrive by driving its modal list box. Each test starts
 * SelectDrive inside DriveModal with the drive caption and acts on the open dialog through the
 * second callback. It then checks the BOOL result and the letter written back. FindEntry finds an
 * entry by a piece of its text, so the tests don't depend on the order of the volumes. The cases
 * are OK on a picked entry, a double click, and an emptied list where neither OK nor a double
 * click closes the dialog until Cancel.
 */
#include <gtest/gtest.h>

#include "DialogDriver.h"
#include "SelectDriveDlg.h"
#include "resource.h"

namespace {

const wchar_t kDriveCaption[] = L"请选择磁盘";

// Returns the index of the first list entry whose text contains part, or -1 when the list is empty
// or no entry matches.
int FindEntry(HWND hList, const wchar_t* part)
{
    int count = (int)::SendMessageW(hList, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
        wchar_t text[512] = L"";
        ::SendMessageW(hList, LB_GETTEXT, i, (LPARAM)text);
        if (wcsstr(text, part)) return i;
    }
    return -1;
}

TEST(DrivePicker, ListsTheMappedVolumeAndAnswersItsLetter)
{
    // '?' marks "not written": SelectDrive must overwrite it for the letter check to pass.
    char letter = '?';
    BOOL result = FALSE;
    std::wstring firstSelected;
    DriveModal(
        kDriveCaption,
        [&] {
            result = SelectDrive(letter);
            return (INT_PTR)0;
        },
        [&](HWND hDlg) {
            HWND hList = ::GetDlgItem(hDlg, IDC_DRIVE_LIST);
            EXPECT_EQ(::SendMessageW(hList, LB_GETCURSEL, 0, 0), 0);  // the first entry is selected
            // The entry is matched by the letter and file system shown in its text, not by its
            // position, so it is found wherever the volume sits in the list.
            int w = FindEntry(hList, L"(W:)(FAT32)");
            ASSERT_GE(w, 0);
            ::SendMessageW(hList, LB_SETCURSEL, w, 0);
            Click(hDlg, IDOK);
        });
    EXPECT_TRUE(result);
    EXPECT_EQ(letter, 'W');
}

TEST(DrivePicker, ADoubleClickChoosesToo)
{
    char letter = '?';
    BOOL result = FALSE;
    DriveModal(
        kDriveCaption,
        [&] {
            result = SelectDrive(letter);
            return (INT_PTR)0;
        },
        [&](HWND hDlg) {
            HWND hList = ::GetDlgItem(hDlg, IDC_DRIVE_LIST);
            ::SendMessageW(hList, LB_SETCURSEL, FindEntry(hList, L"(W:)"), 0);
            ::SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDC_DRIVE_LIST, LBN_DBLCLK), (LPARAM)hList);
        });
    EXPECT_TRUE(result);
    EXPECT_EQ(letter, 'W');
}

TEST(DrivePicker, WithAnEmptyListOKTakesNothingAndCancelLeavesTheLetter)
{
    char letter = '?';
    BOOL result = TRUE;
    bool stayedOpen = false;
    DriveModal(
        kDriveCaption,
        [&] {
            result = SelectDrive(letter);
            return (INT_PTR)0;
        },
        [&](HWND hDlg) {
            HWND hList = ::GetDlgItem(hDlg, IDC_DRIVE_LIST);
            ::SendMessageW(hList, LB_RESETCONTENT, 0, 0);
            // With no entry selected, OK must not close the dialog, and neither must the double
            // click that follows; stayedOpen records that both were refused.
            Click(hDlg, IDOK);
            ::SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDC_DRIVE_LIST, LBN_DBLCLK), (LPARAM)hList);
            stayedOpen = IsOpen(hDlg);
            Click(hDlg, IDCANCEL);
        });
    EXPECT_TRUE(stayedOpen);
    EXPECT_FALSE(result);
    // Cancel writes nothing back, so the letter keeps its '?'.
    EXPECT_EQ(letter, '?');
}

}  // namespace
