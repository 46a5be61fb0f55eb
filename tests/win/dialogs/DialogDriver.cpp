/*
 * Runs a test script inside a modal dialog's own message loop. DriveModal stores the caption and
 * the script in a DriveState and hands it to a 10 ms thread timer through a thread-local pointer.
 * It then calls show(), which blocks in the dialog's loop while that loop keeps dispatching the
 * timer. Each tick looks for a visible dialog of this thread with the caption, runs the script
 * once, and cancels the dialog if the script left it open. The remaining functions are small
 * window helpers and the BoxAnswerer set-up.
 */
#include "DialogDriver.h"

#include <gtest/gtest.h>

#include "CDialog.h"

namespace {

struct DriveState {
    std::wstring caption;
    // Points at DriveModal's argument; valid only while DriveModal is on the stack.
    const std::function<void(HWND)>* script = nullptr;
    bool ran = false;
    int ticks = 0;
};
// Thread-local because the timer callback gets no user data; DriveModal saves and restores the
// previous value, so nested calls each see their own state.
thread_local DriveState* t_drive = nullptr;
const wchar_t kAppName[] = L"Tamsel数据恢复";
// 500 ticks give about five seconds before the test is failed.
const int kMaxTicks = 500;  // 10 ms each: a dialog that never shows up ends the test

struct DialogSearch {
    const std::wstring* caption;
    HWND found;
};

// EnumThreadWindows callback. "#32770" is the system dialog class, and returning FALSE stops the
// enumeration at the first match. Captions longer than 255 characters are cut off before the
// comparison, so they never match.
BOOL CALLBACK MatchDialog(HWND hWnd, LPARAM lParam)
{
    DialogSearch* s = (DialogSearch*)lParam;
    wchar_t cls[64] = L"", text[256] = L"";
    ::GetClassNameW(hWnd, cls, 64);
    ::GetWindowTextW(hWnd, text, 256);
    if (wcscmp(cls, L"#32770") == 0 && ::IsWindowVisible(hWnd) && *s->caption == text) {
        s->found = hWnd;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK MatchTree(HWND hChild, LPARAM lParam)
{
    wchar_t cls[64] = L"";
    ::GetClassNameW(hChild, cls, 64);
    // Always returns TRUE and keeps enumerating after a match; only the flag matters.
    if (wcscmp(cls, L"SysTreeView32") == 0) *(bool*)lParam = true;
    return TRUE;
}

HWND FindThreadDialog(const std::wstring& caption)
{
    DialogSearch search = {&caption, nullptr};
    ::EnumThreadWindows(::GetCurrentThreadId(), MatchDialog, (LPARAM)&search);
    return search.found;
}

void CALLBACK DriveTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    DriveState* state = t_drive;
    // A tick that comes after the script ran, or when no DriveModal is active, just removes the
    // timer.
    if (!state || state->ran) {
        ::KillTimer(nullptr, id);
        return;
    }
    HWND hDlg = FindThreadDialog(state->caption);
    if (!hDlg) {
        if (++state->ticks > kMaxTicks) {
            ::KillTimer(nullptr, id);
            ADD_FAILURE() << "the dialog did not show up";
        }
        return;
    }
    ::KillTimer(nullptr, id);
    state->ran = true;
    (*state->script)(hDlg);
    if (IsOpen(hDlg)) {
        ADD_FAILURE() << "the script left the dialog open";
        ::PostMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
}

std::wstring WindowText(HWND hWnd)
{
    wchar_t buf[4096] = L"";
    ::GetWindowTextW(hWnd, buf, 4096);
    return buf;
}

}  // namespace

INT_PTR DriveModal(const wchar_t* caption, const std::function<INT_PTR()>& show,
                   const std::function<void(HWND)>& script)
{
    DriveState state;
    state.caption = caption;
    state.script = &script;
    DriveState* previous = t_drive;
    t_drive = &state;
    const std::wstring driven = caption;
    // Copies the caption into the predicate; while this object lives, windows whose stored text
    // equals the caption count as expected.
    ExpectDialogs expected([driven](HWND hWnd) { return StoredWindowText(hWnd) == driven; });
    // The timer must exist before show(), because show() does not return until the dialog closes.
    UINT_PTR timer = ::SetTimer(nullptr, 0, 10, DriveTimer);
    INT_PTR result = show();
    ::KillTimer(nullptr, timer);
    t_drive = previous;
    EXPECT_TRUE(state.ran) << "the script did not run";
    return result;
}

BoxAnswerer::BoxAnswerer(std::vector<int> answers, Picker pick)
    : DialogAnswerer(pick ? std::move(pick)
                          : Picker([](HWND hWnd) { return WindowText(hWnd) == kAppName && ::GetDlgItem(hWnd, 0xFFFF); }),
                     [answers = std::move(answers), n = size_t(0)](const Box&, HWND) mutable {
                         // n counts the answers already given. With {IDOK, IDCANCEL} the dialogs
                         // get IDOK, then IDCANCEL, then IDCANCEL again, and so on; an empty list
                         // always answers IDOK.
                         const size_t i = n++;
                         return answers.empty() ? IDOK : i < answers.size() ? answers[i] : answers.back();
                     },
                     0xFFFF, L"YolAnswered")
{
}

bool IsFolderPicker(HWND hWnd)
{
    bool tree = false;
    ::EnumChildWindows(hWnd, MatchTree, (LPARAM)&tree);
    return tree;
}

// SendMessage is synchronous, so the button's handler has finished by the time Click returns.
void Click(HWND hDlg, int nID)
{
    ::SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), (LPARAM)::GetDlgItem(hDlg, nID));
}

void SetText(HWND hDlg, int nID, const std::wstring& text) { ::SetDlgItemTextW(hDlg, nID, text.c_str()); }

std::wstring GetText(HWND hDlg, int nID) { return WindowText(::GetDlgItem(hDlg, nID)); }

bool IsChecked(HWND hDlg, int nID) { return ::IsDlgButtonChecked(hDlg, nID) == BST_CHECKED; }

bool IsEnabled(HWND hDlg, int nID) { return ::IsWindowEnabled(::GetDlgItem(hDlg, nID)) != FALSE; }

bool IsOpen(HWND hDlg)
{
    // FromHandlePermanent finds only windows attached to an MFC object, so a dialog not created
    // through MFC reports as closed; ContinueModal turns false once the dialog has been ended.
    CDialog* pDlg = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hDlg));
    return ::IsWindow(hDlg) && pDlg && pDlg->ContinueModal();
}
