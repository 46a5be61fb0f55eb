// The recovery's progress on a volume of 512-byte clusters, through the window
// as the user recovers it: every file lands with its bytes and times while the
// progress dialog repaints and pumps about as often as on a volume of large
// clusters (a few times a file, not once a cluster), and each operation (the
// scan, the recovery, a cancelled recovery) leaves the main frame active. On a
// volume of many small files the dialog refreshes as its clock goes, not as the
// files go, and a Cancel waiting in the queue still stops the recovery before
// the next file is created.
#include <gtest/gtest.h>

#include <atomic>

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

// The dialog's clock: moves by a set step at each reading.
std::atomic<DWORD> g_ticks{0};
std::atomic<DWORD> g_msPerReading{0};
DWORD FakeTicks() { return g_ticks.fetch_add(g_msPerReading.load()); }

class ClockedRecovery : public RecoveryProgress {
protected:
    void SetUp() override
    {
        RecoveryProgress::SetUp();
        g_ticks = 100000;
        g_msPerReading = 0;
        CProgressDlg::SetTickSource(&FakeTicks);
    }
    void TearDown() override
    {
        CProgressDlg::SetTickSource(nullptr);
        RecoveryProgress::TearDown();
    }
};

// Counts the texts the progress dialog's status line is given.
class StatusTexts {
public:
    StatusTexts()
    {
        s_count = 0;
        m_hook = ::SetWindowsHookExW(WH_CALLWNDPROC, Hook, nullptr, ::GetCurrentThreadId());
    }
    ~StatusTexts() { ::UnhookWindowsHookEx(m_hook); }
    unsigned Count() const { return s_count; }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        const CWPSTRUCT* cwp = (const CWPSTRUCT*)lParam;
        if (code == HC_ACTION && cwp->message == WM_SETTEXT && ::GetParent(cwp->hwnd) == ProgressWindow() &&
            ::GetDlgCtrlID(cwp->hwnd) == IDC_PROGRESS_STATUS)
            ++s_count;
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static unsigned s_count;
    HHOOK m_hook;
};
unsigned StatusTexts::s_count = 0;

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

