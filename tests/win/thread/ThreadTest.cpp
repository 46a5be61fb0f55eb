#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Thread.h"
#include "ThreadException.h"
#include "WinTestSupport.h"

namespace {

// What a test worker's job does.
enum class Job {
    Quick,            // counts itself and returns
    UntilReleased,    // waits for the release event, ignoring stop requests
    UntilStopAsked,   // waits for a stop request, then calls back only if none came
    ReportEndBySend,  // waits for a stop request, then reports its end by SendMessage
    ThrowWhenReleased // waits for the release event holding the class lock, then throws
};

const UINT WM_TEST_CALLBACK = WM_APP + 50;

std::atomic<int> g_callbacks{0};
std::atomic<int> g_jobsReturned{0};

class CTestWorker : public CThread {
public:
    explicit CTestWorker(Job job, LPCWSTR className = L"CTestWorker", BOOL bNotify = TRUE) : m_job(job)
    {
        m_bNotificationMode = bNotify;
        m_bSynchronized = TRUE;
        m_strClassName = className;
        m_hGate = ::CreateEventW(nullptr, TRUE, TRUE, nullptr);
        m_hRelease = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        m_hJobStarted = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    ~CTestWorker() override
    {
        Shutdown();
        ::CloseHandle(m_hGate);
        ::CloseHandle(m_hRelease);
        ::CloseHandle(m_hJobStarted);
    }

    // While closed, the started thread waits before its command loop.
    void CloseGate() { ::ResetEvent(m_hGate); }
    void OpenGate() { ::SetEvent(m_hGate); }
    void Release() { ::SetEvent(m_hRelease); }
    bool WaitJobStarted() { return ::WaitForSingleObject(m_hJobStarted, 20000) == WAIT_OBJECT_0; }

    // The thread of the last Start, for waiting on it from the test.
    HANDLE OpenThreadHandle() { return ::OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, GetThreadId()); }

    std::atomic<int> jobs{0};
    std::atomic<int> kills{0};
    std::atomic<bool> jobReturned{false};
    HWND hCallbackWnd = nullptr;
    std::atomic<int>* pInside = nullptr;
    std::atomic<int>* pMaxInside = nullptr;
    void (*raise)() = nullptr;
    void SetJob(Job job) { m_job = job; }

protected:
    DWORD ThreadHandler() override
    {
        ::WaitForSingleObject(m_hGate, INFINITE);
        return RunCommandLoop();
    }
    void OnKill() override { ++kills; }
    void RunJob() override
    {
        Lock();
        if (pInside) {
            int now = ++*pInside;
            int seen = pMaxInside->load();
            while (now > seen && !pMaxInside->compare_exchange_weak(seen, now)) {}
        }
        ++jobs;
        ::SetEvent(m_hJobStarted);
        switch (m_job) {
        case Job::Quick:
            break;
        case Job::UntilReleased:
            ::WaitForSingleObject(m_hRelease, INFINITE);
            break;
        case Job::UntilStopAsked:
            WaitForStopRequest(INFINITE);
            if (!IsStopRequested()) ::SendMessageW(hCallbackWnd, WM_TEST_CALLBACK, 0, 0);
            break;
        case Job::ReportEndBySend:
            WaitForStopRequest(INFINITE);
            ::SendMessageW(hCallbackWnd, WM_TEST_CALLBACK, 0, 0);
            break;
        case Job::ThrowWhenReleased:
            ::WaitForSingleObject(m_hRelease, INFINITE);
            raise();
            break;
        }
        if (pInside) --*pInside;
        Unlock();
        jobReturned = true;
        ++g_jobsReturned;
    }

private:
    Job m_job;
    HANDLE m_hGate;
    HANDLE m_hRelease;
    HANDLE m_hJobStarted;
};

bool WaitEnded(HANDLE h)
{
    bool ended = ::WaitForSingleObject(h, 20000) == WAIT_OBJECT_0;
    ::CloseHandle(h);
    return ended;
}

LRESULT CALLBACK CallbackWndProc(HWND hWnd, UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_TEST_CALLBACK) {
        ++g_callbacks;
        return 1;
    }
    return ::DefWindowProcW(hWnd, msg, w, l);
}

