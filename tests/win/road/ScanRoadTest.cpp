// The scan road as its user walks it in the started program: a volume selected
// in the drive tree, a quick or deep scan from the commands, the progress
// dialog, then the found folders in the tree and the file list, deleted entries
// marked. No engine call comes from the tests: every listing is the program's.
// X is the NTFS road volume, Y a FAT32 volume with deleted files and folders
// (both with manifests), V a FAT32 volume with folders of 200, 201 and 10,000 files.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "AppStartFixture.h"
#include "DialogDriver.h"
#include "FilterDlg.h"
#include "Fixtures.h"
#include "IniFile.h"
#include "Settings.h"
#include "MainListCtrl.h"
#include "ProgramDriving.h"
#include "ProgressDlg.h"
#include "YolView.h"
#include "resource.h"

namespace {

struct Entry {
    uint64_t size = 0;
    bool isDir = false;
    bool deleted = false;
};
typedef std::map<std::wstring, Entry> Listing;

// The entries of one folder of a manifest; path column 0, the folder's entries
// are those whose path is prefix + name.
Listing ManifestFolder(const char* manifest, const std::wstring& folder, int sizeCol, int dirCol, int deletedCol,
                       const char* dirValue)
{
    Listing listing;
    for (const auto& c : fixtures::ReadTable(manifest).rows) {
        std::wstring path = Utf8ToWide(c[0].c_str());
        std::wstring prefix = folder.empty() ? L"" : folder + L"/";
        if (path.compare(0, prefix.size(), prefix) != 0) continue;
        std::wstring name = path.substr(prefix.size());
        if (name.empty() || name.find(L'/') != std::wstring::npos) continue;
        Entry e;
        e.isDir = c[(size_t)dirCol] == dirValue;
        e.size = e.isDir ? 0 : std::strtoull(c[(size_t)sizeCol].c_str(), nullptr, 10);
        e.deleted = c[(size_t)deletedCol] == "1";
        listing[name] = e;
    }
    return listing;
}
Listing NtfsFolder(const std::wstring& folder) { return ManifestFolder("ntfs/road.tsv", folder, 6, 5, 13, "folder"); }
Listing FatFolder(const std::wstring& folder) { return ManifestFolder("fatscan.tsv", folder, 2, 3, 4, "1"); }

UINT MenuState(CMainFrame* f, UINT id)
{
    HMENU hMenu = ::CreatePopupMenu();
    ::AppendMenuW(hMenu, MF_STRING, id, L"x");
    f->SendMessage(WM_INITMENUPOPUP, (WPARAM)hMenu, 0);
    UINT state = ::GetMenuState(hMenu, id, MF_BYCOMMAND);
    ::DestroyMenu(hMenu);
    return state;
}

const UINT kEngineCommands[] = {ID_QUICK_SCAN,  ID_DEEP_SCAN,   ID_RECOVER,        ID_ADVANCED_SEARCH,
                                ID_FIND_FILES,  ID_EDIT_FILTERS, ID_USE_FILTERS,   ID_OPTIONS,
                                ID_OPEN_FOLDER, ID_PARENT_FOLDER, ID_RECOVER_FOLDER, ID_RECOVER_FILE,
                                ID_RECOVER_CHECKED};

class ScanRoadTest : public AppWindowsFixture {
protected:
    void TearDown() override
    {
        MessageBoxWatcher boxes;
        Close();
        for (const auto& b : boxes.Boxes()) ADD_FAILURE() << "box at close: " << std::string(b.text.begin(), b.text.end());
        EXPECT_EQ(CMainListCtrl::LiveRowCount(), 0);
        EXPECT_EQ(TreeItemData::LiveCount(), 0);
    }
    CMainListCtrl& List() { return m_pView->GetList(); }

