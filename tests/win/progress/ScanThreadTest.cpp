#include <gtest/gtest.h>

#include <functional>

#include <cstring>
#include <string>
#include <vector>

#include "AppStartFixture.h"
#include "Engine.h"
#include "Helpers.h"
#include "ProgressDlg.h"
#include "ScanThread.h"
#include "Thread.h"
#include "WinTestSupport.h"
#include "resource.h"

namespace {

// Records every WM_SCAN_FINISHED that reaches it.
struct FinishedLog {
    std::vector<std::pair<WPARAM, LPARAM>> calls;
    BOOL cancelledWhenFinished = FALSE;
};

LRESULT CALLBACK NotifyProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SCAN_FINISHED) {
        FinishedLog* log = reinterpret_cast<FinishedLog*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
        log->calls.emplace_back(wParam, lParam);
        return 0;
    }
    return ::DefWindowProcW(hWnd, message, wParam, lParam);
}

// What one scan showed, sampled while the main thread waited for its end.
struct ScanView {
    std::vector<std::wstring> titles, statuses, notes;
    bool sawSnake = false;
    bool Has(const std::vector<std::wstring>& v, const std::wstring& s) const
    {
        for (const std::wstring& x : v)
            if (x == s) return true;
        return false;
    }
};

// Every text the dialog receives while a scan runs, seen on the main thread.
ScanView* g_pView = nullptr;
HWND g_hDialog = nullptr;
// Runs when a status text arrives: inside the worker's call, so the worker
// waits until it returns.
std::function<void()> g_onStatus;

