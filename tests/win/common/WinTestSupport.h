#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// Unexpected modal windows. Every Windows test program (this file's own gtest
// listener) watches, from its first test to its last, for the modal windows and
// menus of its own process that no test expects, and ends each at once, failing
// the running test with what it shows instead of waiting for ctest's timeout.
//
// Message boxes (dialogs of class #32770 holding a box's text 0xFFFF and icon
// 0x440 controls): a box that no answerer below takes and that no
// ExpectMessageBoxes scope of its thread covers is closed (Cancel, else No,
// else OK):
//   - on the thread that runs the tests, a CBT hook sees the box as it activates;
//   - on other threads, a watchdog thread finds it within 50 ms.
// A box that stays open kMessageBoxPatienceMs while expected (an answer that
// never arrived) is closed and fails the test the same way.
//
// Other modal windows (dialog boxes, property sheets, the common file and folder
// dialogs: top-level windows of class #32770): one a modal loop runs for, shown
// and enabled, still so after kUnexpectedDialogGraceMs, that no answerer took
// and that no ExpectDialogs scope of its thread covers, is closed with Cancel by
// the watchdog. Whether a modal loop runs for a window its thread tells, through
// the hook that thread has (the test thread, and any thread with an answerer),
// as the window is made, and the verdict holds until the window is destroyed:
// every modal loop disables the window's owner before it makes the window (or
// finds it disabled by an outer modal loop); a window made beside an enabled
// owner is modeless, whatever disables the owner later (the progress dialog
// does, while its work runs); a window without an owner is posted a probe (a
// keyboard-range message of no meaning) as it is made, and is modal when a loop
// entered after the window was made takes the probe and passes it through the
// dialog filter (WH_MSGFILTER, MSGF_DIALOGBOX), as every modal dialog loop does
// with keyboard messages. A loop is known by the stack position it waits at: a
// probe taken by a loop that was running as the window was made (the code that
// made the window has returned to it) tells a modeless window, whatever that
// loop does with it. An ownerless modeless dialog that a loop entered after it
// was made pumps through the dialog filter (made and then pumped by one
// function, as a dialog-based program's main loop does) is taken for modal: a
// test that opens one covers it with an ExpectDialogs scope. Of other threads,
// a window with its owner disabled or without an owner counts as modal. Of a
// thread's modal windows the newest is ended first, the others once it has gone
// (their loops cannot return before its loop). A window's controls (a progress
// bar) do not matter: a modal window showing work that a test waits for is
// covered by the test's ExpectDialogs scope.
//
// Menu loops (TrackPopupMenu: a shown popup window of class #32768) are
// unexpected the same way, and ended with a cancel-mode message; the failure
// lists the menu's items. An ExpectDialogs scope of the menu's thread whose pick
// takes the popup window covers it.
//
// A window an answerer took and answered that is still open kAnswerPatienceMs
// later (its answer did not close it) is closed and fails the test with its
// caption and texts.
//
// A window the guard closed that is still open kGuardCloseWaitMs later (it
// ignores Cancel) ends the test program with a failure, so that no run hangs.
//
// Tests that answer boxes or drive dialogs in their own way (finding the window
// and posting the answer, from a timer or another thread) say so for the thread
// the window shows on:
//     {
//         ExpectMessageBoxes expected;   // on the thread that will show it
//         ...provoke the box, answer it...
//     }
//     {
//         ExpectDialogs expected;        // likewise for dialogs, sheets, pickers, menus
//         ...open the dialog, drive it, close it...
//     }
// (or ExpectDialogs expected(pick): only the dialogs pick takes).
// Answerers (DialogAnswerer, MessageBoxWatcher, BoxAnswerer) need no scope: the
// windows they take are theirs; a window they do not take is unexpected.
class ExpectMessageBoxes {
public:
    ExpectMessageBoxes();
    ~ExpectMessageBoxes();
    ExpectMessageBoxes(const ExpectMessageBoxes&) = delete;
    ExpectMessageBoxes& operator=(const ExpectMessageBoxes&) = delete;

private:
    DWORD m_dwThreadId;
};
// The dialogs of this thread that pick takes (every one when pick is null) are
// the test's. pick runs on the guard's own thread: it may look at the window
// (GetDlgItem, GetClassNameW, StoredWindowText) but must not send it messages.
class ExpectDialogs {
public:
    using Pick = std::function<bool(HWND)>;
    explicit ExpectDialogs(Pick pick = nullptr);
    ~ExpectDialogs();
    ExpectDialogs(const ExpectDialogs&) = delete;
    ExpectDialogs& operator=(const ExpectDialogs&) = delete;

private:
    friend class ModalWindowGuard;
    DWORD m_dwThreadId;
    Pick m_pick;
};
constexpr DWORD kMessageBoxPatienceMs = 30000;
constexpr DWORD kAnswerPatienceMs = 2000;
constexpr DWORD kUnexpectedDialogGraceMs = 250;
constexpr DWORD kGuardCloseWaitMs = 10000;
// The text a window holds (a caption, a static's text), read without sending it
// a message: safe from any thread, whatever the window's thread is doing.
std::wstring StoredWindowText(HWND hWnd);
// TRUE for a message box (MessageBox's own dialog), not another dialog.
bool IsMessageBox(HWND hWnd);

