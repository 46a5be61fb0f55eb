#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "AppStartFixture.h"
#include "ProgressDlg.h"
#include "resource.h"

namespace {

std::atomic<time_t> g_now{0};
time_t FakeClock() { return g_now.load(); }

std::wstring Text(HWND hWnd, int id = 0)
{
    wchar_t buffer[512] = {};
    if (id)
        ::GetDlgItemTextW(hWnd, id, buffer, 512);
    else
        ::GetWindowTextW(hWnd, buffer, 512);
    return buffer;
}

struct BoxSearch {
    HWND hProgress;
    HWND hFound;
};

BOOL CALLBACK MatchQuestionBox(HWND h, LPARAM l)
{
    BoxSearch* p = reinterpret_cast<BoxSearch*>(l);
    wchar_t cls[32] = {};
    ::GetClassNameW(h, cls, 32);
    if (h != p->hProgress && ::IsWindowVisible(h) && wcscmp(cls, L"#32770") == 0) {
        p->hFound = h;
        return FALSE;
    }
    return TRUE;
}

// The message box a test waits for: a dialog of the thread other than the progress dialog.
HWND FindQuestionBox(DWORD dwThreadId, HWND hProgress)
{
    BoxSearch s = {hProgress, nullptr};
    ::EnumThreadWindows(dwThreadId, MatchQuestionBox, reinterpret_cast<LPARAM>(&s));
    return s.hFound;
}

class ProgressDlgTest : public AppStartFixture {
protected:
    void SetUp() override
    {
        m_pFrame = Start();
        ASSERT_NE(m_pFrame, nullptr);
        m_pDlg = GetProgressDlgHolder().m_pDlg;
        ASSERT_NE(m_pDlg, nullptr);
        ASSERT_TRUE(m_pDlg->m_hWnd);
        m_hDlg = m_pDlg->m_hWnd;
    }
    void TearDown() override
    {
        CTaskTimer::SetClock(nullptr);
        ProgressHide();
        Close();
    }
    void ClickCancel() { ::SendMessageW(m_hDlg, WM_COMMAND, IDCANCEL, 0); }
    SIZE DialogSize()
    {
        RECT r;
        ::GetWindowRect(m_hDlg, &r);
        return SIZE{r.right - r.left, r.bottom - r.top};
    }
    BOOL FrameEnabled() { return ::IsWindowEnabled(m_pFrame->m_hWnd); }

    CMainFrame* m_pFrame = nullptr;
    CProgressDlg* m_pDlg = nullptr;
    HWND m_hDlg = nullptr;
};

}  // namespace

TEST_F(ProgressDlgTest, CreatedHiddenWithTheFrame)
{
    EXPECT_FALSE(::IsWindowVisible(m_hDlg));
    EXPECT_EQ(::GetWindow(m_hDlg, GW_OWNER), m_pFrame->m_hWnd);
    EXPECT_EQ(Text(m_hDlg), L"正在处理,请稍候...");
    EXPECT_EQ(Text(m_hDlg, IDCANCEL), L"取消(&C)");
    EXPECT_EQ(Text(m_hDlg, IDC_PROGRESS_ELAPSED), L"已用时间:");
    EXPECT_EQ(Text(m_hDlg, IDC_PROGRESS_REMAINING), L"剩余时间:");
    EXPECT_TRUE(FrameEnabled());
}

