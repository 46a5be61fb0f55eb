// A card swapped at a drive letter while the program runs, in the started
// program. X maps swap-window/ntfs.img, which the test fills itself (see
// MediaSwap.h): first a copy of ntfs/road.img, then another NTFS volume
// (ntfs/fragmented.img, made by mkntfs with the same size and options), or a
// FAT32 one (recover/fat32.img). Each holds its builder's manifest.
#include <gtest/gtest.h>

#include "DriveTreeCtrl.h"
#include "MainListCtrl.h"
#include "MediaSwap.h"
#include "Recovery.h"
#include "RecoveryTestSupport.h"
#include "YolView.h"
#include "resource.h"

using namespace rectest;

namespace {

const swaptest::Kind kCard = {"NTFS", 'X', true, "swap-window/ntfs.img", "ntfs/road.img", "ntfs/fragmented.img"};
const char kFat32Card[] = "recover/fat32.img";

bool EndsWith(const std::wstring& text, const std::wstring& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class VolumeSwapWindow : public RecoveryFixture {
protected:
    // The first card is in the letter when the program starts and reads its drives.
    void SetUp() override
    {
        swaptest::PutIn(kCard, kCard.first);
        RecoveryFixture::SetUp();
    }

    VolumeRecord& Record() { return *m_pTree->GetItemTreeData(VolumeItem(kCard.drive))->volume; }
    std::wstring ItemText() { return std::wstring(m_pTree->GetItemText(VolumeItem(kCard.drive)).GetString()); }
};

// Rows ticked on the first card, recovered after another card took its place:
// one message names the drive and asks for a new scan; nothing is asked, opened
// or written. After a scan of the card now in the letter, its rows recover.
TEST_F(VolumeSwapWindow, RecoveringRowsOfASwappedCardSaysSoOnceAndWritesNothing)
{
    ScanAndShow(kCard.drive, ID_QUICK_SCAN);
    for (const wchar_t* name : {L"删除-삭제.bin", L"readonly.txt", L"root.bin"}) Tick(RowNamed(name));
    ASSERT_TRUE(m_pFrame->m_bHasCheckedRows);

    swaptest::PutIn(kCard, kCard.other);
    g_destination = FreshFolder(L"swapped");
    {
        BoxAnswerer boxes([](const BoxAnswerer::Box&, HWND) { return IDOK; });
        Command(ID_RECOVER);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, L"驱动器 X: 已不是扫描时的卷，请重新扫描后再恢复。");
    }
    EXPECT_EQ(g_prompts, 0) << "the destination was asked for (and its folder opened)";
    EXPECT_TRUE(FilesUnder(g_destination).empty());
    EXPECT_TRUE(GetLastRecoveryOutcome().bVolumeChanged);
    EXPECT_FALSE(GetLastRecoveryOutcome().bRan);
    EXPECT_TRUE(m_pFrame->IsWindowEnabled());
    // The preview of a row reads its sectors from the drive: refused the same
    // way, and no editor opens (the guard would take it and fail the test).
    ASSERT_TRUE(m_pView->GetList().SelectRow(RowNamed(L"root.bin")));
    {
        BoxAnswerer boxes([](const BoxAnswerer::Box&, HWND) { return IDOK; });
        m_pFrame->PreviewSelectedFile();
        PumpMessages();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, L"驱动器 X: 已不是扫描时的卷，请重新扫描后再预览。");
    }

    // A new scan (the drive is still the tree's selection) lists the card in
    // the letter now, and its rows recover.
    Command(ID_QUICK_SCAN);
    WaitForScan();
    ASSERT_GT(m_pView->GetList().GetItemCount(), 0);
    const std::vector<Truth> truth = ManifestFile("ntfs/fragmented.tsv", true);
    Tick(RowNamed(L"frag"));
    g_destination = FreshFolder(L"rescanned");
    {
        BoxAnswerer boxes([](const BoxAnswerer::Box&, HWND) { return IDOK; });
        Command(ID_RECOVER);
        for (const auto& box : boxes.Boxes()) ADD_FAILURE() << Narrow(box.text);
    }
    EXPECT_EQ(g_prompts, 1);
    EXPECT_EQ(GetLastRecoveryOutcome().nFailed, 0);
    const Truth& file = Find(truth, L"frag\\fragmented.bin");
    ASSERT_FALSE(file.sha256.empty());
    ExpectRecovered(file, Join(g_destination, L"frag\\fragmented.bin"));
}

