#pragma once

#include <windows.h>

#include <atomic>
#include <deque>

#include "CObject.h"
#include "CString.h"

// Commands that travel through a worker's queue.
enum ThreadCommand : UINT {
    CMD_NONE = 0,        // nothing was taken; never queued
    CMD_TIMEOUT = 1,     // WaitForNotification's time-out passed; never queued
    CMD_INITIALIZE = 2,  // posted by Start once the thread exists
    CMD_RUN = 3,         // run the worker's job once, then end the loop
    CMD_PAUSE = 4,
    CMD_CONTINUE = 5,
    CMD_USER = 6,
    CMD_STOP = 7
};

// What the worker is doing; only the command loop writes 2, 3 and 4.
enum ThreadActivity : int {
    THREAD_STARTED = 0,
    THREAD_RESET = 1,
    THREAD_RUNNING = 2,
    THREAD_PAUSED = 3,
    THREAD_CONTINUING = 4
};

// The exit code of a thread whose handler threw: the system's
// ERROR_UNHANDLED_EXCEPTION (574), which MinGW's headers do not name.
const DWORD THREAD_EXIT_EXCEPTION = 574;

struct ClassLockRecord;

// Only CThreadHost can make one: it is what lets a worker class be instantiated.
class CThreadHostKey {
    template <class T>
    friend class CThreadHost;
    CThreadHostKey() = default;
};

// A Win32 worker thread driven by numbered commands on a queue that an auto-reset
// event signals. Objects of one class name can share a class lock, so that two
// workers of the same kind never run their jobs at once.
//
// Ending a worker always asks and never terminates it: Stop and Kill post the
// stop command and raise the stop request that a long job polls
// (IsStopRequested, WaitForStopRequest), then wait a bounded time, handling
// messages sent to this thread meanwhile (the worker may be blocked in
// SendMessage to it). A worker that has not ended by then is left running with
// its class lock registered; it cleans up after itself when it returns. Killing
// a thread could leave the heap lock, the catalogue's transaction or a class
// lock held. Only the destruction of a worker object whose thread outlasts both
// waits ends the process (StopForDestruction): an owner that may give up on a
// worker keeps the object alive instead (the main frame does).
//
// Every worker object is a CThreadHost<Class> (a class deriving from CThread is
// abstract until hosted): the host's destructor stops the thread while the whole
// object still exists, before any subclass member is destroyed.
class CThread : public CObject {
    DECLARE_DYNAMIC(CThread)
public:
    CThread(DWORD dwOwner = 0, DWORD dwOwnerParam = 0);
    ~CThread() override;
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Creates and starts the thread; throws CThreadException* on failure.
    void Start();
    // Asks the thread to stop and waits nTimeOut polls of 100 ms (-1: no limit).
    // FALSE when the thread was still running at the end (exit code 259).
    BOOL Stop(DWORD& dwExitCode, int nTimeOut = -1);
    // Ends the thread: asked, then waited for GetKillWait() ms. TRUE when it
    // ended; FALSE when it is still running (it is never terminated).
    BOOL Kill(DWORD dwExitCode = 0, BOOL bQuiet = TRUE);
    // Stops a live thread the way Kill does and never throws.
    BOOL Shutdown() noexcept;
    // For the host's destructor: Shutdown, then, should the thread still run,
    // waits GetDestroyWait() ms more. A worker still running after that would
    // go on in memory that is being freed: the process is ended there and then
    // (exit code ERROR_TIMEOUT), which stops the worker before anything of it
    // is released.
    void StopForDestruction() noexcept;
    void SetDestroyWait(DWORD dwMilliseconds) { m_dwDestroyWait = dwMilliseconds; }
    DWORD GetDestroyWait() const { return m_dwDestroyWait; }
    // Threads of every CThread that have been started and have not yet left
    // their thread procedure, counting those whose owner gave up on them.
    static int GetRunningThreadCount();

    // Commands.
    BOOL PostCommand(UINT nCommand, CString& strError);
    void PostCommandOrThrow(UINT nCommand);
    void Run() { PostCommandOrThrow(CMD_RUN); }
    void Pause() { PostCommandOrThrow(CMD_PAUSE); }
    void Continue() { PostCommandOrThrow(CMD_CONTINUE); }
    void PostUserCommand() { PostCommandOrThrow(CMD_USER); }
    BOOL PushFrontCommand(UINT nCommand);
    BOOL PopCommand(UINT& nCommand);
    void ClearCommands();
    // On the worker: the next command, or CMD_TIMEOUT when dwTimeOut ms passed.
    void WaitForNotification(UINT& nCommand, DWORD dwTimeOut = INFINITE);

    // Status.
    BOOL IsAlive();
    DWORD GetExitCode();
    ThreadActivity GetActivityStatus() const { return m_nActivity.load(); }
    void SetActivityStatus(ThreadActivity n) { m_nActivity.store(n); }
    BOOL WaitForActivityStatus(ThreadActivity nWanted, int nRounds = -1);
    // Set by Stop, Kill and Shutdown; a long job polls it and returns early.
    bool IsStopRequested() const { return m_bStopRequested.load(); }
    // On the worker: waits up to dwMilliseconds; TRUE when a stop was asked.
    BOOL WaitForStopRequest(DWORD dwMilliseconds);

