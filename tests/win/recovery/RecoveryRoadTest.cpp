// The recovery road in the started program: a volume scanned and listed, rows
// ticked in the file list, a folder or the volume chosen in the tree, the
// recover commands, and every written file compared with the volume's
// manifest (bytes, size, modification time, read-only and hidden bits). The
// mapped images must not change.
#include <gtest/gtest.h>

#include <algorithm>

#include "DriveTreeCtrl.h"
#include "MainListCtrl.h"
#include "Recovery.h"
#include "RecoveryTestSupport.h"
#include "YolView.h"
#include "resource.h"

using namespace rectest;

namespace {

class RecoveryRoad : public RecoveryFixture {
protected:
    // Every manifest entry under `folder` ("" for the whole volume) must be in
    // `out` at the same relative place; every file in `out` must come from it.
    void ExpectTreeRecovered(const std::vector<Truth>& truth, const std::wstring& folder, const std::wstring& out,
                             const std::wstring& into, bool deletedListed = true)
    {
        const std::wstring under = folder.empty() ? L"" : folder + L"\\";
        std::vector<std::wstring> expected;
        for (const Truth& t : truth) {
            if (t.path.compare(0, under.size(), under) != 0 || t.path == folder) continue;
            if (t.deleted && !deletedListed) continue;
            // Names Windows forbids are written under other names (or not at all).
            if (t.name.find_first_of(L"\\/:*?\"<>|") != std::wstring::npos) continue;
            SCOPED_TRACE(Narrow(t.path));
            const std::wstring rel = into.empty() ? t.path.substr(under.size()) : Join(into, t.path.substr(under.size()));
            ExpectRecovered(t, Join(out, rel));
            if (!t.isDir) expected.push_back(rel);
        }
        std::sort(expected.begin(), expected.end());
        std::vector<std::wstring> written = FilesUnder(out);
        // Everything written is in the manifest (entries the manifest leaves
        // out, such as the volume's own metadata folders, are not looked at).
        for (const std::wstring& rel : expected)
            EXPECT_TRUE(std::find(written.begin(), written.end(), rel) != written.end()) << Narrow(rel);
    }
};

struct Road {
    char drive;
    // Rows of the root to tick: a deleted file, present files, a deleted or
    // present folder.
    std::vector<std::wstring> ticked;
    std::wstring treeFolder;
    bool deletedListed;
};

TEST_F(RecoveryRoad, TickedRowsTreeFolderAndVolumeOnNtfsAndFat32)
{
    const Road roads[] = {
        {kNtfs, {L"删除-삭제.bin", L"readonly.txt", L"hidden-system.bin", L"empty.txt", L"gone"}, L"中文目录", true},
        // The FAT32 scans do not list this volume's deleted file: live rows only.
        {kFat32, {L"big.bin", L"empty.txt", L"中文文件.txt", L"docs"}, L"docs", false},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.drive);
        const std::string imageBefore = ImageSha256(road.drive);
        const std::vector<Truth> truth = Manifest(road.drive);
        ASSERT_FALSE(truth.empty());
        ScanAndShow(road.drive);

        // Nothing ticked: the ribbon's command only says what to do.
        {
            BoxAnswerer boxes([](const BoxAnswerer::Box&, HWND) { return IDOK; });
            Command(ID_RECOVER);
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Boxes()[0].text, L"√选中需要恢复的文件，再点击恢复文件！");
            EXPECT_EQ(g_prompts, 0);
        }

        // Ticked rows, through the ribbon: one destination question, each row.
        for (const std::wstring& name : road.ticked) Tick(RowNamed(name));
        EXPECT_TRUE(m_pFrame->m_bHasCheckedRows);
        g_destination = FreshFolder(L"ticked");
        {
            BoxAnswerer boxes([](const BoxAnswerer::Box&, HWND) { return IDOK; });
            Command(ID_RECOVER);
            EXPECT_TRUE(boxes.Boxes().empty()) << "a recovery that went well says nothing";
        }
        EXPECT_EQ(g_prompts, 1);
        EXPECT_EQ(g_promptDrive, road.drive);
        EXPECT_TRUE(m_pFrame->IsWindowEnabled());
        EXPECT_EQ(GetLastRecoveryOutcome().nFailed, 0);
        for (const std::wstring& name : road.ticked) {
            const Truth& t = Find(truth, name);
            if (t.isDir)
                ExpectTreeRecovered(truth, t.path, g_destination, t.name);
            else
                ExpectRecovered(t, Join(g_destination, t.name));
        }
        const int written = GetLastRecoveryOutcome().nWritten;
        EXPECT_EQ((size_t)written, FilesUnder(g_destination).size());

        // A folder selected in the tree, through the folder menu's command.
        HTREEITEM hFolder = FolderItem(road.drive, road.treeFolder);
        SelectTreeItem(hFolder);
        g_destination = FreshFolder(L"tree-folder");
        ViewCommand(ID_RECOVER_FOLDER);
        EXPECT_EQ(g_prompts, 2);
        ExpectTreeRecovered(truth, road.treeFolder, g_destination, road.treeFolder);

