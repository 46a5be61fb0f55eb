/*
 * Tests the find dialog and FindNext against a fake list. CFakeTarget stands in for the file list:
 * it records each search request and answers it with FindMatchingRow. It also remembers the last
 * hit, so a later FindNext continues from there. The tests check the dialog's initial state, how
 * the typed pattern and direction are passed on, and that Cancel or an empty pattern searches
 * nothing.
 */
#include <gtest/gtest.h>

#include <vector>

#include "DialogDriver.h"
#include "FindDlg.h"
#include "resource.h"

namespace {

const wchar_t kFindCaption[] = L"查找文件或文件夹";

// A list of names that records every search it is asked for and answers with
// FindMatchingRow, as the file list does.
class CFakeTarget : public CFindTarget {
public:
    struct Call {
        CString pattern;
        BOOL matchCase, down, fromStart;
    };
    std::vector<const wchar_t*> names;
    std::vector<Call> calls;
    // Set to -1 before any hit, so continuing downward begins at row 0.
    int lastHit = -1;

    BOOL FindNextRow(const CString& strPattern, BOOL bMatchCase, BOOL bDown, BOOL bFromStart) override
    {
        calls.push_back({strPattern, bMatchCase, bDown, bFromStart});
        int count = (int)names.size();
        // A search from the start begins at the first row going down or at the last row going up;
        // otherwise it begins one row past the last hit in the search direction.
        int start = bFromStart ? (bDown ? 0 : count - 1) : (bDown ? lastHit + 1 : lastHit - 1);
        int hit = FindMatchingRow(strPattern, count, start, bDown, [&](int i) { return CString(names[(size_t)i]); });
        if (hit < 0) return FALSE;
        lastHit = hit;
        return TRUE;
    }
};

TEST(FindMatchingRow, MatchesUpperCasedNamesInTheDirectionAsked)
{
    const wchar_t* names[] = {L"photo.JPG", L"readme.txt", L"PHOTO.jpg", L"abc", L"ac"};
    auto name = [&](int i) { return CString(names[i]); };
    struct Case {
        const wchar_t* pattern;
        int start;
        BOOL down;
        int hit;
    } cases[] = {
        {L"*.jpg", 0, TRUE, 0}, {L"*.JPG", 1, TRUE, 2}, {L"*.jpg", 4, FALSE, 2}, {L"*.jpg", 3, TRUE, -1},
        {L"a?c", 0, TRUE, 3},   {L"a?c", 4, TRUE, 4},   {L"a?c", 2, FALSE, -1},  {L"*.doc", 0, TRUE, -1},
        {L"*", 5, TRUE, -1},    {L"*", -1, FALSE, -1},
    };
    // Traced: "*.jpg" from 0 going down hits "photo.JPG" (0), and from 4 going up hits "PHOTO.jpg"
    // (2), so letter case does not matter. "a?c" hits "abc" from 0 and "ac" from 4. A start
    // outside 0..4 finds nothing.
    for (const Case& c : cases)
        EXPECT_EQ(FindMatchingRow(c.pattern, 5, c.start, c.down, name), c.hit) << c.pattern << " from " << c.start;
}

TEST(FindDialog, OpensOnTheTextAndDirectionAndSearchesFromTheStart)
{
    CFakeTarget target;
    target.names = {L"a.txt", L"b.jpg", L"c.jpg"};
    CString find;
    BOOL down = TRUE;
    bool downChecked = false, upChecked = true, focusInEdit = false;
    BoxAnswerer boxes;
    BOOL found = DriveModal(
        kFindCaption,
        [&] { return (INT_PTR)RunFindDialog(target, find, down); },
        [&](HWND hDlg) {
            downChecked = IsChecked(hDlg, IDC_FIND_DOWN);
            upChecked = IsChecked(hDlg, IDC_FIND_UP);
            // The edit control has the focus when the script first sees the dialog.
            focusInEdit = ::GetFocus() == ::GetDlgItem(hDlg, IDC_FIND_TEXT);
            SetText(hDlg, IDC_FIND_TEXT, L"*.jpg");
            ::CheckRadioButton(hDlg, IDC_FIND_UP, IDC_FIND_DOWN, IDC_FIND_UP);
            Click(hDlg, IDOK);
        });
    EXPECT_TRUE(downChecked);
    EXPECT_FALSE(upChecked);
    EXPECT_TRUE(focusInEdit);
    EXPECT_TRUE(found);
    // The pattern comes back upper-cased.
    EXPECT_STREQ(find, L"*.JPG");
    EXPECT_FALSE(down);
    ASSERT_EQ(target.calls.size(), 1u);
    EXPECT_STREQ(target.calls[0].pattern, L"*.JPG");
    EXPECT_FALSE(target.calls[0].matchCase);
    EXPECT_FALSE(target.calls[0].down);
    // The direction chosen was up, so the first search starts at the last row and hits "c.jpg" at
    // row 2.
    EXPECT_TRUE(target.calls[0].fromStart);
    EXPECT_EQ(target.lastHit, 2);
    EXPECT_TRUE(boxes.Boxes().empty());

    // Find next goes on from the last hit, and says so when nothing is left.
    EXPECT_TRUE(FindNext(target, find, down));
    // Going up from row 2, the next hit is "b.jpg" at row 1. The search after that finds nothing
    // above, keeps lastHit, and shows one message.
    EXPECT_EQ(target.lastHit, 1);
    EXPECT_FALSE(FindNext(target, find, down));
    EXPECT_EQ(target.lastHit, 1);
    EXPECT_FALSE(target.calls.back().fromStart);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, L"未找到指定文件.");
}

TEST(FindDialog, CancelAndAnEmptyPatternSearchNothing)
{
    CFakeTarget target;
    target.names = {L"a.txt"};
    CString find = L"*.TXT";
    BOOL down = FALSE;
    std::wstring shown;
    bool upChecked = false;
    DriveModal(
        kFindCaption, [&] { return (INT_PTR)RunFindDialog(target, find, down); },
        [&](HWND hDlg) {
            shown = GetText(hDlg, IDC_FIND_TEXT);
            upChecked = IsChecked(hDlg, IDC_FIND_UP);
            SetText(hDlg, IDC_FIND_TEXT, L"other");
            Click(hDlg, IDCANCEL);
        });
    // The field opens on the previous pattern, and the up radio matches down == FALSE.
    EXPECT_EQ(shown, L"*.TXT");
    EXPECT_TRUE(upChecked);
    EXPECT_STREQ(find, L"*.TXT");
    EXPECT_FALSE(down);
    EXPECT_TRUE(target.calls.empty());
    // An empty pattern returns FALSE without asking the target.
    EXPECT_FALSE(FindNext(target, CString(), TRUE));
    EXPECT_TRUE(target.calls.empty());
}

}  // namespace