HWND MakeCallbackWindow()
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = CallbackWndProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ThreadTestCallback";
    ::RegisterClassW(&wc);
    return ::CreateWindowW(L"ThreadTestCallback", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}

TEST(Thread, RunsItsJobOnceAndCanBeStartedAgain)
{
    CThreadHost<CTestWorker> w(Job::Quick);
    EXPECT_EQ(w.GetActivityStatus(), THREAD_RESET);
    EXPECT_EQ(w.GetExitCode(), (DWORD)-2);
    for (int run = 1; run <= 2; ++run) {
        w.CloseGate();
        w.Start();
        EXPECT_EQ(w.GetActivityStatus(), THREAD_STARTED);
        EXPECT_EQ(CThread::GetClassLockCount(L"CTestWorker"), 1);
        HANDLE h = w.OpenThreadHandle();
        ASSERT_NE(h, nullptr);
        w.OpenGate();
        ASSERT_TRUE(WaitEnded(h));
        EXPECT_EQ(w.jobs.load(), run);
        EXPECT_FALSE(w.IsAlive());
        EXPECT_EQ(w.GetExitCode(), 0u);
        EXPECT_EQ(w.GetActivityStatus(), THREAD_RESET);
        EXPECT_EQ(w.GetThreadHandle(), nullptr);
        EXPECT_EQ(CThread::GetClassLockCount(L"CTestWorker"), 0);
    }
    EXPECT_EQ(w.kills.load(), 0);
}

TEST(Thread, StartWhileAliveThrowsCodeTwoAndChangesNothing)
{
    CThreadHost<CTestWorker> w(Job::UntilReleased);
    w.Start();
    ASSERT_TRUE(w.WaitJobStarted());
    DWORD id = w.GetThreadId();
    int code = 0;
    CString text;
    try {
        w.Start();
    } catch (CThreadException* e) {
        code = e->GetErrorCode();
        text = e->GetMessageText();
        EXPECT_EQ(e->GetThread(), &w);
        e->Delete();
    }
    EXPECT_EQ(code, THREAD_ERR_ALREADY_STARTED);
    EXPECT_EQ(text, L"Thread is already started!");
    EXPECT_EQ(w.GetThreadId(), id);
    EXPECT_TRUE(w.IsAlive());
    EXPECT_EQ(CThread::GetClassLockCount(L"CTestWorker"), 1);
    HANDLE h = w.OpenThreadHandle();
    w.Release();
    ASSERT_TRUE(WaitEnded(h));
    EXPECT_EQ(w.jobs.load(), 1);
}

TEST(Thread, CommandsAreCoalescedAndNoneIsNeverQueued)
{
    CThreadHost<CTestWorker> w(Job::Quick);
    w.CloseGate();
    w.Start();
    // The worker waits at its gate: the queue is the test's to read.
    CString err;
    struct Post {
        UINT command;
    } posts[] = {{CMD_PAUSE}, {CMD_PAUSE}, {CMD_NONE}, {CMD_CONTINUE}, {CMD_CONTINUE}, {CMD_PAUSE}, {CMD_USER}};
    for (const Post& p : posts) EXPECT_TRUE(w.PostCommand(p.command, err));
    std::vector<UINT> queued;
    UINT c = 0;
    while (w.PopCommand(c)) queued.push_back(c);
    EXPECT_EQ(queued, (std::vector<UINT>{CMD_INITIALIZE, CMD_PAUSE, CMD_CONTINUE, CMD_PAUSE, CMD_USER}));
    EXPECT_EQ(c, (UINT)CMD_NONE);

    // Nothing queued: a wait with a time-out answers 1.
    w.WaitForNotification(c, 50);
    EXPECT_EQ(c, (UINT)CMD_TIMEOUT);

    EXPECT_TRUE(w.PushFrontCommand(CMD_RUN));
    EXPECT_FALSE(w.PushFrontCommand(CMD_NONE));
    // Opened while the worker waits at its gate: once it ends, its id is gone.
    HANDLE h = w.OpenThreadHandle();
    w.OpenGate();
    DWORD code = 0;
    ASSERT_TRUE(WaitEnded(h));
    EXPECT_EQ(w.jobs.load(), 1);
    EXPECT_TRUE(w.Stop(code, 0));
    EXPECT_EQ(code, 0u);
}