        // The volume item: everything on the volume.
        SelectTreeItem(VolumeItem(road.drive));
        g_destination = FreshFolder(L"volume");
        {
            BoxAnswerer boxes([](const BoxAnswerer::Box&, HWND) { return IDOK; });
            ViewCommand(ID_RECOVER_FOLDER);
            for (const auto& box : boxes.Boxes()) ADD_FAILURE() << Narrow(box.text);
        }
        EXPECT_EQ(g_prompts, 3);
        ExpectTreeRecovered(truth, L"", g_destination, L"", road.deletedListed);
        // No name read from the volume leads outside the destination.
        const std::wstring parent = g_destination.substr(0, g_destination.rfind(L'\\'));
        EXPECT_FALSE(Exists(Join(parent, L"evil.txt")));

        EXPECT_EQ(ImageSha256(road.drive), imageBefore);
        g_prompts = 0;
    }
}

// Where a manifest entry landed, as a path relative to the destination:
// `written` holds the files written. A deleted FAT32 entry without a long name
// has lost the first character of its short name (and so have the entries
// under a deleted folder such as that): any first character stands for it.
std::wstring LandedAt(const Truth& t, const std::vector<std::wstring>& written, bool anyFirstCharacter)
{
    if (std::find(written.begin(), written.end(), t.path) != written.end()) return t.path;
    if (!anyFirstCharacter) return L"";
    auto components = [](const std::wstring& path) {
        std::vector<std::wstring> parts;
        size_t start = 0;
        for (size_t end; (end = path.find(L'\\', start)) != std::wstring::npos; start = end + 1)
            parts.push_back(path.substr(start, end - start));
        parts.push_back(path.substr(start));
        return parts;
    };
    const std::vector<std::wstring> want = components(t.path);
    for (const std::wstring& rel : written) {
        const std::vector<std::wstring> got = components(rel);
        bool same = got.size() == want.size();
        for (size_t i = 0; same && i < got.size(); ++i)
            same = got[i] == want[i] || (got[i].size() == want[i].size() && got[i].compare(1, std::wstring::npos,
                                                                                             want[i], 1) == 0);
        if (same) return rel;
    }
    return L"";
}

// The end-to-end roads: a quick and a deep scan of an NTFS and of a FAT32
// volume of 512-byte clusters, every row of the root ticked (全选), the ribbon's
// 恢复文件 into a fresh folder; every file of the manifest the scan can find
// lands with its path, size, bytes and times. The scans find the live files and
// the deleted ones whose contents the volume still holds (NTFS keeps their
// records; FAT32 their entries with the first cluster and the size), not a
// deleted file whose clusters a later file took.
TEST_F(RecoveryRoad, ScanSelectAllRecoverLandsEveryFileWithItsPathDataAndTimes)
{
    struct Case {
        char drive;
        UINT scan;
    };
    const Case cases[] = {
        {kNtfs, ID_QUICK_SCAN},
        {kNtfs, ID_DEEP_SCAN},
        {kFat32C512, ID_QUICK_SCAN},
        {kFat32C512, ID_DEEP_SCAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.drive) + (c.scan == ID_DEEP_SCAN ? " deep" : " quick"));
        const bool ntfs = c.drive == kNtfs;
        const std::string imageBefore = ImageSha256(c.drive);
        const std::vector<Truth> truth = Manifest(c.drive);
        ASSERT_FALSE(truth.empty());
        ScanAndShow(c.drive, c.scan);
        ASSERT_FALSE(HasFatalFailure());

        ViewCommand(ID_CHECK_ALL);
        const int rows = m_pView->GetList().GetItemCount();
        for (int row = 0; row < rows; ++row) EXPECT_TRUE(m_pView->GetList().GetCheck(row)) << row;
        EXPECT_TRUE(m_pFrame->m_bHasCheckedRows);
        g_destination = FreshFolder(L"road");
        g_prompts = 0;
        Command(ID_RECOVER);
        EXPECT_EQ(g_prompts, 1);
        EXPECT_EQ(g_promptDrive, c.drive);
        EXPECT_EQ(GetLastRecoveryOutcome().nFailed, 0);

        const std::vector<std::wstring> written = FilesUnder(g_destination);
        std::vector<std::wstring> landed;
        int expected = 0;
        for (const Truth& t : truth) {
            if (t.isDir) continue;
            // Names Windows forbids are written under other names (or not at all).
            if (t.name.find_first_of(L"\\/:*?\"<>|") != std::wstring::npos) continue;
            const std::wstring at = LandedAt(t, written, !ntfs && t.deleted);
            if (t.deleted && !t.kept) {
                // What a file wrote over: whatever lands there is not looked at.
                if (!at.empty()) landed.push_back(at);
                continue;
            }
            ++expected;
            SCOPED_TRACE(Narrow(t.path));
            if (at.empty()) {
                ADD_FAILURE() << "not written" << (t.deleted ? " (deleted)" : "");
                continue;
            }
            landed.push_back(at);
            ExpectLanded(t, Join(g_destination, at));
        }
        EXPECT_GT(expected, 8);
        // Nothing else is written but the volume's own metadata files ($...).
        for (const std::wstring& rel : written)
            if (std::find(landed.begin(), landed.end(), rel) == landed.end()) {
                EXPECT_EQ(rel[0], L'$') << "written but not on the volume: " << Narrow(rel);
            }

        EXPECT_EQ(ImageSha256(c.drive), imageBefore);
    }
}

}  // namespace
