#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include "CDialog.h"
#include "ProgressCtrlX.h"
#include "TaskTimer.h"

// Sent to the dialog's owner after a confirmed Cancel: wParam 0, lParam the mode.
const UINT WM_PROGRESS_CANCELLED = WM_USER + 1006;
// Private: carries a call (a std::function pointer in lParam) from a worker onto
// the dialog's thread.
const UINT WM_PROGRESS_CALL = WM_APP + 0x316;

// What the one progress dialog is showing: title, height, Cancel question and bar.
enum ProgressMode : int {
    PROGRESS_MODE_NONE = 0,
    PROGRESS_MODE_NTFS_QUICK = 1,
    PROGRESS_MODE_NTFS_DEEP = 2,
    PROGRESS_MODE_FAT32_QUICK = 3,
    PROGRESS_MODE_FAT32_DEEP = 4,
    PROGRESS_MODE_SAVING = 5,
    PROGRESS_MODE_LISTING = 6,
    PROGRESS_MODE_SEARCHING = 7
};

// The program's one progress window: a modeless dialog created hidden with the
// main frame and borrowed by every long operation through the Progress*
// functions. It belongs to the main thread: calls from a worker are carried out
// there by a message sent to the dialog.
class CProgressDlg : public CDialog {
public:
    enum { IDD = 145, TIMER_ANIMATION = 1000 };

    CProgressDlg();

    BOOL Create(CWnd* pOwner);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnCancel() override;
    void OnOK() override {}
    BOOL DestroyWindow() override;
    BOOL PreTranslateMessage(MSG* pMsg) override { return CDialog::PreTranslateMessage(pMsg); }

    // Runs fn on the dialog's thread (directly when called there); nothing when
    // the window is gone and the caller is another thread.
    void RunOnDialogThread(const std::function<void()>& fn);
    BOOL HasWindow() const { return m_hWndSafe.load() != nullptr; }

    void EnableOwner(BOOL bEnable);
    void PrepareShow();
    void Show();
    BOOL ShowIfHidden();
    void Hide();
    void Begin(int nLower, int nUpper, int nStep);
    void SetText(LPCWSTR lpszStatus, LPCWSTR lpszNote);
    void SetTitle(LPCWSTR lpszTitle);
    void CountItem();
    // One more item counted, with its status line (the note emptied): shown at
    // once when the dialog was just shown or the last item shown is a refresh
    // interval old, else at the next refresh of the position functions.
    void SetCurrentItem(LPCWSTR lpszStatus);
    void SetItemTotal(int nTotal);
    void SetRange(int nLower, int nUpper);
    void SetPos(int nPos);
    void SetStep(int nStep);
    void OffsetPos(int nDelta);
    int StepIt();
    void StartAnimation(UINT nInterval);
    void StopAnimation();
    void SetAnimationTimer(UINT nInterval);
    void FillToEnd() { m_bar.FillToEnd(); }
    void UpdateTimeLabels();
    void PumpMessages();
    // Takes the clicks, keys and posted messages waiting on the dialog's
    // thread, a Cancel among them, without painting: cheap enough for every
    // file of a recovery.
    void AnswerWaitingInput();
    void ApplyMode(int nMode);

    int GetMode() const { return m_nMode; }
    void SetMode(int nMode) { m_nMode = nMode; }
    BOOL IsCancelled() const { return m_bCancelled.load(); }
    CProgressCtrlX& GetBar() { return m_bar; }
    CTaskTimer& GetTimer() { return m_timer; }

    // The clock of the bar's bounded refresh rate, in milliseconds: GetTickCount
    // unless a test installs its own (null restores it).
    typedef DWORD (*TickSource)();
    static void SetTickSource(TickSource pfnTicks);
    // The position functions pump messages at most once in this time, and
    // repaint the bar then only when what it shows has changed; a Cancel waiting
    // in the queue is answered within this time as long as the operation
    // reports progress.
    enum { REFRESH_INTERVAL_MS = 100 };
    // Counts since the dialog was made: the message pumps, the times a position
    // function repainted the bar, and the looks at the input (AnswerWaitingInput).
    unsigned GetPumpCount() const { return m_nPumps; }
    unsigned GetRefreshCount() const { return m_nRefreshes; }
    unsigned GetInputCheckCount() const { return m_nInputChecks; }