TEST_F(ProgressDlgTest, EveryModeHasItsTitleSizeAndQuestion)
{
    struct Case {
        int mode;
        const wchar_t* title;
        int height;
        const wchar_t* question;
    } cases[] = {
        {1, L"快速扫描", 200, L"确定要终止扫描吗?"},  {2, L"深度扫描", 200, L"确定要终止扫描吗?"},
        {3, L"快速扫描", 200, L"确定要终止扫描吗?"},  {4, L"深度扫描", 200, L"确定要终止扫描吗?"},
        {5, L"正在保存文件...", 96, L"终止保存文件?"}, {6, L"正在处理...", 200, L"停止列出文件?"},
        {7, L"正在处理...", 200, L"停止搜索吗?"},      {1, L"快速扫描", 200, L"确定要终止扫描吗?"},
    };
    for (const Case& c : cases) {
        ProgressBegin(0, 100, 1);
        ProgressSetMode(c.mode);
        ProgressShow();
        EXPECT_TRUE(::IsWindowVisible(m_hDlg)) << c.mode;
        EXPECT_EQ(Text(m_hDlg), c.title) << c.mode;
        EXPECT_EQ(DialogSize().cx, 460) << c.mode;
        EXPECT_EQ(DialogSize().cy, c.height) << c.mode;
        EXPECT_EQ(Text(m_hDlg, IDC_PROGRESS_STATUS), L"正在处理...");
        EXPECT_FALSE(FrameEnabled()) << c.mode;
        // Animated modes run the snake; the others show the percentage.
        EXPECT_EQ(m_pDlg->GetBar().IsSnake(), c.mode == 3 || c.mode == 7) << c.mode;

        {  // Cancel answered No: the operation goes on.
            MessageBoxWatcher no(IDNO);
            ClickCancel();
            ASSERT_EQ(no.Boxes().size(), 1u) << c.mode;
            EXPECT_EQ(no.Boxes()[0].text, c.question);
            EXPECT_EQ(no.Boxes()[0].caption, L"Tamsel数据恢复");
        }
        EXPECT_FALSE(ProgressIsCancelled()) << c.mode;
        EXPECT_TRUE(::IsWindowVisible(m_hDlg)) << c.mode;
        EXPECT_FALSE(FrameEnabled());

        ProgressHide();
        EXPECT_FALSE(::IsWindowVisible(m_hDlg));
        EXPECT_TRUE(FrameEnabled()) << c.mode;
    }
}

TEST_F(ProgressDlgTest, ConfirmedCancelKeepsTheFrameDisabledUntilTheOperationEnds)
{
    ProgressBegin(0, 100, 1);
    ProgressSetMode(PROGRESS_MODE_LISTING);
    ProgressShow();
    {
        MessageBoxWatcher yes(IDYES);
        ClickCancel();
        ASSERT_EQ(yes.Boxes().size(), 1u);
    }
    EXPECT_TRUE(ProgressIsCancelled());
    EXPECT_FALSE(::IsWindowVisible(m_hDlg));
    // The listing is still running until it polls the flag: the frame stays disabled.
    EXPECT_FALSE(FrameEnabled());
    ProgressStep();  // a step after the Cancel does not bring the dialog back
    ProgressShowIfHidden();
    EXPECT_FALSE(::IsWindowVisible(m_hDlg));
    EXPECT_TRUE(ProgressIsCancelled());
    ProgressHide();
    EXPECT_TRUE(FrameEnabled());
    ProgressBegin(0, 100, 1);
    EXPECT_FALSE(ProgressIsCancelled());
}

TEST_F(ProgressDlgTest, CancelDoesNothingBeforeAModeIsSet)
{
    ASSERT_EQ(m_pDlg->GetMode(), 0);
    ProgressBegin(0, 10, 1);
    ProgressShow();
    ASSERT_TRUE(::IsWindowVisible(m_hDlg));
    MessageBoxWatcher watcher(IDYES);
    ClickCancel();
    ::SendMessageW(m_hDlg, WM_CLOSE, 0, 0);
    EXPECT_TRUE(watcher.Boxes().empty());
    EXPECT_FALSE(ProgressIsCancelled());
    EXPECT_TRUE(::IsWindowVisible(m_hDlg));
    EXPECT_EQ(Text(m_hDlg), L"正在处理,请稍候...");  // caption and size of the template
}