    HTREEITEM VolumeItem(char letter)
    {
        HTREEITEM h = program_driving::VolumeItem(*m_pTree, letter);
        if (!h) ADD_FAILURE() << "no volume item " << letter;
        return h;
    }
    HTREEITEM ChildNamed(HTREEITEM hParent, const std::wstring& name)
    {
        return program_driving::ChildNamed(*m_pTree, hParent, name);
    }
    int ChildCount(HTREEITEM hParent)
    {
        int n = 0;
        for (HTREEITEM h = m_pTree->GetChildItem(hParent); h; h = m_pTree->GetNextSiblingItem(h)) ++n;
        return n;
    }
    int RowNamed(const std::wstring& name) { return program_driving::RowNamed(List(), name); }
    Listing Listed()
    {
        Listing listing;
        for (int i = 0; i < List().GetItemCount(); ++i) {
            const FileRow* r = List().GetRowData(i);
            Entry e;
            e.isDir = r->isDir != 0;
            e.size = e.isDir ? 0 : r->size;
            e.deleted = r->isDeleted == 1;
            listing[r->fn] = e;
        }
        return listing;
    }
    // Every entry of the manifest is listed as it is there; the listing holds
    // nothing else but the volume's own metadata files ($...).
    void ExpectListing(const Listing& truth, bool bComplete = true)
    {
        Listing listed = Listed();
        EXPECT_FALSE(listed.empty());
        for (const auto& l : listed) {
            auto it = truth.find(l.first);
            if (it == truth.end()) continue;
            EXPECT_EQ(l.second.isDir, it->second.isDir);
            EXPECT_EQ(l.second.deleted, it->second.deleted);
            if (!l.second.isDir) {
                EXPECT_EQ(l.second.size, it->second.size);
            }
        }
        for (const auto& t : truth) {
            if (!bComplete) break;
            auto it = listed.find(t.first);
            if (it == listed.end()) {
                ADD_FAILURE() << "not listed: " << std::string(t.first.begin(), t.first.end());
                continue;
            }
            EXPECT_EQ(it->second.isDir, t.second.isDir);
            EXPECT_EQ(it->second.deleted, t.second.deleted);
            if (!t.second.isDir) {
                EXPECT_EQ(it->second.size, t.second.size);
            }
        }
        for (const auto& l : listed)
            if (!truth.count(l.first)) {
                EXPECT_EQ(l.first[0], L'$') << "listed but not on the volume";
            }
    }

    // Pumps messages until the scan's end message has been handled; `each` runs
    // after every message handled while the scan runs.
    void WaitForScan(const std::function<void()>& each = {})
    {
        program_driving::PumpUntilScanEnds(*m_pFrame, 300000, each);
        ASSERT_FALSE(m_pFrame->IsScanRunning()) << "the scan did not end";
        PumpMessages();
        EXPECT_FALSE(::IsWindowVisible(GetProgressDlgHolder().m_pDlg->m_hWnd));
        EXPECT_TRUE(::IsWindowEnabled(m_pFrame->m_hWnd));
    }
    void Scan(char letter, UINT command, const std::function<void()>& each = {})
    {
        m_pTree->SelectItem(VolumeItem(letter));
        m_pFrame->SendMessage(WM_COMMAND, command);
        EXPECT_TRUE(m_pFrame->IsScanRunning());
        WaitForScan(each);
    }
    void DoubleClickRow(int row)
    {
        ASSERT_GE(row, 0);
        List().SelectRow(row);
        ASSERT_TRUE(m_pView->IsListSelection());
        RECT r = {};
        r.left = LVIR_LABEL;
        List().SendMessage(LVM_GETITEMRECT, row, (LPARAM)&r);
        List().SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(r.left + 4, (r.top + r.bottom) / 2));
        List().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(r.left + 4, (r.top + r.bottom) / 2));
        PumpMessages();
    }

    // A click on the item's plus/minus button, as the user expands or collapses it.
    void ClickButton(HTREEITEM hItem)
    {
        RECT r;
        *(HTREEITEM*)&r = hItem;
        ASSERT_TRUE(m_pTree->SendMessage(TVM_GETITEMRECT, TRUE, (LPARAM)&r));
        const int y = (r.top + r.bottom) / 2;
        for (int x = 0; x < r.left; ++x) {
            TVHITTESTINFO hit = {};
            hit.pt.x = x;
            hit.pt.y = y;
            m_pTree->SendMessage(TVM_HITTEST, 0, (LPARAM)&hit);
            if (hit.hItem == hItem && (hit.flags & TVHT_ONITEMBUTTON)) {
                m_pTree->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
                m_pTree->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
                PumpMessages();
                return;
            }
        }
        ADD_FAILURE() << "no button on the item";
    }
};

