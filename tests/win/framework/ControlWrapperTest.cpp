// The control and drawing wrappers where they do more than forward one message.
#include <gtest/gtest.h>

#include <string>

#include "CComboBox.h"
#include "CDC.h"
#include "CListCtrl.h"
#include "WinTestSupport.h"

namespace {

// An overlapped window made on construction and destroyed on destruction, giving the controls a
// parent for the length of one test.
struct ParentWindow {
    CWnd wnd;
    ParentWindow()
    {
        wnd.CreateEx(0, CWnd::GetDefaultClassName(), L"parent", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr);
    }
    ~ParentWindow() { wnd.DestroyWindow(); }
};

TEST(ListCtrlWrapper, ItemTextOfAnyLengthComesBackWhole)
{
    InitCommonControls();
    ParentWindow parent;
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | LVS_REPORT, CRect(0, 0, 300, 200), &parent.wnd, 100));
    list.InsertColumn(0, L"名称", LVCFMT_LEFT, 100);
    list.InsertColumn(1, L"大小", LVCFMT_RIGHT, 80);
    EXPECT_EQ(2, list.GetColumnCount());
    // Lengths around 255 and 256 and far above check that text longer than a fixed buffer still
    // comes back whole; 0 checks empty text.
    for (size_t length : {0u, 1u, 254u, 255u, 256u, 1000u, 5000u}) {
        const std::wstring text(length, L'名');
        // Each round inserts at 0 and clears the list afterwards, so the item is always index 0.
        ASSERT_EQ(0, list.InsertItem(0, L"x"));
        ASSERT_TRUE(list.SetItemText(0, 1, text.c_str()));
        EXPECT_EQ(text, std::wstring(list.GetItemText(0, 1))) << length;
        list.DeleteAllItems();
    }
    list.InsertItem(0, L"a");
    // A pointer-sized value stored as item data must come back unchanged.
    EXPECT_TRUE(list.SetItemData(0, (DWORD_PTR)&list));
    EXPECT_EQ((DWORD_PTR)&list, list.GetItemData(0));
    list.DestroyWindow();
}

TEST(ComboBoxWrapper, TextOfAnItemAndOfNone)
{
    ParentWindow parent;
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | CBS_DROPDOWNLIST, CRect(0, 0, 200, 200), &parent.wnd, 101));
    combo.AddString(L"图片文件");
    CString text;
    combo.GetLBText(0, text);
    EXPECT_EQ(CString(L"图片文件"), text);
    // Index 5 names no item, so the text is emptied rather than left holding the previous string.
    combo.GetLBText(5, text);
    EXPECT_TRUE(text.IsEmpty());
    combo.DestroyWindow();
}

TEST(DeviceContextWrapper, MemoryContextOwnsItsHandleAndATemporaryDoesNot)
{
    HDC screen = ::GetDC(nullptr);
    HDC made = nullptr;
    {
        CDC mem;
        ASSERT_TRUE(mem.CreateCompatibleDC(screen));
        // The handle is kept so it can be checked after the wrapper is gone.
        made = mem.m_hDC;
        CBitmap bitmap;
        ASSERT_TRUE(bitmap.CreateCompatibleBitmap(screen, 8, 8));
        HGDIOBJ old = mem.SelectObject(&bitmap);
        mem.FillSolidRect(0, 0, 8, 8, RGB(10, 20, 30));
        EXPECT_EQ(RGB(10, 20, 30), mem.GetPixel(3, 3));
        // The old bitmap is put back before the context is destroyed.
        mem.SelectObject(old);
    }
    // The memory context was deleted with its object.
    EXPECT_EQ(0, ::GetObjectType(made));

    // FromHandle returns the same temporary wrapper for the same handle until DeleteTempMap clears
    // the map.
    CDC* temp = CDC::FromHandle(screen);
    EXPECT_EQ(screen, temp->m_hDC);
    EXPECT_EQ(temp, CDC::FromHandle(screen));
    CDC::DeleteTempMap();
    // The screen context outlives its temporary wrapper.
    EXPECT_NE(0, ::GetDeviceCaps(screen, BITSPIXEL));
    ::ReleaseDC(nullptr, screen);
}

}  // namespace
