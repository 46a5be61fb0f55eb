/*
 * Tests the advanced search dialog: where a search starts, which wildcard patterns each category
 * yields, how the glob and deleted switches are reported, and what is written to the options file.
 * Dialog tests run the real modal dialog through DriveModal and then read the result back from
 * GetAdvSearchDlg() with BuildSearchPatterns. Other tests set a dialog object's members directly
 * and call BuildSearchPatterns on it. The fixture removes the options file before and after each
 * test, so every run starts from defaults.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AdvSearchingDlg.h"
#include "DialogDriver.h"
#include "Settings.h"
#include "resource.h"

namespace {

const wchar_t kSearchCaption[] = L"查找文件";

// Collects BuildSearchPatterns's output into a vector so EXPECT_EQ can compare the whole list at
// once; any out-pointer left null is skipped.
std::vector<std::wstring> Patterns(const CAdvSearchDlg& dlg, CString* folder = nullptr, BYTE* glob = nullptr,
                                   int* deleted = nullptr)
{
    CString f;
    CStringArray list;
    // Seeded with 9, a value no test expects, so an expected 0 proves the call wrote the field
    // rather than leaving it alone.
    BYTE g = 9;
    int d = 9;
    dlg.BuildSearchPatterns(f, list, g, d);
    if (folder) *folder = f;
    if (glob) *glob = g;
    if (deleted) *deleted = d;
    std::vector<std::wstring> out;
    for (INT_PTR i = 0; i < list.GetSize(); ++i) out.push_back(list[i].GetString());
    return out;
}

// Runs the dialog on a folder; the script sees it open, then OK or Cancel.
BOOL RunSearch(const CString& folder, const std::function<void(HWND)>& script)
{
    BOOL result = FALSE;
    // RunAdvSearchDialog returns a BOOL, but DriveModal's show callback must return INT_PTR, so
    // the BOOL is passed out through the reference capture and 0 is returned.
    DriveModal(
        kSearchCaption,
        [&] {
            result = RunAdvSearchDialog(folder);
            return (INT_PTR)0;
        },
        script);
    return result;
}

class AdvSearchTest : public ::testing::Test {
protected:
    void SetUp() override { ::DeleteFileW(GetOptionsIniPath()); }
    void TearDown() override { ::DeleteFileW(GetOptionsIniPath()); }
};

TEST(SearchStartFolder, FollowsTheSelection)
{
    FileRow folder = {};
    folder.fn = L"photos";
    folder.path = L"W:\\home\\";
    folder.isDir = 1;
    FileRow parent = folder;
    parent.isDir = 2;
    FileRow file = folder;
    file.fn = L"a.jpg";
    file.isDir = 0;
    // Expected results: isDir 1 and isDir 2 both give path plus name plus a backslash, isDir 0
    // gives the row's own path, and a null row gives the root of the given drive letter.
    EXPECT_STREQ(MakeSearchStartFolder(&folder, 'W'), L"W:\\home\\photos\\");
    EXPECT_STREQ(MakeSearchStartFolder(&parent, 'W'), L"W:\\home\\photos\\");
    EXPECT_STREQ(MakeSearchStartFolder(&file, 'W'), L"W:\\home\\");
    EXPECT_STREQ(MakeSearchStartFolder(nullptr, 'W'), L"W:\\");
}

TEST_F(AdvSearchTest, OKAtOnceSearchesTheDocumentPatternsInOrder)
{
    std::wstring shown;
    EXPECT_TRUE(RunSearch(L"W:\\home\\", [&](HWND hDlg) {
        shown = GetText(hDlg, IDC_SEARCH_FOLDER);
        EXPECT_TRUE(IsChecked(hDlg, IDC_SEARCH_DOCUMENTS));
        Click(hDlg, IDOK);
    }));
    EXPECT_EQ(shown, L"W:\\home\\");
    CString folder;
    BYTE glob = 9;
    int deleted = 9;
    // Documents is the category selected on opening; with the glob switch off every pattern uses %
    // as its wildcard, and the order given here is part of the expectation.
    std::vector<std::wstring> expected = {L"%.txt", L"%.doc", L"%.docx", L"%.rtf", L"%.xls",
                                          L"%.xlsx", L"%.ppt", L"%.pptx", L"%.pdf", L"%.mht"};
    EXPECT_EQ(Patterns(GetAdvSearchDlg(), &folder, &glob, &deleted), expected);
    EXPECT_STREQ(folder, L"W:\\home\\");
    // Both fields drop from their seeded 9 to 0, the values reported with both switches off.
    EXPECT_EQ(glob, 0);
    EXPECT_EQ(deleted, 0);
}

TEST_F(AdvSearchTest, EachCategoryHasItsPatternsAndEveryOpeningStartsOnDocuments)
{
    struct Case {
        int radio;
        std::vector<std::wstring> patterns;
    } cases[] = {
        {IDC_SEARCH_PICTURES, {L"%.jpg", L"%.jpeg", L"%.psd", L"%.cdr", L"%.png", L"%.bmp", L"%.gif"}},
        {IDC_SEARCH_MEDIA,
         {L"%.rmvb", L"%.wma", L"%.mp3", L"%.wav", L"%.rm", L"%.asf", L"%.avi", L"%.mpeg", L"%.mpg", L"%.mp4"}},
        {IDC_SEARCH_ARCHIVES, {L"%.rar", L"%.zip", L"%.7z", L"%.exe"}},
    };
    for (const Case& c : cases) {
        bool documents = false;
        EXPECT_TRUE(RunSearch(L"W:\\", [&](HWND hDlg) {
            // Read before the script changes anything, so it shows that each opening resets to
            // documents even after the previous case chose another category.
            documents = IsChecked(hDlg, IDC_SEARCH_DOCUMENTS) && !IsChecked(hDlg, c.radio);
            ::CheckRadioButton(hDlg, IDC_SEARCH_PICTURES, IDC_SEARCH_ARCHIVES, c.radio);
            Click(hDlg, IDOK);
        }));
        EXPECT_TRUE(documents) << c.radio;
        EXPECT_EQ(Patterns(GetAdvSearchDlg()), c.patterns) << c.radio;
    }
    // Cancel makes RunSearch return FALSE.
    EXPECT_FALSE(RunSearch(L"W:\\", [](HWND hDlg) { Click(hDlg, IDCANCEL); }));
}

TEST_F(AdvSearchTest, TheHiddenCategoryAndTheSwitchesReachThePatterns)
{
    CAdvSearchDlg dlg;
    // Category "5" has no radio button in the range above; it yields the single pattern "%.%".
    dlg.m_strCategory = L"5";
    EXPECT_EQ(Patterns(dlg), std::vector<std::wstring>{L"%.%"});
    dlg.m_bGlob = TRUE;
    BYTE glob = 0;
    int deleted = 9;
    // With m_bGlob set the wildcard changes from % to *, and glob reports 1.
    EXPECT_EQ(Patterns(dlg, nullptr, &glob, &deleted), std::vector<std::wstring>{L"*.*"});
    EXPECT_EQ(glob, 1);
    EXPECT_EQ(deleted, 0);
    dlg.m_bPresentOnly = TRUE;
    Patterns(dlg, nullptr, nullptr, &deleted);
    EXPECT_EQ(deleted, 2);
    dlg.m_bDeletedOnly = TRUE;
    Patterns(dlg, nullptr, nullptr, &deleted);
    // With both present-only and deleted-only set, deleted reports 1 (the deleted-only value), not
    // 2.
    EXPECT_EQ(deleted, 1);
    dlg.m_strCategory = L"6";
    // An unrecognised category such as "6" yields no patterns at all.
    EXPECT_TRUE(Patterns(dlg).empty());
    // Patterns are appended to what the caller has.
    CStringArray list;
    list.Add(L"keep");
    CString folder;
    dlg.m_strCategory = L"4";
    dlg.BuildSearchPatterns(folder, list, glob, deleted);
    ASSERT_EQ(list.GetSize(), 5);
    EXPECT_STREQ(list[0], L"keep");
    // Category "4" is archives: its four patterns follow the existing entry, in * form because
    // m_bGlob is still set.
    EXPECT_STREQ(list[4], L"*.exe");
}

TEST_F(AdvSearchTest, SearchSubdirectoriesIsWrittenBackOnOKOnly)
{
    SetSearchSubdirectories(FALSE);
    EXPECT_TRUE(RunSearch(L"W:\\", [](HWND hDlg) { Click(hDlg, IDOK); }));
    // With subdirectories off, OK writes the option back as the text "False".
    EXPECT_STREQ(GetOptionsIni().GetString(L"Options", L"SearchSubdirectories", L"<none>"), L"False");
    GetOptionsIni().DeleteKey(L"Options", L"SearchSubdirectories");
    EXPECT_FALSE(RunSearch(L"W:\\", [](HWND hDlg) { Click(hDlg, IDCANCEL); }));
    EXPECT_STREQ(GetOptionsIni().GetString(L"Options", L"SearchSubdirectories", L"<none>"), L"<none>");
}

TEST_F(AdvSearchTest, AStartFolderLongerThanThePickersBufferIsShownButNotHandedToIt)
{
    CString longFolder = L"W:\\";
    // 3 + 60 × 5 = 303 characters, which is above the 300 checked next.
    for (int i = 0; i < 60; ++i) longFolder += L"abcd\\";
    ASSERT_GE(longFolder.GetLength(), 300);
    // Answers the folder picker with Cancel so the Browse click returns; its box count shows that
    // the picker still opened.
    BoxAnswerer picker({IDCANCEL}, IsFolderPicker);
    std::wstring shown, afterBrowse;
    EXPECT_TRUE(RunSearch(longFolder, [&](HWND hDlg) {
        shown = GetText(hDlg, IDC_SEARCH_FOLDER);
        Click(hDlg, IDC_SEARCH_BROWSE);
        afterBrowse = GetText(hDlg, IDC_SEARCH_FOLDER);
        Click(hDlg, IDOK);
    }));
    EXPECT_EQ(picker.Boxes().size(), 1u);
    EXPECT_EQ(shown, std::wstring(longFolder.GetString()));
    // The cancelled picker leaves the field showing the full long folder.
    EXPECT_EQ(afterBrowse, shown);
    CString folder;
    Patterns(GetAdvSearchDlg(), &folder);
    // The full folder, not a shortened one, reaches the search.
    EXPECT_STREQ(folder, longFolder);
}

}  // namespace