TEST_F(ScanRoadTest, QuickAndDeepScansListTheRootAndOpenDeletedFoldersFromTreeAndList)
{
    struct Case {
        char letter;
        UINT command;
        // Null when the scan does not place the deleted folder in the root.
        const wchar_t* deletedFolder;
        std::function<Listing(const std::wstring&)> manifest;
    };
    // The FAT32 deep scan reads every cluster as a directory and knows the
    // root's later clusters by the root's chain: its root listing is whole too.
    const Case cases[] = {
        {'X', ID_QUICK_SCAN, L"gone", NtfsFolder},
        {'Y', ID_QUICK_SCAN, L"Removed folder", FatFolder},
        {'X', ID_DEEP_SCAN, L"gone", NtfsFolder},
        {'Y', ID_DEEP_SCAN, L"Removed folder", FatFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.letter) + (c.command == ID_DEEP_SCAN ? " deep" : " quick"));
        Scan(c.letter, c.command);
        HTREEITEM hVolume = VolumeItem(c.letter);
        EXPECT_EQ(m_pTree->GetSelectedItem(), hVolume);
        EXPECT_TRUE(m_pFrame->m_bDriveSelected);
        EXPECT_TRUE(::IsWindowEnabled(m_pTree->m_hWnd));
        EXPECT_TRUE(::IsWindowEnabled(m_pFrame->m_hWnd));
        ExpectListing(c.manifest(L""), c.deletedFolder != nullptr);
        EXPECT_EQ(CMainListCtrl::LiveRowCount(), List().GetItemCount());
        if (!c.deletedFolder) continue;
        // The root's folders are in the tree, the deleted one among them.
        HTREEITEM hGone = ChildNamed(hVolume, c.deletedFolder);
        ASSERT_NE(hGone, nullptr);
        EXPECT_EQ(m_pTree->GetItemTreeData(hGone)->row->isDeleted, 1);

        // Opened from the tree.
        m_pTree->SelectItem(hGone);
        PumpMessages();
        ExpectListing(c.manifest(c.deletedFolder));
        EXPECT_GT(List().GetItemCount(), 0);
        EXPECT_EQ(m_pFrame->GetSelectedFolderRow(), m_pTree->GetItemTreeData(hGone)->row);

        // Back at the root, opened by a double click on its row.
        m_pTree->SelectItem(hVolume);
        PumpMessages();
        EXPECT_EQ(m_pFrame->GetSelectedFolderRow(), nullptr);
        DoubleClickRow(RowNamed(c.deletedFolder));
        EXPECT_EQ(m_pTree->GetSelectedItem(), hGone);
        EXPECT_FALSE(m_pView->IsListSelection());
        ExpectListing(c.manifest(c.deletedFolder));
    }
}

TEST_F(ScanRoadTest, CancelInADeepScanKeepsTheRowsFound)
{
    Scan('Y', ID_DEEP_SCAN);
    const int fullRows = List().GetItemCount();
    ASSERT_GT(fullRows, 0);
    HWND hDlg = GetProgressDlgHolder().m_pDlg->m_hWnd;
    bool bAsked = false;
    MessageBoxWatcher yes(IDYES);
    Scan('Y', ID_DEEP_SCAN, [&] {
        if (!bAsked && ::IsWindowVisible(hDlg) && GetProgressDlgHolder().m_pDlg->GetBar().GetPos() >= 30) {
            bAsked = true;
            ::SendMessageW(hDlg, WM_COMMAND, IDCANCEL, 0);
        }
    });
    ASSERT_TRUE(bAsked);
    ASSERT_EQ(yes.Boxes().size(), 1u);
    EXPECT_GT(List().GetItemCount(), 0);
    EXPECT_LE(List().GetItemCount(), fullRows);
    EXPECT_TRUE(::IsWindowEnabled(m_pTree->m_hWnd));
    EXPECT_TRUE(::IsWindowEnabled(m_pFrame->m_hWnd));
    EXPECT_GT(ChildCount(VolumeItem('Y')), 0);
}