// Answers the dialogs of this thread while it lives. Each dialog (class #32770)
// that pick() takes as it activates is recorded (its caption and the text of its
// control textId; 0xFFFF is a message box's text) and closed with the command
// answer() returns for it, the box being already recorded. With onceProperty set,
// a dialog is marked with that window property and answered only the first time
// it activates. Answerers nest: the newest one living answers; they must end in
// the reverse order of their start.
class DialogAnswerer {
public:
    struct Box {
        std::wstring caption;
        std::wstring text;
    };
    using Pick = std::function<bool(HWND)>;  // nullptr: every dialog holding textId
    using Answer = std::function<int(const Box&, HWND)>;
    DialogAnswerer(Pick pick, Answer answer, int textId = 0xFFFF, const wchar_t* onceProperty = nullptr);
    ~DialogAnswerer();
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;
    const std::vector<Box>& Boxes() const { return m_boxes; }

private:
    friend class ModalWindowGuard;
    // The thread's one CBT hook: the newest answerer first, then the guard.
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    // TRUE when this answerer takes the dialog (answered now or before).
    bool Activated(HWND hWnd);
    Pick m_pick;
    Answer m_answer;
    int m_textId;
    const wchar_t* m_onceProperty;
    std::vector<Box> m_boxes;
    DialogAnswerer* m_previous;
};

// Answers the message boxes (and dialogs) a test provokes: while it lives, every
// dialog of this thread that has a control textId is recorded (caption and that
// control's text) and closed with the given answer, each time it activates.
class MessageBoxWatcher : public DialogAnswerer {
public:
    explicit MessageBoxWatcher(int answer = IDOK, int textId = 0xFFFF)
        : DialogAnswerer(nullptr, [answer](const Box&, HWND) { return answer; }, textId)
    {
    }
};

// Handles every message waiting on this thread's queue.
void PumpMessages();

// Whether hWnd took the activation back at the end of an operation. Wine takes
// the activation from the X server's focus events, which a busy machine
// delivers late (a late focus-out of a hidden window can even leave no window
// active), so a window counts as activated when it is the active window once
// Wine has settled (up to two seconds of pumping) or when it received a
// WM_ACTIVATE since the spy was made. A window the program never activates
// fails both.
class ActivationSpy {
public:
    explicit ActivationSpy(HWND hWnd);
    ~ActivationSpy();
    ActivationSpy(const ActivationSpy&) = delete;
    ActivationSpy& operator=(const ActivationSpy&) = delete;
    // Starts counting anew (for the next operation).
    void Reset();
    bool Activated();

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    HWND m_hWnd;
    HHOOK m_hHook;
};

// A real click on a list view's header item: the header, the list view and the
// reflection bring it back to the list's owner as a column click.
void ClickListHeader(HWND hList, int col);
// A click (message: WM_LBUTTONDOWN or WM_LBUTTONDBLCLK) on a list view row's
// check box through the list's own mouse handling, then the waiting messages
// handled. FALSE, with nothing clicked, when the box of that row is not at the
// point the row's bounds give.
bool ClickListCheckBox(HWND hList, int row, UINT message = WM_LBUTTONDOWN);
// The ways a user asks a dialog to cancel: its Cancel command, a click of its
// Cancel button, Esc.
enum CancelInput { CANCEL_COMMAND, CANCEL_CLICK, CANCEL_ESCAPE };
// Posts that input to the dialog, to wait in the queue until something takes it.
void PostCancelInput(HWND hDlg, CancelInput input);

std::wstring Utf8ToWide(const char* s);
// The folder of the running test program, with its trailing backslash.
std::wstring ProgramFolder();
// Saves the whole screen as a 24-bit BMP file; FALSE when it cannot be written.
bool SaveScreenshot(const std::wstring& path);
// The Windows form of the build folder the tests were started from (YOL_BUILD_DIR).
std::wstring BuildFolder();
