// The hex view control on its own: caret steps by nibble, keyboard and mouse
// selections, empty data, the byte search and the row limit.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "HexEditBase.h"
#include "HexEditBaseView.h"
#include "Watchdog.h"
#include "WinTestSupport.h"

namespace {

const UINT NONE = CHexEditBase::NONE;

// Presses or releases Shift in this thread's key state (what GetKeyState reads).
void SetShift(bool down)
{
    BYTE keys[256];
    ::GetKeyboardState(keys);
    keys[VK_SHIFT] = down ? 0x80 : 0;
    keys[VK_LSHIFT] = down ? 0x80 : 0;
    ::SetKeyboardState(keys);
}

class HexView : public ::testing::Test {
protected:
    CHexEditBase view;

    void SetUp() override
    {
        SetShift(false);
        // 0x0004: the multi-line style; 16 bytes per row, 20 rows of the stock fixed font.
        ASSERT_TRUE(view.CreateEx(0, L"", WS_POPUP | WS_VISIBLE | 0x0004, 0, 0, 640, 400, nullptr, 0));
        view.SetBytesPerRow(16, false, false);
    }
    void TearDown() override
    {
        SetShift(false);
        view.DestroyWindow();
    }
    void Fill(size_t n, BYTE base = 0)
    {
        std::vector<BYTE> data(n);
        for (size_t i = 0; i < n; ++i) data[i] = (BYTE)(base + i);
        view.SetData(data.data(), (UINT)n);
    }
    void SetText(const char* text) { view.SetData(reinterpret_cast<const BYTE*>(text), (UINT)strlen(text)); }
    void Key(UINT vk, bool shift = false)
    {
        SetShift(shift);
        view.SendMessage(WM_KEYDOWN, vk, 0);
        SetShift(false);
    }
    std::pair<UINT, UINT> Selection()
    {
        UINT b, e;
        view.GetSelection(b, e);
        return {b, e};
    }
    std::vector<BYTE> Exported(bool selection)
    {
        std::vector<BYTE> out;
        auto collect = [](const BYTE* data, UINT n, void* user) {
            static_cast<std::vector<BYTE>*>(user)->assign(data, data + n);
        };
        if (selection)
            view.ExportSelection(collect, &out);
        else
            view.ExportData(collect, &out);
        return out;
    }
    // The client point over a byte's first (or second) hex digit.
    CPoint PointOf(UINT offset, bool high = true)
    {
        const auto& l = view.GetLayout();
        UINT row = offset / (UINT)l.bytesPerRow - view.GetFirstRow(), col = offset % (UINT)l.bytesPerRow;
        int x = l.dataRect.left + l.hexX + (int)(3 * col + (high ? 0 : 1)) * l.charWidth + 1;
        int y = l.dataRect.top + (int)row * l.lineHeight + l.lineHeight / 2;
        return CPoint(x, y);
    }
};

TEST_F(HexView, SetDataCopiesTheBytesClearsTheSelectionAndPutsTheCaretOnByteZero)
{
    Fill(40);
    view.SetSelection(3, 9, false, false);
    Key(VK_DOWN);
    std::vector<BYTE> source = {1, 2, 3, 4};
    view.SetData(source.data(), 4);
    source[0] = 0xEE;
    EXPECT_EQ(view.GetData()[0], 1);
    EXPECT_FALSE(view.IsSelection());
    EXPECT_EQ(view.GetCaretOffset(), 0u);
    EXPECT_TRUE(view.IsCaretHighNibble());
    std::vector<BYTE> copy(10, 0xAA);
    EXPECT_EQ(view.CopyData(copy.data(), 2), 4u);
    EXPECT_EQ(copy[0], 1);
    EXPECT_EQ(copy[1], 2);
    EXPECT_EQ(copy[2], 0xAA);
    EXPECT_EQ(Exported(false), (std::vector<BYTE>{1, 2, 3, 4}));
}

TEST_F(HexView, KeysStepTheCaretByNibbleAndStopAtBothEnds)
{
    struct Case {
        UINT length, start;
        bool startHigh;
        std::vector<UINT> keys;
        UINT offset;
        bool high;
    } cases[] = {
        {32, 5, true, {VK_RIGHT}, 5, false},
        {32, 5, true, {VK_RIGHT, VK_RIGHT}, 6, true},
        {32, 5, true, {VK_RIGHT, VK_RIGHT, VK_LEFT}, 5, false},
        {32, 0, true, {VK_LEFT}, 0, true},
        {32, 31, false, {VK_RIGHT}, 31, false},
        {32, 3, true, {VK_DOWN}, 19, true},
        {32, 3, true, {VK_UP}, 0, true},
        {32, 20, false, {VK_DOWN}, 31, false},
        {1000, 7, true, {VK_END}, 999, false},
        {1000, 700, false, {VK_HOME}, 0, true},
        {1, 0, true, {VK_RIGHT, VK_RIGHT, VK_RIGHT}, 0, false},
    };
    for (const Case& c : cases) {
        Fill(c.length);
        view.SetEditCaretPos(c.start, c.startHigh);
        for (UINT k : c.keys) Key(k);
        EXPECT_EQ(view.GetCaretOffset(), c.offset) << "length " << c.length << " from " << c.start;
        EXPECT_EQ(view.IsCaretHighNibble(), c.high) << "length " << c.length << " from " << c.start;
        EXPECT_FALSE(view.IsSelection());
    }
}

TEST_F(HexView, PageDownMovesOneRowLessThanTheVisibleRows)
{
    Fill(4000);
    const auto& l = view.GetLayout();
    ASSERT_GT(l.visibleRows, 2);
    Key(VK_NEXT);
    EXPECT_EQ(view.GetCaretOffset(), (UINT)((l.visibleRows - 1) * 16));
    Key(VK_PRIOR);
    EXPECT_EQ(view.GetCaretOffset(), 0u);
}

TEST_F(HexView, ShiftWithKeysSelectsFromTheAnchor)
{
    struct Case {
        UINT start;
        std::vector<UINT> keys;
        UINT begin, end;
    } cases[] = {
        {3, {VK_DOWN}, 3, 19},
        {3, {VK_DOWN, VK_UP}, 3, 3},
        {3, {VK_DOWN, VK_UP, VK_UP}, 0, 3},
        {3, {VK_END}, 3, 39},
        {3, {VK_HOME}, 0, 3},
        {20, {VK_HOME, VK_END}, 20, 39},
        {5, {VK_RIGHT, VK_RIGHT, VK_RIGHT}, 5, 6},
    };
    for (const Case& c : cases) {
        Fill(40);
        view.SetEditCaretPos(c.start, true);
        for (UINT k : c.keys) Key(k, true);
        EXPECT_EQ(Selection(), std::make_pair(c.begin, c.end)) << "from " << c.start;
        // A move without Shift drops the selection.
        Key(VK_LEFT);
        EXPECT_FALSE(view.IsSelection());
    }
}

TEST_F(HexView, ASelectionAfterAHitOnTheLastByteStaysInsideTheData)
{
    SetText("abcdefZ");
    ASSERT_TRUE(view.FindData("Z", true, true));
    EXPECT_EQ(Selection(), std::make_pair(6u, 6u));
    for (UINT k : {VK_RIGHT, VK_RIGHT, VK_DOWN, VK_END}) {
        Key(k, true);
        UINT b, e;
        ASSERT_TRUE(view.GetSelection(b, e));
        EXPECT_LT(e, 7u);
        EXPECT_LT(view.GetCaretOffset(), 7u);
        EXPECT_EQ(Exported(true), std::vector<BYTE>{'Z'});
    }
    Key(VK_LEFT, true);
    Key(VK_LEFT, true);
    EXPECT_EQ(Selection(), std::make_pair(5u, 6u));
    EXPECT_EQ(Exported(true), (std::vector<BYTE>{'f', 'Z'}));
}

TEST_F(HexView, EmptyDataIsNoDataForEveryKeyTheMouseAndTheExports)
{
    const BYTE one = 7;
    for (const BYTE* bytes : {static_cast<const BYTE*>(nullptr), &one}) {
        view.SetData(bytes, 0);
        EXPECT_FALSE(view.HasData());
        for (bool shift : {false, true})
            for (UINT k : {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_HOME, VK_END, VK_PRIOR, VK_NEXT}) Key(k, shift);
        view.SelectAll();
        view.SetSelection(0, 5, true, true);
        view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 10));
        view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 100));
        view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(200, 100));
        view.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(40, 10));
        view.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, -240), 0);
        view.SendMessage(WM_CHAR, 'a', 0);
        view.RedrawWindow();
        EXPECT_FALSE(view.IsSelection());
        EXPECT_EQ(view.GetCaretOffset(), 0u);
        EXPECT_FALSE(view.FindData("a", true, false));
        EXPECT_FALSE(view.FindData("a", false, false));
        EXPECT_TRUE(Exported(true).empty());
        EXPECT_FALSE(view.ExportSelection([](const BYTE*, UINT, void*) { FAIL(); }, nullptr));
        EXPECT_FALSE(view.ExportData([](const BYTE*, UINT, void*) { FAIL(); }, nullptr));
        EXPECT_EQ(view.CopyData(nullptr, 0), 0u);
    }
}

