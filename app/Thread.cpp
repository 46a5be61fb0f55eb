#include "Thread.h"

#include <list>
#include <memory>
#include <new>

#include "CException.h"
#include "ThreadException.h"

IMPLEMENT_DYNAMIC(CThread, CObject)

// One class lock: the critical section every live worker of a class name shares,
// with the number of live workers registered under it.
struct ClassLockRecord {
    CString name;
    CRITICAL_SECTION* section;
    int refCount;
};

namespace {

const wchar_t kAlreadyStarted[] = L"Thread is already started!";
const DWORD kPollMs = 100;

// The process-wide state lock and the class-lock records it guards. Made on first
// use, so a worker started from a static constructor still finds it.
struct ThreadState {
    CRITICAL_SECTION lock;
    std::list<ClassLockRecord> records;

    ThreadState() { ::InitializeCriticalSection(&lock); }
    ~ThreadState()
    {
        for (ClassLockRecord& r : records) {
            ::DeleteCriticalSection(r.section);
            delete r.section;
        }
        records.clear();
        ::DeleteCriticalSection(&lock);
    }
};

ThreadState& State()
{
    static ThreadState state;
    return state;
}

class StateLock {
public:
    StateLock() { ::EnterCriticalSection(&State().lock); }
    ~StateLock() { ::LeaveCriticalSection(&State().lock); }
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;
};

CRITICAL_SECTION* g_pGlobalLock = nullptr;

// Started threads that have not left ThreadProc yet.
std::atomic<int> g_nRunningThreads{0};

}  // namespace

