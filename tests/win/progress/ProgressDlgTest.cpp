#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "AppStartFixture.h"
#include "Helpers.h"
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

// A recovery reports every chunk and starts a range per file: the bar pumps at
// most once per interval of the clock, whatever the number of moves and ranges,
// and repaints then only when the percentage or the filled width it shows
// changed; the position it keeps is always the last one given.
TEST_F(ProgressRefreshTest, MovesAndRangesRefreshAtMostOncePerIntervalOfTheClock)
{
    ProgressSetRange(0, 1000000);
    ProgressSetPos(0);
    struct Case {
        const char* what;
        DWORD msPerMove;   // the clock's advance before each move
        unsigned pumps;    // of 10,000 moves of 100 over 0..1,000,000
    } cases[] = {
        {"clock standing still", 0, 0},
        {"1 ms a move", 1, 10000 / CProgressDlg::REFRESH_INTERVAL_MS},
        {"20 ms a move", 20, 10000 * 20 / CProgressDlg::REFRESH_INTERVAL_MS},
        {"a move an interval", CProgressDlg::REFRESH_INTERVAL_MS, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_ticks += CProgressDlg::REFRESH_INTERVAL_MS;
        ProgressSetPos(0);
        const unsigned pumps = m_pDlg->GetPumpCount();
        const unsigned repaints = m_pDlg->GetRefreshCount();
        for (int pos = 100; pos <= 1000000; pos += 100) {
            g_ticks += c.msPerMove;
            ProgressSetPos(pos);
        }
        EXPECT_EQ(m_pDlg->GetBar().GetPos(), 1000000);
        const unsigned movePumps = m_pDlg->GetPumpCount() - pumps;
        EXPECT_EQ(movePumps, c.pumps);
        // A repaint where a refresh finds a new percentage or width: every
        // percent once the refreshes are as many, never more than the pixels
        // and percents of the bar.
        const unsigned moveRepaints = m_pDlg->GetRefreshCount() - repaints;
        EXPECT_LE(moveRepaints, std::min<unsigned>(movePumps, 101u + (unsigned)BarWidth()));
        EXPECT_GE(moveRepaints, std::min<unsigned>(movePumps, 100u));
    }

    // A file a move: 3,000 ranges, each with its start and its end, with the
    // clock standing still: nothing is pumped or repainted.
    g_ticks += CProgressDlg::REFRESH_INTERVAL_MS;
    ProgressSetPos(0);
    unsigned before = m_pDlg->GetPumpCount(), repaints = m_pDlg->GetRefreshCount();
    for (int file = 1; file <= 3000; ++file) {
        ProgressSetRange(0, file);
        ProgressSetPos(0);
        ProgressSetPos(file);
    }
    EXPECT_EQ(m_pDlg->GetPumpCount() - before, 0u);
    EXPECT_EQ(m_pDlg->GetRefreshCount() - repaints, 0u);
    int lower = -1, upper = -1;
    m_pDlg->GetBar().GetRange(lower, upper);
    EXPECT_EQ(upper, 3000);
    EXPECT_EQ(m_pDlg->GetBar().GetPos(), 3000);

    // Offsets the same way.
    before = m_pDlg->GetPumpCount();
    ProgressSetRange(0, 1000000);
    for (int i = 0; i < 1000; ++i) ProgressOffsetPos(1);
    EXPECT_EQ(m_pDlg->GetPumpCount() - before, 0u);
    g_ticks += CProgressDlg::REFRESH_INTERVAL_MS - 1;
    ProgressOffsetPos(1);
    EXPECT_EQ(m_pDlg->GetPumpCount() - before, 0u);
    g_ticks += 1;
    for (int i = 0; i < 1000; ++i) ProgressOffsetPos(1);
    EXPECT_EQ(m_pDlg->GetPumpCount() - before, 1u);
    EXPECT_EQ(m_pDlg->GetBar().GetPos(), 5001);

    // The same position after an interval: pumped (a Cancel may wait), the bar
    // not repainted.
    g_ticks += CProgressDlg::REFRESH_INTERVAL_MS;
    ProgressSetPos(5001);
    repaints = m_pDlg->GetRefreshCount();
    g_ticks += CProgressDlg::REFRESH_INTERVAL_MS;
    ProgressSetPos(5001);
    EXPECT_EQ(m_pDlg->GetPumpCount() - before, 3u);
    EXPECT_EQ(m_pDlg->GetRefreshCount() - repaints, 0u);
}

// Each file's name and the counter go to the dialog at the refresh rate: the
// first item after the dialog is shown at once, the next ones at the next
// refresh or when the last one shown is an interval old; the counter counts
// every item.
TEST_F(ProgressRefreshTest, TheCurrentItemIsShownAtTheRefreshRate)
{
    ProgressSetItemTotal(500);
    ProgressSetCurrentItem(L"当前文件: f1");
    EXPECT_EQ(Text(m_hDlg, IDC_PROGRESS_STATUS), L"当前文件: f1");
    EXPECT_EQ(Text(m_hDlg, IDC_PROGRESS_COUNTER), L"1/500");
    for (int i = 2; i <= 300; ++i) ProgressSetCurrentItem(FormatString(L"当前文件: f%d", i));
    EXPECT_EQ(Text(m_hDlg, IDC_PROGRESS_STATUS), L"当前文件: f1");
    EXPECT_EQ(Text(m_hDlg, IDC_PROGRESS_COUNTER), L"1/500");
    // The next refresh of the bar shows the last one.
    g_ticks += CProgressDlg::REFRESH_INTERVAL_MS;
    ProgressSetPos(1);
    EXPECT_EQ(Text(m_hDlg, IDC_PROGRESS_STATUS), L"当前文件: f300");
    EXPECT_EQ(Text(m_hDlg, IDC_PROGRESS_COUNTER), L"300/500");
    ProgressSetCurrentItem(L"当前文件: f301");
    EXPECT_EQ(Text(m_hDlg, IDC_PROGRESS_STATUS), L"当前文件: f300");
    // An item an interval after the last one shown is shown at once.
    g_ticks += CProgressDlg::REFRESH_INTERVAL_MS;
    ProgressSetCurrentItem(L"当前文件: f302");
    EXPECT_EQ(Text(m_hDlg, IDC_PROGRESS_STATUS), L"当前文件: f302");
    EXPECT_EQ(Text(m_hDlg, IDC_PROGRESS_COUNTER), L"302/500");
    EXPECT_EQ(Text(m_hDlg, IDC_PROGRESS_NOTE), L"");
}

// A Cancel waits in the queue while the clock stands still: moves of the bar do
// not answer it before the interval has passed; the next move after it does,
// and so does a look at the input at once (ProgressCheckCancel, which leaves
// the painting that waits alone). A posted Cancel command, a click of the
// Cancel button, and Esc.
TEST_F(ProgressRefreshTest, ACancelWaitingInTheQueueIsAnsweredByTheClockOrALookAtTheInput)
{
    // Nothing waits but a repaint of the bar: the look leaves it waiting.
    ProgressBegin(0, 1000, 1);
    ProgressShow();
    const HWND hBar = m_pDlg->GetBar().m_hWnd;
    PumpMessages();
    ::InvalidateRect(hBar, nullptr, FALSE);
    const unsigned pumpsBefore = m_pDlg->GetPumpCount();
    EXPECT_FALSE(ProgressCheckCancel());
    EXPECT_EQ(m_pDlg->GetPumpCount(), pumpsBefore);
    EXPECT_TRUE(::GetUpdateRect(hBar, nullptr, FALSE)) << "the bar was painted";
    ProgressHide();

    for (CancelInput input : {CANCEL_COMMAND, CANCEL_CLICK, CANCEL_ESCAPE}) {
        for (bool bByClock : {true, false}) {
            SCOPED_TRACE(testing::Message() << "input " << input << (bByClock ? " by the clock" : " by a look"));
            ProgressBegin(0, 1000, 1);
            ProgressShow();
            ProgressSetRange(0, 1000);
            ProgressSetPos(500);
            MessageBoxWatcher yes(IDYES);
            PostCancelInput(m_hDlg, input);
            ProgressSetPos(500);
            ProgressSetPos(600);
            EXPECT_FALSE(ProgressIsCancelled());
            EXPECT_TRUE(yes.Boxes().empty());
            if (bByClock) {
                g_ticks += CProgressDlg::REFRESH_INTERVAL_MS;
                ProgressSetPos(600);
            } else {
                EXPECT_TRUE(ProgressCheckCancel());
            }
            ASSERT_EQ(yes.Boxes().size(), 1u);
            EXPECT_EQ(yes.Boxes()[0].text, L"终止保存文件?");
            EXPECT_TRUE(ProgressIsCancelled());
            ProgressHide();
        }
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