TEST_F(HexView, RangeSettersLowerEndsBeyondTheDataToTheLastByte)
{
    Fill(10);
    view.SetSelection(4, 99, false, false);
    EXPECT_EQ(Selection(), std::make_pair(4u, 9u));
    view.SetHighlighted(12, 50, false, false);
    UINT b, e;
    ASSERT_TRUE(view.GetHighlighted(b, e));
    EXPECT_EQ(b, 9u);
    EXPECT_EQ(e, 9u);
    view.SetSelection(NONE, NONE, false, false);
    EXPECT_FALSE(view.GetSelection(b, e));
    EXPECT_EQ(b, NONE);
    view.SelectAll();
    EXPECT_EQ(Selection(), std::make_pair(0u, 9u));
}

TEST_F(HexView, ForwardSearchFindsEveryOverlappingHit)
{
    SetText("aaaa");
    std::vector<UINT> hits;
    while (view.FindData("aa", true, true)) hits.push_back(Selection().first);
    EXPECT_EQ(hits, (std::vector<UINT>{0, 1, 2}));
    // A miss leaves the caret and the selection as they were.
    EXPECT_EQ(Selection(), std::make_pair(2u, 3u));
}

TEST_F(HexView, BackwardSearchFindsEveryAdjacentAndOverlappingHit)
{
    struct Case {
        const char* data;
        const char* pattern;
        std::vector<UINT> hits;
    } cases[] = {
        {"aaaa", "aa", {2, 1, 0}},
        {"abba", "b", {2, 1}},
        {"bbbb", "b", {2, 1, 0}},
        {"xyxyxy", "xy", {4, 2, 0}},
        {"xyxyxy", "yx", {3, 1}},
    };
    for (const Case& c : cases) {
        SetText(c.data);
        // The search looks at the matches that start before the caret: start on the last byte.
        view.SetEditCaretPos((UINT)strlen(c.data) - 1, true);
        std::vector<UINT> hits;
        while (view.FindData(c.pattern, false, true) && hits.size() < 10) hits.push_back(Selection().first);
        EXPECT_EQ(hits, c.hits) << c.data << " / " << c.pattern;
    }
    // A forward hit on the last byte leaves the caret at the length.
    SetText("abcb");
    ASSERT_TRUE(view.FindData("b", true, true));
    ASSERT_TRUE(view.FindData("b", true, true));
    EXPECT_EQ(view.GetCaretOffset(), 4u);
    EXPECT_FALSE(view.FindData("b", true, true));
    // Turning round after a hit goes on to the hit before it, and back again to the one after.
    ASSERT_TRUE(view.FindData("b", false, true));
    EXPECT_EQ(Selection().first, 1u);
    EXPECT_FALSE(view.FindData("b", false, true));
    ASSERT_TRUE(view.FindData("b", true, true));
    EXPECT_EQ(Selection().first, 3u);
    // Without a selection a backward search from the end finds the last byte.
    view.SetSelection(CHexEditBase::NONE, CHexEditBase::NONE, false, false);
    view.SetEditCaretPos(4, true);
    ASSERT_TRUE(view.FindData("b", false, true));
    EXPECT_EQ(Selection().first, 3u);
}

