// The recovery's progress on a volume of 512-byte clusters, through the window
// as the user recovers it: every file lands with its bytes and times while the
// progress dialog repaints and pumps about as often as on a volume of large
// clusters (a few times a file, not once a cluster), and each operation (the
// scan, the recovery, a cancelled recovery) leaves the main frame active.
#include <gtest/gtest.h>

#include "MainListCtrl.h"
#include "ProgressDlg.h"
#include "Recovery.h"
#include "RecoveryTestSupport.h"
#include "YolView.h"
#include "resource.h"

using namespace rectest;

namespace {

class RecoveryProgress : public RecoveryFixture {
protected:
    HWND Frame() { return m_pFrame->m_hWnd; }
    CProgressDlg& Dlg() { return *GetProgressDlgHolder().m_pDlg; }
};

bool WindowsAllowsName(const std::wstring& name) { return name.find_first_of(L"\\/:*?\"<>|") == std::wstring::npos; }

TEST_F(RecoveryProgress, EveryFileOfA512ByteClusterVolumeLandsWithFewRefreshesAndTheFrameActive)
{
    const std::vector<Truth> truth = Manifest(kFat32);
    ::SetActiveWindow(Frame());
    ActivationSpy frameActivated(Frame());
    ScanAndShow(kFat32);
    EXPECT_TRUE(frameActivated.Activated()) << "after the scan";

    // The volume item: every file on it, through the window's recovery loop.
    SelectTreeItem(VolumeItem(kFat32));
    g_destination = FreshFolder(L"clusters-512");
    const unsigned pumps = Dlg().GetPumpCount();
    frameActivated.Reset();
    {
        BoxAnswerer boxes([](const BoxAnswerer::Box&, HWND) { return IDOK; });
        ViewCommand(ID_RECOVER_FOLDER);
        for (const auto& box : boxes.Boxes()) ADD_FAILURE() << Narrow(box.text);
    }
    const unsigned recoveryPumps = Dlg().GetPumpCount() - pumps;
    int files = 0;
    uint64_t clusters = 0;
    for (const Truth& t : truth) {
        if (t.isDir || t.deleted || !WindowsAllowsName(t.name)) continue;
        SCOPED_TRACE(Narrow(t.path));
        ExpectRecovered(t, Join(g_destination, t.path));
        ++files;
        clusters += (t.size + 511) / 512;
    }
    ASSERT_GT(clusters, 2000u) << "the volume must hold a file of many clusters";
    EXPECT_EQ(GetLastRecoveryOutcome().nWritten, (int)FilesUnder(g_destination).size());
    // One refresh where a file starts, a few as its bar fills: a handful per
    // file, whatever the number of its clusters.
    EXPECT_LE(recoveryPumps, 4u * files + 8u) << files << " files, " << clusters << " clusters";
    EXPECT_TRUE(frameActivated.Activated()) << "after the recovery";
    EXPECT_TRUE(m_pFrame->IsWindowEnabled());
}

// Cancel clicked (posted) when big.bin starts, answered Yes: the file is cut,
// the frame is enabled and active again.
TEST_F(RecoveryProgress, ACancelledRecoveryLeavesTheFrameActive)
{
    ::SetActiveWindow(Frame());
    ScanAndShow(kFat32);
    Tick(RowNamed(L"big.bin"));
    ActivationSpy frameActivated(Frame());
    g_destination = FreshFolder(L"clusters-512-cancel");
    BoxAnswerer boxes([](const BoxAnswerer::Box& box, HWND) { return box.text == L"终止保存文件?" ? IDYES : IDOK; });
    CancelOnStatus cancel(L"当前文件: big.bin");
    Command(ID_RECOVER);
    ASSERT_TRUE(cancel.Clicked());
    ASSERT_GE(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, L"终止保存文件?");
    EXPECT_TRUE(GetLastRecoveryOutcome().bCancelled);
    // Cut at its next chunk: big.bin is a little over 1 MiB.
    EXPECT_LT(ReadAll(Join(g_destination, L"big.bin")).size(), Find(Manifest(kFat32), L"big.bin").size);
    EXPECT_TRUE(m_pFrame->IsWindowEnabled());
    EXPECT_FALSE(::IsWindowVisible(Dlg().m_hWnd));
    EXPECT_TRUE(frameActivated.Activated()) << "after the cancelled recovery";
}

}  // namespace
