/*
 * Implements the single progress dialog and the free Progress* functions that any thread uses to
 * drive it. Each Progress* call finds a dialog: the one bound to the calling thread, else the
 * holder's current one. It then runs the member through RunOnDialogThread, which calls it directly
 * on the dialog's thread or sends WM_PROGRESS_CALL from a worker, so the work runs on the main
 * thread while the worker waits. Position calls go through RefreshDue and RefreshFor, which pump
 * messages and repaint at most once per REFRESH_INTERVAL_MS. A confirmed Cancel sets an atomic
 * flag that the operation polls, and ProgressHide ends the operation and re-enables the owner. The
 * expected order is CreateProgressDlg, then Begin, SetMode, Show, the updates, and Hide.
 */
#include "ProgressDlg.h"

#include <algorithm>
#include <climits>

#include "AfxCore.h"
#include "CDataExchange.h"
#include "Helpers.h"
#include "Thread.h"
#include "resource.h"

namespace {

// Show applies these sizes only for modes that have a title; the saving mode uses kSavingHeight
// instead of kDialogHeight.
const int kDialogWidth = 460;
const int kDialogHeight = 200;
const int kSavingHeight = 96;
// Period in milliseconds of the snake animation timer that ApplyMode starts for modes outside its
// list.
const UINT kAnimationInterval = 50;
// Upper bound on the messages that PumpWaitingMessages handles in one pump.
const int kMaxPumpedMessages = 10000;
const wchar_t kCancelText[] = L"取消(&C)";
const wchar_t kWorkingText[] = L"正在处理...";

// The dialog this thread's worker job is bound to, if any.
thread_local CProgressDlg* t_pBoundDlg = nullptr;

// Null means GetTickCount; SetTickSource installs another clock.
CProgressDlg::TickSource s_pfnTicks = nullptr;

// Callers subtract these DWORD values as unsigned numbers, so a difference stays right across the
// 49-day wrap of GetTickCount.
DWORD Ticks() { return s_pfnTicks ? s_pfnTicks() : ::GetTickCount(); }

// A thread's binding wins over the holder, so a bound worker keeps its own dialog after the holder
// has moved on to a new one.
CProgressDlg* Dlg() { return t_pBoundDlg ? t_pBoundDlg : GetProgressDlgHolder().m_pDlg; }

// Runs a progress operation on the dialog's thread; nothing without a dialog.
template <class F>
void OnDialog(F&& fn)
{
    CProgressDlg* pDlg = Dlg();
    if (!pDlg) return;
    // The lambda refers to fn and pDlg on this stack frame; that holds because SendMessageW
    // returns only after the dialog's thread has run it.
    pDlg->RunOnDialogThread([&] { fn(pDlg); });
}

CString AppTitle()
{
    CString title;
    // When the resource has no application title, this built-in title is used.
    if (!title.LoadString(AFX_IDS_APP_TITLE)) title = L"Tamsel数据恢复";
    return title;
}

}  // namespace

BEGIN_MESSAGE_MAP(CProgressDlg, CDialog)
    ON_WM_TIMER()
    ON_MESSAGE(WM_PROGRESS_CALL, OnProgressCall)
END_MESSAGE_MAP()

CProgressDlg::CProgressDlg() : CDialog(IDD, nullptr) {}

void CProgressDlg::SetTickSource(TickSource pfnTicks) { s_pfnTicks = pfnTicks; }

// Mode NONE and unknown modes give null, which makes OnCancel ignore Cancel and Esc.
LPCWSTR CProgressDlg::GetCancelQuestion(int nMode)
{
    switch (nMode) {
    case PROGRESS_MODE_NTFS_QUICK:
    case PROGRESS_MODE_NTFS_DEEP:
    case PROGRESS_MODE_FAT32_QUICK:
    case PROGRESS_MODE_FAT32_DEEP:
        return L"确定要终止扫描吗?";
    case PROGRESS_MODE_SAVING:
        return L"终止保存文件?";
    case PROGRESS_MODE_LISTING:
        return L"停止列出文件?";
    case PROGRESS_MODE_SEARCHING:
        return L"停止搜索吗?";
    default:
        return nullptr;
    }
}