// While the worker scans, no command that reaches the engine runs and the tree
// stays disabled, also after a confirmed Cancel until the end message: the
// check runs after every message the main thread handles during the scan.
TEST_F(ScanRoadTest, WhileAScanRunsEveryEngineCommandIsRefusedAndTheTreeStaysDisabled)
{
    Scan('X', ID_QUICK_SCAN);
    HTREEITEM hGone = ChildNamed(VolumeItem('X'), L"gone");
    ASSERT_NE(hGone, nullptr);
    m_pTree->SelectItem(hGone);
    PumpMessages();
    ASSERT_GT(List().GetItemCount(), 0);

    int checks = 0, pokes = 0;
    bool bAsked = false;
    HWND hDlg = GetProgressDlgHolder().m_pDlg->m_hWnd;
    MessageBoxWatcher yes(IDYES);
    auto check = [&] {
        ++checks;
        EXPECT_FALSE(::IsWindowEnabled(m_pTree->m_hWnd));
        for (UINT id : kEngineCommands) EXPECT_NE(MenuState(m_pFrame, id) & MF_GRAYED, 0u) << id;
        EXPECT_FALSE(m_pFrame->m_bDriveSelected);
        if (pokes < 3) {
            ++pokes;
            // A selection change, an open-folder and a scan command mid-scan list nothing.
            m_pTree->SelectItem(VolumeItem('Y'));
            m_pFrame->SendMessage(WM_COMMAND, ID_OPEN_FOLDER);
            m_pFrame->SendMessage(WM_COMMAND, ID_QUICK_SCAN);
            m_pTree->SelectItem(VolumeItem('X'));
            EXPECT_FALSE(::IsWindowEnabled(m_pTree->m_hWnd));
            EXPECT_EQ(List().GetItemCount(), 0);
        }
        if (!bAsked && ::IsWindowVisible(hDlg) && GetProgressDlgHolder().m_pDlg->GetBar().GetPos() >= 10) {
            bAsked = true;
            ::SendMessageW(hDlg, WM_COMMAND, IDCANCEL, 0);
        }
    };
    m_pFrame->SendMessage(WM_COMMAND, ID_DEEP_SCAN);
    ASSERT_TRUE(m_pFrame->IsScanRunning());
    // Before the worker has reported anything: already refused.
    check();
    WaitForScan(check);
    EXPECT_GE(checks, 3);
    // The question of the Cancel only: the scan commands showed no tips.
    ASSERT_EQ(yes.Boxes().size(), 1u);
    EXPECT_EQ(yes.Boxes()[0].text, L"确定要终止扫描吗?");
    // The folder item selected before the scan is gone; the volume's root is listed.
    EXPECT_EQ(m_pTree->GetSelectedItem(), VolumeItem('X'));
    EXPECT_TRUE(::IsWindowEnabled(m_pTree->m_hWnd));
    for (UINT id : kEngineCommands)
        if (id == ID_QUICK_SCAN || id == ID_DEEP_SCAN) {
            EXPECT_EQ(MenuState(m_pFrame, id) & MF_GRAYED, 0u);
        }
    EXPECT_GT(List().GetItemCount(), 0);
}

TEST_F(ScanRoadTest, ARescanRightAfterAScanWaitsForThePreviousWorker)
{
    for (int i = 0; i < 3; ++i) {
        MessageBoxWatcher boxes;
        Scan('Y', ID_QUICK_SCAN);
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_GT(List().GetItemCount(), 0);
    }
}