    // Settings.
    BOOL SetPriority(int nPriority);
    int GetPriority();
    HANDLE GetThreadHandle() const { return m_hThread; }
    DWORD GetThreadId() const { return m_dwThreadId; }
    void SetStackSize(DWORD dwStackSize) { m_dwStackSize = dwStackSize; }
    DWORD GetStackSize() const { return m_dwStackSize; }
    void SetSecurityAttributes(const SECURITY_ATTRIBUTES* pSA);
    void GetSecurityAttributes(SECURITY_ATTRIBUTES* pSA) const;
    void SetOwner(DWORD dwOwner, DWORD dwOwnerParam) { m_dwOwner = dwOwner; m_dwOwnerParam = dwOwnerParam; }
    void GetOwner(DWORD& dwOwner, DWORD& dwOwnerParam) const { dwOwner = m_dwOwner; dwOwnerParam = m_dwOwnerParam; }
    // How long Kill and Shutdown wait for the thread before terminating it.
    void SetKillWait(DWORD dwMilliseconds) { m_dwKillWait = dwMilliseconds; }
    DWORD GetKillWait() const { return m_dwKillWait; }

    // The class lock of this object's class name. A handler that throws while
    // its own thread holds it gives it up at the thread's end.
    void Lock();
    void Unlock();
    // Live threads registered under a class name (0 when there is no record).
    static int GetClassLockCount(LPCWSTR lpszClassName);

    static CString FormatSystemMessage(DWORD dwError);
    // A second process-wide lock, created on demand.
    static void CreateGlobalLock();
    static void EnterGlobalLock();
    static void LeaveGlobalLock();
    static void DeleteGlobalLock();

protected:
    // Implemented by CThreadHost only.
    virtual void HostedBy(const CThreadHostKey&) = 0;
    // The body of the thread; runs on the worker and returns its exit code.
    virtual DWORD ThreadHandler() = 0;
    // Called after Kill (or Shutdown) ended the thread, on the caller.
    virtual void OnKill() {}
    // On the worker, inside the thread procedure's catch: the handler threw
    // (the exception is the one being handled; the class lock is still this
    // thread's). Nothing may leave the thread procedure, or the process would
    // end. Answers the thread's exit code; the default writes the reason to
    // the debug output and answers THREAD_EXIT_EXCEPTION.
    virtual DWORD OnHandlerException() noexcept;
    // The command loop of every worker: 2 queues 3, 3 runs RunJob once (unless
    // paused) and ends the loop, 4 pauses, 5 continues, 7 ends the loop.
    DWORD RunCommandLoop();
    // The worker's job, run by command 3.
    virtual void RunJob() {}

    BOOL m_bNotificationMode = FALSE;
    BOOL m_bSynchronized = FALSE;
    CString m_strClassName;

private:
    static DWORD WINAPI ThreadProc(LPVOID pParam);
    void OnExit(DWORD dwResult);
    void Reset();
    BOOL IsAliveNoLock();
    void UpdateExitCode();
    BOOL FindClassLock();
    void RegisterClassLock();
    void ReleaseClassLock();
    // Posts 7, raises the stop request and answers a handle to wait on (or null).
    HANDLE RequestStop();
    // Handles of threads ended or not, under the state lock: the end of Kill.
    BOOL FinishKill(DWORD dwExitCode);

    ClassLockRecord* m_pClassLock = nullptr;
    int m_nLocksHeld = 0;  // entries of the class lock by this object's own thread
    SECURITY_ATTRIBUTES m_sa = {};
    SECURITY_ATTRIBUTES* m_pSA = nullptr;
    HANDLE m_hThread = nullptr;
    HANDLE m_hEvent = nullptr;
    HANDLE m_hStopEvent = nullptr;  // manual reset: set while a stop is asked
    DWORD m_dwThreadId = 0;
    DWORD m_dwStackSize = 0;
    DWORD m_dwExitCode = (DWORD)-2;
    std::atomic<ThreadActivity> m_nActivity{THREAD_RESET};
    std::atomic<bool> m_bStopRequested{false};
    DWORD m_dwOwner = 0;
    DWORD m_dwOwnerParam = 0;
    DWORD m_dwKillWait = 10000;
    DWORD m_dwDestroyWait = 20000;
    std::deque<UINT> m_commands;
};

// The one way to make a worker object: CThreadHost<CScanThread> scan; or
// new CThreadHost<CScanThread>. Its destructor runs first and stops the thread.
template <class T>
class CThreadHost final : public T {
public:
    using T::T;
    ~CThreadHost() override { this->StopForDestruction(); }

protected:
    void HostedBy(const CThreadHostKey&) override {}
};

// Waits for a thread handle up to dwMilliseconds (INFINITE allowed) while
// handling the messages other threads send to this one; TRUE when it ended.
BOOL WaitForThreadEnd(HANDLE hThread, DWORD dwMilliseconds);