TEST_F(HexView, APatternLongerThanTheDataIsNotFound)
{
    SetText("abc");
    EXPECT_FALSE(view.FindData("abcd", true, true));
    view.SetEditCaretPos(2, true);
    EXPECT_FALSE(view.FindData("abcd", false, false));
    EXPECT_EQ(CHexEditBase::SearchBytes(reinterpret_cast<const BYTE*>("abc"), 3,
                                        reinterpret_cast<const BYTE*>("abcd"), 4, 1, true),
              -1);
}

TEST_F(HexView, WithoutCaseOnlyAToZFold)
{
    struct Case {
        std::string data, pattern;
        bool caseSensitive;
        int found;
    } cases[] = {
        {"xxABxx", "ab", false, 2}, {"xxAbxx", "ab", false, 2}, {"xxabxx", "AB", false, 2},
        {"xxABxx", "ab", true, -1}, {"xxabxx", "ab", true, 2},  {"\xC9", "\xE9", false, -1},
        {"[", "{", false, -1},      {"@", "`", false, -1},      {"Z", "z", false, 0},
    };
    for (const Case& c : cases) {
        int got = CHexEditBase::SearchBytes(reinterpret_cast<const BYTE*>(c.data.data()), (int)c.data.size(),
                                            reinterpret_cast<const BYTE*>(c.pattern.data()),
                                            (int)c.pattern.size(), 1, c.caseSensitive);
        EXPECT_EQ(got, c.found) << c.data << " / " << c.pattern << " case " << c.caseSensitive;
        int back = CHexEditBase::SearchBytes(reinterpret_cast<const BYTE*>(c.data.data()), (int)c.data.size(),
                                             reinterpret_cast<const BYTE*>(c.pattern.data()),
                                             (int)c.pattern.size(), -1, c.caseSensitive);
        EXPECT_EQ(back, c.found) << c.data << " / " << c.pattern << " backward";
    }
}