TEST_F(ScanRoadTest, ListingsOfMoreThan200RowsShowProgressAndFoldersAddTreeItemsOnce)
{
    Scan('V', ID_QUICK_SCAN);
    HTREEITEM hVolume = VolumeItem('V');
    const int rootFolders = ChildCount(hVolume);
    EXPECT_EQ(rootFolders, 4);
    CProgressDlg* pDlg = GetProgressDlgHolder().m_pDlg;
    struct Case {
        const wchar_t* folder;
        int rows;
        int mode;
    };
    const Case cases[] = {{L"F200", 200, PROGRESS_MODE_NONE}, {L"F201", 201, PROGRESS_MODE_LISTING}};
    for (const Case& c : cases) {
        pDlg->SetMode(PROGRESS_MODE_NONE);
        m_pTree->SelectItem(ChildNamed(hVolume, c.folder));
        PumpMessages();
        EXPECT_EQ(List().GetItemCount(), c.rows);
        EXPECT_EQ(pDlg->GetMode(), c.mode) << c.folder;
        EXPECT_FALSE(::IsWindowVisible(pDlg->m_hWnd));
        EXPECT_TRUE(::IsWindowEnabled(m_pFrame->m_hWnd));
    }
    // The root listed again adds no second set of folder items.
    m_pTree->SelectItem(hVolume);
    PumpMessages();
    m_pTree->SelectItem(ChildNamed(hVolume, L"pics"));
    PumpMessages();
    m_pTree->SelectItem(hVolume);
    PumpMessages();
    EXPECT_EQ(ChildCount(hVolume), rootFolders);
    EXPECT_EQ(ChildCount(ChildNamed(hVolume, L"pics")), 1);
    // A new scan of the volume removes them; its root listing adds them again.
    Scan('V', ID_QUICK_SCAN);
    EXPECT_EQ(ChildCount(hVolume), rootFolders);
    // The program closes with "pics" selected: its items going move the
    // selection onto MANY, which must not start a listing of 10,000 rows.
    m_pTree->SelectItem(ChildNamed(hVolume, L"pics"));
    PumpMessages();
}

TEST_F(ScanRoadTest, RightClickOnTheRootShowsNoMenuAndTheScanCommandsShowTheTips)
{
    m_pTree->SelectItem(VolumeItem('X'));
    PumpMessages();
    EXPECT_TRUE(m_pFrame->m_bDriveSelected);
    RECT r;
    *(HTREEITEM*)&r = m_pTree->GetRootItem();
    ASSERT_TRUE(m_pTree->SendMessage(TVM_GETITEMRECT, TRUE, (LPARAM)&r));
    POINT pt = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ::ClientToScreen(m_pTree->m_hWnd, &pt);
    ::SetCursorPos(pt.x, pt.y);
    NMHDR hdr = {m_pTree->m_hWnd, (UINT_PTR)IDC_DRIVE_TREE, (UINT)NM_RCLICK};
    {
        MessageBoxWatcher any;
        m_pFrame->m_wndDriveTreeBar.SendMessage(WM_NOTIFY, IDC_DRIVE_TREE, (LPARAM)&hdr);
        EXPECT_TRUE(any.Boxes().empty());
    }
    EXPECT_EQ(m_pTree->GetSelectedItem(), m_pTree->GetRootItem());
    EXPECT_FALSE(m_pFrame->m_bDriveSelected);
    for (UINT command : {ID_QUICK_SCAN, ID_DEEP_SCAN}) {
        MessageBoxWatcher tips(IDOK, IDC_TIP_TEXT);
        m_pFrame->SendMessage(WM_COMMAND, command);
        ASSERT_EQ(tips.Boxes().size(), 1u);
        EXPECT_NE(tips.Boxes()[0].text.find(L"第一步：先选择被删除文件所在的盘符。"), std::wstring::npos);
        EXPECT_FALSE(m_pFrame->IsScanRunning());
    }
}