LRESULT CALLBACK RecordTexts(int code, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT* cwp = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && g_pView && cwp->message == WM_SETTEXT && cwp->lParam) {
        std::wstring text = reinterpret_cast<LPCWSTR>(cwp->lParam);
        ScanView& v = *g_pView;
        auto add = [&v](std::vector<std::wstring>& list, const std::wstring& t) {
            if (!v.Has(list, t)) list.push_back(t);
        };
        if (cwp->hwnd == g_hDialog) {
            add(v.titles, text);
        } else if (::GetParent(cwp->hwnd) == g_hDialog) {
            int id = ::GetDlgCtrlID(cwp->hwnd);
            if (id == IDC_PROGRESS_STATUS) {
                add(v.statuses, text);
                v.sawSnake = v.sawSnake || GetProgressDlgHolder().m_pDlg->GetBar().IsSnake();
                if (g_onStatus) g_onStatus();
            }
            if (id == IDC_PROGRESS_NOTE) add(v.notes, text);
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

int CountRootRows(char drive, uint32_t rootId)
{
    struct Counter {
        int n = 0;
    } counter;
    ListFolder(drive, rootId, 0, [](int count, int, void* u) { static_cast<Counter*>(u)->n = count; },
               [](const FileRow*, int, bool, void*) { return true; }, [](void*) {}, 0, "", false, &counter);
    return counter.n;
}

// The rows of the root's sub-folder of that name (the 9,950 files of "m" on X).
int CountFolderRows(char drive, uint32_t rootId, const wchar_t* name)
{
    struct Finder {
        const wchar_t* name;
        uint64_t id = 0;
    } finder{name};
    ListFolder(drive, rootId, 0, [](int, int, void*) {},
               [](const FileRow* row, int, bool, void* u) {
                   Finder* f = static_cast<Finder*>(u);
                   if (row->fn && wcscmp(row->fn, f->name) == 0) f->id = row->id;
                   return true;
               },
               [](void*) {}, 0, "", false, &finder);
    if (!finder.id) return 0;
    return CountRootRows(drive, (uint32_t)finder.id);
}

class ScanThreadTest : public AppStartFixture {
protected:
    void SetUp() override
    {
        m_pFrame = Start();
        ASSERT_NE(m_pFrame, nullptr);
        ASSERT_NE(m_pFrame->m_pScanThread, nullptr);
        ASSERT_TRUE(InitScanDatabase(0));
        m_hDlg = GetProgressDlgHolder().m_pDlg->m_hWnd;
        WNDCLASSW wc = {};
        wc.lpfnWndProc = NotifyProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ScanNotifyTarget";
        ::RegisterClassW(&wc);
        m_hNotify = ::CreateWindowExW(0, L"ScanNotifyTarget", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                      nullptr);
        ::SetWindowLongPtrW(m_hNotify, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&m_log));
        VolumeRecord records[26] = {};
        int count = 0;
        ASSERT_TRUE(EnumerateVolumes(records, &count));
        for (int i = 0; i < count; ++i) {
            if (records[i].driveLetter == 'X') m_ntfs = records[i];
            if (records[i].driveLetter == 'Y') m_fat = records[i];
        }
        ASSERT_TRUE(m_ntfs.valid && m_ntfs.isNTFS);
        ASSERT_TRUE(m_fat.valid && !m_fat.isNTFS);
    }
    void TearDown() override
    {
        if (m_pFrame && theApp.m_pMainWnd) Close();
        ::DestroyWindow(m_hNotify);
    }
    CScanThread& Thread() { return *m_pFrame->m_pScanThread; }

    // Starts a scan and pumps until WM_SCAN_FINISHED came and the worker ended;
    // onSample runs at every round with the dialog's texts recorded.
    template <class F>
    ScanView RunScan(VolumeRecord* pVolume, bool bDeep, F onSample)
    {
        ScanView view;
        g_pView = &view;
        g_hDialog = m_hDlg;
        HHOOK hHook = ::SetWindowsHookExW(WH_CALLWNDPROC, RecordTexts, nullptr, ::GetCurrentThreadId());
        size_t before = m_log.calls.size();
        Thread().SetNotifyWindow(m_hNotify);
        Thread().SetVolume(pVolume, bDeep);
        Thread().Start();
        DWORD until = ::GetTickCount() + 120000;
        while ((m_log.calls.size() == before || Thread().IsAlive()) && ::GetTickCount() < until) {
            PumpMessages();
            onSample(view);
            ::Sleep(1);
        }
        ::UnhookWindowsHookEx(hHook);
        g_pView = nullptr;
        EXPECT_FALSE(Thread().IsAlive());
        EXPECT_EQ(m_log.calls.size(), before + 1);
        return view;
    }
    ScanView RunScan(VolumeRecord* pVolume, bool bDeep)
    {
        return RunScan(pVolume, bDeep, [](ScanView&) {});
    }

    CMainFrame* m_pFrame = nullptr;
    HWND m_hDlg = nullptr;
    HWND m_hNotify = nullptr;
    FinishedLog m_log;
    VolumeRecord m_ntfs = {};
    VolumeRecord m_fat = {};
};

// A status line of the format with the units done and the total filled in.
bool MatchesStatus(const std::wstring& status, const wchar_t* format, uint64_t total)
{
    unsigned long long done = 0, shownTotal = 0;
    std::wstring pattern = format;
    for (size_t p; (p = pattern.find(L"%I64u")) != std::wstring::npos;) pattern.replace(p, 5, L"%llu");
    if (swscanf(status.c_str(), pattern.c_str(), &done, &shownTotal) != 2) return false;
    return shownTotal == total && done <= total && CString(FormatString(format, done, total)) == status.c_str();
}

}  // namespace

TEST_F(ScanThreadTest, QuickAndDeepScansShowTheirStatusAndNote)
{
    struct Case {
        VolumeRecord* volume;
        bool deep;
        const wchar_t* title;
        const wchar_t* format;
        const wchar_t* note;
    } cases[] = {
        {&m_ntfs, false, L"快速扫描", CScanThread::kNtfsQuickFormat, CScanThread::kQuickNote},
        {&m_ntfs, true, L"深度扫描", CScanThread::kDeepFormat, CScanThread::kDeepNote},
        {&m_fat, true, L"深度扫描", CScanThread::kDeepFormat, CScanThread::kDeepNote},
    };
    for (const Case& c : cases) {
        ScanView view = RunScan(c.volume, c.deep);
        EXPECT_EQ(m_log.calls.back().first, (WPARAM)SCAN_RESULT_DONE);
        EXPECT_EQ(m_log.calls.back().second, (LPARAM)c.volume->driveLetter);
        EXPECT_TRUE(view.Has(view.titles, c.title)) << c.deep;
        EXPECT_TRUE(view.Has(view.notes, c.note)) << c.deep;
        int steps = 0;
        for (const std::wstring& s : view.statuses) steps += MatchesStatus(s, c.format, CScanThread::GetTotal());
        EXPECT_GT(steps, 0) << c.deep;
        EXPECT_FALSE(view.sawSnake);
        EXPECT_FALSE(::IsWindowVisible(m_hDlg));
        EXPECT_TRUE(::IsWindowEnabled(m_pFrame->m_hWnd));
        EXPECT_EQ(CThread::GetClassLockCount(L"CScanThread"), 0);
    }
    // The NTFS quick scan counts master file table records: over 10,000 here.
    EXPECT_GT(CountRootRows('X', 5), 0);
    // A deep note is two lines, the second indented.
    EXPECT_NE(std::wstring(CScanThread::kDeepNote).find(L"\r\n      请静待"), std::wstring::npos);
}