TEST(Thread, WithoutNotificationModeCommandsAreAcceptedButNotQueued)
{
    CThreadHost<CTestWorker> w(Job::Quick, L"CTestWorker", FALSE);
    w.CloseGate();
    w.Start();
    CString err;
    EXPECT_TRUE(w.PostCommand(CMD_PAUSE, err));
    EXPECT_TRUE(err.IsEmpty());
    UINT c = 99;
    EXPECT_FALSE(w.PopCommand(c));
    EXPECT_EQ(c, (UINT)CMD_NONE);
    HANDLE h = w.OpenThreadHandle();
    w.OpenGate();
    ASSERT_TRUE(WaitEnded(h));
    EXPECT_EQ(w.jobs.load(), 0);
}

TEST(Thread, PauseBeforeTheRunHoldsTheJobUntilContinue)
{
    CThreadHost<CTestWorker> w(Job::Quick);
    w.CloseGate();
    w.Start();
    w.Pause();
    w.OpenGate();
    ASSERT_TRUE(w.WaitForActivityStatus(THREAD_PAUSED, 200));
    EXPECT_EQ(w.jobs.load(), 0);
    EXPECT_TRUE(w.IsAlive());
    HANDLE h = w.OpenThreadHandle();
    w.Continue();
    ASSERT_TRUE(WaitEnded(h));
    EXPECT_EQ(w.jobs.load(), 1);
}

TEST(Thread, StopOnABusyWorkerAndAfterItEnded)
{
    CThreadHost<CTestWorker> w(Job::UntilReleased);
    w.Start();
    ASSERT_TRUE(w.WaitJobStarted());
    DWORD code = 0;
    EXPECT_FALSE(w.Stop(code, 0));
    EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
    EXPECT_TRUE(w.IsStopRequested());
    w.Release();
    EXPECT_TRUE(w.Stop(code, -1));
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(w.jobReturned.load());
    code = 1234;
    EXPECT_TRUE(w.Stop(code, 0));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(w.kills.load(), 0);
}

TEST(Thread, KillAsksAndWaitsButNeverTerminates)
{
    struct Case {
        Job job;
        bool endsByItself;
    } cases[] = {{Job::UntilStopAsked, true}, {Job::UntilReleased, false}};
    for (const Case& c : cases) {
        CThreadHost<CTestWorker> w(c.job);
        w.SetKillWait(c.endsByItself ? 20000 : 300);
        w.Start();
        ASSERT_TRUE(w.WaitJobStarted());
        HANDLE h = w.OpenThreadHandle();
        EXPECT_EQ(w.Kill(7, TRUE) != FALSE, c.endsByItself);
        if (!c.endsByItself) {
            // Ignoring the request, it keeps running with its class lock held
            // and registered, then cleans up after itself.
            EXPECT_TRUE(w.IsAlive());
            EXPECT_EQ(w.kills.load(), 0);
            EXPECT_EQ(CThread::GetClassLockCount(L"CTestWorker"), 1);
            w.Release();
        }
        EXPECT_TRUE(WaitEnded(h));
        EXPECT_TRUE(w.jobReturned.load());
        EXPECT_EQ(w.kills.load(), c.endsByItself ? 1 : 0);
        EXPECT_EQ(w.GetExitCode(), c.endsByItself ? 7u : 0u);
        EXPECT_FALSE(w.IsAlive());
        EXPECT_EQ(w.GetActivityStatus(), THREAD_RESET);
        EXPECT_EQ(CThread::GetClassLockCount(L"CTestWorker"), 0);
    }
}

