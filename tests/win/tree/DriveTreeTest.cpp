/*
 * Tests the drive tree pane inside a small test frame that hosts CDriveTreeBar and records each
 * selection-change text and right-click notification that reaches it. For each test, SetUp creates
 * the frame, fetches the tree and calls AddVolumes. TearDown destroys and deletes the frame, pumps
 * messages, and then compares TreeItemData::LiveCount with its starting value, so leaked item data
 * shows up as a mismatch. Folder rows are built with MakeRow and added through ListUnderSelected
 * under whichever item is selected. Expected volume texts come from VolumeText, which uses what
 * the system reports for the letters X and Y.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFrameWnd.h"
#include "DriveTreeBar.h"
#include "Helpers.h"
#include "TreeItemData.h"
#include "WinTestSupport.h"
#include "resource.h"

namespace {

// A frame holding the pane the way the main frame does, recording what reaches it.
class CTreeTestFrame : public CFrameWnd {
public:
    CDriveTreeBar m_wndBar;
    // Text of each newly selected item, in arrival order, appended by OnSelChanged.
    std::vector<std::wstring> m_selections;
    // Number of NM_RCLICK notifications that reached the frame.
    int m_nRightClicks = 0;

    BOOL CreateFrame()
    {
        // Creates a visible 640x480 top-level window with no parent; OnCreate runs inside this
        // call, so the bar exists once it returns.
        return CreateEx(0, nullptr, L"tree", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr);
    }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs)
    {
        if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
        const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_LEFT | CBRS_FLOAT_MULTI;
        // If the bar fails to create, returning -1 makes CreateEx fail, and the ASSERT_TRUE in
        // SetUp stops the test.
        if (!m_wndBar.Create(L"本地磁盘", this, CRect(0, 0, 200, 200), TRUE, ID_VIEW_DRIVE_TREE, style, 32, 15))
            return -1;
        m_wndBar.EnableDocking(CBRS_ALIGN_ANY);
        // Lays out the docked bar now so that layout-rect measurements in the tests see its strip.
        RecalcLayout();
        return 0;
    }
    afx_msg void OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult)
    {
        NMTREEVIEWW* tv = (NMTREEVIEWW*)pNMHDR;
        // Reads the text of itemNew, the item just selected, while the notification is still being
        // handled, so the recorded string reflects the item's state at that moment.
        m_selections.push_back(std::wstring(m_wndBar.GetTree()->GetItemText(tv->itemNew.hItem)));
        *pResult = 0;
    }
    afx_msg void OnRightClick(NMHDR*, LRESULT* pResult)
    {
        ++m_nRightClicks;
        *pResult = 0;
    }
    // Left empty so the frame is not deleted when its window goes away; TearDown's delete is then
    // the only deletion.
    void PostNcDestroy() override {}
    DECLARE_MESSAGE_MAP()
};

// Both handlers are keyed to IDC_DRIVE_TREE, the tree's id, so they fire only if the pane passes
// the tree's WM_NOTIFY on to the frame.
BEGIN_MESSAGE_MAP(CTreeTestFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_NOTIFY(TVN_SELCHANGED, IDC_DRIVE_TREE, OnSelChanged)
    ON_NOTIFY(NM_RCLICK, IDC_DRIVE_TREE, OnRightClick)
END_MESSAGE_MAP()

std::wstring VolumeText(char letter, const char* kind)
{
    char root[] = "?:\\";
    root[0] = letter;
    // Starts empty, and the call's result is unchecked, so a failed query leaves no label and the
    // default text is used.
    char label[256] = "";
    ::GetVolumeInformationA(root, label, sizeof(label), nullptr, nullptr, nullptr, nullptr, 0);
    // Example: with no label reported for letter X and kind "NTFS", the text is the default label
    // followed by " (X:)(NTFS)".
    std::wstring text = label[0] ? std::wstring(CString(label)) : std::wstring(L"本地磁盘");
    text += L" (";
    text += (wchar_t)letter;
    text += L":)(";
    text += CString(kind).GetString();
    text += L")";
    return text;
}

// Every row gets the same path and the directory attribute; only the name, id, record and the two
// flags vary, and isDir is stored as given even when it is not 0 or 1.
FileRow MakeRow(const wchar_t* name, uint64_t id, uint64_t record, int isDeleted, int isDir)
{
    FileRow row = {};
    row.fn = name;
    row.path = L"X:\\";
    row.id = id;
    row.record = record;
    row.isDeleted = isDeleted;
    row.isDir = isDir;
    row.attributes = FILE_ATTRIBUTE_DIRECTORY;
    return row;
}

class DriveTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Taken before anything is created, so the check in TearDown also covers the volume items'
        // data.
        m_nLiveBefore = TreeItemData::LiveCount();
        m_pFrame = new CTreeTestFrame;
        ASSERT_TRUE(m_pFrame->CreateFrame());
        m_pTree = m_pFrame->m_wndBar.GetTree();
        // Fills the root and its volume items; every test starts from this tree.
        m_pTree->AddVolumes();
    }
    void TearDown() override
    {
        if (m_pFrame) {
            // Destroying the window removes the tree items and frees their data; the delete is
            // still needed because PostNcDestroy does nothing.
            m_pFrame->DestroyWindow();
            delete m_pFrame;
        }
        // Processes messages still pending from the destruction before the count is compared.
        PumpMessages();
        // Every item's data was freed exactly once.
        EXPECT_EQ(TreeItemData::LiveCount(), m_nLiveBefore);
    }
    HTREEITEM FindVolume(char letter)
    {
        // Walks only the root's direct children; returns null when no volume has the letter, and
        // callers assert on that.
        for (HTREEITEM h = m_pTree->GetChildItem(m_pTree->GetRootItem()); h; h = m_pTree->GetNextSiblingItem(h)) {
            TreeItemData* d = m_pTree->GetItemTreeData(h);
            if (d && d->volume && d->volume->driveLetter == letter) return h;
        }
        return nullptr;
    }
    std::vector<std::wstring> ChildTexts(HTREEITEM hItem)
    {
        std::vector<std::wstring> texts;
        for (HTREEITEM h = m_pTree->GetChildItem(hItem); h; h = m_pTree->GetNextSiblingItem(h))
            texts.push_back(std::wstring(m_pTree->GetItemText(h)));
        return texts;
    }
    // Lists folder rows under the selected item the way the folder listing does.
    void ListUnderSelected(const std::vector<FileRow>& rows)
    {
        // Called before any folder item is added, in the same order the listing uses.
        m_pTree->NoteSelectedHasChildren();
        for (const FileRow& r : rows) m_pTree->AddFolderItem(r);
    }

    CTreeTestFrame* m_pFrame = nullptr;
    CClassTreeWnd* m_pTree = nullptr;
    int m_nLiveBefore = 0;
};

TEST_F(DriveTree, RootAndOneItemPerMappedVolumeWithTheirTexts)
{
    HTREEITEM hRoot = m_pTree->GetRootItem();
    ASSERT_NE(hRoot, nullptr);
    EXPECT_EQ(m_pTree->GetItemText(hRoot), L"我的电脑");
    EXPECT_NE(m_pTree->GetItemState(hRoot, TVIS_BOLD) & TVIS_BOLD, 0u);
    // The root carries no item data; only volume and folder items have TreeItemData.
    EXPECT_EQ(m_pTree->GetItemData(hRoot), 0u);
    EXPECT_NE(m_pTree->GetItemState(hRoot, TVIS_EXPANDED) & TVIS_EXPANDED, 0u);

    struct Case {
        char letter;
        const char* kind;
        uint8_t isNTFS;
    } cases[] = {{'X', "NTFS", 1}, {'Y', "FAT32", 0}};
    for (const Case& c : cases) {
        HTREEITEM h = FindVolume(c.letter);
        ASSERT_NE(h, nullptr) << c.letter;
        EXPECT_EQ(std::wstring(m_pTree->GetItemText(h)), VolumeText(c.letter, c.kind)) << c.letter;
        TreeItemData* d = m_pTree->GetItemTreeData(h);
        EXPECT_TRUE(d->ownsVolume);
        EXPECT_EQ(d->row, nullptr);
        EXPECT_EQ(d->volume->isNTFS, c.isNTFS);
        EXPECT_EQ(d->volumeItem, h);
        // The volume record is expected to keep its own tree item, narrowed through INT_PTR to 32
        // bits.
        EXPECT_EQ(d->volume->itemSlot, (int32_t)(INT_PTR)h);
        int image = -1, selected = -1;
        m_pTree->GetItemImage(h, image, selected);
        EXPECT_EQ(image, 1);
        EXPECT_EQ(selected, 2);
    }
    // Wine reports no label for an image-backed letter: the default text shows.
    if (VolumeText('Y', "FAT32").rfind(L"本地磁盘", 0) == 0) {
        EXPECT_EQ(std::wstring(m_pTree->GetItemText(FindVolume('Y'))), L"本地磁盘 (Y:)(FAT32)");
    }

    // Letters ascend, each once.
    char last = 0;
    for (HTREEITEM h = m_pTree->GetChildItem(hRoot); h; h = m_pTree->GetNextSiblingItem(h)) {
        char letter = m_pTree->GetItemTreeData(h)->volume->driveLetter;
        // Because each letter must be strictly greater than the one before, starting from 0, this
        // catches both out-of-order and repeated letters.
        EXPECT_GT(letter, last);
        last = letter;
    }
}

TEST_F(DriveTree, FolderItemsOwnTheirRowsAndShareTheVolume)
{
    HTREEITEM hX = FindVolume('X');
    ASSERT_NE(hX, nullptr);
    m_pTree->SelectItem(hX);
    // Counted after SetUp's volume items exist, so the +5 below counts only the new folder items.
    int live = TreeItemData::LiveCount();
    std::vector<FileRow> rows = {
        MakeRow(L"Docs", 64, 64, 0, 1),         MakeRow(L"RECYCLER", 65, 65, 1, 2),
        MakeRow(L"$RECYCLE.BIN", 66, 66, 2, 1), MakeRow(L"recycled", 67, 67, 0, 1),
        MakeRow(L"Recycled", 68, 68, 0, 1),
    };
    ListUnderSelected(rows);
    EXPECT_EQ(TreeItemData::LiveCount(), live + 5);
    // RECYCLER, $RECYCLE.BIN and Recycled are expected to show replacement texts with one, two and
    // three leading '$'; lowercase "recycled" keeps its name, so the match is case-sensitive.
    EXPECT_EQ(ChildTexts(hX), (std::vector<std::wstring>{L"Docs", L"$回收站删除的文件", L"$$回收站删除的文件", L"recycled",
                                                         L"$$$回收站删除的文件"}));
    struct Want {
        int image;
        int childrenFlag;
    } want[] = {{3, 0}, {4, 1}, {5, 0}, {3, 0}, {3, 0}};
    int i = 0;
    TreeItemData* volumeData = m_pTree->GetItemTreeData(hX);
    for (HTREEITEM h = m_pTree->GetChildItem(hX); h; h = m_pTree->GetNextSiblingItem(h), ++i) {
        int image = -1, selected = -1;
        m_pTree->GetItemImage(h, image, selected);
        EXPECT_EQ(image, want[i].image) << i;
        EXPECT_EQ(selected, want[i].image) << i;
        EXPECT_EQ(m_pTree->GetItemChildrenFlag(h), want[i].childrenFlag) << i;
        TreeItemData* d = m_pTree->GetItemTreeData(h);
        EXPECT_FALSE(d->ownsVolume);
        EXPECT_EQ(d->volume, volumeData->volume);
        EXPECT_EQ(d->volumeItem, hX);
        // Its own copy, not the caller's row.
        EXPECT_NE(d->row, &rows[(size_t)i]);
        EXPECT_NE(d->row->fn, rows[(size_t)i].fn);
        EXPECT_EQ(d->row->id, rows[(size_t)i].id);
    }

    // Listed again while it has children: nothing is added.
    ListUnderSelected(rows);
    // The live count is unchanged, so the second listing freed nothing and added nothing.
    EXPECT_EQ(TreeItemData::LiveCount(), live + 5);

    // A folder under a folder points to the same volume record and item.
    m_pTree->SelectItem(m_pTree->GetChildItem(hX));
    ListUnderSelected({MakeRow(L"Inner", 80, 80, 0, 0)});
    HTREEITEM hInner = m_pTree->GetChildItem(m_pTree->GetChildItem(hX));
    ASSERT_NE(hInner, nullptr);
    EXPECT_EQ(m_pTree->GetItemTreeData(hInner)->volume, volumeData->volume);
    m_pTree->SelectItem(hInner);
    // From an item two levels down, the selection helpers resolve to the volume item, its volume
    // record and the item's own row.
    EXPECT_EQ(m_pTree->GetSelectedVolumeItem(), hX);
    EXPECT_EQ(m_pTree->GetSelectedVolume(), volumeData->volume);
    EXPECT_EQ(m_pTree->GetSelectedRow()->id, 80u);
}

TEST_F(DriveTree, SelectChildRowMatchesIdAndRecord)
{
    HTREEITEM hY = FindVolume('Y');
    ASSERT_NE(hY, nullptr);
    m_pTree->SelectItem(hY);
    // B and B2 share id 11 but differ in record, so a match needs both fields.
    ListUnderSelected({MakeRow(L"A", 10, 1, 0, 1), MakeRow(L"B", 11, 2, 0, 1), MakeRow(L"B2", 11, 3, 0, 1)});
    struct Case {
        uint64_t id, record;
        const wchar_t* selected;
    } cases[] = {{11, 3, L"B2"}, {11, 2, L"B"}, {10, 2, nullptr}, {99, 1, nullptr}};
    for (const Case& c : cases) {
        // Reselecting hY each round means the search runs among hY's children, and a miss leaves
        // hY as the selection.
        m_pTree->SelectItem(hY);
        FileRow row = MakeRow(L"x", c.id, c.record, 0, 1);
        m_pTree->SelectChildRow(&row);
        std::wstring got(m_pTree->GetItemText(m_pTree->GetSelectedItem()));
        EXPECT_EQ(got, c.selected ? std::wstring(c.selected) : std::wstring(m_pTree->GetItemText(hY))) << c.id;
    }
    m_pTree->SelectItem(hY);
    m_pTree->SelectChildRow(nullptr);
    // A null row leaves the selection where it was.
    EXPECT_EQ(m_pTree->GetSelectedItem(), hY);
}

TEST_F(DriveTree, DeletingTheVolumeChildrenWhileOneIsSelectedFreesEachOnce)
{
    HTREEITEM hX = FindVolume('X');
    ASSERT_NE(hX, nullptr);
    int live = TreeItemData::LiveCount();
    m_pTree->SelectItem(hX);
    ListUnderSelected({MakeRow(L"A", 10, 1, 0, 2), MakeRow(L"B", 11, 2, 0, 1)});
    m_pTree->SelectItem(m_pTree->GetChildItem(hX));
    // Builds two levels under X (A and B, then A1 and A2 under A) so that the selection sits below
    // the items about to be deleted.
    ListUnderSelected({MakeRow(L"A1", 20, 3, 1, 1), MakeRow(L"A2", 21, 4, 0, 1)});
    HTREEITEM hA2 = m_pTree->GetNextSiblingItem(m_pTree->GetChildItem(m_pTree->GetChildItem(hX)));
    m_pTree->SelectItem(hA2);
    EXPECT_EQ(TreeItemData::LiveCount(), live + 4);
    // Cleared so that only notifications fired during the deletion are checked below.
    m_pFrame->m_selections.clear();

    m_pTree->DeleteVolumeChildren();
    // All four folder items' data is freed, while the volume item's data stays live.
    EXPECT_EQ(TreeItemData::LiveCount(), live);
    EXPECT_EQ(m_pTree->GetChildItem(hX), nullptr);
    // The volume item and its record stay; the selection never met freed data.
    TreeItemData* d = m_pTree->GetItemTreeData(hX);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->volume->driveLetter, 'X');
    // Each text recorded during the deletion must be non-empty.
    for (const std::wstring& s : m_pFrame->m_selections) EXPECT_FALSE(s.empty());
}

TEST_F(DriveTree, ThePaneForwardsTheTreeNotificationsToTheFrame)
{
    HTREEITEM hY = FindVolume('Y');
    ASSERT_NE(hY, nullptr);
    m_pFrame->m_selections.clear();
    m_pTree->SelectItem(hY);
    // Selecting programmatically is expected to produce exactly one TVN_SELCHANGED at the frame.
    EXPECT_EQ(m_pFrame->m_selections, (std::vector<std::wstring>{std::wstring(m_pTree->GetItemText(hY))}));
    // The notification is sent to the bar's window rather than the frame, so a count of one shows
    // the bar forwards it.
    NMHDR nm = {m_pTree->m_hWnd, IDC_DRIVE_TREE, (UINT)NM_RCLICK};
    ::SendMessageW(m_pFrame->m_wndBar.m_hWnd, WM_NOTIFY, IDC_DRIVE_TREE, (LPARAM)&nm);
    EXPECT_EQ(m_pFrame->m_nRightClicks, 1);
}

TEST_F(DriveTree, ThePaneDocksLeftAndHides)
{
    CDriveTreeBar& bar = m_pFrame->m_wndBar;
    // When docked left, the layout rect starts where the pane ends, so its left edge equals the
    // pane's width.
    int width = m_pFrame->GetLayoutRect().left;
    EXPECT_EQ(width, bar.GetPaneSize());
    wchar_t title[64] = L"";
    ::GetWindowTextW(bar.m_hWnd, title, 64);
    EXPECT_STREQ(title, L"本地磁盘");
    // The tree fills the pane below its caption, inside a one-pixel frame.
    CRect tree, paneClient;
    m_pTree->GetWindowRect(&tree);
    bar.GetClientRect(&paneClient);
    EXPECT_EQ(tree.Width(), paneClient.Width() - 2);
    EXPECT_EQ(tree.Height(), paneClient.Height() - 2);

    bar.ShowPane(FALSE, FALSE, FALSE);
    EXPECT_FALSE(bar.IsPaneVisible());
    // Hiding the pane gives its strip back to the layout; showing it again restores the same
    // width.
    EXPECT_EQ(m_pFrame->GetLayoutRect().left, 0);
    bar.ShowPane(TRUE, FALSE, TRUE);
    EXPECT_TRUE(bar.IsPaneVisible());
    EXPECT_EQ(m_pFrame->GetLayoutRect().left, width);
}

}  // namespace