    // The Cancel question of a mode, or null when Cancel does nothing.
    static LPCWSTR GetCancelQuestion(int nMode);
    static LPCWSTR GetModeTitle(int nMode);
    static int GetModeHeight(int nMode);

protected:
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnProgressCall(WPARAM wParam, LPARAM lParam);
    void PostNcDestroy() override;
    // Whether messages are to be pumped for a move to nPos: at the first move
    // after the dialog is shown, then once the clock has gone on by the refresh
    // interval since the last time, however many moves and ranges (a recovery's
    // files) came in between. bRepaint: the bar is to be repainted as well, as
    // the position it shows (the percentage or the filled width) changes.
    bool RefreshDue(int nPos, bool& bRepaint);
    // The refresh of a move to nPos, when due: the pending item shown and the
    // waiting messages pumped. Answers whether the bar is to be repainted.
    bool RefreshFor(int nPos);
    void ShowPendingItem();
    DECLARE_MESSAGE_MAP()

    CProgressCtrlX m_bar;
    CTaskTimer m_timer;
    int m_nMode = PROGRESS_MODE_NONE;
    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nStep = 1;
    BOOL m_bOwnerDisabled = FALSE;
    std::atomic<bool> m_bCancelled{false};
    int m_nItemCount = 0;
    int m_nItemTotal = 0;
    // Which operation a Cancel answer belongs to: ProgressBegin starts a new one;
    // the operation is active from its ProgressShow to its ProgressHide.
    unsigned m_nOperation = 0;
    BOOL m_bActive = FALSE;
    int m_nRemoteDepth = 0;
    unsigned m_nPumps = 0;
    unsigned m_nRefreshes = 0;
    unsigned m_nInputChecks = 0;
    CString m_strItemStatus;
    bool m_bItemPending = false;
    bool m_bItemForced = true;
    DWORD m_dwItemShown = 0;
    bool m_bRefreshForced = true;
    int m_nShownPercent = -1;
    int m_nShownWidth = -1;
    DWORD m_dwLastRefresh = 0;
    std::atomic<HWND> m_hWndSafe{nullptr};
    DWORD m_dwThreadId = 0;
};

// Holds the one progress dialog. A dialog is freed only while no worker thread
// runs: a worker its frame gave up on may still call the progress functions,
// so a dialog that is replaced (by a new frame's) or left at program end while
// some worker runs is kept for the rest of the process instead.
class CProgressDlgHolder {
public:
    CProgressDlgHolder() = default;
    ~CProgressDlgHolder();
    CProgressDlgHolder(const CProgressDlgHolder&) = delete;
    CProgressDlgHolder& operator=(const CProgressDlgHolder&) = delete;
    // Lets go of the current dialog: freed, with the ones kept before, when no
    // worker runs; kept otherwise.
    void Retire();
    // The dialog is one let go of while a worker ran, still allocated.
    bool Keeps(const CProgressDlg* pDlg) const;
    CProgressDlg* m_pDlg = nullptr;

private:
    std::vector<CProgressDlg*> m_kept;
};
CProgressDlgHolder& GetProgressDlgHolder();

// Ties the progress functions called on this thread to the dialog current now,
// for the binding's life. A worker makes one at the start of its job: should its
// frame give up on it and a new frame make a new dialog, the worker goes on
// talking to its own frame's dialog, whose window is gone, and so does nothing.
class CProgressBinding {
public:
    CProgressBinding();
    ~CProgressBinding();
    CProgressBinding(const CProgressBinding&) = delete;
    CProgressBinding& operator=(const CProgressBinding&) = delete;

private:
    CProgressDlg* m_pPrevious;
};

// The progress functions. Called on the main thread or a worker; a worker's
// window operations run on the main thread, which must keep its loop running.
BOOL CreateProgressDlg(CWnd* pMainFrame);
void ProgressBegin(int nLower, int nUpper, int nStep);
void ProgressSetMode(int nMode);
void ProgressShow();
void ProgressShowIfHidden();
void ProgressStep();
void ProgressSetPos(int nPos);
void ProgressOffsetPos(int nDelta);
void ProgressSetRange(int nLower, int nUpper);
void ProgressSetStep(int nStep);
void ProgressSetText(LPCWSTR lpszStatus, LPCWSTR lpszNote);
void ProgressSetTitle(LPCWSTR lpszTitle);
void ProgressSetItemTotal(int nTotal);
void ProgressCountItem();
// ProgressSetText (status, empty note) and ProgressCountItem for a piece of work
// of many short ones (a recovery's files), shown at the dialog's refresh rate.
void ProgressSetCurrentItem(LPCWSTR lpszStatus);
BOOL ProgressIsCancelled();
// Answers a Cancel (click, Esc) waiting on the main thread's queue without a
// repaint, then ProgressIsCancelled: for the start of each of many short pieces
// of work, where a full refresh each time would cost more than the work.
BOOL ProgressCheckCancel();
void ProgressHide();