BOOL WaitForThreadEnd(HANDLE hThread, DWORD dwMilliseconds)
{
    DWORD start = ::GetTickCount();
    for (;;) {
        DWORD wait = INFINITE;
        if (dwMilliseconds != INFINITE) {
            DWORD elapsed = ::GetTickCount() - start;
            wait = elapsed >= dwMilliseconds ? 0 : dwMilliseconds - elapsed;
        }
        DWORD r = ::MsgWaitForMultipleObjects(1, &hThread, FALSE, wait, QS_SENDMESSAGE);
        if (r == WAIT_OBJECT_0) return TRUE;
        if (r != WAIT_OBJECT_0 + 1) return FALSE;
        // Only sent messages are handled here: posted ones wait for the caller's loop.
        MSG msg;
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

CThread::CThread(DWORD dwOwner, DWORD dwOwnerParam) : m_dwOwner(dwOwner), m_dwOwnerParam(dwOwnerParam)
{
    Reset();
}

CThread::~CThread()
{
    // The host stopped the thread before the subclass went away.
    StateLock lock;
    if (m_hEvent) ::CloseHandle(m_hEvent);
    if (m_hStopEvent) ::CloseHandle(m_hStopEvent);
    m_hEvent = m_hStopEvent = nullptr;
    Reset();
}

void CThread::Reset()
{
    m_hThread = nullptr;
    m_dwThreadId = 0;
    m_nActivity.store(THREAD_RESET);
    m_pClassLock = nullptr;
    m_nLocksHeld = 0;
    // Without freeing the storage: this runs at a thread's very end too, where
    // an allocation that failed would have nowhere to go.
    m_commands.clear();
}

void CThread::Start()
{
    StateLock lock;
    if (IsAliveNoLock()) throw new CThreadException(this, CString(kAlreadyStarted), THREAD_ERR_ALREADY_STARTED);
    if (m_hThread) {
        // A thread that ended without its own clean-up (terminated elsewhere).
        ::CloseHandle(m_hThread);
        ReleaseClassLock();
    }
    Reset();
    std::deque<UINT>().swap(m_commands);
    m_bStopRequested.store(false);
    if (!m_hStopEvent) {
        m_hStopEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!m_hStopEvent)
            throw new CThreadException(this, FormatSystemMessage(::GetLastError()), THREAD_ERR_EVENT);
    }
    ::ResetEvent(m_hStopEvent);
    if (m_bNotificationMode && !m_hEvent) {
        m_hEvent = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (!m_hEvent) throw new CThreadException(this, FormatSystemMessage(::GetLastError()), THREAD_ERR_EVENT);
    }
    RegisterClassLock();
    // Created suspended: should the first command fail to post, the thread is
    // ended before it ran a single instruction, so it holds nothing.
    m_hThread = ::CreateThread(m_pSA, m_dwStackSize, &CThread::ThreadProc, this, CREATE_SUSPENDED, &m_dwThreadId);
    if (!m_hThread) {
        DWORD err = ::GetLastError();
        ReleaseClassLock();
        Reset();
        throw new CThreadException(this, FormatSystemMessage(err), THREAD_ERR_CREATE);
    }
    ++g_nRunningThreads;
    CString strError;
    if (!PostCommand(CMD_INITIALIZE, strError)) {
        // Suspended since its creation: it never ran, so it holds nothing.
        ::TerminateThread(m_hThread, (DWORD)-1);
        --g_nRunningThreads;
        ::CloseHandle(m_hThread);
        ReleaseClassLock();
        Reset();
        throw new CThreadException(this, strError, THREAD_ERR_POST);
    }
    m_nActivity.store(THREAD_STARTED);
    ::ResumeThread(m_hThread);
}

HANDLE CThread::RequestStop()
{
    m_bStopRequested.store(true);
    if (m_hStopEvent) ::SetEvent(m_hStopEvent);
    if (!m_hThread) return nullptr;
    HANDLE hWait = nullptr;
    ::DuplicateHandle(::GetCurrentProcess(), m_hThread, ::GetCurrentProcess(), &hWait, SYNCHRONIZE, FALSE, 0);
    return hWait;
}

BOOL CThread::Stop(DWORD& dwExitCode, int nTimeOut)
{
    HANDLE hWait = nullptr;
    {
        StateLock lock;
        if (!IsAliveNoLock()) {
            if (m_hThread) {
                UpdateExitCode();
                ::CloseHandle(m_hThread);
                ReleaseClassLock();
            }
            dwExitCode = m_dwExitCode;
            Reset();
            return TRUE;
        }
        CString strError;
        if (!PostCommand(CMD_STOP, strError)) {
            dwExitCode = m_dwExitCode;
            throw new CThreadException(this, strError, THREAD_ERR_POST);
        }
        hWait = RequestStop();
    }
    // The worker's own OnExit closes m_hThread, so the wait uses a duplicate.
    if (hWait) {
        WaitForThreadEnd(hWait, nTimeOut < 0 ? INFINITE : (DWORD)nTimeOut * kPollMs);
        ::CloseHandle(hWait);
    }
    StateLock lock;
    IsAliveNoLock();
    dwExitCode = m_dwExitCode;
    return m_dwExitCode != STILL_ACTIVE;
}

BOOL CThread::Kill(DWORD dwExitCode, BOOL /*bQuiet*/)
{
    HANDLE hWait = nullptr;
    {
        StateLock lock;
        if (!IsAliveNoLock() && !m_hThread) {
            m_dwExitCode = dwExitCode;
            Reset();
            return TRUE;
        }
        CString strIgnored;
        PostCommand(CMD_STOP, strIgnored);
        hWait = RequestStop();
    }
    if (hWait) {
        WaitForThreadEnd(hWait, m_dwKillWait);
        ::CloseHandle(hWait);
    }
    return FinishKill(dwExitCode);
}

BOOL CThread::FinishKill(DWORD dwExitCode)
{
    {
        StateLock lock;
        if (m_hThread) {
            // Still running after the wait: it keeps its handle and its class
            // lock, and releases both itself when its job returns.
            if (IsAliveNoLock()) return FALSE;
            // Ended without its own clean-up (ended from outside).
            UpdateExitCode();
            ::CloseHandle(m_hThread);
            ReleaseClassLock();
            Reset();
        }
        m_dwExitCode = dwExitCode;
    }
    OnKill();
    return TRUE;
}

BOOL CThread::Shutdown() noexcept
{
    try {
        return Kill(0, TRUE);
    } catch (CException* e) {
        e->Delete();
    }
    return !IsAlive();
}

void CThread::StopForDestruction() noexcept
{
    if (Shutdown()) return;
    HANDLE hWait = nullptr;
    {
        StateLock lock;
        hWait = RequestStop();
    }
    bool bEnded = true;
    if (hWait) {
        bEnded = WaitForThreadEnd(hWait, m_dwDestroyWait) != FALSE;
        ::CloseHandle(hWait);
    }
    if (bEnded) return;
    // The object is going and its thread still runs in it; terminating only the
    // thread could leave the heap or a class lock held for ever. Ending the
    // process stops every thread first, before anything more is freed.
    ::OutputDebugStringW(L"A worker thread outlasted the destruction of its object: the program ends\n");
    ::TerminateProcess(::GetCurrentProcess(), ERROR_TIMEOUT);
}

int CThread::GetRunningThreadCount() { return g_nRunningThreads.load(); }

DWORD WINAPI CThread::ThreadProc(LPVOID pParam)
{
    CThread* pThis = static_cast<CThread*>(pParam);
    DWORD result = 0;
    try {
        result = pThis->ThreadHandler();
    } catch (...) {
        result = pThis->OnHandlerException();
        // A lock kept by the throw would hold every later worker of the class.
        while (pThis->m_nLocksHeld > 0) pThis->Unlock();
    }
    pThis->OnExit(result);
    // Nothing of the object is touched after this.
    --g_nRunningThreads;
    return result;
}

DWORD CThread::OnHandlerException() noexcept
{
    CString reason;
    AfxDescribeCurrentException(reason);
    try {
        ::OutputDebugStringW(L"A worker thread's handler threw: " + reason + L"\n");
    } catch (...) {
    }
    return THREAD_EXIT_EXCEPTION;
}

void CThread::OnExit(DWORD dwResult)
{
    StateLock lock;
    ReleaseClassLock();
    if (m_hThread) ::CloseHandle(m_hThread);
    Reset();
    m_dwExitCode = dwResult;
}

DWORD CThread::RunCommandLoop()
{
    for (;;) {
        UINT nCommand = CMD_NONE;
        WaitForNotification(nCommand, INFINITE);
        switch (nCommand) {
        case CMD_INITIALIZE:
            // Behind whatever is already queued, so that a pause posted right
            // after Start holds the job back.
            if (m_bNotificationMode && m_hEvent) {
                StateLock lock;
                m_commands.push_back(CMD_RUN);
            }
            break;
        case CMD_RUN:
            if (m_nActivity.load() == THREAD_PAUSED) break;
            m_nActivity.store(THREAD_RUNNING);
            RunJob();
            return 0;
        case CMD_PAUSE:
            m_nActivity.store(THREAD_PAUSED);
            break;
        case CMD_CONTINUE:
            if (m_nActivity.load() == THREAD_PAUSED) {
                m_nActivity.store(THREAD_CONTINUING);
                PushFrontCommand(CMD_RUN);
            }
            break;
        case CMD_STOP:
            return 0;
        default:
            break;
        }
        if (nCommand == CMD_NONE && !m_hEvent) return 0;  // not command-driven: nothing to wait for
    }
}

BOOL CThread::PostCommand(UINT nCommand, CString& strError)
{
    strError.Empty();
    if (!m_bNotificationMode || !m_hEvent || nCommand == CMD_NONE) return TRUE;
    if (!m_commands.empty() && m_commands.back() == nCommand) return TRUE;
    try {
        m_commands.push_back(nCommand);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    if (!::SetEvent(m_hEvent)) {
        strError = FormatSystemMessage(::GetLastError());
        return FALSE;
    }
    return TRUE;
}

void CThread::PostCommandOrThrow(UINT nCommand)
{
    StateLock lock;
    if (!m_hThread) return;
    CString strError;
    if (!PostCommand(nCommand, strError)) throw new CThreadException(this, strError, THREAD_ERR_POST);
}

BOOL CThread::PushFrontCommand(UINT nCommand)
{
    StateLock lock;
    if (!m_hThread || !m_bNotificationMode || nCommand == CMD_NONE) return FALSE;
    try {
        m_commands.push_front(nCommand);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    return TRUE;
}

BOOL CThread::PopCommand(UINT& nCommand)
{
    StateLock lock;
    nCommand = CMD_NONE;
    if (!m_bNotificationMode || !m_hEvent || m_commands.empty()) return FALSE;
    nCommand = m_commands.front();
    m_commands.pop_front();
    return TRUE;
}

void CThread::ClearCommands()
{
    StateLock lock;
    std::deque<UINT>().swap(m_commands);
}

void CThread::WaitForNotification(UINT& nCommand, DWORD dwTimeOut)
{
    nCommand = CMD_NONE;
    if (!m_bNotificationMode || !m_hEvent) return;
    for (;;) {
        if (PopCommand(nCommand)) return;
        DWORD r = ::WaitForSingleObject(m_hEvent, dwTimeOut);
        if (r == WAIT_TIMEOUT) {
            nCommand = CMD_TIMEOUT;
            return;
        }
        if (r != WAIT_OBJECT_0) {
            // The event is closed only after the thread ended; a failed wait is
            // taken as a stop rather than spinning.
            nCommand = CMD_STOP;
            return;
        }
    }
}

BOOL CThread::IsAliveNoLock()
{
    if (!m_hThread) return FALSE;
    DWORD code = 0;
    if (!::GetExitCodeThread(m_hThread, &code)) return FALSE;
    m_dwExitCode = code;
    return code == STILL_ACTIVE;
}

BOOL CThread::IsAlive()
{
    StateLock lock;
    return IsAliveNoLock();
}

void CThread::UpdateExitCode()
{
    DWORD code = 0;
    if (m_hThread && ::GetExitCodeThread(m_hThread, &code)) m_dwExitCode = code;
}

DWORD CThread::GetExitCode()
{
    StateLock lock;
    UpdateExitCode();
    return m_dwExitCode;
}

BOOL CThread::WaitForActivityStatus(ThreadActivity nWanted, int nRounds)
{
    for (int i = 0; m_nActivity.load() != nWanted && (nRounds < 0 || i < nRounds); ++i) {
        {
            StateLock lock;
            if (!m_hThread) break;
        }
        ::Sleep(kPollMs);
    }
    return m_nActivity.load() == nWanted;
}

BOOL CThread::WaitForStopRequest(DWORD dwMilliseconds)
{
    if (m_bStopRequested.load()) return TRUE;
    if (!m_hStopEvent) {
        ::Sleep(dwMilliseconds);
        return m_bStopRequested.load();
    }
    ::WaitForSingleObject(m_hStopEvent, dwMilliseconds);
    return m_bStopRequested.load();
}

BOOL CThread::SetPriority(int nPriority)
{
    StateLock lock;
    return m_hThread ? ::SetThreadPriority(m_hThread, nPriority) : FALSE;
}

int CThread::GetPriority()
{
    StateLock lock;
    return m_hThread ? ::GetThreadPriority(m_hThread) : THREAD_PRIORITY_ERROR_RETURN;
}

void CThread::SetSecurityAttributes(const SECURITY_ATTRIBUTES* pSA)
{
    if (!pSA) {
        m_pSA = nullptr;
        return;
    }
    m_sa.nLength = pSA->nLength;
    m_sa.lpSecurityDescriptor = pSA->lpSecurityDescriptor;
    m_sa.bInheritHandle = pSA->bInheritHandle;
    m_pSA = &m_sa;
}

void CThread::GetSecurityAttributes(SECURITY_ATTRIBUTES* pSA) const
{
    if (!pSA) return;
    pSA->nLength = m_sa.nLength;
    pSA->lpSecurityDescriptor = m_sa.lpSecurityDescriptor;
    pSA->bInheritHandle = m_sa.bInheritHandle;
}

BOOL CThread::FindClassLock()
{
    for (ClassLockRecord& r : State().records) {
        if (r.name == m_strClassName) {
            m_pClassLock = &r;
            return TRUE;
        }
    }
    return FALSE;
}

void CThread::RegisterClassLock()
{
    if (!m_bSynchronized) return;
    if (FindClassLock()) {
        ++m_pClassLock->refCount;
        return;
    }
    // Nothing is left behind when memory runs out on the way.
    std::list<ClassLockRecord> added;
    added.push_back(ClassLockRecord{m_strClassName, nullptr, 1});
    std::unique_ptr<CRITICAL_SECTION> section(new CRITICAL_SECTION);
    ::InitializeCriticalSection(section.get());
    added.back().section = section.release();
    State().records.splice(State().records.end(), added);
    m_pClassLock = &State().records.back();
}

void CThread::ReleaseClassLock()
{
    if (!m_bSynchronized || !m_pClassLock) return;
    ClassLockRecord* record = m_pClassLock;
    m_pClassLock = nullptr;
    if (record->refCount >= 2) {
        --record->refCount;
        return;
    }
    ::DeleteCriticalSection(record->section);
    delete record->section;
    State().records.remove_if([record](const ClassLockRecord& r) { return &r == record; });
}

void CThread::Lock()
{
    CRITICAL_SECTION* section = nullptr;
    {
        StateLock lock;
        if (m_bSynchronized && m_pClassLock) section = m_pClassLock->section;
    }
    if (!section) return;
    ::EnterCriticalSection(section);
    if (::GetCurrentThreadId() == m_dwThreadId) ++m_nLocksHeld;
}

void CThread::Unlock()
{
    CRITICAL_SECTION* section = nullptr;
    {
        StateLock lock;
        if (m_bSynchronized && m_pClassLock) section = m_pClassLock->section;
    }
    if (!section) return;
    if (::GetCurrentThreadId() == m_dwThreadId && m_nLocksHeld > 0) --m_nLocksHeld;
    ::LeaveCriticalSection(section);
}

int CThread::GetClassLockCount(LPCWSTR lpszClassName)
{
    StateLock lock;
    for (const ClassLockRecord& r : State().records)
        if (r.name == lpszClassName) return r.refCount;
    return 0;
}

CString CThread::FormatSystemMessage(DWORD dwError)
{
    LPWSTR buffer = nullptr;
    DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                               nullptr, dwError, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), (LPWSTR)&buffer, 0,
                               nullptr);
    CString text;
    if (n && buffer) text = CString(buffer, (int)n);
    if (buffer) ::LocalFree(buffer);
    return text;
}

void CThread::CreateGlobalLock()
{
    if (g_pGlobalLock) return;
    g_pGlobalLock = new CRITICAL_SECTION;
    ::InitializeCriticalSection(g_pGlobalLock);
}

void CThread::EnterGlobalLock()
{
    if (g_pGlobalLock) ::EnterCriticalSection(g_pGlobalLock);
}

void CThread::LeaveGlobalLock()
{
    if (g_pGlobalLock) ::LeaveCriticalSection(g_pGlobalLock);
}

void CThread::DeleteGlobalLock()
{
    if (!g_pGlobalLock) return;
    ::DeleteCriticalSection(g_pGlobalLock);
    delete g_pGlobalLock;
    g_pGlobalLock = nullptr;
}