TEST_F(ProgressDlgTest, AnAnswerAfterTheOperationEndedCancelsNothing)
{
    // While the question is open the operation ends (from a worker, as a scan
    // does), and in the second case the next operation starts; the late Yes
    // belongs to the operation that asked and changes nothing.
    for (bool bNextStarts : {false, true}) {
        ExpectMessageBoxes expected;  // the worker answers the question
        ProgressBegin(0, 100, 1);
        ProgressSetMode(PROGRESS_MODE_NTFS_QUICK);
        ProgressShow();
        DWORD dwMain = ::GetCurrentThreadId();
        std::thread worker([&] {
            HWND hBox = nullptr;
            for (int i = 0; i < 1000 && !hBox; ++i) {
                hBox = FindQuestionBox(dwMain, m_hDlg);
                if (!hBox) ::Sleep(10);
            }
            ProgressHide();
            if (bNextStarts) {
                ProgressBegin(0, 100, 1);
                ProgressSetMode(PROGRESS_MODE_NTFS_DEEP);
                ProgressShow();
            }
            if (hBox) ::PostMessageW(hBox, WM_COMMAND, IDYES, 0);
        });
        ClickCancel();
        worker.join();
        EXPECT_FALSE(ProgressIsCancelled()) << bNextStarts;
        EXPECT_EQ(::IsWindowVisible(m_hDlg) != FALSE, bNextStarts);
        EXPECT_EQ(FrameEnabled() != FALSE, !bNextStarts);
        ProgressHide();
        EXPECT_TRUE(FrameEnabled());
    }
}

TEST_F(ProgressDlgTest, ItemCounterAndTimeLabels)
{
    g_now = 1000;
    CTaskTimer::SetClock(&FakeClock);
    ProgressBegin(0, 4, 1);
    ProgressSetMode(PROGRESS_MODE_SAVING);
    ProgressShow();
    ProgressSetItemTotal(10);
    EXPECT_EQ(Text(m_hDlg, IDC_PROGRESS_COUNTER), L"");
    for (int i = 0; i < 3; ++i) ProgressCountItem();
    EXPECT_EQ(Text(m_hDlg, IDC_PROGRESS_COUNTER), L"3/10");
    ProgressSetItemTotal(5);
    EXPECT_EQ(Text(m_hDlg, IDC_PROGRESS_COUNTER), L"");

    g_now = 1010;
    ProgressStep();
    EXPECT_EQ(Text(m_hDlg, IDC_PROGRESS_ELAPSED), L"已用时间:\t00:00:10");
    EXPECT_EQ(Text(m_hDlg, IDC_PROGRESS_REMAINING), L"剩余时间:\t00:00:30");
    EXPECT_EQ(m_pDlg->GetBar().GetPos(), 1);
    g_now = 1000 + 3 * 3600 + 2 * 60 + 5;
    ProgressStep();  // 2 of 4 done: as long again to go
    EXPECT_EQ(Text(m_hDlg, IDC_PROGRESS_ELAPSED), L"已用时间:\t03:02:05");
    EXPECT_EQ(Text(m_hDlg, IDC_PROGRESS_REMAINING), L"剩余时间:\t03:02:05");

    ProgressSetText(L"状态", L"说明");
    EXPECT_EQ(Text(m_hDlg, IDC_PROGRESS_STATUS), L"状态");
    EXPECT_EQ(Text(m_hDlg, IDC_PROGRESS_NOTE), L"说明");
    ProgressSetTitle(L"标题");
    EXPECT_EQ(Text(m_hDlg), L"标题");
    ProgressSetRange(0, 3000000);
    ProgressSetPos(1500000);
    EXPECT_EQ(m_pDlg->GetBar().GetPos(), 1500000);
    ProgressOffsetPos(-500000);
    EXPECT_EQ(m_pDlg->GetBar().GetPos(), 1000000);
}

