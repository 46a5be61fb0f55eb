// The file list view in the running program: the rows of a scanned FAT32 image
// (see tests/fixtures/make-list-volumes), their columns, images and recycle-bin
// names, the sort with folders first, find and find next, the open-folder
// request, and the row copies the list owns.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "AppStartFixture.h"
#include "Engine.h"
#include "Helpers.h"
#include "MainListCtrl.h"
#include "YolDoc.h"
#include "YolView.h"
#include "resource.h"

namespace {

// Lists the quick-scanned root of drive X into the running program's file list and checks what the
// list shows and does with those rows. The engine's ListFolder calls back for each row with the
// Listing passed as its user pointer. Each row is copied into the list, and LiveRowCount tracks
// how many copies are alive, so the tests can check that sorting, deleting, replacing and closing
// free each copy once. Each test starts the program, opens the view, lists the root, then acts on
// rows found by their stored names.
struct Listing {
    CMainListCtrl* list;
    int rows = 0;
};

// The scan and listing callbacks: every folder answers true, and the start and done notices are
// ignored.
bool EnterFolder(const wchar_t*, void*) { return true; }
void ListStart(int, int, void*) {}
void ListDone(void*) {}
// Counts a row only when AddRow gives a non-negative index, so the count matches the rows the list
// really took; it returns true for every row.
bool ListRow(const FileRow* row, int, bool, void* user)
{
    Listing* l = static_cast<Listing*>(user);
    if (l->list->AddRow(CopyFileRow(row)) >= 0) ++l->rows;
    return true;
}

class FileListTest : public AppStartFixture {
protected:
    CYolView* OpenView()
    {
        // View 0 is expected to be the file list; the cast gives null for any other view, which
        // each test asserts against.
        CView* pView = theApp.ShowView(0);
        return dynamic_cast<CYolView*>(pView);
    }
    // Scans drive X quickly and lists its root into the view's list.
    int ListRoot(CYolView* pView)
    {
        // If X is not found, root stays 0; the failure is reported but the scan and listing still
        // run with it.
        VolumeRecord records[26] = {};
        int count = 0;
        EXPECT_TRUE(EnumerateVolumes(records, &count));
        uint32_t root = 0;
        for (int i = 0; i < count; ++i)
            if (records[i].driveLetter == 'X') root = records[i].rootId;
        EXPECT_NE(root, 0u) << "drive X not found";
        // The scan database is set up before the quick scan fills it, and the scan runs before
        // ListFolder reads from it.
        EXPECT_TRUE(InitScanDatabase(0));
        EXPECT_TRUE(ScanFat32Quick('X', EnterFolder, nullptr));
        Listing l{&pView->GetList()};
        // Emptied first, so the returned count equals the list's item count and its live copies.
        pView->GetList().DeleteAllRows();
        EXPECT_TRUE(ListFolder('X', root, 0, ListStart, ListRow, ListDone, 0, "", false, &l));
        // Striping is applied after the rows exist; the first test reads row 1 as the light colour
        // and row 2 as the darker one.
        pView->GetList().ColorAlternateRows();
        return l.rows;
    }
    // Matches the stored name fn, not the shown text, so recycle-bin folders are found by their
    // real names; -1 when absent.
    static int RowNamed(CMainListCtrl& list, LPCWSTR name)
    {
        for (int i = 0; i < list.GetItemCount(); ++i)
            if (list.GetRowData(i) && wcscmp(list.GetRowData(i)->fn, name) == 0) return i;
        return -1;
    }
    static void ClickHeader(CMainListCtrl& list, int col) { ClickListHeader(list.m_hWnd, col); }
};

TEST_F(FileListTest, ShowsTheRowsOfAFolderWithColumnsImagesAndRecycleBinNames)
{
    CMainFrame* pFrame = Start();
    ASSERT_NE(pFrame, nullptr);
    CYolView* pView = OpenView();
    ASSERT_NE(pView, nullptr);
    EXPECT_EQ(pView->GetDocument()->GetTitle(), CString(L"文件列表"));
    CMainListCtrl& list = pView->GetList();
    ASSERT_EQ(list.GetColumnCount(), 4);
    EXPECT_EQ(list.GetColumnHeading(0), CString(L"文件名"));
    EXPECT_EQ(list.GetColumnHeading(1), CString(L" 大小"));

    const int rows = ListRoot(pView);
    ASSERT_GE(rows, 9);
    EXPECT_EQ(list.GetItemCount(), rows);
    // One live copy per listed row: AddRow took each CopyFileRow result.
    EXPECT_EQ(CMainListCtrl::LiveRowCount(), rows);
    EXPECT_TRUE(pFrame->m_bListHasRows);

    struct Expect {
        LPCWSTR stored;
        LPCWSTR shown;
        uint64_t size;
        int image;
    };
    // The three recycle-bin folder names show as one, two and three dollar signs before the same
    // text; image 1 is a folder, 0 a file, and sizes and times are checked for files only.
    const Expect table[] = {
        {L"RECYCLER", L"$回收站删除的文件", 0, 1},
        {L"$RECYCLE.BIN", L"$$回收站删除的文件", 0, 1},
        {L"Recycled", L"$$$回收站删除的文件", 0, 1},
        {L"alpha", L"alpha", 0, 1},
        {L"photo.jpg", L"photo.jpg", 1024, 0},
        {L"notes.txt", L"notes.txt", 5000, 0},
    };
    for (const Expect& e : table) {
        int row = RowNamed(list, e.stored);
        ASSERT_GE(row, 0) << "missing row";
        EXPECT_EQ(list.GetItemText(row, 0), CString(e.shown));
        EXPECT_EQ(list.GetCellImage(row, 0), e.image);
        if (!list.GetRowData(row)->isDir) {
            EXPECT_EQ(list.GetRowData(row)->size, e.size);
            EXPECT_EQ(list.GetItemText(row, 1), FormatSize(e.size));
            EXPECT_EQ(list.GetItemText(row, 3), FormatFileTime(list.GetRowData(row)->modified));
        }
    }
    // The deleted file, when the quick scan keeps it, shows the deleted image.
    int gone = -1;
    // Keeps the last deleted file row; when the scan kept none, gone stays -1 and nothing is
    // checked.
    for (int i = 0; i < list.GetItemCount(); ++i)
        if (list.GetRowData(i)->isDeleted == 1 && !list.GetRowData(i)->isDir) gone = i;
    if (gone >= 0) {
        EXPECT_EQ(list.GetCellImage(gone, 0), 2);
    }
    EXPECT_EQ(list.QueryCellBkColor(1, 2), RGB(0xFF, 0xFF, 0xF9));
    EXPECT_EQ(list.QueryCellBkColor(2, 0), RGB(0xF7, 0xF7, 0xEF));

    // Name, ascending: every folder before every file; then by size.
    ClickHeader(list, 0);
    int lastFolder = -1, firstFile = list.GetItemCount();
    for (int i = 0; i < list.GetItemCount(); ++i) {
        if (list.GetRowData(i)->isDir)
            lastFolder = std::max(lastFolder, i);
        else
            firstFile = std::min(firstFile, i);
    }
    // Any folder after any file makes lastFolder exceed firstFile.
    EXPECT_LT(lastFolder, firstFile);
    // The compare is by code: 'B' (0x42) sorts before 'a' (0x61).
    EXPECT_LT(RowNamed(list, L"Beta"), RowNamed(list, L"alpha"));  // case-sensitive: B before a
    ClickHeader(list, 1);
    uint64_t previous = 0;
    // Only the file rows from firstFile on are checked for ascending size; notes.txt, at 5000
    // bytes, should come last.
    for (int i = firstFile; i < list.GetItemCount(); ++i) {
        EXPECT_GE(list.GetRowData(i)->size, previous);
        previous = list.GetRowData(i)->size;
    }
    EXPECT_EQ(list.GetItemText(list.GetItemCount() - 1, 0), CString(L"notes.txt"));
    // Each row still shows its own record after the sort.
    for (int i = 0; i < list.GetItemCount(); ++i)
        EXPECT_EQ(list.GetItemText(i, 0), CMainListCtrl::DisplayName(list.GetRowData(i)->fn));

    Close();
    // Closing the program frees every row copy.
    EXPECT_EQ(CMainListCtrl::LiveRowCount(), 0);
}

TEST_F(FileListTest, FindsByWildcardRegardlessOfCaseWithoutWrapping)
{
    ASSERT_NE(Start(), nullptr);
    CYolView* pView = OpenView();
    ASSERT_NE(pView, nullptr);
    ASSERT_GE(ListRoot(pView), 9);
    CMainListCtrl& list = pView->GetList();
    int photo = RowNamed(list, L"photo.jpg"), photo2 = RowNamed(list, L"PHOTO2.JPG");
    ASSERT_GE(photo, 0);
    ASSERT_GE(photo2, 0);
    // Min and max make the expected order independent of where the listing put the two photos.
    const int first = std::min(photo, photo2), second = std::max(photo, photo2);
    {
        MessageBoxWatcher watcher;
        EXPECT_EQ(pView->FindFirst(L"*.jpg", true), first);
        EXPECT_EQ(list.GetFirstSelectedIndex(), first);
        EXPECT_EQ(pView->FindNext(), second);
        EXPECT_EQ(list.GetFirstSelectedIndex(), second);
        EXPECT_TRUE(watcher.Boxes().empty());
        // Past the last hit: said, no wrap, and the last hit kept for the next try.
        EXPECT_EQ(pView->FindNext(), -1);
        EXPECT_EQ(pView->GetLastFound(), second);
        EXPECT_EQ(pView->FindNext(), -1);
        ASSERT_EQ(watcher.Boxes().size(), 2u);
        EXPECT_EQ(watcher.Boxes()[0].text, L"未找到指定文件.");
    }
    {
        MessageBoxWatcher watcher;
        EXPECT_EQ(pView->FindFirst(L"n?tes.TXT", false), RowNamed(list, L"notes.txt"));
        EXPECT_EQ(pView->FindFirst(L"*.none", true), -1);
        ASSERT_EQ(watcher.Boxes().size(), 1u);
        EXPECT_EQ(watcher.Boxes()[0].text, L"未找到指定文件.");
    }
    // The menu command goes on from the last hit through the command route.
    {
        MessageBoxWatcher watcher;
        pView->FindFirst(L"PHOTO*", true);
        // The command continues from PHOTO* finding the first photo to the second one.
        pView->SendMessage(WM_COMMAND, ID_FIND_NEXT);
        EXPECT_EQ(list.GetFirstSelectedIndex(), second);
        EXPECT_TRUE(watcher.Boxes().empty());
    }
    Close();
    EXPECT_EQ(CMainListCtrl::LiveRowCount(), 0);
}

TEST_F(FileListTest, OpenFolderHandsTheFrameACopyAndTicksReachTheFrame)
{
    CMainFrame* pFrame = Start();
    ASSERT_NE(pFrame, nullptr);
    CYolView* pView = OpenView();
    ASSERT_NE(pView, nullptr);
    const int rows = ListRoot(pView);
    CMainListCtrl& list = pView->GetList();
    int alpha = RowNamed(list, L"alpha");
    ASSERT_GE(alpha, 0);
    const uint64_t alphaId = list.GetRowData(alpha)->id;
    EXPECT_FALSE(pView->IsListSelection());
    list.SelectRow(alpha);
    EXPECT_TRUE(pView->IsListSelection());
    const int before = pFrame->m_nFolderRequests;
    pView->SendMessage(WM_COMMAND, ID_OPEN_FOLDER);
    ASSERT_EQ(pFrame->m_nFolderRequests, before + 1);
    // The next listing frees the list's rows; the request is the frame's own.
    list.DeleteAllRows();
    EXPECT_EQ(CMainListCtrl::LiveRowCount(), 0);
    EXPECT_EQ(pFrame->m_lastFolderRequest.name, CString(L"alpha"));
    EXPECT_EQ(pFrame->m_lastFolderRequest.id, alphaId);
    EXPECT_NE(pFrame->m_lastFolderRequest.isDir, 0);

    EXPECT_EQ(ListRoot(pView), rows);
    pView->SendMessage(WM_COMMAND, ID_CHECK_ALL);
    EXPECT_EQ(list.CountRows(RC_ITEM_CHECKED), rows);
    EXPECT_TRUE(pFrame->m_bHasCheckedRows);
    pView->SendMessage(WM_COMMAND, ID_UNCHECK_ALL);
    EXPECT_EQ(list.CountRows(RC_ITEM_CHECKED), 0);
    EXPECT_FALSE(pFrame->m_bHasCheckedRows);

    // Replacing a row's data and deleting rows free each copy once.
    list.SetRowData(0, CopyFileRow(list.GetRowData(1)));
    EXPECT_EQ(CMainListCtrl::LiveRowCount(), rows);
    list.DeleteRow(0);
    EXPECT_EQ(CMainListCtrl::LiveRowCount(), rows - 1);
    list.SetColumns(L"a;b");  // deletes every row through the report list
    EXPECT_EQ(CMainListCtrl::LiveRowCount(), 0);
    Close();
    EXPECT_EQ(CMainListCtrl::LiveRowCount(), 0);
}

}  // namespace