LPCWSTR CProgressDlg::GetModeTitle(int nMode)
{
    switch (nMode) {
    case PROGRESS_MODE_NTFS_QUICK:
    case PROGRESS_MODE_FAT32_QUICK:
        return L"快速扫描";
    case PROGRESS_MODE_NTFS_DEEP:
    case PROGRESS_MODE_FAT32_DEEP:
        return L"深度扫描";
    case PROGRESS_MODE_SAVING:
        return L"正在保存文件...";
    case PROGRESS_MODE_LISTING:
    case PROGRESS_MODE_SEARCHING:
        return L"正在处理...";
    default:
        return nullptr;
    }
}

// For example, SAVING gives 96, NTFS_QUICK gives 200, and NONE gives 0; Show resizes only when a
// title exists, so the 0 is never applied.
int CProgressDlg::GetModeHeight(int nMode)
{
    if (nMode == PROGRESS_MODE_SAVING) return kSavingHeight;
    return GetModeTitle(nMode) ? kDialogHeight : 0;
}

BOOL CProgressDlg::Create(CWnd* pOwner)
{
    // A child window cannot own a popup: take the first top-level window above it.
    HWND hOwner = pOwner ? pOwner->m_hWnd : nullptr;
    while (hOwner && (::GetWindowLongW(hOwner, GWL_STYLE) & WS_CHILD)) hOwner = ::GetParent(hOwner);
    CWnd* pTop = hOwner ? CWnd::FromHandle(hOwner) : nullptr;
    if (!CDialog::Create(IDD, pTop)) {
        EnableOwner(TRUE);
        return FALSE;
    }
    // The creating thread's id and the atomically published handle are what RunOnDialogThread,
    // PumpMessages and AnswerWaitingInput test.
    m_dwThreadId = ::GetCurrentThreadId();
    m_hWndSafe.store(m_hWnd);
    return TRUE;
}

BOOL CProgressDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Applies the stored range and step, which are the defaults 0..100 and 1 unless Begin ran
    // first.
    m_bar.SetRange(m_nLower, m_nUpper);
    m_bar.SetStep(m_nStep);
    m_bar.SetPos(m_nLower);
    m_bar.ShowPercent();
    return TRUE;
}

void CProgressDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PROGRESS_BAR, m_bar);
}

BOOL CProgressDlg::DestroyWindow()
{
    // The owner is re-enabled while the window still exists, because EnableOwner finds the owner
    // through GW_OWNER of m_hWnd.
    EnableOwner(TRUE);
    m_hWndSafe.store(nullptr);
    return CDialog::DestroyWindow();
}

void CProgressDlg::PostNcDestroy()
{
    // Destroyed with its owner: the worker must no longer send to the handle.
    m_hWndSafe.store(nullptr);
    // The flag is cleared without calling EnableWindow, because the window the owner link came
    // from is gone.
    m_bOwnerDisabled = FALSE;
    CDialog::PostNcDestroy();
}

void CProgressDlg::RunOnDialogThread(const std::function<void()>& fn)
{
    HWND hWnd = m_hWndSafe.load();
    // Cases: window present and another thread sends the call; the dialog's thread runs it
    // directly; window gone after creation and another thread drops it; never created (thread id
    // 0) runs it on the caller, whose members return early without m_hWnd.
    if (!hWnd || ::GetCurrentThreadId() == m_dwThreadId) {
        if (!hWnd && m_dwThreadId && ::GetCurrentThreadId() != m_dwThreadId) return;
        fn();
        return;
    }
    ::SendMessageW(hWnd, WM_PROGRESS_CALL, 0, reinterpret_cast<LPARAM>(&fn));
}