TEST_F(ScanThreadTest, FatQuickScanAnimatesAndNamesTheFolder)
{
    ScanView view = RunScan(&m_fat, false);
    EXPECT_EQ(m_log.calls.back().first, (WPARAM)SCAN_RESULT_DONE);
    EXPECT_TRUE(view.Has(view.titles, L"快速扫描"));
    EXPECT_TRUE(view.sawSnake);
    int folders = 0;
    for (const std::wstring& s : view.statuses) folders += s.rfind(L"当前文件: ", 0) == 0 && s.size() > 6;
    EXPECT_GT(folders, 0);
    EXPECT_TRUE(view.Has(view.notes, CScanThread::kQuickNote));
    EXPECT_GT(CountRootRows('Y', m_fat.rootId), 0);
    EXPECT_FALSE(::IsWindowVisible(m_hDlg));
}

TEST_F(ScanThreadTest, CancelKeepsTheRowsFoundAndTheNextScanRunsUncancelled)
{
    RunScan(&m_ntfs, false);
    int fullRows = CountFolderRows('X', 5, L"m");
    ASSERT_GT(fullRows, 0);

    // Cancel once the bar is a third along, asked while the worker waits for
    // its status text to be shown: the scan cannot run to its end before the
    // answer, however fast it has become.
    bool bAsked = false;
    {
        MessageBoxWatcher yes(IDYES);
        g_onStatus = [&] {
            if (!bAsked && ::IsWindowVisible(m_hDlg) && GetProgressDlgHolder().m_pDlg->GetBar().GetPos() >= 30) {
                bAsked = true;
                ::SendMessageW(m_hDlg, WM_COMMAND, IDCANCEL, 0);
            }
        };
        RunScan(&m_ntfs, false);
        g_onStatus = nullptr;
        ASSERT_TRUE(bAsked);
        ASSERT_EQ(yes.Boxes().size(), 1u);
        EXPECT_EQ(yes.Boxes()[0].text, L"确定要终止扫描吗?");
    }
    EXPECT_EQ(m_log.calls.back().first, (WPARAM)SCAN_RESULT_DONE);
    int partRows = CountFolderRows('X', 5, L"m");
    EXPECT_GT(partRows, 0);
    EXPECT_LT(partRows, fullRows);
    EXPECT_TRUE(::IsWindowEnabled(m_pFrame->m_hWnd));

    // The next scan clears the flag at its start and runs to the end.
    ScanView view = RunScan(&m_ntfs, false);
    EXPECT_FALSE(ProgressIsCancelled());
    EXPECT_EQ(CountFolderRows('X', 5, L"m"), fullRows);
    EXPECT_GT(view.statuses.size(), 1u);
}

TEST_F(ScanThreadTest, AVolumeThatCannotBeOpenedIsReportedByItsLetter)
{
    VolumeRecord gone = m_ntfs;
    gone.driveLetter = 'W';  // mapped to an image that does not exist
    VolumeRecord goneFat = m_fat;
    goneFat.driveLetter = 'W';
    VolumeRecord invalid = m_ntfs;
    invalid.valid = 0;
    struct Case {
        VolumeRecord* volume;
        bool deep;
        int result;
    } cases[] = {
        {&gone, false, SCAN_RESULT_OPEN_FAILED},
        {&gone, true, SCAN_RESULT_OPEN_FAILED},
        {&goneFat, false, SCAN_RESULT_OPEN_FAILED},
        {&goneFat, true, SCAN_RESULT_OPEN_FAILED},
        {&invalid, false, SCAN_RESULT_INVALID},
    };
    for (const Case& c : cases) {
        RunScan(c.volume, c.deep);
        EXPECT_EQ(m_log.calls.back().first, (WPARAM)c.result) << c.volume->driveLetter << c.deep;
        EXPECT_EQ(m_log.calls.back().second, (LPARAM)c.volume->driveLetter);
        EXPECT_FALSE(::IsWindowVisible(m_hDlg));
        EXPECT_TRUE(::IsWindowEnabled(m_pFrame->m_hWnd));
    }
    // The main window's handler tells the user, naming the drive.
    MessageBoxWatcher ok(IDOK);
    ::SendMessageW(m_pFrame->m_hWnd, WM_SCAN_FINISHED, SCAN_RESULT_OPEN_FAILED, 'W');
    ::SendMessageW(m_pFrame->m_hWnd, WM_SCAN_FINISHED, SCAN_RESULT_DONE, 'X');
    ASSERT_EQ(ok.Boxes().size(), 1u);
    EXPECT_NE(ok.Boxes()[0].text.find(L"W:"), std::wstring::npos);
}

