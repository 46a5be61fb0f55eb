/*
 * Tests the extension filter. It covers which words count as extensions, and how the four Filters
 * keys in the options file become a mode and a quoted list. It also checks how the dialog stores
 * and applies a chosen category, what EditFilters reports to the listing, and the small dialog
 * that adds or edits one extension. Settings are written straight to the options file and read
 * back by a newly constructed CFilterDlg or by LoadFilters. BoxAnswerer answers and counts the
 * message boxes raised along the way.
 */
#include <gtest/gtest.h>

#include "AddFilterDlg.h"
#include "DialogDriver.h"
#include "FilterDlg.h"
#include "Settings.h"
#include "resource.h"

namespace {

const wchar_t kFilterCaption[] = L"文件扩展名过滤设置";
// The list form the filter passes on: lower-case extensions, each in single quotes, separated by
// commas and enclosed in parentheses.
const wchar_t kPictureList[] = L"('jpg','jpeg','psd','cdr','png','bmp','gif')";

class FilterTest : public ::testing::Test {
protected:
    void SetUp() override { ::DeleteFileW(GetOptionsIniPath()); }
    void TearDown() override { ::DeleteFileW(GetOptionsIniPath()); }
    static void WriteFilters(LPCWSTR key, LPCWSTR value) { GetOptionsIni().WriteString(L"Filters", key, value); }
    static CString ReadFilters(LPCWSTR key) { return GetOptionsIni().GetString(L"Filters", key, L"<none>"); }
    // Shows dlg, chooses the radio button and ends with OK or Cancel.
    static INT_PTR Choose(CFilterDlg& dlg, int nRadio, int nEnd, bool* bAllChecked = nullptr)
    {
        return DriveModal(kFilterCaption, [&] { return dlg.DoModal(); },
                          [&](HWND hDlg) {
                              if (bAllChecked) *bAllChecked = IsChecked(hDlg, IDC_FILTER_ALL);
                              ::CheckRadioButton(hDlg, IDC_FILTER_PICTURES, IDC_FILTER_ARCHIVES, nRadio);
                              Click(hDlg, nEnd);
                          });
    }
};

TEST(ExtensionRules, OnlyShortWordsOfLettersAndDigitsAreExtensions)
{
    struct Case {
        const wchar_t* text;
        bool valid;
    } cases[] = {
        {L"jpg", true},
        {L"JPG", true},
        {L"7z", true},
        {L"abcdefghij012345", true},    // 16 characters
        {L"abcdefghij0123456", false},  // 17
        {L"", false},
        {L".tmp", false},
        {L"a b", false},
        {L"x')", false},
        {L"a'b", false},
        {L"a_b", false},
        {L"a%", false},
        {L"tar.gz", false},
        {L"\u00e9t\u00e9", false},
        {L"\u56fe\u7247", false},
    };
    // Valid means 1 to 16 ASCII letters or digits; a dot, space, quote, parenthesis, underscore,
    // percent sign or non-ASCII letter rejects the word.
    for (const Case& c : cases) EXPECT_EQ(CFilterDlg::IsValidExtension(c.text) != FALSE, c.valid) << c.text;
}

TEST_F(FilterTest, LoadingGivesTheModeAndListOfTheSwitches)
{
    struct Case {
        const wchar_t *noDisplay, *onlyDisplay, *noList, *onlyList;
        FilterMode mode;
        const wchar_t* list;
    } cases[] = {
        {L"", L"", L"", L"jpg|png", FILTER_NONE, L""},
        {L"0", L"1", L"", L"JPG| png ", FILTER_SHOW_ONLY_LISTED, L"('jpg','png')"},
        {L"1", L"1", L"tmp|bak", L"jpg", FILTER_HIDE_LISTED, L"('tmp','bak')"},
        {L"1", L"1", L"||", L"doc", FILTER_SHOW_ONLY_LISTED, L"('doc')"},
        {L"0", L"yes", L"", L"| |", FILTER_NONE, L""},
    };
    // Each case traced: with both switches on, NoDisplayFilters gives FILTER_HIDE_LISTED, but when
    // "||" leaves that list empty the show-only list is used instead. Entries are trimmed and
    // lower-cased, so "JPG| png " becomes ('jpg','png'). A switch must be exactly "1", so "yes"
    // leaves the filter off.
    for (const Case& c : cases) {
        ::DeleteFileW(GetOptionsIniPath());
        WriteFilters(L"NoDisplay", c.noDisplay);
        WriteFilters(L"OnlyDisplay", c.onlyDisplay);
        WriteFilters(L"NoDisplayFilters", c.noList);
        WriteFilters(L"OnlyDisplayFilters", c.onlyList);
        BoxAnswerer boxes;
        CFilterDlg dlg;
        // The constructor loads the settings itself; no LoadFilters call is needed.
        EXPECT_EQ(dlg.GetMode(), c.mode) << c.onlyList;
        if (c.mode != FILTER_NONE) {
            EXPECT_STREQ(dlg.GetListText(), c.list);
        }
        // Blank entries between bars are dropped without a message.
        EXPECT_TRUE(boxes.Boxes().empty());
    }
}

TEST_F(FilterTest, HandEditedEntriesThatAreNoExtensionsAreRefusedWithAMessage)
{
    WriteFilters(L"OnlyDisplay", L"1");
    WriteFilters(L"OnlyDisplayFilters", L"jpg|x') OR 1=1 --|png|a'b|abcdefghij0123456");
    BoxAnswerer boxes;
    CFilterDlg dlg;
    EXPECT_EQ(dlg.GetMode(), FILTER_SHOW_ONLY_LISTED);
    // The valid entries keep their order around the refused ones.
    EXPECT_STREQ(dlg.GetListText(), L"('jpg','png')");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    // One message names every refused entry.
    EXPECT_NE(boxes.Boxes()[0].text.find(L"x') OR 1=1 --"), std::wstring::npos);
    EXPECT_NE(boxes.Boxes()[0].text.find(L"a'b"), std::wstring::npos);

    // Only invalid entries: nothing is passed on at all.
    WriteFilters(L"OnlyDisplayFilters", L"a'b|c)d");
    CFilterDlg none;
    // With no valid entry left, the mode falls back to FILTER_NONE, and the refusal raises a
    // second message.
    EXPECT_EQ(none.GetMode(), FILTER_NONE);
    EXPECT_EQ(boxes.Boxes().size(), 2u);
}

TEST_F(FilterTest, AListKeepsAtMost256Extensions)
{
    CString list;
    // Builds "e0|e1|…|e299", 300 extensions in all.
    for (int i = 0; i < 300; ++i) list.AppendFormat(L"%se%d", i ? L"|" : L"", i);
    WriteFilters(L"NoDisplay", L"1");
    WriteFilters(L"NoDisplayFilters", list);
    BoxAnswerer boxes;
    CFilterDlg dlg;
    EXPECT_EQ(dlg.GetMode(), FILTER_HIDE_LISTED);
    CString text = dlg.GetListText();
    // Entries e0 to e255 are kept and the 257th entry onward is dropped; the drop is reported in
    // one message.
    EXPECT_NE(text.Find(L"'e255')"), -1);
    EXPECT_EQ(text.Find(L"'e256'"), -1);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

TEST_F(FilterTest, ChoosingACategoryWithTheShowOnlySwitchOnAppliesIt)
{
    WriteFilters(L"OnlyDisplay", L"1");
    CFilterDlg dlg;
    // The switch alone, with no stored list, still gives FILTER_NONE.
    ASSERT_EQ(dlg.GetMode(), FILTER_NONE);
    EXPECT_EQ(Choose(dlg, IDC_FILTER_PICTURES, IDOK), IDOK);
    EXPECT_EQ(dlg.GetMode(), FILTER_SHOW_ONLY_LISTED);
    EXPECT_STREQ(dlg.GetListText(), kPictureList);
    EXPECT_TRUE(dlg.FilterChanged());
    // The chosen category is stored as extensions separated by bars.
    EXPECT_STREQ(ReadFilters(L"OnlyDisplayFilters"), L"jpg|jpeg|psd|cdr|png|bmp|gif");

    // Every opening starts on "显示所有文件"; OK then removes the filter.
    bool bAllChecked = false;
    // Reopening starts on IDC_FILTER_ALL, and OK with it clears the mode and stores an empty list.
    EXPECT_EQ(Choose(dlg, IDC_FILTER_ALL, IDOK, &bAllChecked), IDOK);
    EXPECT_TRUE(bAllChecked);
    EXPECT_EQ(dlg.GetMode(), FILTER_NONE);
    EXPECT_TRUE(dlg.GetListText().IsEmpty());
    EXPECT_TRUE(dlg.FilterChanged());
    EXPECT_STREQ(ReadFilters(L"OnlyDisplayFilters"), L"");

    // The same choice again changes nothing the listing sees.
    EXPECT_EQ(Choose(dlg, IDC_FILTER_ALL, IDOK), IDOK);
    // FilterChanged compares against the previous state, so repeating the same choice reports no
    // change.
    EXPECT_FALSE(dlg.FilterChanged());
}

TEST_F(FilterTest, AChoiceThatIsOnlyStoredShowsNoMessageAndReportsNoChange)
{
    CFilterDlg dlg;  // a fresh settings file: OnlyDisplay is 0
    BoxAnswerer boxes;
    EXPECT_EQ(Choose(dlg, IDC_FILTER_VIDEO, IDOK), IDOK);
    // With OnlyDisplay off, the choice is only stored: the mode stays FILTER_NONE, and no message
    // appears.
    EXPECT_EQ(dlg.GetMode(), FILTER_NONE);
    EXPECT_FALSE(dlg.FilterChanged());
    EXPECT_STREQ(ReadFilters(L"OnlyDisplayFilters"), L"rmvb|wma|mp3|wav|rm|asf|avi|mpeg|mpg|mp4");
    EXPECT_TRUE(boxes.Boxes().empty());
    // Nor does the stored choice apply at the next start while the switch is off.
    CFilterDlg next;
    EXPECT_EQ(next.GetMode(), FILTER_NONE);

    // Cancel stores nothing.
    EXPECT_EQ(Choose(dlg, IDC_FILTER_ARCHIVES, IDCANCEL), IDCANCEL);
    EXPECT_STREQ(ReadFilters(L"OnlyDisplayFilters"), L"rmvb|wma|mp3|wav|rm|asf|avi|mpeg|mpg|mp4");
}

TEST_F(FilterTest, EditFiltersAnswersWhetherTheListingMustChange)
{
    WriteFilters(L"OnlyDisplay", L"1");
    // The shared dialog behind EditFilters must reload after the switch is written, or it keeps
    // its earlier settings.
    GetFilterDlg().LoadFilters();
    auto edit = [](int nRadio, int nEnd) {
        BOOL result = FALSE;
        DriveModal(
            kFilterCaption,
            [&] {
                // EditFilters reports whether the listing must be rebuilt; the value is captured
                // here because the show callback must return INT_PTR.
                result = EditFilters();
                return (INT_PTR)0;
            },
            [&](HWND hDlg) {
                ::CheckRadioButton(hDlg, IDC_FILTER_PICTURES, IDC_FILTER_ARCHIVES, nRadio);
                Click(hDlg, nEnd);
            });
        return result;
    };
    EXPECT_TRUE(edit(IDC_FILTER_DOCUMENTS, IDOK));
    EXPECT_TRUE(IsFilterActive());
    FilterMode mode = FILTER_NONE;
    std::string list;
    GetActiveFilter(mode, list);
    EXPECT_EQ(mode, FILTER_SHOW_ONLY_LISTED);
    EXPECT_EQ(list, "('txt','doc','docx','rtf','xls','xlsx','ppt','pptx','pdf','mht')");
    // Cancel returns FALSE and leaves the active filter as it was.
    EXPECT_FALSE(edit(IDC_FILTER_PICTURES, IDCANCEL));
    GetActiveFilter(mode, list);
    EXPECT_EQ(mode, FILTER_SHOW_ONLY_LISTED);
    EXPECT_TRUE(edit(IDC_FILTER_ALL, IDOK));
    GetActiveFilter(mode, list);
    EXPECT_EQ(mode, FILTER_NONE);
    // GetActiveFilter returns a narrow string, which is empty when no filter is active.
    EXPECT_EQ(list, "");
    EXPECT_FALSE(IsFilterActive());
}

TEST(AddFilterDialog, TakesOneExtensionWithoutItsDot)
{
    struct Case {
        bool adding;
        const wchar_t* typed;
        bool okEnabled;  // after typing
        bool accepted;   // OK ends the dialog
        const wchar_t* result;
    } cases[] = {
        {true, L" .tmp ", true, true, L"tmp"},
        {false, L"JPG", true, true, L"jpg"},
        {true, L"   ", false, false, L""},
        {true, L"..tmp", true, false, L""},
        {true, L"a'b", true, false, L""},
        {true, L"abcdefghij0123456", true, false, L""},
    };
    for (const Case& c : cases) {
        // Editing starts from the text "old", and adding starts from an empty text.
        CString text = c.adding ? L"" : L"old";
        BoxAnswerer boxes;
        bool enabled = false, open = false;
        BOOL ok = FALSE;
        DriveModal(
            c.adding ? L"添加文件扩展名过滤器" : L"修改文件扩展名过滤器",
            [&] {
                ok = RunAddFilterDialog(c.adding, text);
                return (INT_PTR)0;
            },
            [&](HWND hDlg) {
                // Both captions share this prompt.
                EXPECT_EQ(GetText(hDlg, IDC_ADD_FILTER_PROMPT), L"输入要加入的文件扩展名(比如,.tmp):");
                SetText(hDlg, IDC_ADD_FILTER_TEXT, c.typed);
                enabled = IsEnabled(hDlg, IDOK);
                // OK is clicked only when it is enabled; a text of spaces keeps it disabled, so
                // the dialog is cancelled below.
                if (enabled) Click(hDlg, IDOK);
                open = IsOpen(hDlg);
                // A refused text leaves the dialog open, and the script must end it or DriveModal
                // fails the test.
                if (open) Click(hDlg, IDCANCEL);
            });
        EXPECT_EQ(enabled, c.okEnabled) << c.typed;
        EXPECT_EQ(ok != FALSE, c.accepted) << c.typed;
        if (c.okEnabled) {
            EXPECT_EQ(open, !c.accepted) << c.typed;
            // A refused text is named in a message and the dialog stays open.
            EXPECT_EQ(boxes.Boxes().size(), c.accepted ? 0u : 1u) << c.typed;
        }
        if (c.accepted) {
            // Accepted text is trimmed, loses its leading dot and is lower-cased, so " .tmp "
            // gives "tmp"; "..tmp" is refused.
            EXPECT_STREQ(text, c.result) << c.typed;
        }
    }
}

}  // namespace