LRESULT CProgressDlg::OnProgressCall(WPARAM, LPARAM lParam)
{
    // Points to the sender's std::function, which stays alive because SendMessageW blocks the
    // sender until this returns.
    const std::function<void()>* pfn = reinterpret_cast<const std::function<void()>*>(lParam);
    if (!pfn) return 0;
    // A worker waits inside SendMessage: pumping here would run the main
    // thread's queue inside the worker's call, so it is skipped.
    ++m_nRemoteDepth;
    (*pfn)();
    // While the depth is above zero, PumpMessages and AnswerWaitingInput return early; the counter
    // keeps nested sent calls balanced.
    --m_nRemoteDepth;
    return 1;
}

void CProgressDlg::EnableOwner(BOOL bEnable)
{
    // Re-enabling touches the owner only if this dialog disabled it, as recorded in
    // m_bOwnerDisabled.
    HWND hOwner = m_hWnd ? ::GetWindow(m_hWnd, GW_OWNER) : nullptr;
    if (bEnable) {
        if (m_bOwnerDisabled && hOwner) ::EnableWindow(hOwner, TRUE);
        m_bOwnerDisabled = FALSE;
        return;
    }
    if (hOwner && ::IsWindowEnabled(hOwner)) {
        RECT rcOwner, rc;
        ::GetWindowRect(hOwner, &rcOwner);
        ::GetWindowRect(m_hWnd, &rc);
        int w = rc.right - rc.left, h = rc.bottom - rc.top;
        // The dialog is centred on the owner before the owner is disabled; for example, an owner
        // spanning 0..1000 and a dialog 460 wide give x = 270.
        int x = rcOwner.left + ((rcOwner.right - rcOwner.left) - w) / 2;
        int y = rcOwner.top + ((rcOwner.bottom - rcOwner.top) - h) / 2;
        ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ::EnableWindow(hOwner, FALSE);
        m_bOwnerDisabled = TRUE;
    }
}

void CProgressDlg::PrepareShow()
{
    if (!m_hWnd) return;
    m_bar.SetRange(m_nLower, m_nUpper);
    m_bar.SetStep(m_nStep);
    // The forced flags make the SetPos below pump and repaint at once, and make the first item
    // after showing appear without waiting.
    m_bRefreshForced = true;
    m_bItemForced = true;
    m_bItemPending = false;
    SetPos(m_nLower);
    // This runs after ShowWindow, so EnableOwner centres using the size Show has just set.
    EnableOwner(FALSE);
    EnableWindow(TRUE);
    m_bActive = TRUE;
}

void CProgressDlg::Show()
{
    if (!m_hWnd) return;
    LPCWSTR lpszTitle = GetModeTitle(m_nMode);
    if (lpszTitle) {
        SetWindowText(lpszTitle);
        SetWindowPos(HWND_TOP, 0, 0, kDialogWidth, GetModeHeight(m_nMode), SWP_NOMOVE | SWP_NOOWNERZORDER);
    }
    ShowWindow(SW_SHOW);
    PrepareShow();
    SetText(kWorkingText, L"");
}

BOOL CProgressDlg::ShowIfHidden()
{
    // After a confirmed Cancel hid the dialog, this keeps ProgressStep from showing it again.
    if (m_bCancelled.load() || !m_hWnd || IsWindowVisible()) return FALSE;
    ShowWindow(SW_SHOW);
    PrepareShow();
    return TRUE;
}