TEST_F(HexView, MouseDragSelectsAndAClickDropsTheSelection)
{
    Fill(200);
    view.RedrawWindow();
    CPoint from = PointOf(2), to = PointOf(21, false);
    view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    EXPECT_EQ(view.GetCaretOffset(), 2u);
    view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
    view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    EXPECT_EQ(Selection(), std::make_pair(2u, 21u));
    EXPECT_EQ(view.GetCaretOffset(), 21u);
    // Dragging back above the anchor orders the ends.
    view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(to.x, to.y));
    EXPECT_FALSE(view.IsSelection());
    view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(from.x, from.y));
    EXPECT_EQ(Selection(), std::make_pair(2u, 21u));
    // A double click selects the byte under the mouse.
    CPoint p = PointOf(40);
    view.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    EXPECT_EQ(Selection(), std::make_pair(40u, 40u));
}

TEST_F(HexView, DraggingBelowTheRowsScrollsAndExtendsTheSelection)
{
    Fill(16 * 200);
    view.RedrawWindow();
    CPoint from = PointOf(0);
    const auto& l = view.GetLayout();
    view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from.x, l.dataRect.bottom + 40));
    for (int i = 0; i < 30; ++i) view.SendMessage(WM_TIMER, 1024, 0);
    view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(from.x, l.dataRect.bottom + 40));
    // 40 pixels below: one row every second tick.
    EXPECT_EQ(view.GetFirstRow(), 15u);
    UINT b, e;
    ASSERT_TRUE(view.GetSelection(b, e));
    EXPECT_EQ(b, 0u);
    EXPECT_GT(e, (UINT)(16 * (15 + l.fullRows - 1)));
    // The timer stopped with the button: further ticks scroll nothing.
    view.SendMessage(WM_TIMER, 1024, 0);
    view.SendMessage(WM_TIMER, 1024, 0);
    EXPECT_EQ(view.GetFirstRow(), 15u);
}

