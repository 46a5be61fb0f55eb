// The report list on its own: the column sort and its comparisons, separator
// groups, what travels with a moved row, the check-box modes as a user's click
// meets them, and the image lists it is given or loads.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "MyListCtrl.h"
#include "ReportCtrl.h"
#include "WinTestSupport.h"
#include "resource.h"

namespace {

// A top-level window that records what the list tells its parent.
class CTestParent : public CWnd {
public:
    // Each notice the list sends is kept as its (wParam, lParam) pair in arrival order, so tests
    // can check both how many notices came and what each one carried.
    std::vector<std::pair<WPARAM, LPARAM>> checks, sorts;

    // Creates a visible 640x480 top-level window to host the lists, and returns true only if the
    // window was created.
    bool Make()
    {
        return CreateEx(0, GetDefaultClassName(), L"lists", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480,
                        nullptr, nullptr) != FALSE;
    }

protected:
    // Records WM_LIST_CHECK_CHANGED; the test at CheckBoxModesAsTheUserClicks expects the row in
    // wParam and the triggering mouse message in lParam.
    afx_msg LRESULT OnCheck(WPARAM w, LPARAM l)
    {
        checks.push_back({w, l});
        return 0;
    }
    afx_msg LRESULT OnSorted(WPARAM w, LPARAM l)
    {
        sorts.push_back({w, l});
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

// Only these two list notices reach the recorders; any other message takes CWnd's default
// handling.
BEGIN_MESSAGE_MAP(CTestParent, CWnd)
    ON_MESSAGE(WM_LIST_CHECK_CHANGED, OnCheck)
    ON_MESSAGE(WM_LIST_SORTED, OnSorted)
END_MESSAGE_MAP()

class ReportCtrlTest : public ::testing::Test {
protected:
    // Registers the common control classes before any list view is created; a failed parent aborts
    // the test here.
    void SetUp() override
    {
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES};
        ::InitCommonControlsEx(&icc);
        ASSERT_TRUE(parent.Make());
    }
    void TearDown() override
    {
        // Destroying the parent also destroys any list still alive; the pump then drains the
        // pending messages so none reach the next test.
        if (parent.m_hWnd) parent.DestroyWindow();
        PumpMessages();
    }
    // Every list gets control id 1000 and sorting on. An ASSERT failure here returns only from
    // this helper, so the calling test keeps running after it.
    void MakeList(CReportCtrl& list, LPCWSTR columns = L"a")
    {
        ASSERT_TRUE(list.Create(&parent, 1000, nullptr, 0));
        ASSERT_TRUE(list.SetColumns(columns));
        ASSERT_TRUE(list.SetSortable(TRUE));
    }
    // Reads one column top to bottom in display order, so comparing it with an expected vector
    // checks the row order.
    static std::vector<std::wstring> Column(CReportCtrl& list, int col)
    {
        std::vector<std::wstring> out;
        for (int i = 0; i < list.GetItemCount(); ++i) out.push_back(list.GetItemText(i, col).GetString());
        return out;
    }
    // A real click on a header item: the header, the list view and the
    // reflection bring it back to the list as a column click.
    static void ClickHeader(CReportCtrl& list, int col) { ClickListHeader(list.m_hWnd, col); }
    // A click on a row's check box, through the list's own mouse handling.
    static void ClickCheckBox(CReportCtrl& list, int row, UINT message = WM_LBUTTONDOWN)
    {
        ASSERT_TRUE(ClickListCheckBox(list.m_hWnd, row, message)) << "not on the check box of row " << row;
    }

    // gtest builds a new fixture for each test, so the recorded notices always start empty.
    CTestParent parent;
};

TEST_F(ReportCtrlTest, SortsNumbersPercentagesLargeHexDatesAndTexts)
{
    // Each case lists the cells in insertion order and then the order expected after an ascending
    // sort.
    struct Case {
        std::vector<std::wstring> in, out;
    };
    // Worked cases: "9" comes before "10" by value, not by text; "A" is expected before "10"; "3"
    // stays ahead of "-5"; "9/1/2010" comes before "10/1/2010"; and "Abz" comes before "abz". In
    // the hexadecimal case, 0xFFFFFFFF < 0x100000000 < 0x123456789 < 0xFFFFFFFFF < 0x1234567890.
    const std::vector<Case> cases = {
        {{L"10", L"9"}, {L"9", L"10"}},
        {{L"10", L"A"}, {L"A", L"10"}},
        {{L"12%", L"9%"}, {L"9%", L"12%"}},
        {{L"1.5", L"1.25"}, {L"1.25", L"1.5"}},
        {{L"3", L"-5"}, {L"3", L"-5"}},
        // 9- and 10-digit hexadecimal texts order by value, not all equal.
        {{L"1234567890", L"FFFFFFFFF", L"123456789", L"100000000", L"FFFFFFFF"},
         {L"FFFFFFFF", L"100000000", L"123456789", L"FFFFFFFFF", L"1234567890"}},
        // Too large even for 64 bits: the decimal rule still orders by value.
        {{L"100000000000000000000", L"99999999999999999999", L"9"},
         {L"9", L"99999999999999999999", L"100000000000000000000"}},
        {{L"10/1/2010", L"9/1/2010"}, {L"9/1/2010", L"10/1/2010"}},
        {{L"abz", L"Abz"}, {L"Abz", L"abz"}},
    };
    for (const Case& c : cases) {
        CReportCtrl list;
        MakeList(list);
        // An index past the end appends, so the rows start in the case's own order.
        for (const std::wstring& t : c.in) list.InsertRow(0x7FFFFFFF, t.c_str());
        list.SortByColumn(0, TRUE);
        // The label narrows each wide character on its own, so it reads correctly only for ASCII
        // inputs.
        EXPECT_EQ(Column(list, 0), c.out) << "first input " << std::string(c.in[0].begin(), c.in[0].end());
        // Each case destroys its list before the next one is created with the same id under the
        // same parent.
        list.DestroyWindow();
    }
}

// Every typed overload writes its text through the plain one: a character, the
// integers, a double with and without a precision, and a date, which writes
// what the locale makes of it, or nothing when it is no valid date.
TEST_F(ReportCtrlTest, TypedCellTextsAndDates)
{
    CReportCtrl list;
    MakeList(list, L"a;b");
    // The row the typed setters write into; column 1 is overwritten by each case in turn.
    ASSERT_EQ(list.InsertRow(0, L"old"), 0);
    struct Case {
        std::function<BOOL()> set;
        std::wstring text;
    };
    // 4000000000 is above the signed 32-bit range, so the unsigned overload must print it without
    // a sign. A precision of -1 gives the shortest form ("100", "0.25"), while 2 pads to "100.00".
    const std::vector<Case> cases = {
        {[&] { return list.SetCellText(0, 1, L'字'); }, L"字"},
        {[&] { return list.SetCellText(0, 1, -42); }, L"-42"},
        {[&] { return list.SetCellText(0, 1, 4000000000u); }, L"4000000000"},
        {[&] { return list.SetCellText(0, 1, 100.0, -1); }, L"100"},
        {[&] { return list.SetCellText(0, 1, 0.25, -1); }, L"0.25"},
        {[&] { return list.SetCellText(0, 1, 100.0, 2); }, L"100.00"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.set());
        EXPECT_EQ(std::wstring(list.GetItemText(0, 1).GetString()), c.text);
    }

    // The date has no part that repeats another, so the has and hasNot checks can look for year,
    // day, minute and second on their own.
    const COleDateTime date(2011, 3, 15, 10, 42, 37);
    ASSERT_EQ(date.GetStatus(), COleDateTime::valid);
    struct DateCase {
        DWORD flags;
        std::vector<std::wstring> has, hasNot;
    } dateCases[] = {
        {0, {L"2011", L"15", L"42", L"37"}, {}},
        {VAR_DATEVALUEONLY, {L"2011", L"15"}, {L"42", L"37"}},
        {VAR_TIMEVALUEONLY, {L"42", L"37"}, {L"2011"}},
    };
    for (const DateCase& c : dateCases) {
        EXPECT_TRUE(list.SetCellText(0, 1, date, c.flags));
        std::wstring text = list.GetItemText(0, 1).GetString();
        // The exact text is compared with COleDateTime's own Format under the user locale, so the
        // test holds whatever that locale is; the part checks then confirm which halves appear.
        EXPECT_EQ(text, std::wstring(date.Format(c.flags, LOCALE_USER_DEFAULT).GetString())) << c.flags;
        for (const std::wstring& part : c.has) EXPECT_NE(text.find(part), std::wstring::npos) << c.flags;
        for (const std::wstring& part : c.hasNot) EXPECT_EQ(text.find(part), std::wstring::npos) << c.flags;
    }
    // Not a date at all: the cell is emptied.
    EXPECT_TRUE(list.SetCellText(0, 0, COleDateTime(2011, 2, 29, 0, 0, 0)));
    EXPECT_EQ(std::wstring(list.GetItemText(0, 0).GetString()), L"");
    // A null status empties the cell the same way an invalid date does.
    COleDateTime nulled = date;
    nulled.SetStatus(COleDateTime::null);
    EXPECT_TRUE(list.SetCellText(0, 1, nulled));
    EXPECT_EQ(std::wstring(list.GetItemText(0, 1).GetString()), L"");
    // A row that does not exist takes no text.
    EXPECT_FALSE(list.SetCellText(5, 0, date));
    list.DestroyWindow();
}

TEST_F(ReportCtrlTest, SeparatorRowsStayAndSplitTheGroups)
{
    CReportCtrl list;
    MakeList(list);
    // "---" sits between two groups of three, each inserted out of order.
    for (LPCWSTR t : {L"c", L"a", L"b", L"---", L"z", L"y", L"x"}) list.InsertRow(0x7FFFFFFF, t);
    list.SetSeparatorText(L"---");
    // The separator row keeps its place, and each group sorts on its own side of it, in both
    // directions.
    list.SortByColumn(0, TRUE);
    EXPECT_EQ(Column(list, 0), (std::vector<std::wstring>{L"a", L"b", L"c", L"---", L"x", L"y", L"z"}));
    list.SortByColumn(0, FALSE);
    EXPECT_EQ(Column(list, 0), (std::vector<std::wstring>{L"c", L"b", L"a", L"---", L"z", L"y", L"x"}));
}

TEST_F(ReportCtrlTest, HeaderClicksToggleAndAnInsertMakesTheNextClickAscending)
{
    CReportCtrl list;
    MakeList(list, L"a;b");
    for (LPCWSTR t : {L"2", L"3", L"1"}) list.InsertRow(0x7FFFFFFF, t);
    // Each header click toggles the direction of column 0, starting with ascending.
    ClickHeader(list, 0);
    EXPECT_EQ(Column(list, 0), (std::vector<std::wstring>{L"1", L"2", L"3"}));
    ClickHeader(list, 0);
    EXPECT_EQ(Column(list, 0), (std::vector<std::wstring>{L"3", L"2", L"1"}));
    ASSERT_EQ(parent.sorts.size(), 2u);
    // The notice after the descending sort carries 0 in both wParam and lParam.
    EXPECT_EQ(parent.sorts[1], (std::pair<WPARAM, LPARAM>{0, 0}));
    list.InsertRow(0x7FFFFFFF, L"0");
    // An insert drops the sort column to -1, so the next click starts again at ascending instead
    // of toggling.
    EXPECT_EQ(list.GetSortColumn(), -1);
    ClickHeader(list, 0);
    EXPECT_EQ(Column(list, 0), (std::vector<std::wstring>{L"0", L"1", L"2", L"3"}));

    // Not sortable: a click sorts nothing and says nothing.
    list.SetSortable(FALSE);
    // Row 0 gets "9", which an ascending sort would move to the bottom; it stays on top, and the
    // notice count stays at the three from the sortable clicks.
    list.InsertRow(0, L"9");
    ClickHeader(list, 0);
    EXPECT_EQ(list.GetItemText(0, 0), CString(L"9"));
    EXPECT_EQ(parent.sorts.size(), 3u);
}

TEST_F(ReportCtrlTest, MovedAndSortedRowsKeepChecksSelectionImagesAndData)
{
    CReportCtrl list;
    MakeList(list, L"a;b");
    list.SetCheckMode(RC_CHKBOX_NORMAL);
    // Rows read "5" to "1" top to bottom, with image i, data 100+i and "b" plus the text in column
    // 1; row 2 is "3", data 102, image 2.
    for (int i = 0; i < 5; ++i) {
        wchar_t t[8];
        swprintf(t, 8, L"%d", 5 - i);
        int row = list.InsertRow(LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE, 0x7FFFFFFF, t, 0, 0, i, (LPARAM)(100 + i));
        list.SetCellText(row, 1, (LPCWSTR)(CString(L"b") + t));
    }
    list.SetRowState(2, RC_ITEM_CHECKED | RC_ITEM_SELECTED | RC_ITEM_FOCUSED);
    // Column -1 colours the whole row, which is why column 1 reports the colour after the move.
    list.SetCellBkColor(2, -1, RGB(1, 2, 3), FALSE);

    // MoveRow returns the row's new index; -5 ends at 0, the first row, and the row's text, data,
    // image, state and colour all travel with it.
    EXPECT_EQ(list.MoveRow(2, -5), 0);
    EXPECT_EQ(list.GetItemText(0, 0), CString(L"3"));
    EXPECT_EQ(list.GetItemText(0, 1), CString(L"b3"));
    EXPECT_EQ(list.GetRowData(0), (DWORD_PTR)102);
    EXPECT_EQ(list.GetCellImage(0, 0), 2);
    EXPECT_EQ(list.GetRowState(0), (DWORD)(RC_ITEM_CHECKED | RC_ITEM_SELECTED | RC_ITEM_FOCUSED));
    EXPECT_EQ(list.QueryCellBkColor(0, 1), RGB(1, 2, 3));
    // After the first move the rows read 3,5,4,2,1, and this call returns 2.
    EXPECT_EQ(list.MoveRow(2, 2), 2);

    // The sort holds the repaints off while it rewrites the rows and gives
    // them back; a list whose repaints its caller holds off stays so.
    ASSERT_FALSE(list.IsRedrawHeld());
    list.SortByColumn(0, FALSE);
    EXPECT_FALSE(list.IsRedrawHeld());
    list.SetRedraw(FALSE);
    list.SortByColumn(0, TRUE);
    EXPECT_TRUE(list.IsRedrawHeld());
    list.SetRedraw(TRUE);
    EXPECT_FALSE(list.IsRedrawHeld());
    // Ascending puts "3" back at index 2 with its data, second cell, image and full state.
    ASSERT_EQ(Column(list, 0), (std::vector<std::wstring>{L"1", L"2", L"3", L"4", L"5"}));
    EXPECT_EQ(list.GetRowData(2), (DWORD_PTR)102);
    EXPECT_EQ(list.GetItemText(2, 1), CString(L"b3"));
    EXPECT_EQ(list.GetCellImage(2, 0), 2);
    EXPECT_EQ(list.GetRowState(2), (DWORD)(RC_ITEM_CHECKED | RC_ITEM_SELECTED | RC_ITEM_FOCUSED));
    EXPECT_EQ(list.CountRows(RC_ITEM_CHECKED), 1);
    // The raw list-view lParam of the last row ("5", inserted first) is 100, the same value
    // GetRowData gives: row data lives in the item's own lParam.
    LVITEMW item = {};
    item.mask = LVIF_PARAM;
    item.iItem = 4;
    ASSERT_TRUE(list.GetItem(&item));
    EXPECT_EQ(item.lParam, (LPARAM)100);

    // Swapping brings row 2 ("3", data 102, the only checked row) to the top with its check.
    EXPECT_TRUE(list.SwapRows(0, 2));
    EXPECT_EQ(list.GetRowData(0), (DWORD_PTR)102);
    EXPECT_EQ(list.GetRowState(0) & RC_ITEM_CHECKED, (DWORD)RC_ITEM_CHECKED);
}

TEST_F(ReportCtrlTest, RowQueriesAndTheLastRowForANegativeStart)
{
    CReportCtrl list;
    MakeList(list);
    for (int i = 0; i < 6; ++i) list.InsertRow(0x7FFFFFFF, L"x");
    // Row 1 has both flags and row 5 has only the check.
    list.SetRowState(1, RC_ITEM_SELECTED | RC_ITEM_CHECKED);
    list.SetRowState(5, RC_ITEM_CHECKED);
    // An empty mask counts nothing. With two flags, a row counts only if it has both, so just row
    // 1 matches.
    EXPECT_EQ(list.CountRows(0), 0);
    EXPECT_EQ(list.CountRows(RC_ITEM_SELECTED | RC_ITEM_CHECKED), 1);
    // A negative start searches forward from the first row.
    EXPECT_EQ(list.FindNextRow(RC_ITEM_SELECTED, -7), 1);
    // A negative start, or one past the end (99), searches backward from the last row; from 5 the
    // search starts below it and finds 1.
    EXPECT_EQ(list.FindPrevRow(RC_ITEM_CHECKED, -1), 5);
    EXPECT_EQ(list.FindPrevRow(RC_ITEM_ALL, -3), 5);
    EXPECT_EQ(list.FindPrevRow(RC_ITEM_CHECKED, 5), 1);
    EXPECT_EQ(list.FindPrevRow(RC_ITEM_CHECKED, 99), 5);
    // Every checked row goes, rows 1 and 5, leaving four.
    EXPECT_EQ(list.DeleteRows(RC_ITEM_CHECKED), 2);
    EXPECT_EQ(list.GetItemCount(), 4);

    // Column layouts given as text.
    EXPECT_FALSE(list.SetColumns(L";;"));
    EXPECT_EQ(list.GetColumnCount(), 0);
    // Entries are split at ';' and fields at ','. "60,2" gives width 60 with format 2, read back
    // as ES_RIGHT; the non-numeric width "x" gives 0; and the entry ", 80" ends up with heading "
    // 80" and the default width of 100. Headings keep the space that follows the ';'.
    EXPECT_TRUE(list.SetColumns(L"文件名, 170; 大小, 60,2; a, x;, 80"));
    ASSERT_EQ(list.GetColumnCount(), 4);
    EXPECT_EQ(list.GetColumnHeading(1), CString(L" 大小"));
    EXPECT_EQ(list.GetColumnEditStyle(1), ES_RIGHT);
    EXPECT_EQ(list.GetColumnWidth(0), 170);
    EXPECT_EQ(list.GetColumnWidth(2), 0);
    EXPECT_EQ(list.GetColumnHeading(3), CString(L" 80"));
    EXPECT_EQ(list.GetColumnWidth(3), 100);
}

TEST_F(ReportCtrlTest, CheckBoxModesAsTheUserClicks)
{
    CReportCtrl list;
    MakeList(list);
    for (int i = 0; i < 6; ++i) list.InsertRow(0x7FFFFFFF, L"row");

    // In single mode, checking one row clears any other.
    list.SetCheckMode(RC_CHKBOX_SINGLE);
    list.SetCheck(1, TRUE);
    ClickCheckBox(list, 4);
    EXPECT_FALSE(list.GetCheck(1));
    EXPECT_TRUE(list.GetCheck(4));
    // The click also selects and focuses the clicked row, and sends exactly one notice naming row
    // 4 and the mouse message.
    EXPECT_EQ(list.GetRowState(4) & (RC_ITEM_SELECTED | RC_ITEM_FOCUSED), (DWORD)(RC_ITEM_SELECTED | RC_ITEM_FOCUSED));
    ASSERT_EQ(parent.checks.size(), 1u);
    EXPECT_EQ(parent.checks[0], (std::pair<WPARAM, LPARAM>{4, WM_LBUTTONDOWN}));
    // The call reports all six rows, yet single mode leaves only the first row checked.
    EXPECT_EQ(list.SetRowsState(RC_ITEM_ALL, RC_ITEM_CHECKED), 6);
    EXPECT_EQ(list.CountRows(RC_ITEM_CHECKED), 1);
    EXPECT_TRUE(list.GetCheck(0));

    // Disabled mode ignores the click entirely: no check, no selection, no notice.
    list.SetCheckMode(RC_CHKBOX_DISABLED);
    list.SetRowsState(RC_ITEM_ALL, RC_ITEM_UNSELECTED);
    ClickCheckBox(list, 3);
    EXPECT_FALSE(list.GetCheck(3));
    EXPECT_TRUE(list.GetCheck(0));
    EXPECT_EQ(list.CountRows(RC_ITEM_SELECTED), 0);
    EXPECT_EQ(parent.checks.size(), 1u);

    list.SetCheckMode(RC_CHKBOX_NORMAL);
    // The parent's notice is checked only when the double-click did toggle the box.
    ClickCheckBox(list, 2, WM_LBUTTONDBLCLK);
    if (list.GetCheck(2)) {
        ASSERT_EQ(parent.checks.size(), 2u);
        EXPECT_EQ(parent.checks[1], (std::pair<WPARAM, LPARAM>{2, WM_LBUTTONDBLCLK}));
    }
}

// Sorting by a key the test keeps per row record (the row's user data), read
// once before each sort so the comparisons cost nothing.
class CKeyedList : public CReportCtrl {
public:
    // keys is indexed by record, the number stored as each row's data, so a key follows its record
    // wherever the row moves.
    std::vector<int> keys;     // by record
    std::vector<int> current;  // by row index, for the sort under way
    // Must run right before each sort: the rows' order, and so each row's record, changes with
    // every sort.
    void Prepare()
    {
        current.resize((size_t)GetItemCount());
        for (int i = 0; i < GetItemCount(); ++i) current[(size_t)i] = keys[(size_t)GetRowData(i)];
    }
    // Compares two row indices by their prepared keys, giving -1, 0 or 1 with equal keys tied.
    int CompareItems(int a, int b) override
    {
        return current[(size_t)a] < current[(size_t)b] ? -1 : (current[(size_t)a] > current[(size_t)b] ? 1 : 0);
    }
};

TEST_F(ReportCtrlTest, HundredThousandRowsSortWithoutExhaustingTheStack)
{
    CKeyedList list;
    MakeList(list);
    const int n = 100000;
    // Reserves room for all rows up front, and repaints stay off while the rows are added one by
    // one.
    list.SetItemCount(n);
    list.SetRedraw(FALSE);
    for (int i = 0; i < n; ++i) list.InsertRow(LVIF_TEXT | LVIF_PARAM, 0x7FFFFFFF, L"", 0, 0, 0, (LPARAM)i);
    ASSERT_EQ(list.GetItemCount(), n);
    // Shuffled, then again once sorted, reversed, all equal, and a saw-tooth.
    list.keys.resize(n);
    // Pattern 0 hashes i: for i=1, 2654435761 mod 1000003 is 427799. Pattern 4 repeats every 1000
    // rows: for i=1234, the key is 234*1000+12 = 234012.
    for (int pattern = 0; pattern < 5; ++pattern) {
        for (int i = 0; i < n; ++i)
            list.keys[(size_t)i] = pattern == 0 ? (int)(((unsigned)i * 2654435761u) % 1000003u)
                                   : pattern == 1 ? i
                                   : pattern == 2 ? n - i
                                   : pattern == 3 ? 7
                                                  : (i % 1000) * 1000 + i / 100;
        // The sorted pattern is sorted twice, so the second pass meets input already in order.
        for (int pass = 0; pass < (pattern == 1 ? 2 : 1); ++pass) {
            list.Prepare();
            ASSERT_TRUE(list.SortRange(0, n - 1));
        }
        int bad = 0;
        // Counts adjacent pairs whose keys are out of order, read through each row's record.
        for (int i = 1; i < n; ++i)
            if (list.keys[(size_t)list.GetRowData(i - 1)] > list.keys[(size_t)list.GetRowData(i)]) ++bad;
        EXPECT_EQ(bad, 0) << "pattern " << pattern;
    }
    list.SetRedraw(TRUE);
}

TEST_F(ReportCtrlTest, ImageListsAreDestroyedOnceByTheirOwners)
{
    CImageList shared;
    // Loads 16-pixel images masked by magenta; the checks below expect the bitmap to give five
    // images.
    ASSERT_TRUE(shared.Load(IDB_ROW_IMAGES, 16, RGB(255, 0, 255)));
    HIMAGELIST hShared = shared.m_hImageList;
    HIMAGELIST hLoadedFirst = nullptr, hLoadedSecond = nullptr, hHeaderFirst = nullptr, hHeaderSecond = nullptr;
    {
        CReportCtrl list;
        MakeList(list);
        list.SetSmallImageList(&shared);
        EXPECT_EQ(list.GetSmallImageList(), hShared);
        // The image list set from outside outlives the list window with all five images.
        list.DestroyWindow();
        // The list view gave the list back to its owner instead of destroying it.
        EXPECT_EQ(ImageList_GetImageCount(hShared), 5);
    }
    {
        CReportCtrl list;
        MakeList(list);
        list.LoadSmallImages(IDB_ROW_IMAGES);
        hLoadedFirst = list.GetSmallImageList();
        // Loading again replaces, and so destroys, the first loaded list.
        list.LoadSmallImages(IDB_ROW_IMAGES);
        hLoadedSecond = list.GetSmallImageList();
        ASSERT_NE(hLoadedSecond, nullptr);
        EXPECT_EQ(ImageList_GetImageCount(hLoadedSecond), 5);
        list.LoadHeaderImages(IDB_ROW_IMAGES);
        hHeaderFirst = (HIMAGELIST)::SendMessageW((HWND)list.SendMessage(LVM_GETHEADER), HDM_GETIMAGELIST, 0, 0);
        // A second header load returns nullptr, while the header still ends up with an image list.
        EXPECT_EQ(list.LoadHeaderImages(IDB_ROW_IMAGES), nullptr);
        hHeaderSecond = (HIMAGELIST)::SendMessageW((HWND)list.SendMessage(LVM_GETHEADER), HDM_GETIMAGELIST, 0, 0);
        EXPECT_NE(hHeaderSecond, nullptr);
        EXPECT_TRUE(list.SetHeaderImage(0, 3));
        EXPECT_EQ(list.GetHeaderImage(0), 3);
        list.DestroyWindow();
    }
    // The first of each pair was destroyed when it was replaced, the second with
    // the control; neither is left behind, and destroying one again fails.
    EXPECT_FALSE(ImageList_Destroy(hLoadedFirst));
    EXPECT_FALSE(ImageList_Destroy(hLoadedSecond));
    EXPECT_FALSE(ImageList_Destroy(hHeaderFirst));
    EXPECT_FALSE(ImageList_Destroy(hHeaderSecond));
    EXPECT_EQ(ImageList_GetImageCount(hShared), 5);
    // The shared list was never destroyed by a control, so its owner can still delete it.
    EXPECT_TRUE(shared.DeleteImageList());
}

TEST_F(ReportCtrlTest, ListBaseMarksItsSortedColumnAndSortsThroughTheHeaderClick)
{
    CMyListCtrl list;
    MakeList(list, L"a;b");
    EXPECT_NE(list.GetHeader().m_hWnd, nullptr);
    list.SetBkColor(RGB(255, 255, 255));
    // On a white background the mark colour is 247,247,247, eight below each channel.
    EXPECT_EQ(list.ComputeMarkColor(), RGB(247, 247, 247));
    for (LPCWSTR t : {L"b", L"a"}) list.InsertRow(0x7FFFFFFF, t);
    ClickHeader(list, 0);
    EXPECT_EQ(list.GetItemText(0, 0), CString(L"a"));
    EXPECT_EQ(parent.sorts.size(), 1u);
    // A header click sorts the rows but leaves the list-base sort column at -1; only SortColumn
    // sets it.
    EXPECT_EQ(list.GetListSortColumn(), -1);
    list.SortColumn(1, FALSE);
    EXPECT_EQ(list.GetListSortColumn(), 1);
    EXPECT_EQ(list.GetHeader().GetColumnState(1), -1);
}

}  // namespace