void CProgressDlg::Hide()
{
    if (!m_hWnd) return;
    m_bActive = FALSE;
    // The owner is enabled before the dialog goes: hiding the active dialog
    // gives the activation to its owner only when the owner can take it, else
    // to some other window (and the frame is left inactive).
    HWND hOwner = ::GetWindow(m_hWnd, GW_OWNER);
    // Both values are taken before EnableOwner clears the flag and EndDialog hides the window.
    const bool bWasShown = IsWindowVisible() != FALSE;
    const bool bOwnerWasDisabled = m_bOwnerDisabled != FALSE;
    EnableOwner(TRUE);
    EndDialog(IDCANCEL);
    // Hidden already (a confirmed Cancel hid it while the owner stayed
    // disabled), or no longer the active window: nothing hands the activation
    // back, so the owner takes it.
    if (bOwnerWasDisabled && hOwner && (!bWasShown || ::GetActiveWindow() != hOwner)) ::SetActiveWindow(hOwner);
}

// Raising m_nOperation voids any Cancel question still open from an earlier operation; the bar
// itself is not touched until PrepareShow.
void CProgressDlg::Begin(int nLower, int nUpper, int nStep)
{
    m_nLower = nLower;
    m_nUpper = nUpper;
    m_nStep = nStep;
    m_bCancelled.store(false);
    ++m_nOperation;
    m_timer.Restart(nUpper);
}

void CProgressDlg::OnCancel()
{
    LPCWSTR lpszQuestion = GetCancelQuestion(m_nMode);
    if (!lpszQuestion || !m_hWnd) return;
    // Taken before the modal box, whose nested loop may run progress calls sent by a worker that
    // end this operation or begin another.
    unsigned nAsking = m_nOperation;
    int nMode = m_nMode;
    int answer = ::MessageBoxW(m_hWnd, lpszQuestion, AppTitle(), MB_YESNO | MB_ICONQUESTION);
    if (answer != IDYES) return;
    // The operation that asked may have ended (or another begun) while the
    // question was open: the answer then cancels nothing.
    if (nAsking != m_nOperation || !m_bActive || !m_hWnd) return;
    m_bCancelled.store(true);
    HWND hOwner = ::GetWindow(m_hWnd, GW_OWNER);
    // The owner receives the mode captured before the question, even if m_nMode changed while the
    // box was open.
    if (hOwner) ::SendMessageW(hOwner, WM_PROGRESS_CANCELLED, 0, nMode);
    // Hidden, but the owner stays disabled until the operation itself ends with
    // ProgressHide: it is still running until it polls the flag.
    if (m_hWnd) ShowWindow(SW_HIDE);
}

void CProgressDlg::SetText(LPCWSTR lpszStatus, LPCWSTR lpszNote)
{
    if (!m_hWnd) return;
    SetDlgItemText(IDC_PROGRESS_STATUS, lpszStatus ? lpszStatus : L"");
    SetDlgItemText(IDC_PROGRESS_NOTE, lpszNote ? lpszNote : L"");
}

void CProgressDlg::SetTitle(LPCWSTR lpszTitle)
{
    if (m_hWnd) SetWindowText(lpszTitle ? lpszTitle : L"");
}

void CProgressDlg::CountItem()
{
    ++m_nItemCount;
    // Counter text has the form "count/total", for example "3/10".
    if (m_hWnd) SetDlgItemText(IDC_PROGRESS_COUNTER, FormatString(L"%d/%d", m_nItemCount, m_nItemTotal));
}

void CProgressDlg::SetCurrentItem(LPCWSTR lpszStatus)
{
    ++m_nItemCount;
    m_strItemStatus = lpszStatus ? lpszStatus : L"";
    m_bItemPending = true;
    // For example, an item last shown at tick 1000 and arriving at 1050 gives 50, which is below
    // 100, so it waits as pending for the next refresh.
    if (m_bItemForced || Ticks() - m_dwItemShown >= REFRESH_INTERVAL_MS) ShowPendingItem();
}

void CProgressDlg::ShowPendingItem()
{
    // Called from RefreshFor, so a pending item paints during the same pump as the bar.
    if (!m_bItemPending || !m_hWnd) return;
    m_bItemPending = false;
    m_bItemForced = false;
    m_dwItemShown = Ticks();
    SetText(m_strItemStatus, L"");
    SetDlgItemText(IDC_PROGRESS_COUNTER, FormatString(L"%d/%d", m_nItemCount, m_nItemTotal));
}