TEST_F(HexView, TheWheelScrollsOneRowPerNotch)
{
    Fill(16 * 200);
    view.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(short)-360), 0);
    EXPECT_EQ(view.GetFirstRow(), 3u);
    view.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 240), 0);
    EXPECT_EQ(view.GetFirstRow(), 1u);
    view.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 60), 0);
    EXPECT_EQ(view.GetFirstRow(), 1u);
    // New data is shown from its first row.
    Fill(16 * 100);
    EXPECT_EQ(view.GetFirstRow(), 0u);
}

// Rows and bytes per row follow the window's size in the font's own units.
TEST_F(HexView, TheLayoutCountsRowsAndFitsBytesToTheWidth)
{
    Fill(20);
    const int cw = view.GetLayout().charWidth, lh = view.GetLayout().lineHeight;
    ASSERT_GT(cw, 0);
    ASSERT_GT(lh, 5);
    struct Case {
        int height, fullRows, visibleRows, lastRowHeight;
    } rows[] = {
        {4 + 15 * lh + 5, 15, 16, 5},
        {4 + 15 * lh, 15, 15, lh},
    };
    view.SetBytesPerRow(16, true, false);
    for (const Case& c : rows) {
        // The data rectangle is the client area less 2 pixels on every side; the
        // text column takes 3 pixels of gap and 4 characters per byte with the hex.
        for (int extra : {3 * cw, 3 * cw - 1}) {
            int width = 4 + 3 + 4 * cw * 10 + extra;
            view.SetWindowPos(nullptr, 0, 0, width, c.height, SWP_NOZORDER | SWP_NOMOVE);
            const auto& l = view.GetLayout();
            EXPECT_EQ(l.fullRows, c.fullRows);
            EXPECT_EQ(l.visibleRows, c.visibleRows);
            EXPECT_EQ(l.lastRowHeight, c.lastRowHeight);
            EXPECT_EQ(l.bytesPerRow, extra == 3 * cw ? 11 : 10) << "extra " << extra;
        }
    }
    // The vertical scroll bar shows only while there are more rows than fit.
    Fill(16 * 100);
    PumpMessages();
    EXPECT_NE(view.GetStyle() & WS_VSCROLL, 0u);
    Fill(20);
    PumpMessages();
    EXPECT_EQ(view.GetStyle() & WS_VSCROLL, 0u);
}

// Scrolled down and then made too low for any row: the view paints its
// background and returns; the next paint at a usable height shows rows again.
TEST_F(HexView, AViewTooLowForAnyRowPaintsNothingAndReturns)
{
    Fill(16 * 400);
    view.SetShowAddress(true, false);
    view.RedrawWindow();
    view.SetFirstRow(100, true);
    ASSERT_EQ(view.GetFirstRow(), 100u);
    // The data rectangle lies 2 pixels inside the client area: a client 5
    // pixels high shows one row 1 pixel high, one of 4 pixels or less none.
    for (int height : {5, 4, 1, 0}) {
        SCOPED_TRACE(height);
        CRect window, client;
        view.GetWindowRect(&window);
        view.GetClientRect(&client);
        const int frame = window.Height() - client.Height();
        view.SetWindowPos(nullptr, 0, 0, window.Width(), frame + height, SWP_NOZORDER | SWP_NOMOVE);
        view.GetClientRect(&client);
        ASSERT_LE(client.Height(), 5);
        EXPECT_EQ(view.GetLayout().visibleRows, client.Height() > 4 ? 1 : 0);
        {
            Watchdog bound(30000, "painting a view without a visible row");
            view.RedrawWindow();
            PumpMessages();
        }
        // Keys and the mouse on a view without rows stay inside the data.
        Key(VK_NEXT);
        Key(VK_DOWN);
        view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 1));
        view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, 1));
        EXPECT_LT(view.GetCaretOffset(), 16u * 400);
    }
    view.SetWindowPos(nullptr, 0, 0, 640, 400, SWP_NOZORDER | SWP_NOMOVE);
    view.RedrawWindow();
    EXPECT_GT(view.GetLayout().visibleRows, 2);
}