// 300 files of 64 to 2,000 bytes from the volume item, with the dialog's clock
// standing still and going on by a few milliseconds at each reading: every file
// lands whole, and the dialog pumps its messages and shows the current file as
// often as its clock allows (once an interval), not once a file.
TEST_F(ClockedRecovery, ManySmallFilesRefreshTheDialogAsItsClockGoesNotAsTheFilesGo)
{
    const std::vector<Truth> truth = Manifest(kFat32Small);
    ScanAndShow(kFat32Small);
    const DWORD interval = CProgressDlg::REFRESH_INTERVAL_MS;
    struct Case {
        const char* what;
        DWORD msPerReading;
    } cases[] = {{"the clock standing still", 0}, {"3 ms a reading", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SelectTreeItem(VolumeItem(kFat32Small));
        g_destination = FreshFolder(L"small-files");
        const unsigned pumps = Dlg().GetPumpCount();
        const DWORD start = g_ticks.load();
        g_msPerReading = c.msPerReading;
        unsigned texts = 0;
        {
            StatusTexts statusTexts;
            BoxAnswerer boxes([](const BoxAnswerer::Box&, HWND) { return IDOK; });
            ViewCommand(ID_RECOVER_FOLDER);
            for (const auto& box : boxes.Boxes()) ADD_FAILURE() << Narrow(box.text);
            texts = statusTexts.Count();
        }
        g_msPerReading = 0;
        const DWORD elapsed = g_ticks.load() - start;
        const unsigned recoveryPumps = Dlg().GetPumpCount() - pumps;
        int files = 0;
        for (const Truth& t : truth) {
            if (t.isDir || t.deleted) continue;
            SCOPED_TRACE(Narrow(t.path));
            ExpectRecovered(t, Join(g_destination, t.path));
            ++files;
        }
        ASSERT_EQ(files, 300);
        EXPECT_EQ(GetLastRecoveryOutcome().nWritten, files);
        EXPECT_EQ((int)FilesUnder(g_destination).size(), files);
        // One refresh as the dialog is shown, then one an interval.
        EXPECT_LE(recoveryPumps, 1u + elapsed / interval) << elapsed << " ms";
        EXPECT_GE(recoveryPumps, elapsed / (2 * interval)) << elapsed << " ms";
        // The working text and the first file as the dialog is shown, then a
        // file an interval at most.
        EXPECT_LE(texts, 2u + elapsed / interval) << elapsed << " ms";
        if (c.msPerReading > 0) {
            EXPECT_GE(elapsed, 300u * c.msPerReading) << "a reading a file at least";
        }
        EXPECT_TRUE(m_pFrame->IsWindowEnabled());
    }
}

// A Cancel waiting in the queue as a file ends, with the dialog's clock
// standing still (no refresh is due): the next file's start answers it and that
// file is not created. A posted Cancel command, a click of the Cancel button,
// and Esc.
TEST_F(ClockedRecovery, ACancelWaitingAsAFileEndsIsAnsweredBeforeTheNextFileIsCreated)
{
    for (CancelInput input : {CANCEL_COMMAND, CANCEL_CLICK, CANCEL_ESCAPE}) {
        SCOPED_TRACE(testing::Message() << "input " << input);
        ProgressBegin(0, 0, 1);
        ProgressSetMode(PROGRESS_MODE_SAVING);
        ProgressShow();
        OnRecoverBegin(2, nullptr);
        ASSERT_TRUE(OnRecoverFileBegin(L"C:\\out\\a.txt", L"a.txt", 100, 0, nullptr));
        EXPECT_TRUE(OnRecoverProgress(100, 0, nullptr));
        OnRecoverFileEnd(nullptr);
        const unsigned pumps = Dlg().GetPumpCount();
        BoxAnswerer boxes([](const BoxAnswerer::Box& box, HWND) { return box.text == L"终止保存文件?" ? IDYES : IDOK; });
        PostCancelInput(ProgressWindow(), input);
        EXPECT_FALSE(OnRecoverFileBegin(L"C:\\out\\b.txt", L"b.txt", 100, 0, nullptr));
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, L"终止保存文件?");
        EXPECT_TRUE(ProgressIsCancelled());
        EXPECT_EQ(Dlg().GetPumpCount(), pumps) << "answered without a refresh";
        ProgressHide();
        g_bStopRecovery = 0;
    }
}

// Cancel clicked as the first of the 300 small files starts, the clock standing
// still: the recovery stops with that one file, and no other is created.
TEST_F(ClockedRecovery, ACancelAmongManySmallFilesStopsBeforeTheNextFile)
{
    const std::vector<Truth> truth = Manifest(kFat32Small);
    ScanAndShow(kFat32Small);
    SelectTreeItem(VolumeItem(kFat32Small));
    g_destination = FreshFolder(L"small-files-cancel");
    BoxAnswerer boxes([](const BoxAnswerer::Box& box, HWND) { return box.text == L"终止保存文件?" ? IDYES : IDOK; });
    CancelOnStatus cancel(L"当前文件: ");
    ViewCommand(ID_RECOVER_FOLDER);
    ASSERT_TRUE(cancel.Clicked());
    ASSERT_GE(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, L"终止保存文件?");
    EXPECT_TRUE(GetLastRecoveryOutcome().bCancelled);
    const std::vector<std::wstring> files = FilesUnder(g_destination);
    ASSERT_EQ(files.size(), 1u);
    // A file of one chunk: its bytes written whole before the Cancel was
    // answered at its report (the writer stops there, before its times).
    const Truth& t = Find(truth, files[0]);
    const std::string bytes = ReadAll(Join(g_destination, files[0]));
    EXPECT_EQ(bytes.size(), t.size);
    EXPECT_EQ(Sha256Of(bytes), t.sha256);
    EXPECT_TRUE(m_pFrame->IsWindowEnabled());
    EXPECT_FALSE(::IsWindowVisible(Dlg().m_hWnd));
}

}  // namespace