TEST_F(ScanThreadTest, OnlyTheScanItselfRunningOutOfMemoryIsReportedAsSuch)
{
    // A last error left by something earlier does not make a good scan look cut short.
    SetLastErrorCode(ENGINE_ERR_OUT_OF_MEMORY);
    RunScan(&m_fat, false);
    EXPECT_EQ(m_log.calls.back().first, (WPARAM)SCAN_RESULT_DONE);

    // A scan cut short by memory tells the user that the list shows what was found.
    MessageBoxWatcher ok(IDOK);
    EXPECT_TRUE(CScanThread::ReportResult(SCAN_RESULT_OUT_OF_MEMORY, 'X'));
    EXPECT_FALSE(CScanThread::ReportResult(SCAN_RESULT_DONE, 'X'));
    ASSERT_EQ(ok.Boxes().size(), 1u);
    EXPECT_NE(ok.Boxes()[0].text.find(L"X:"), std::wstring::npos);
    EXPECT_NE(ok.Boxes()[0].text.find(L"内存不足"), std::wstring::npos);
}

TEST_F(ScanThreadTest, ClosingTheFrameStopsTheScanQuietly)
{
    MessageBoxWatcher watcher(IDOK);
    size_t before = m_log.calls.size();
    // Each status the worker shows holds it a little, so that the scan of the
    // small volume is still running when the frame closes.
    ScanView view;
    g_pView = &view;
    g_hDialog = m_hDlg;
    g_onStatus = [] { ::Sleep(20); };
    HHOOK hHook = ::SetWindowsHookExW(WH_CALLWNDPROC, RecordTexts, nullptr, ::GetCurrentThreadId());
    Thread().SetNotifyWindow(m_hNotify);
    Thread().SetVolume(&m_ntfs, true);
    Thread().Start();
    DWORD until = ::GetTickCount() + 30000;
    while (!::IsWindowVisible(m_hDlg) && ::GetTickCount() < until) {
        PumpMessages();
        ::Sleep(1);
    }
    const bool bShown = ::IsWindowVisible(m_hDlg) != FALSE;
    DWORD start = ::GetTickCount();
    Close();
    DWORD took = ::GetTickCount() - start;
    ::UnhookWindowsHookEx(hHook);
    g_onStatus = nullptr;
    g_pView = nullptr;
    ASSERT_TRUE(bShown);
    m_pFrame = nullptr;
    for (int i = 0; i < 50; ++i) {
        PumpMessages();
        ::Sleep(10);
    }
    EXPECT_EQ(m_log.calls.size(), before);  // no late WM_SCAN_FINISHED
    EXPECT_TRUE(watcher.Boxes().empty());
    EXPECT_EQ(CThread::GetClassLockCount(L"CScanThread"), 0);
    EXPECT_LT(took, 10000u);  // stopped at its next step, well inside the wait
}