TEST_F(ProgressDlgTest, AWorkerDrivesTheDialogThroughTheMainThread)
{
    std::atomic<int> stage{0};
    std::thread worker([&] {
        ProgressBegin(0, 100, 1);
        ProgressSetMode(PROGRESS_MODE_FAT32_QUICK);  // its timer must belong to the main thread
        ProgressShow();
        ProgressSetText(L"当前文件: A", L"note");
        stage = 1;
        while (stage.load() == 1) ::Sleep(5);
        ProgressHide();
        stage = 3;
    });
    DWORD until = ::GetTickCount() + 10000;
    while (stage.load() < 1 && ::GetTickCount() < until) {
        PumpMessages();
        ::Sleep(2);
    }
    ASSERT_EQ(stage.load(), 1);
    EXPECT_TRUE(::IsWindowVisible(m_hDlg));
    EXPECT_FALSE(FrameEnabled());
    EXPECT_EQ(Text(m_hDlg), L"快速扫描");
    EXPECT_EQ(Text(m_hDlg, IDC_PROGRESS_STATUS), L"当前文件: A");
    // The animation runs by the dialog's timer while the worker does nothing.
    int start = m_pDlg->GetBar().GetPos();
    until = ::GetTickCount() + 3000;
    while (m_pDlg->GetBar().GetPos() == start && ::GetTickCount() < until) {
        PumpMessages();
        ::Sleep(5);
    }
    EXPECT_NE(m_pDlg->GetBar().GetPos(), start);
    stage = 2;
    until = ::GetTickCount() + 10000;
    while (stage.load() < 3 && ::GetTickCount() < until) {
        PumpMessages();
        ::Sleep(2);
    }
    worker.join();
    EXPECT_FALSE(::IsWindowVisible(m_hDlg));
    EXPECT_TRUE(FrameEnabled());
}

namespace {

std::atomic<DWORD> g_ticks{0};
DWORD FakeTicks() { return g_ticks.load(); }

class ProgressRefreshTest : public ProgressDlgTest {
protected:
    void SetUp() override
    {
        ProgressDlgTest::SetUp();
        g_ticks = 5000;
        CProgressDlg::SetTickSource(&FakeTicks);
        ProgressBegin(0, 0, 1);
        ProgressSetMode(PROGRESS_MODE_SAVING);
        ProgressShow();
    }
    void TearDown() override
    {
        CProgressDlg::SetTickSource(nullptr);
        ProgressDlgTest::TearDown();
    }
    int BarWidth()
    {
        RECT r;
        ::GetClientRect(m_pDlg->GetBar().m_hWnd, &r);
        return r.right - r.left;
    }
};

}  // namespace

// A recovery reports every chunk: 10,000 small moves of a bar 0..1,000,000 with
// the clock standing still repaint the bar and pump only where the percentage
// or the filled width changes; a position that stays the same is refreshed once
// per interval of the clock.
TEST_F(ProgressRefreshTest, ManySmallStepsRefreshOnlyWhenTheShownPositionChangesOrTheIntervalPassed)
{
    ProgressSetRange(0, 1000000);
    ProgressSetPos(0);
    const unsigned pumps = m_pDlg->GetPumpCount();
    const unsigned refreshes = m_pDlg->GetRefreshCount();
    for (int pos = 100; pos <= 1000000; pos += 100) ProgressSetPos(pos);
    EXPECT_EQ(m_pDlg->GetBar().GetPos(), 1000000);
    const unsigned stepPumps = m_pDlg->GetPumpCount() - pumps;
    EXPECT_GE(stepPumps, 100u) << "every percent is shown";
    EXPECT_LE(stepPumps, 101u + (unsigned)BarWidth()) << "bar width " << BarWidth();
    EXPECT_EQ(m_pDlg->GetRefreshCount() - refreshes, stepPumps);

    // Offsets the same way: 1,000 moves of 1 over a range of 1,000,000 stay
    // inside one percent and one pixel.
    ProgressSetPos(500000);
    unsigned before = m_pDlg->GetPumpCount();
    for (int i = 0; i < 1000; ++i) ProgressOffsetPos(1);
    EXPECT_EQ(m_pDlg->GetBar().GetPos(), 501000);
    EXPECT_LE(m_pDlg->GetPumpCount() - before, 1u);

    // The same position again and again: nothing until the interval has passed.
    before = m_pDlg->GetPumpCount();
    for (int i = 0; i < 1000; ++i) ProgressSetPos(501000);
    EXPECT_EQ(m_pDlg->GetPumpCount() - before, 0u);
    g_ticks += CProgressDlg::REFRESH_INTERVAL_MS - 1;
    ProgressSetPos(501000);
    EXPECT_EQ(m_pDlg->GetPumpCount() - before, 0u);
    g_ticks += 1;
    for (int i = 0; i < 1000; ++i) ProgressSetPos(501000);
    EXPECT_EQ(m_pDlg->GetPumpCount() - before, 1u);
    // A new range shows the same position elsewhere: refreshed at once.
    ProgressSetRange(0, 600000);
    ProgressSetPos(501000);
    EXPECT_EQ(m_pDlg->GetPumpCount() - before, 2u);
}