void CProgressDlg::SetItemTotal(int nTotal)
{
    m_nItemTotal = nTotal;
    // Restarts the count and blanks the counter until the next item or count arrives.
    m_nItemCount = 0;
    m_bItemPending = false;
    if (m_hWnd) SetDlgItemText(IDC_PROGRESS_COUNTER, L"");
}

void CProgressDlg::SetRange(int nLower, int nUpper)
{
    m_nLower = nLower;
    m_nUpper = nUpper;
    // Not shown until the next refresh is due: a recovery sets a range per
    // file, and thousands of small files would otherwise cost a repaint each.
    if (m_hWnd) m_bar.SetRange(nLower, nUpper);
}

bool CProgressDlg::RefreshDue(int nPos, bool& bRepaint)
{
    bRepaint = false;
    const DWORD dwNow = Ticks();
    const bool bSnake = m_bar.IsSnake() != FALSE;
    // Snake mode is always due; otherwise the check is skipped until a forced refresh or until the
    // interval has passed.
    if (!m_bRefreshForced && !bSnake && dwNow - m_dwLastRefresh < REFRESH_INTERVAL_MS) return false;
    int nLower = 0, nUpper = 0;
    m_bar.GetRange(nLower, nUpper);
    if (nPos < nLower) nPos = nLower;
    if (nPos > nUpper) nPos = nUpper;
    // 64-bit math keeps done times width from overflowing; for range 0..200, position 50 and a
    // 300-pixel bar this gives 25 percent and width 75.
    const long long span = (long long)nUpper - nLower;
    const long long done = (long long)nPos - nLower;
    RECT rc = {};
    ::GetClientRect(m_bar.m_hWnd, &rc);
    const int nPercent = span > 0 ? (int)(done * 100 / span) : 100;
    const int nWidth = span > 0 ? (int)(done * (rc.right - rc.left) / span) : rc.right - rc.left;
    // When the percentage and width match the last shown values, messages are still pumped, but
    // the bar is not repainted.
    bRepaint = m_bRefreshForced || bSnake || nPercent != m_nShownPercent || nWidth != m_nShownWidth;
    m_bRefreshForced = false;
    m_nShownPercent = nPercent;
    m_nShownWidth = nWidth;
    m_dwLastRefresh = dwNow;
    if (bRepaint) ++m_nRefreshes;
    return true;
}

bool CProgressDlg::RefreshFor(int nPos)
{
    bool bRepaint = false;
    if (RefreshDue(nPos, bRepaint)) {
        ShowPendingItem();
        // The item text is set before pumping, so its WM_PAINT is handled in this same pump.
        PumpMessages();
    }
    return bRepaint;
}

void CProgressDlg::SetPos(int nPos)
{
    if (!m_hWnd) return;
    // RefreshFor decides whether the bar repaints or only stores the position.
    if (RefreshFor(nPos))
        m_bar.SetPos(nPos);
    else
        m_bar.CProgress::SetPos(nPos);  // kept, not shown: the bar looks the same
}

void CProgressDlg::SetStep(int nStep)
{
    m_nStep = nStep;
    if (m_hWnd) m_bar.SetStep(nStep);
}

void CProgressDlg::OffsetPos(int nDelta)
{
    if (!m_hWnd) return;
    // The sum is computed in 64 bits and clamped only for the refresh test; for example, INT_MAX-1
    // plus 5 tests as INT_MAX, while the bar still gets the raw delta.
    const long long target = (long long)m_bar.GetPos() + nDelta;
    if (RefreshFor((int)std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, target))))
        m_bar.OffsetPos(nDelta);
    else
        m_bar.CProgress::OffsetPos(nDelta);
}