// A control that takes over a window after that window's sizing has no layout
// until it makes one: a click first lays it out, then finds the byte under it.
TEST(HexViewClass, AClickBeforeTheFirstLayoutFindsTheByteUnderTheMouse)
{
    HWND hEdit = ::CreateWindowExW(0, L"EDIT", L"", WS_POPUP | WS_VISIBLE | 0x0004, 0, 0, 640, 400, nullptr,
                                   nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(hEdit, nullptr);
    ::SetFocus(hEdit);
    CHexEditBase view;
    std::vector<BYTE> data(1000, 0x5A);
    view.SetData(data.data(), (UINT)data.size(), false);
    ASSERT_TRUE(view.SubclassWindow(hEdit));
    ASSERT_EQ(view.GetLayout().charWidth, 0);
    // Well inside the hex column: row 2 (y), not the first byte of that row (x).
    view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 40));
    view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(100, 40));
    const auto& l = view.GetLayout();
    ASSERT_GT(l.charWidth, 0);
    ASSERT_GT(l.lineHeight, 0);
    const UINT row = (UINT)((40 - l.dataRect.top) / l.lineHeight);
    const UINT column = (UINT)((100 + l.charWidth / 2 - 2 - l.hexX) / l.charWidth) / 3;
    EXPECT_EQ(view.GetCaretOffset(), row * 16 + column);
    EXPECT_GT(view.GetCaretOffset(), 0u);
    view.DestroyWindow();
}

TEST_F(HexView, BytesPerRowNeverExceedTheRowBuffer)
{
    Fill(5000, 0x41);
    view.SetBytesPerRow(1000, false, true);
    view.RedrawWindow();
    EXPECT_EQ(view.GetLayout().bytesPerRow, 340);
    view.SetShowAscii(true, true);
    view.RedrawWindow();
    EXPECT_EQ(view.GetLayout().bytesPerRow, 340);

    // The single-line style puts all data in one row: at most 340 bytes of it.
    CHexEditBase single;
    ASSERT_TRUE(single.CreateEx(0, L"", WS_POPUP | WS_VISIBLE, 0, 0, 600, 40, nullptr, 0));
    std::vector<BYTE> data(2000, 0x42);
    single.SetData(data.data(), (UINT)data.size());
    single.RedrawWindow();
    EXPECT_EQ(single.GetLayout().bytesPerRow, 340);
    single.DestroyWindow();
}

TEST_F(HexView, ReadOnlyRefusesDigitsAndEditableTakesThem)
{
    Fill(4);
    view.SetReadonly(true);
    EXPECT_EQ(view.SendMessage(WM_CHAR, 'f', 0), 1);
    EXPECT_EQ(view.GetData()[0], 0);
    view.SetReadonly(false);
    EXPECT_EQ(view.SendMessage(WM_CHAR, 'f', 0), 0);
    EXPECT_EQ(view.SendMessage(WM_CHAR, 'A', 0), 0);
    EXPECT_EQ(view.SendMessage(WM_CHAR, 'x', 0), 1);
    EXPECT_EQ(view.GetData()[0], 0xFA);
    EXPECT_EQ(view.GetCaretOffset(), 1u);
}