namespace {

// A worker of the scan thread's class name that holds the class lock until
// released: the frame's scan worker, started after it, waits for the lock at its
// start and so cannot see a stop request.
class CScanLockHolder : public CThread {
public:
    CScanLockHolder()
    {
        m_strClassName = L"CScanThread";
        m_bNotificationMode = TRUE;
        m_bSynchronized = TRUE;
        m_hRelease = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        m_hHolding = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    ~CScanLockHolder() override
    {
        Release();
        Shutdown();
        ::CloseHandle(m_hRelease);
        ::CloseHandle(m_hHolding);
    }
    void Release() { ::SetEvent(m_hRelease); }
    bool WaitHolding() { return ::WaitForSingleObject(m_hHolding, 20000) == WAIT_OBJECT_0; }

protected:
    DWORD ThreadHandler() override { return RunCommandLoop(); }
    void RunJob() override
    {
        Lock();
        ::SetEvent(m_hHolding);
        ::WaitForSingleObject(m_hRelease, 60000);
        Unlock();
    }

private:
    HANDLE m_hRelease;
    HANDLE m_hHolding;
};

// The closing frame gives up on a scan worker that outlasts its wait. That
// worker, once it goes on, talks only to its own frame's dialog (kept
// allocated, its window gone): the next frame's dialog is never shown by it
// and the next frame stays usable.
TEST_F(ScanThreadTest, AWorkerTheClosingFrameGaveUpOnNeverReachesTheNextFrame)
{
    MessageBoxWatcher watcher(IDOK);
    CThreadHost<CScanLockHolder> lockHolder;
    lockHolder.Start();
    ASSERT_TRUE(lockHolder.WaitHolding());

    const size_t finishedBefore = m_log.calls.size();
    CScanThread* pWorker = &Thread();
    pWorker->SetKillWait(300);
    pWorker->SetNotifyWindow(m_hNotify);
    // A FAT32 quick scan shows the progress dialog before anything else.
    pWorker->SetVolume(&m_fat, false);
    pWorker->Start();
    HANDLE hWorker = ::OpenThread(SYNCHRONIZE, FALSE, pWorker->GetThreadId());
    ASSERT_NE(hWorker, nullptr);
    // Inside its job: waiting for the class lock, deaf to the stop.
    ASSERT_TRUE(pWorker->WaitForActivityStatus(THREAD_RUNNING, 200));
    CProgressDlg* pOldDlg = GetProgressDlgHolder().m_pDlg;

    const DWORD closeStart = ::GetTickCount();
    Close();
    EXPECT_LT(::GetTickCount() - closeStart, 10000u);
    EXPECT_EQ(::WaitForSingleObject(hWorker, 0), (DWORD)WAIT_TIMEOUT) << "the worker was to outlast the wait";

    m_pFrame = Start();
    ASSERT_NE(m_pFrame, nullptr);
    CProgressDlg* pNewDlg = GetProgressDlgHolder().m_pDlg;
    ASSERT_NE(pNewDlg, nullptr);
    EXPECT_NE(pNewDlg, pOldDlg);
    // The worker can still reach the old dialog: it is kept, not freed.
    EXPECT_TRUE(GetProgressDlgHolder().Keeps(pOldDlg));

    // Every text the new dialog receives from now on is recorded.
    ScanView view;
    g_pView = &view;
    g_hDialog = pNewDlg->m_hWnd;
    HHOOK hHook = ::SetWindowsHookExW(WH_CALLWNDPROC, RecordTexts, nullptr, ::GetCurrentThreadId());
    lockHolder.Release();
    bool bNewDialogShown = false, bNewFrameDisabled = false;
    const DWORD until = ::GetTickCount() + 60000;
    while (::WaitForSingleObject(hWorker, 0) == WAIT_TIMEOUT && ::GetTickCount() < until) {
        PumpMessages();
        bNewDialogShown = bNewDialogShown || ::IsWindowVisible(pNewDlg->m_hWnd);
        bNewFrameDisabled = bNewFrameDisabled || !::IsWindowEnabled(m_pFrame->m_hWnd);
        ::Sleep(1);
    }
    EXPECT_EQ(::WaitForSingleObject(hWorker, 0), WAIT_OBJECT_0) << "the worker did not end";
    ::CloseHandle(hWorker);
    PumpMessages();
    ::UnhookWindowsHookEx(hHook);
    g_pView = nullptr;
    EXPECT_TRUE(view.titles.empty()) << "the worker set the new dialog's title";
    EXPECT_TRUE(view.statuses.empty()) << "the worker set the new dialog's status";
    EXPECT_FALSE(bNewDialogShown);
    EXPECT_FALSE(bNewFrameDisabled);
    EXPECT_TRUE(::IsWindowEnabled(m_pFrame->m_hWnd));
    EXPECT_EQ(m_log.calls.size(), finishedBefore) << "a stopped scan tells nobody";
    EXPECT_TRUE(watcher.Boxes().empty());
    // The new frame scans as usual.
    RunScan(&m_fat, false);
    EXPECT_EQ(m_log.calls.size(), finishedBefore + 1);
}

}  // namespace