int CProgressDlg::StepIt()
{
    if (!m_hWnd) return 0;
    // Unlike SetPos, StepIt pumps on every call, with no interval limit.
    PumpMessages();
    int old = m_bar.StepIt();
    UpdateTimeLabels();
    return old;
}

void CProgressDlg::StartAnimation(UINT nInterval)
{
    if (!m_hWnd) return;
    m_bar.HideText();
    m_bar.SetSnake(TRUE);
    // Replaces any running animation timer with one at the new period.
    SetAnimationTimer(nInterval);
    SetDlgItemText(IDCANCEL, kCancelText);
}

void CProgressDlg::StopAnimation()
{
    if (!m_hWnd) return;
    KillTimer(TIMER_ANIMATION);
    m_bar.ShowPercent();
    SetDlgItemText(IDCANCEL, kCancelText);
}

void CProgressDlg::SetAnimationTimer(UINT nInterval)
{
    KillTimer(TIMER_ANIMATION);
    SetTimer(TIMER_ANIMATION, nInterval);
}

void CProgressDlg::ApplyMode(int nMode)
{
    switch (nMode) {
    case PROGRESS_MODE_NTFS_QUICK:
    case PROGRESS_MODE_NTFS_DEEP:
    // FAT32_QUICK, SEARCHING, NONE and unknown modes fall to the default branch and animate.
    case PROGRESS_MODE_FAT32_DEEP:
    case PROGRESS_MODE_SAVING:
    case PROGRESS_MODE_LISTING:
        StopAnimation();
        break;
    default:
        StartAnimation(kAnimationInterval);
        break;
    }
    m_nMode = nMode;
}

void CProgressDlg::UpdateTimeLabels()
{
    // The timer ticks even without a window, so its state keeps advancing.
    m_timer.Tick();
    if (!m_hWnd) return;
    SetDlgItemText(IDC_PROGRESS_ELAPSED, m_timer.FormatElapsed());
    SetDlgItemText(IDC_PROGRESS_REMAINING, m_timer.FormatRemaining());
}

void CProgressDlg::PumpMessages()
{
    // Does nothing without a window, inside a call sent by a worker, or on any thread other than
    // the dialog's.
    if (!m_hWnd || m_nRemoteDepth > 0 || ::GetCurrentThreadId() != m_dwThreadId) return;
    ++m_nPumps;
    PumpWaitingMessages(m_hWnd, kMaxPumpedMessages);
}

void CProgressDlg::AnswerWaitingInput()
{
    if (!m_hWnd || m_nRemoteDepth > 0 || ::GetCurrentThreadId() != m_dwThreadId) return;
    ++m_nInputChecks;
    // Input and posted messages only: a WM_PAINT waiting for the bar or a
    // text stays queued for the next refresh.
    PumpWaitingMessages(m_hWnd, kMaxPumpedMessages, PM_QS_INPUT | PM_QS_POSTMESSAGE);
}

void CProgressDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_ANIMATION) {
        // Each animation tick advances the snake and refreshes the elapsed and remaining labels.
        m_bar.StepIt();
        UpdateTimeLabels();
    }
    Default();
}

CProgressDlgHolder::~CProgressDlgHolder() { Retire(); }

void CProgressDlgHolder::Retire()
{
    // The current dialog joins the kept list, and the whole list is freed together once no thread
    // is running.
    if (m_pDlg) m_kept.push_back(m_pDlg);
    m_pDlg = nullptr;
    // A worker that runs may reach any of them (a kept dialog's window is
    // gone, so it only reads the object's state).
    if (CThread::GetRunningThreadCount() > 0) return;
    for (CProgressDlg* pDlg : m_kept) delete pDlg;
    m_kept.clear();
}

bool CProgressDlgHolder::Keeps(const CProgressDlg* pDlg) const
{
    for (const CProgressDlg* p : m_kept)
        if (p == pDlg) return true;
    return false;
}