TEST_F(HexView, OnlyAFixedPitchFontReplacesTheFont)
{
    HFONT stock = view.GetFont();
    ASSERT_EQ(stock, (HFONT)::GetStockObject(ANSI_FIXED_FONT));
    LOGFONTW lf = {};
    lf.lfHeight = -20;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    wcscpy(lf.lfFaceName, L"Arial");
    HFONT proportional = ::CreateFontIndirectW(&lf);
    view.SendMessage(WM_SETFONT, (WPARAM)proportional, TRUE);
    EXPECT_EQ(view.GetFont(), stock);
    lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    wcscpy(lf.lfFaceName, L"Courier New");
    HFONT fixed = ::CreateFontIndirectW(&lf);
    view.SendMessage(WM_SETFONT, (WPARAM)fixed, TRUE);
    HFONT taken = view.GetFont();
    EXPECT_NE(taken, stock);
    EXPECT_NE(taken, fixed);  // the control keeps a font of its own
    LOGFONTW got = {};
    ASSERT_EQ(::GetObjectW(taken, sizeof(got), &got), (int)sizeof(got));
    EXPECT_EQ(got.lfHeight, -20);
    Fill(20);
    view.RedrawWindow();
    EXPECT_GT(view.GetLayout().lineHeight, 15);
    ::DeleteObject(proportional);
    ::DeleteObject(fixed);
}

TEST_F(HexView, TextColumnFlagsFollowTheirSetters)
{
    EXPECT_TRUE(view.IsShowAnsi());
    view.SetShowAscii(true);
    EXPECT_TRUE(view.IsShowAnsi());
    EXPECT_TRUE(view.IsShowAscii());
    view.SetShowAnsi(true);
    EXPECT_TRUE(view.IsShowAnsi());
    EXPECT_FALSE(view.IsShowAscii());
    view.SetShowAscii(true);
    view.SetShowAscii(false);
    EXPECT_FALSE(view.IsShowAnsi());
    EXPECT_FALSE(view.IsShowAscii());
}

// A window of the class "CHexEditBase_SC" (as a dialog template may name it) gets
// a control object of its own, which goes with its window.
TEST(HexViewClass, TheSelfAttachingClassMakesItsOwnControl)
{
    CHexEditBase::RegisterWindowClasses();
    HWND hWnd = ::CreateWindowExW(0, L"CHexEditBase_SC", L"", WS_POPUP | WS_VISIBLE | 0x0004, 0, 0, 300, 200, nullptr,
                                  nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(hWnd, nullptr);
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    ASSERT_NE(pWnd, nullptr);
    ASSERT_TRUE(pWnd->IsKindOf(RUNTIME_CLASS(CHexEditBase)));
    CHexEditBase* pEdit = static_cast<CHexEditBase*>(pWnd);
    const BYTE bytes[] = {1, 2, 3};
    pEdit->SetData(bytes, 3);
    EXPECT_EQ(::SendMessageW(hWnd, WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS);
    ::SendMessageW(hWnd, WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(pEdit->GetCaretOffset(), 2u);
    ::DestroyWindow(hWnd);
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), nullptr);
}

// The view hosts one multi-line control, id 256, that follows the view's size.
TEST(HexViewClass, TheViewHostsAControlFillingIt)
{
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, CWnd::GetDefaultClassName(), L"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                              nullptr));
    CHexEditBaseView* pView = new CHexEditBaseView;
    ASSERT_TRUE(pView->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 320, 240), &host, 1));
    CHexEditBase& edit = pView->GetHexEditCtrl();
    ASSERT_NE(edit.m_hWnd, nullptr);
    EXPECT_EQ(edit.GetDlgCtrlID(), 256);
    EXPECT_NE(edit.GetStyle() & 0x0004, 0u);
    CRect rc;  // the whole window: the client area loses what a scroll bar takes
    edit.GetWindowRect(&rc);
    EXPECT_EQ(rc.Width(), 320);
    EXPECT_EQ(rc.Height(), 240);
    pView->MoveWindow(0, 0, 200, 100);
    edit.GetWindowRect(&rc);
    EXPECT_EQ(rc.Width(), 200);
    EXPECT_EQ(rc.Height(), 100);
    host.DestroyWindow();  // the view deletes itself with its window
}

}  // namespace
