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

// The letter formatted anew as the other file system: the scan that fails as
// the old kind brings the drive's item up to date, and the next scan lists the
// card as what it is now.
TEST_F(VolumeSwapWindow, AScanThatFailsOnACardOfTheOtherKindShowsItsNewKindAndTheNextScanListsIt)
{
    ASSERT_TRUE(EndsWith(ItemText(), L"(X:)(NTFS)")) << Narrow(ItemText());
    swaptest::PutIn(kCard, kFat32Card);
    SelectTreeItem(VolumeItem(kCard.drive));
    {
        BoxAnswerer boxes([](const BoxAnswerer::Box&, HWND) { return IDOK; });
        Command(ID_QUICK_SCAN);
        WaitForScan();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, L"无法打开驱动器 X:，扫描没有进行。");
    }
    EXPECT_TRUE(EndsWith(ItemText(), L"(X:)(FAT32)")) << Narrow(ItemText());
    EXPECT_EQ(Record().isNTFS, 0);
    EXPECT_EQ(Record().rootId, swaptest::RootId(swaptest::Kind{"FAT32", 'X', false, "", "", ""}, kFat32Card));
    EXPECT_EQ(m_pTree->GetItemTreeData(VolumeItem(kCard.drive))->volume->itemSlot,
              (int32_t)(INT_PTR)VolumeItem(kCard.drive));

    // The next scan, without a restart, lists the FAT32 card's root.
    {
        BoxAnswerer boxes([](const BoxAnswerer::Box&, HWND) { return IDOK; });
        ScanAndShow(kCard.drive, ID_QUICK_SCAN);
        for (const auto& box : boxes.Boxes()) ADD_FAILURE() << Narrow(box.text);
    }
    const std::vector<Truth> truth = ManifestFile("recover/fat32.tsv", false);
    int atRoot = 0;
    for (const Truth& t : truth) {
        if (t.deleted || t.path.find(L'\\') != std::wstring::npos) continue;
        ++atRoot;
        EXPECT_GE(RowNamed(t.name), 0);
    }
    EXPECT_GT(atRoot, 3);
}

}  // namespace