TEST_F(ScanRoadTest, ExpandingOrCollapsingAnItemThatIsNotSelectedSelectsAndListsIt)
{
    Scan('Y', ID_QUICK_SCAN);
    HTREEITEM hVolume = VolumeItem('Y');
    HTREEITEM hDocs = ChildNamed(hVolume, L"docs");
    ASSERT_NE(hDocs, nullptr);
    ClickButton(hDocs);
    EXPECT_EQ(m_pTree->GetSelectedItem(), hDocs);
    ExpectListing(FatFolder(L"docs"));
    EXPECT_NE(m_pTree->GetItemState(hVolume, TVIS_EXPANDED) & TVIS_EXPANDED, 0u);
    ClickButton(hVolume);
    EXPECT_EQ(m_pTree->GetItemState(hVolume, TVIS_EXPANDED) & TVIS_EXPANDED, 0u);
    EXPECT_EQ(m_pTree->GetSelectedItem(), hVolume);
    ExpectListing(FatFolder(L""));
}

}  // namespace

namespace {

std::set<std::wstring> Names(CMainListCtrl& list)
{
    std::set<std::wstring> names;
    for (int i = 0; i < list.GetItemCount(); ++i) names.insert(list.GetRowData(i)->fn);
    return names;
}

// The picture filter chosen in its dialog with OnlyDisplay on, the empty-folder
// option and the filter switch, each through its command: the shown folder is
// listed again at once.
TEST_F(ScanRoadTest, FiltersAndTheEmptyFolderOptionRelistTheShownFolder)
{
    GetOptionsIni().WriteString(L"Filters", L"OnlyDisplay", L"1");
    GetFilterDlg().LoadFilters();
    if (!m_pFrame->m_bUseFilters) m_pFrame->SendMessage(WM_COMMAND, ID_USE_FILTERS);
    Scan('V', ID_QUICK_SCAN);
    m_pTree->SelectItem(ChildNamed(VolumeItem('V'), L"pics"));
    PumpMessages();
    const std::set<std::wstring> all = {L"empty", L"a.jpg", L"b.png", L"c.gif", L"d.txt", L"e.doc"};
    EXPECT_EQ(Names(List()), all);
    EXPECT_FALSE(::IsWindowVisible(GetProgressDlgHolder().m_pDlg->m_hWnd));

    DriveModal(L"文件扩展名过滤设置", [&] { return m_pFrame->SendMessage(WM_COMMAND, ID_EDIT_FILTERS, 0); },
               [](HWND hDlg) {
                   ::CheckRadioButton(hDlg, IDC_FILTER_PICTURES, IDC_FILTER_ARCHIVES, IDC_FILTER_PICTURES);
                   Click(hDlg, IDOK);
               });
    FilterMode mode;
    std::string text;
    GetActiveFilter(mode, text);
    EXPECT_EQ(mode, FILTER_SHOW_ONLY_LISTED);
    const std::set<std::wstring> pictures = {L"empty", L"a.jpg", L"b.png", L"c.gif"};
    EXPECT_EQ(Names(List()), pictures);

    // Hide empty folders, from the options dialog.
    DriveModal(L"选项", [&] { return m_pFrame->SendMessage(WM_COMMAND, ID_OPTIONS, 0); },
               [&](HWND hDlg) {
                   ::CheckDlgButton(hDlg, IDC_OPTIONS_HIDE_EMPTY, BST_CHECKED);
                   Click(hDlg, IDOK);
               });
    EXPECT_TRUE(GetHideEmptyFolder());
    const std::set<std::wstring> picturesNoEmpty = {L"a.jpg", L"b.png", L"c.gif"};
    EXPECT_EQ(Names(List()), picturesNoEmpty);

    // The filter switch off: mode 0 whatever the dialog holds.
    m_pFrame->SendMessage(WM_COMMAND, ID_USE_FILTERS);
    EXPECT_FALSE(m_pFrame->m_bUseFilters);
    const std::set<std::wstring> allNoEmpty = {L"a.jpg", L"b.png", L"c.gif", L"d.txt", L"e.doc"};
    EXPECT_EQ(Names(List()), allNoEmpty);

    // Back to how the next program run in this process expects them.
    SetHideEmptyFolder(FALSE);
    m_pFrame->SendMessage(WM_COMMAND, ID_USE_FILTERS);
    GetOptionsIni().WriteString(L"Filters", L"OnlyDisplay", L"0");
    GetOptionsIni().WriteString(L"Filters", L"OnlyDisplayFilters", L"");
    GetFilterDlg().LoadFilters();
}

// A fresh install: the settings file the build puts next to Yol.exe and
// nothing else. The user turns on 使用过滤器 and chooses the pictures in
// 编辑过滤器: the shown folder lists only pictures (and its folders).
TEST_F(ScanRoadTest, OnAFreshInstallAChosenCategoryFiltersTheList)
{
    const std::wstring shipped = BuildFolder() + L"app\\Options.ini";
    EXPECT_NE(::GetFileAttributesW((BuildFolder() + L"app\\Yol.exe").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the settings file lies next to the program";
    // The program started again, on the shipped settings alone.
    Close();
    ASSERT_TRUE(::CopyFileW(shipped.c_str(), GetOptionsIniPath(), FALSE)) << "no settings file shipped";
    // The filter is loaded once per run, when the dialog is first used.
    GetFilterDlg().LoadFilters();
    m_pFrame = Start();
    ASSERT_NE(m_pFrame, nullptr);
    m_pTree = m_pFrame->m_pDriveTree;
    m_pView = dynamic_cast<CYolView*>(m_pFrame->GetFileListView());
    ASSERT_NE(m_pView, nullptr);

    EXPECT_FALSE(m_pFrame->m_bUseFilters);
    m_pFrame->SendMessage(WM_COMMAND, ID_USE_FILTERS);
    ASSERT_TRUE(m_pFrame->m_bUseFilters);
    Scan('V', ID_QUICK_SCAN);
    m_pTree->SelectItem(ChildNamed(VolumeItem('V'), L"pics"));
    PumpMessages();
    const std::set<std::wstring> all = {L"empty", L"a.jpg", L"b.png", L"c.gif", L"d.txt", L"e.doc"};
    EXPECT_EQ(Names(List()), all);
    DriveModal(L"文件扩展名过滤设置", [&] { return m_pFrame->SendMessage(WM_COMMAND, ID_EDIT_FILTERS, 0); },
               [](HWND hDlg) {
                   ::CheckRadioButton(hDlg, IDC_FILTER_PICTURES, IDC_FILTER_ARCHIVES, IDC_FILTER_PICTURES);
                   Click(hDlg, IDOK);
               });
    const std::set<std::wstring> pictures = {L"empty", L"a.jpg", L"b.png", L"c.gif"};
    EXPECT_EQ(Names(List()), pictures);

    // Back to a program without settings for the tests after this one.
    m_pFrame->SendMessage(WM_COMMAND, ID_USE_FILTERS);
    ::DeleteFileW(GetOptionsIniPath());
    GetFilterDlg().LoadFilters();
}

TEST_F(ScanRoadTest, TheFindCommandAsksThroughTheFindDialog)
{
    Scan('V', ID_QUICK_SCAN);
    m_pTree->SelectItem(ChildNamed(VolumeItem('V'), L"F201"));
    PumpMessages();
    DriveModal(L"查找文件或文件夹", [&] { return m_pView->SendMessage(WM_COMMAND, ID_FIND, 0); },
               [](HWND hDlg) {
                   SetText(hDlg, IDC_FIND_TEXT, L"b0150.*");
                   Click(hDlg, IDOK);
               });
    int row = List().GetFirstSelectedIndex();
    ASSERT_GE(row, 0);
    EXPECT_STREQ(List().GetRowData(row)->fn, L"B0150.TXT");
}

}  // namespace

#include "ScanDatabase.h"
#include "ScanThread.h"

namespace {

// A catalogue error out of the listing reaches the user; the tree and the
// frame come back, and the next listing works.
TEST_F(ScanRoadTest, ACatalogueErrorInAListingIsShownAndTheWindowsComeBack)
{
    Scan('V', ID_QUICK_SCAN);
    GetScanDatabase().ExecDml("ALTER TABLE [V] RENAME COLUMN pid TO lost_pid");
    {
        MessageBoxWatcher ok;
        m_pTree->SelectItem(ChildNamed(VolumeItem('V'), L"pics"));
        PumpMessages();
        ASSERT_EQ(ok.Boxes().size(), 1u);
        EXPECT_EQ(ok.Boxes()[0].text.find(L"读取扫描结果时出错："), 0u);
    }
    EXPECT_EQ(m_pFrame->m_nListingErrors, 1);
    EXPECT_TRUE(::IsWindowEnabled(m_pTree->m_hWnd));
    EXPECT_TRUE(::IsWindowEnabled(m_pFrame->m_hWnd));
    EXPECT_EQ(List().GetItemCount(), 0);
    GetScanDatabase().ExecDml("ALTER TABLE [V] RENAME COLUMN lost_pid TO pid");
    m_pTree->SelectItem(VolumeItem('V'));
    PumpMessages();
    EXPECT_EQ(List().GetItemCount(), 4);
}

// A start that fails (here: a worker that has not ended and is not waited for)
// is told; the tree and the commands come back and the next scan runs.
TEST_F(ScanRoadTest, AScanThatCannotStartIsToldAndTheCommandsComeBack)
{
    m_pTree->SelectItem(VolumeItem('V'));
    PumpMessages();
    // A worker of the frame's scan object that is still busy: it waits for the
    // main thread, which does not pump here.
    m_pFrame->m_pScanThread->SetVolume(m_pTree->GetItemTreeData(VolumeItem('V'))->volume, false);
    m_pFrame->m_pScanThread->Start();
    m_pFrame->m_dwPreviousScanWait = 0;
    {
        MessageBoxWatcher ok;
        m_pFrame->SendMessage(WM_COMMAND, ID_QUICK_SCAN);
        ASSERT_EQ(ok.Boxes().size(), 1u);
        EXPECT_EQ(ok.Boxes()[0].text.find(L"扫描无法开始："), 0u);
    }
    EXPECT_FALSE(m_pFrame->IsScanRunning());
    EXPECT_TRUE(m_pFrame->m_bDriveSelected);
    EXPECT_TRUE(::IsWindowEnabled(m_pTree->m_hWnd));
    EXPECT_EQ(MenuState(m_pFrame, ID_QUICK_SCAN) & MF_GRAYED, 0u);
    // The busy worker ends; a scan now waits for nothing and runs.
    for (DWORD start = ::GetTickCount(); m_pFrame->m_pScanThread->IsAlive() && ::GetTickCount() - start < 60000;) {
        PumpMessages();
        ::Sleep(5);
    }
    ASSERT_FALSE(m_pFrame->m_pScanThread->IsAlive());
    PumpMessages();
    Scan('V', ID_QUICK_SCAN);
    EXPECT_EQ(List().GetItemCount(), 4);
}

}  // namespace

namespace {

// The program after a quick scan of the NTFS volume, for a person to look at:
// build folder, scan-road-screenshot.bmp (beside startup-screenshot.bmp).
TEST_F(ScanRoadTest, ScreenshotAfterAQuickScan)
{
    Scan('X', ID_QUICK_SCAN);
    HTREEITEM hFolder = ChildNamed(VolumeItem('X'), L"中文目录");
    ASSERT_NE(hFolder, nullptr);
    m_pTree->SelectItem(VolumeItem('X'));
    m_pFrame->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    PumpMessages();
    ::Sleep(300);
    PumpMessages();
    EXPECT_TRUE(SaveScreenshot(BuildFolder() + L"scan-road-screenshot.bmp"));
}

}  // namespace