// A Cancel click waits in the queue while the position does not move: it is
// answered at the first report after the interval, or at the first report that
// moves the shown position, and the operation then sees the flag.
TEST_F(ProgressRefreshTest, ACancelWaitingInTheQueueIsAnsweredAtTheNextRefresh)
{
    for (bool bByClock : {true, false}) {
        ProgressBegin(0, 1000, 1);
        ProgressShow();
        ProgressSetRange(0, 1000);
        ProgressSetPos(500);
        MessageBoxWatcher yes(IDYES);
        ::PostMessageW(m_hDlg, WM_COMMAND, IDCANCEL, 0);
        ProgressSetPos(500);
        EXPECT_FALSE(ProgressIsCancelled()) << bByClock;
        EXPECT_TRUE(yes.Boxes().empty()) << bByClock;
        if (bByClock) {
            g_ticks += CProgressDlg::REFRESH_INTERVAL_MS;
            ProgressSetPos(500);
        } else {
            ProgressSetPos(600);
        }
        ASSERT_EQ(yes.Boxes().size(), 1u) << bByClock;
        EXPECT_EQ(yes.Boxes()[0].text, L"终止保存文件?");
        EXPECT_TRUE(ProgressIsCancelled()) << bByClock;
        ProgressHide();
    }
}

// Every long operation ends with the main frame active again: the dialog is
// hidden after its owner is enabled, and after a confirmed Cancel (the dialog
// already hidden, the frame kept disabled) the frame is activated when the
// operation ends. From the main thread (listing, recovery) and from a worker
// (the scans).
TEST_F(ProgressDlgTest, TheMainFrameIsActiveAgainAfterEveryOperation)
{
    const int modes[] = {PROGRESS_MODE_NTFS_QUICK, PROGRESS_MODE_NTFS_DEEP, PROGRESS_MODE_FAT32_QUICK,
                         PROGRESS_MODE_FAT32_DEEP, PROGRESS_MODE_SAVING, PROGRESS_MODE_LISTING};
    const HWND hFrame = m_pFrame->m_hWnd;
    for (int mode : modes) {
        for (bool bCancel : {false, true}) {
            const bool bWorker = mode <= PROGRESS_MODE_FAT32_DEEP;
            SCOPED_TRACE(testing::Message() << "mode " << mode << (bCancel ? " cancelled" : ""));
            // Wine hands the X server's focus events of the previous case (its
            // question box, its hidden dialog) to the queue a little later:
            // they are taken first, so that none lands inside this case.
            for (int i = 0; i < 20; ++i) {
                PumpMessages();
                ::Sleep(5);
            }
            ::SetActiveWindow(hFrame);
            ASSERT_EQ(::GetActiveWindow(), hFrame);
            ProgressBegin(0, 100, 1);
            ProgressSetMode(mode);
            ProgressShow();
            EXPECT_EQ(::GetActiveWindow(), m_hDlg);
            ActivationSpy frameActivated(hFrame);
            if (bCancel) {
                MessageBoxWatcher yes(IDYES);
                ClickCancel();
                ASSERT_TRUE(ProgressIsCancelled());
                EXPECT_FALSE(::IsWindowVisible(m_hDlg));
                EXPECT_FALSE(FrameEnabled());
            }
            if (bWorker) {
                std::atomic<bool> done{false};
                std::thread worker([&] {
                    ProgressHide();
                    done = true;
                });
                while (!done.load()) {
                    PumpMessages();
                    ::Sleep(1);
                }
                worker.join();
            } else {
                ProgressHide();
            }
            PumpMessages();
            EXPECT_TRUE(FrameEnabled());
            EXPECT_FALSE(::IsWindowVisible(m_hDlg));
            EXPECT_TRUE(frameActivated.Activated());
        }
    }
}