// Binds to the dialog current now (the previous binding, if any); the destructor restores the
// previous one, so nested bindings unwind in reverse order.
CProgressBinding::CProgressBinding() : m_pPrevious(t_pBoundDlg) { t_pBoundDlg = Dlg(); }

CProgressBinding::~CProgressBinding() { t_pBoundDlg = m_pPrevious; }

CProgressDlgHolder& GetProgressDlgHolder()
{
    // Built on first use; its destructor calls Retire at process exit.
    static CProgressDlgHolder holder;
    return holder;
}

BOOL CreateProgressDlg(CWnd* pMainFrame)
{
    CProgressDlgHolder& holder = GetProgressDlgHolder();
    // A new frame (the program runs one at a time) gets a new dialog.
    holder.Retire();
    // If Create fails, the object stays held without a window, and its members then return early
    // on the missing m_hWnd.
    holder.m_pDlg = new CProgressDlg;
    return holder.m_pDlg->Create(pMainFrame);
}

void ProgressBegin(int nLower, int nUpper, int nStep)
{
    OnDialog([&](CProgressDlg* p) { p->Begin(nLower, nUpper, nStep); });
}

void ProgressSetMode(int nMode)
{
    OnDialog([&](CProgressDlg* p) { p->ApplyMode(nMode); });
}

void ProgressShow()
{
    OnDialog([&](CProgressDlg* p) { p->Show(); });
}

void ProgressShowIfHidden()
{
    OnDialog([&](CProgressDlg* p) { p->ShowIfHidden(); });
}

void ProgressStep()
{
    OnDialog([&](CProgressDlg* p) {
        // A hidden, uncancelled dialog is shown before stepping.
        p->ShowIfHidden();
        p->StepIt();
    });
}

void ProgressSetPos(int nPos)
{
    OnDialog([&](CProgressDlg* p) { p->SetPos(nPos); });
}

void ProgressOffsetPos(int nDelta)
{
    OnDialog([&](CProgressDlg* p) { p->OffsetPos(nDelta); });
}

void ProgressSetRange(int nLower, int nUpper)
{
    OnDialog([&](CProgressDlg* p) { p->SetRange(nLower, nUpper); });
}

void ProgressSetStep(int nStep)
{
    OnDialog([&](CProgressDlg* p) { p->SetStep(nStep); });
}

void ProgressSetText(LPCWSTR lpszStatus, LPCWSTR lpszNote)
{
    OnDialog([&](CProgressDlg* p) { p->SetText(lpszStatus, lpszNote); });
}

void ProgressSetTitle(LPCWSTR lpszTitle)
{
    OnDialog([&](CProgressDlg* p) { p->SetTitle(lpszTitle); });
}

void ProgressSetCurrentItem(LPCWSTR lpszStatus)
{
    OnDialog([&](CProgressDlg* p) { p->SetCurrentItem(lpszStatus); });
}

void ProgressSetItemTotal(int nTotal)
{
    OnDialog([&](CProgressDlg* p) { p->SetItemTotal(nTotal); });
}

void ProgressCountItem()
{
    OnDialog([&](CProgressDlg* p) { p->CountItem(); });
}

BOOL ProgressIsCancelled()
{
    CProgressDlg* pDlg = Dlg();
    // Reads the atomic flag on the calling thread, with no trip to the dialog's thread.
    return pDlg && pDlg->IsCancelled();
}

BOOL ProgressCheckCancel()
{
    // On the main thread this lets a waiting Cancel click run OnCancel before the flag is read;
    // from a worker, the sent call raises m_nRemoteDepth, so only the flag is read.
    OnDialog([&](CProgressDlg* p) { p->AnswerWaitingInput(); });
    return ProgressIsCancelled();
}

void ProgressHide()
{
    OnDialog([&](CProgressDlg* p) { p->Hide(); });
}