TEST(Thread, DestroyingAWorkerThatIgnoresTheStopWaitsForIt)
{
    // The host's destructor runs before the subclass's members go: the job,
    // which reads them, ends by itself before the memory is released.
    g_jobsReturned = 0;
    auto* w = new CThreadHost<CTestWorker>(Job::UntilReleased);
    w->SetKillWait(100);
    w->Start();
    ASSERT_TRUE(w->WaitJobStarted());
    HANDLE h = w->OpenThreadHandle();
    CTestWorker* pWorker = w;
    std::thread releaser([pWorker] {
        ::Sleep(400);
        pWorker->Release();
    });
    delete w;
    releaser.join();
    EXPECT_EQ(g_jobsReturned.load(), 1);
    EXPECT_EQ(::WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    ::CloseHandle(h);
    EXPECT_EQ(CThread::GetClassLockCount(L"CTestWorker"), 0);
}

// Past the kill wait and the destruction wait, a worker that still runs would
// go on in freed memory: the destructor ends the process instead, with
// ERROR_TIMEOUT, and returns to nobody. (Run in a child process.)
TEST(ThreadDeathTest, DestroyingAWorkerHeldPastBothWaitsEndsTheProcess)
{
    EXPECT_EXIT(
        {
            auto* w = new CThreadHost<CTestWorker>(Job::UntilReleased);
            w->SetKillWait(100);
            w->SetDestroyWait(200);
            w->Start();
            if (!w->WaitJobStarted()) ::ExitProcess(2);
            delete w;
            // Not reached: the object would be gone with its thread running.
            ::ExitProcess(3);
        },
        ::testing::ExitedWithCode(ERROR_TIMEOUT), "");
}

TEST(Thread, DestroyingARunningWorkerEndsItWithoutALateCallback)
{
    HWND hWnd = MakeCallbackWindow();
    ASSERT_NE(hWnd, nullptr);
    struct Case {
        Job job;
        int callbacksDuringDestruction;
    } cases[] = {
        {Job::UntilStopAsked, 0},
        // Blocked in SendMessage to the destroying thread: the wait handles it.
        {Job::ReportEndBySend, 1},
    };
    for (const Case& c : cases) {
        g_callbacks = 0;
        g_jobsReturned = 0;
        auto* w = new CThreadHost<CTestWorker>(c.job);
        w->hCallbackWnd = hWnd;
        w->Start();
        ASSERT_TRUE(w->WaitJobStarted());
        HANDLE h = w->OpenThreadHandle();
        delete w;
        // The job ended by itself (not terminated) before the object was gone.
        EXPECT_EQ(g_jobsReturned.load(), 1);
        EXPECT_EQ(::WaitForSingleObject(h, 0), WAIT_OBJECT_0);
        ::CloseHandle(h);
        EXPECT_EQ(g_callbacks.load(), c.callbacksDuringDestruction);
        PumpMessages();
        EXPECT_EQ(g_callbacks.load(), c.callbacksDuringDestruction);
        EXPECT_EQ(CThread::GetClassLockCount(L"CTestWorker"), 0);
    }
    ::DestroyWindow(hWnd);
}

// Whatever a worker's job throws ends that thread alone, never the process:
// the thread ends with THREAD_EXIT_EXCEPTION, the class lock its job held is
// given up (a worker of the same class waiting for it goes on), and the object
// can be started again.
TEST(Thread, AJobThatThrowsEndsItsThreadAloneAndGivesItsClassLockUp)
{
    void (*const throwers[])() = {
        [] { throw std::bad_alloc(); },
        [] { throw new CThreadException(nullptr, CString(L"作业失败"), THREAD_ERR_POST); },
        [] { throw std::runtime_error("disk I/O error"); },
        [] { throw 42; },
    };
    for (void (*raise)() : throwers) {
        CThreadHost<CTestWorker> failing(Job::ThrowWhenReleased, L"CSharedClass");
        CThreadHost<CTestWorker> waiting(Job::Quick, L"CSharedClass");
        failing.raise = raise;
        failing.Start();
        ASSERT_TRUE(failing.WaitJobStarted());
        HANDLE h = failing.OpenThreadHandle();
        // Registered beside the failing one, it waits for the lock that one holds.
        waiting.Start();
        EXPECT_EQ(CThread::GetClassLockCount(L"CSharedClass"), 2);
        ASSERT_TRUE(waiting.WaitForActivityStatus(THREAD_RUNNING, 200));
        EXPECT_EQ(waiting.jobs.load(), 0);
        failing.Release();
        EXPECT_TRUE(WaitEnded(h));
        EXPECT_FALSE(failing.jobReturned.load());
        EXPECT_EQ(failing.GetExitCode(), THREAD_EXIT_EXCEPTION);
        EXPECT_FALSE(failing.IsAlive());
        EXPECT_EQ(failing.GetActivityStatus(), THREAD_RESET);
        DWORD code = 0;
        EXPECT_TRUE(waiting.Stop(code, 100)) << "the lock of the failed job was kept";
        EXPECT_EQ(waiting.jobs.load(), 1);
        EXPECT_EQ(CThread::GetClassLockCount(L"CSharedClass"), 0);

        // Started again, the same object runs its job as before.
        failing.SetJob(Job::Quick);
        failing.CloseGate();
        failing.Start();
        HANDLE hAgain = failing.OpenThreadHandle();
        failing.OpenGate();
        EXPECT_TRUE(WaitEnded(hAgain));
        EXPECT_EQ(failing.GetExitCode(), 0u);
        EXPECT_EQ(failing.jobs.load(), 2);
        EXPECT_TRUE(failing.jobReturned.load());
        EXPECT_EQ(CThread::GetClassLockCount(L"CSharedClass"), 0);
    }
}

TEST(Thread, TwoWorkersOfOneClassNeverOverlap)
{
    std::atomic<int> inside{0}, maxInside{0};
    CThreadHost<CTestWorker> a(Job::UntilReleased, L"CSharedClass");
    CThreadHost<CTestWorker> b(Job::UntilReleased, L"CSharedClass");
    CThreadHost<CTestWorker> other(Job::UntilReleased, L"COtherClass");
    for (CTestWorker* w : {&a, &b}) {
        w->pInside = &inside;
        w->pMaxInside = &maxInside;
    }
    a.Start();
    ASSERT_TRUE(a.WaitJobStarted());
    b.Start();
    other.Start();
    EXPECT_EQ(CThread::GetClassLockCount(L"CSharedClass"), 2);
    EXPECT_EQ(CThread::GetClassLockCount(L"COtherClass"), 1);
    // Another class's lock is its own: that job runs while a holds the shared one.
    EXPECT_TRUE(other.WaitJobStarted());
    ASSERT_TRUE(b.WaitForActivityStatus(THREAD_RUNNING, 200));
    ::Sleep(200);  // room for b to get as far as it can
    EXPECT_EQ(b.jobs.load(), 0);
    b.Release();
    a.Release();
    other.Release();
    DWORD code = 0;
    EXPECT_TRUE(a.Stop(code, -1));
    EXPECT_TRUE(b.Stop(code, -1));
    EXPECT_TRUE(other.Stop(code, -1));
    EXPECT_EQ(a.jobs.load() + b.jobs.load(), 2);
    EXPECT_EQ(maxInside.load(), 1);
    EXPECT_EQ(CThread::GetClassLockCount(L"CSharedClass"), 0);
}

TEST(ThreadException, ReportsItsMessageOrTheGivenResourceText)
{
    MessageBoxWatcher boxes;
    CThreadException e(nullptr, CString(L"线程失败"), THREAD_ERR_POST);
    EXPECT_EQ(e.ReportError(MB_OK), IDOK);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, L"线程失败");
    EXPECT_EQ(e.GetErrorCode(), THREAD_ERR_POST);
}

TEST(Thread, FormatSystemMessageGivesTheSystemText)
{
    EXPECT_FALSE(CThread::FormatSystemMessage(ERROR_FILE_NOT_FOUND).IsEmpty());
    EXPECT_TRUE(CThread::FormatSystemMessage(0x2FFFFFFF).IsEmpty());
}

}  // namespace