// The letter formatted anew as the other file system (or another card put
// in): the scan reads what the letter holds before it starts, so it scans the
// card as what it is, with no failed scan first; the drive's item shows it.
// The first card put back is scanned as NTFS again at once.
TEST_F(VolumeSwapWindow, AScanReadsWhatTheLetterHoldsBeforeItStarts)
{
    ASSERT_TRUE(EndsWith(ItemText(), L"(X:)(NTFS)")) << Narrow(ItemText());
    swaptest::PutIn(kCard, kFat32Card);
    {
        BoxAnswerer boxes([](const BoxAnswerer::Box&, HWND) { return IDOK; });
        ScanAndShow(kCard.drive, ID_QUICK_SCAN);
        for (const auto& box : boxes.Boxes()) ADD_FAILURE() << Narrow(box.text);
    }
    EXPECT_TRUE(EndsWith(ItemText(), L"(X:)(FAT32)")) << Narrow(ItemText());
    EXPECT_EQ(Record().isNTFS, 0);
    EXPECT_EQ(Record().rootId, swaptest::RootId(swaptest::Kind{"FAT32", 'X', false, "", "", ""}, kFat32Card));
    EXPECT_EQ(m_pTree->GetItemTreeData(VolumeItem(kCard.drive))->volume->itemSlot,
              (int32_t)(INT_PTR)VolumeItem(kCard.drive));
    const std::vector<Truth> truth = ManifestFile("recover/fat32.tsv", false);
    int atRoot = 0;
    for (const Truth& t : truth) {
        if (t.deleted || t.path.find(L'\\') != std::wstring::npos) continue;
        ++atRoot;
        EXPECT_GE(RowNamed(t.name), 0);
    }
    EXPECT_GT(atRoot, 3);

    swaptest::PutIn(kCard, kCard.first);
    {
        BoxAnswerer boxes([](const BoxAnswerer::Box&, HWND) { return IDOK; });
        ScanAndShow(kCard.drive, ID_QUICK_SCAN);
        for (const auto& box : boxes.Boxes()) ADD_FAILURE() << Narrow(box.text);
    }
    EXPECT_TRUE(EndsWith(ItemText(), L"(X:)(NTFS)")) << Narrow(ItemText());
    EXPECT_GE(RowNamed(L"root.bin"), 0);
}

// The rows are recovered as the file system the scan read, whatever the
// drive's item says since (a scan that failed on another card brings the item
// up to that card): with the first card back, its rows recover.
TEST_F(VolumeSwapWindow, RowsAreRecoveredAsTheFileSystemTheScanRead)
{
    ScanAndShow(kCard.drive, ID_QUICK_SCAN);
    const int row = RowNamed(L"root.bin");
    ASSERT_GE(row, 0);
    const std::vector<uint64_t> records{m_pView->GetList().GetRowData(row)->record};
    const std::vector<Truth> truth = ManifestFile("ntfs/road.tsv", true);
    g_destination = FreshFolder(L"scanned-kind");
    {
        BoxAnswerer boxes([](const BoxAnswerer::Box&, HWND) { return IDOK; });
        // As the item of a drive that now says FAT32 hands them on.
        EXPECT_TRUE(RunRecovery(kCard.drive, false, records, &m_pView->GetList()));
        for (const auto& box : boxes.Boxes()) ADD_FAILURE() << Narrow(box.text);
    }
    EXPECT_EQ(GetLastRecoveryOutcome().nWritten, 1);
    ExpectRecovered(Find(truth, L"root.bin"), Join(g_destination, L"root.bin"));
}

// A card swapped while a folder is recovered: the file being asked about is
// the last one read; the next one of the folder is refused, and the one
// message names the drive and says how many files were written before.
TEST_F(VolumeSwapWindow, ACardSwappedDuringAFoldersRecoverySaysHowManyFilesWereWritten)
{
    ScanAndShow(kCard.drive, ID_QUICK_SCAN);
    const std::vector<Truth> truth = ManifestFile("ntfs/road.tsv", true);
    HTREEITEM hFolder = FolderItem(kCard.drive, L"中文目录");
    ASSERT_TRUE(hFolder);
    SelectTreeItem(hFolder);
    g_destination = FreshFolder(L"swapped-folder");
    // The folder's second file is there already: its question comes after
    // the first file was written, and the card is swapped while it is open.
    const std::wstring kept = Join(g_destination, L"中文目录\\한국어-😀.bin");
    CreateDirectoryW(Join(g_destination, L"中文目录").c_str(), nullptr);
    WriteAll(kept, "kept");
    std::vector<std::wstring> texts;
    {
        BoxAnswerer boxes([&](const BoxAnswerer::Box& box, HWND) {
            texts.push_back(box.text);
            if (box.text.find(L"한국어") != std::wstring::npos) {
                swaptest::PutIn(kCard, kCard.other);
                return IDNO;
            }
            return box.text.find(L"已经存在") != std::wstring::npos ? IDYES : IDOK;
        });
        ViewCommand(ID_RECOVER_FOLDER);
    }
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[2], L"驱动器 X: 已不是扫描时的卷，请重新扫描后再恢复。\n在此之前已恢复 1 个文件。");
    EXPECT_TRUE(GetLastRecoveryOutcome().bVolumeChanged);
    EXPECT_EQ(GetLastRecoveryOutcome().nWritten, 1);
    ExpectRecovered(Find(truth, L"中文目录\\报告.txt"), Join(g_destination, L"中文目录\\报告.txt"));
    EXPECT_EQ(ReadAll(kept), "kept");
    EXPECT_FALSE(Exists(Join(g_destination, L"中文目录\\sub\\deep.bin")));
    EXPECT_TRUE(m_pFrame->IsWindowEnabled());
}

}  // namespace
