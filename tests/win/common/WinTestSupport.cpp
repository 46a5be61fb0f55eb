#include "WinTestSupport.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <stdio.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {
// A CBT hook carries no data of its own: the thread's newest answerer, and the
// one hook the first user (an answerer or the guard) set, live here.
thread_local DialogAnswerer* t_answerer = nullptr;
thread_local HHOOK t_hook = nullptr;
thread_local int t_hookUsers = 0;

// A window the guard has closed, so that it is reported once.
const wchar_t kGuardedProperty[] = L"YolUnexpectedBoxAnswered";
// A dialog an answerer took: it is the answerer's to close.
const wchar_t kTakenProperty[] = L"YolDialogTakenByAnswerer";
// Whether a modal loop runs for a top-level dialog, as its thread showed it
// (the thread's hook saw the window made): one of the LoopState values.
const wchar_t kLoopProperty[] = L"YolDialogModalLoop";
enum LoopState : INT_PTR {
    LOOP_UNKNOWN = 0,  // made on a thread without the guard's hook
    LOOP_MODAL = 1,
    LOOP_MODELESS = 2,
    LOOP_PENDING = 3  // without an owner: its probe not taken yet
};

std::wstring TextOf(HWND hWnd)
{
    std::wstring text((size_t)::GetWindowTextLengthW(hWnd) + 1, L'\0');
    text.resize((size_t)::GetWindowTextW(hWnd, &text[0], (int)text.size()));
    return text;
}

std::string Utf8(const std::wstring& text)
{
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string s((size_t)(n > 0 ? n - 1 : 0), '\0');
    if (n > 1) ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &s[0], n, nullptr, nullptr);
    return s;
}

// The box's template holds every button; those of other box types are hidden
// (the box may not be shown yet: the button's own style tells).
bool HasButton(HWND hBox, int id)
{
    HWND hButton = ::GetDlgItem(hBox, id);
    return hButton && (::GetWindowLongW(hButton, GWL_STYLE) & WS_VISIBLE);
}

bool IsClass(HWND hWnd, const wchar_t* name)
{
    wchar_t cls[64] = L"";
    ::GetClassNameW(hWnd, cls, 64);
    return wcscmp(cls, name) == 0;
}

bool IsDialogClass(HWND hWnd) { return IsClass(hWnd, L"#32770"); }

// The popup window of a menu loop (TrackPopupMenu, a menu bar's menus).
bool IsMenuWindow(HWND hWnd) { return IsClass(hWnd, L"#32768"); }

LoopState LoopOf(HWND hWnd) { return (LoopState)(INT_PTR)::GetPropW(hWnd, kLoopProperty); }

void SetLoop(HWND hWnd, LoopState state) { ::SetPropW(hWnd, kLoopProperty, (HANDLE)(INT_PTR)state); }

// The order in which the threads' hooks saw dialogs made and messages
// retrieved, one count for every thread: a dialog's number (kMadeProperty) tells
// the newest of its thread's modal windows, and the loops entered after it.
std::atomic<unsigned> g_order{0};
const wchar_t kMadeProperty[] = L"YolDialogMadeOrder";

unsigned NextOrder() { return ++g_order; }

unsigned MadeOrder(HWND hWnd) { return (unsigned)(UINT_PTR)::GetPropW(hWnd, kMadeProperty); }

// The message loops running on this thread, outermost first, each known by
// where it waits: the stack position of the thread's retrieval hook, which is
// the same at every retrieval of one loop (its PeekMessage or GetMessage called
// from one frame). A loop entered while another's message is handled waits
// deeper, by the dispatch, the window procedure and the loop's own frame (over
// a kilobyte under Wine); a retrieval further out than a recorded loop means
// that loop has returned. A loop that returned with no retrieval further out
// since stays recorded until a modal window's end drops the loops entered after
// that window was made (its own loop and those nested in it).
struct LoopSeen {
    uintptr_t position;
    unsigned order;  // of its latest retrieval
};
thread_local std::vector<LoopSeen> t_loops;
// A loop that calls PeekMessage and then GetMessage when the queue is empty
// (the dialog manager's loop does) waits at two positions a few dozen bytes
// apart; a nested loop waits far deeper than that.
const uintptr_t kOneLoopSpan = 128;

bool SameLoop(uintptr_t a, uintptr_t b) { return (a > b ? a - b : b - a) <= kOneLoopSpan; }

void LoopRetrieved(uintptr_t position)
{
    while (!t_loops.empty() && t_loops.back().position < position && !SameLoop(t_loops.back().position, position))
        t_loops.pop_back();
    if (!t_loops.empty() && SameLoop(t_loops.back().position, position))
        t_loops.back().order = NextOrder();
    else
        t_loops.push_back({position, NextOrder()});
}

// Ownerless dialogs of this thread whose modal loop is not told yet. Each is
// sent a probe as it is made: a message of no meaning in the keyboard range,
// which the loop that runs next on the thread retrieves. A modal loop runs
// inside the call that made the window (DialogBox, a property sheet, a common
// dialog, the framework's DoModal), so the loop that retrieves the probe is one
// entered after the window was made. Every modal dialog loop hands a keyboard
// message to IsDialogMessage, which passes it through the dialog filter
// (WH_MSGFILTER, MSGF_DIALOGBOX) first: the filter takes the probe there, and
// the window is modal. A probe retrieved by a loop that was running as the
// window was made (the code that made it has returned to its loop), or that
// goes by without the dialog filter, tells a modeless window. The filter lives
// only while such a window waits to be told.
const UINT kLoopProbe = 0x0108;  // between WM_SYSDEADCHAR and WM_UNICHAR
const WPARAM kLoopProbeMark = 0x594F4C;
struct PendingWindow {
    HWND hWnd;
    std::vector<uintptr_t> outerLoops;  // running as it was made
};
struct PendingLoops {
    std::vector<PendingWindow> windows;
    std::vector<HWND> retrieved;  // its probe retrieved by a new loop, not filtered yet
    HHOOK hFilter = nullptr;
};
thread_local PendingLoops t_pending;
// The thread's retrieval hook: it records the loops while the thread has the
// guard's hook, and lives on while a window waits to be told.
thread_local HHOOK t_retrievalHook = nullptr;

void Erase(std::vector<HWND>& v, HWND hWnd) { v.erase(std::remove(v.begin(), v.end(), hWnd), v.end()); }

bool Contains(const std::vector<HWND>& v, HWND hWnd) { return std::find(v.begin(), v.end(), hWnd) != v.end(); }

PendingWindow* PendingOf(HWND hWnd)
{
    for (PendingWindow& w : t_pending.windows)
        if (w.hWnd == hWnd) return &w;
    return nullptr;
}

void ErasePending(HWND hWnd)
{
    auto& v = t_pending.windows;
    v.erase(std::remove_if(v.begin(), v.end(), [hWnd](const PendingWindow& w) { return w.hWnd == hWnd; }), v.end());
    Erase(t_pending.retrieved, hWnd);
}

bool IsProbe(const MSG* msg) { return msg->message == kLoopProbe && msg->wParam == kLoopProbeMark; }

LRESULT CALLBACK Retrieved(int code, WPARAM wParam, LPARAM lParam);

void UpdateRetrievalHook()
{
    const bool bWanted = t_hookUsers > 0 || !t_pending.windows.empty();
    if (bWanted && !t_retrievalHook)
        t_retrievalHook = ::SetWindowsHookExW(WH_GETMESSAGE, Retrieved, nullptr, ::GetCurrentThreadId());
    if (!bWanted && t_retrievalHook) {
        ::UnhookWindowsHookEx(t_retrievalHook);
        t_retrievalHook = nullptr;
    }
    if (t_hookUsers == 0) t_loops.clear();  // no longer seen: the record would go stale
}

void DropFilterIfDone()
{
    if (!t_pending.windows.empty()) return;
    if (t_pending.hFilter) ::UnhookWindowsHookEx(t_pending.hFilter);
    t_pending.hFilter = nullptr;
    t_pending.retrieved.clear();
    UpdateRetrievalHook();
}

void Tell(HWND hWnd, LoopState state)
{
    SetLoop(hWnd, state);
    ErasePending(hWnd);
}

void ProbeRetrieved(HWND hWnd, uintptr_t position)
{
    const PendingWindow* pending = PendingOf(hWnd);
    if (!pending) return;
    for (uintptr_t outer : pending->outerLoops)
        if (SameLoop(outer, position)) return Tell(hWnd, LOOP_MODELESS);
    t_pending.retrieved.push_back(hWnd);
}

LRESULT CALLBACK Retrieved(int code, WPARAM wParam, LPARAM lParam)
{
    const uintptr_t position = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    const LRESULT result = ::CallNextHookEx(nullptr, code, wParam, lParam);
    if (code != HC_ACTION || wParam != PM_REMOVE) return result;
    if (t_hookUsers > 0) LoopRetrieved(position);
    // A retrieval after a probe that went by without the dialog filter: the
    // loop that took it is no dialog's modal loop.
    for (HWND hWnd : std::vector<HWND>(t_pending.retrieved)) Tell(hWnd, LOOP_MODELESS);
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    if (IsProbe(msg)) ProbeRetrieved(msg->hwnd, position);
    DropFilterIfDone();
    return result;
}

LRESULT CALLBACK PendingFilter(int code, WPARAM wParam, LPARAM lParam)
{
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    if (code == MSGF_DIALOGBOX && IsProbe(msg)) {
        if (Contains(t_pending.retrieved, msg->hwnd)) Tell(msg->hwnd, LOOP_MODAL);
        DropFilterIfDone();
        return TRUE;  // the probe ends here
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// A top-level dialog is being made on this thread (position: where the thread's
// hook runs, inside the call that makes it): whether a modal loop runs for it.
// Every modal loop (DialogBox, a property sheet, the framework's DoModal)
// disables the owner before it makes the window, or finds it disabled by an
// outer modal loop; a modeless window is made beside an enabled owner, whatever
// disables the owner later (the program's one modeless dialog, the progress
// dialog, is made with its frame). Without an owner, its probe tells. The
// verdict holds until the window is destroyed, whatever happens to its owner
// meanwhile (an outer modal loop's end enables an owner it shares).
void DialogMade(HWND hWnd, const CREATESTRUCTW* cs, uintptr_t position)
{
    if ((cs->style & WS_CHILD) || !IsDialogClass(hWnd)) return;
    ::SetPropW(hWnd, kMadeProperty, (HANDLE)(UINT_PTR)NextOrder());
    if (HWND hOwner = cs->hwndParent) {
        SetLoop(hWnd, ::IsWindowEnabled(hOwner) ? LOOP_MODELESS : LOOP_MODAL);
        return;
    }
    SetLoop(hWnd, LOOP_PENDING);
    // The loops that can still be running are those the making runs inside:
    // further out than the hook's position.
    PendingWindow pending = {hWnd, {}};
    for (const LoopSeen& loop : t_loops)
        if (loop.position > position) pending.outerLoops.push_back(loop.position);
    t_pending.windows.push_back(pending);
    if (!t_pending.hFilter)
        t_pending.hFilter = ::SetWindowsHookExW(WH_MSGFILTER, PendingFilter, nullptr, ::GetCurrentThreadId());
    UpdateRetrievalHook();
    ::PostMessageW(hWnd, kLoopProbe, kLoopProbeMark, 0);
}

void DialogDestroyed(HWND hWnd)
{
    // A modal window goes when its loop ends: the loops entered after it was
    // made were its own or nested in it.
    if (LoopOf(hWnd) == LOOP_MODAL) {
        const unsigned made = MadeOrder(hWnd);
        t_loops.erase(std::remove_if(t_loops.begin(), t_loops.end(),
                                     [made](const LoopSeen& loop) { return loop.order > made; }),
                      t_loops.end());
    }
    if (!PendingOf(hWnd)) return;
    ErasePending(hWnd);
    DropFilterIfDone();
}
}  // namespace

// What the guard knows across threads: which threads expect boxes or dialogs,
// which have the hook (their boxes are seen as they activate), and whether it
// watches.
class ModalWindowGuard {
public:
    static ModalWindowGuard& Get()
    {
        static ModalWindowGuard guard;
        return guard;
    }
    void Start()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bWatching = true;
        }
        UseHook();
        m_hStop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        m_hWatchdog = ::CreateThread(nullptr, 0, &ModalWindowGuard::Watchdog, this, 0, nullptr);
    }
    void Stop()
    {
        ::SetEvent(m_hStop);
        ::WaitForSingleObject(m_hWatchdog, INFINITE);
        ::CloseHandle(m_hWatchdog);
        ::CloseHandle(m_hStop);
        DropHook();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bWatching = false;
    }
    void ExpectBoxes(DWORD dwThreadId, int delta)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if ((m_expectingBoxes[dwThreadId] += delta) == 0) m_expectingBoxes.erase(dwThreadId);
    }
    void ExpectDialogsOf(DWORD dwThreadId, const ExpectDialogs* scope, bool bStart)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (bStart) {
            m_expectingDialogs.insert({dwThreadId, scope});
            return;
        }
        auto range = m_expectingDialogs.equal_range(dwThreadId);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == scope) {
                m_expectingDialogs.erase(it);
                return;
            }
    }
    // The thread's hook, shared by its answerers and the guard.
    void UseHook()
    {
        if (t_hookUsers++ > 0) return;
        t_hook = ::SetWindowsHookExW(WH_CBT, &DialogAnswerer::Hook, nullptr, ::GetCurrentThreadId());
        UpdateRetrievalHook();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hooked.insert(::GetCurrentThreadId());
    }
    void DropHook()
    {
        if (--t_hookUsers > 0) return;
        ::UnhookWindowsHookEx(t_hook);
        t_hook = nullptr;
        UpdateRetrievalHook();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hooked.erase(::GetCurrentThreadId());
    }
    // A box no answerer took, seen by the hook as it activates.
    void Activated(HWND hWnd)
    {
        if (!IsMessageBox(hWnd)) return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_bWatching || m_expectingBoxes.count(::GetCurrentThreadId())) return;
        }
        Answer(hWnd, "");
    }

private:
    // Closes the window as its user would escape it and fails the running test.
    // answeredFor: the window an answerer took and answered, still open that
    // long after its answer.
    void Answer(HWND hWnd, const std::string& how, DWORD answeredFor = 0)
    {
        const std::string what = answeredFor ? "answered " : "unexpected ";
        const std::string left =
            answeredFor ? " still open " + std::to_string(answeredFor / 1000) + " s after its answer" : "";
        std::lock_guard<std::mutex> lock(m_reportMutex);
        if (::GetPropW(hWnd, kGuardedProperty)) return;
        ::SetPropW(hWnd, kGuardedProperty, (HANDLE)1);
        const std::wstring caption = StoredWindowText(hWnd);
        if (IsMessageBox(hWnd)) {
            const std::wstring text = StoredWindowText(::GetDlgItem(hWnd, 0xFFFF));
            const int answer = HasButton(hWnd, IDCANCEL) ? IDCANCEL : HasButton(hWnd, IDNO) ? IDNO : IDOK;
            // Reported before the box goes: the code that showed it goes on only then.
            ADD_FAILURE() << what << "message box" << how << " \"" << Utf8(caption) << "\"" << left << ": "
                          << Utf8(text) << " (closed with "
                          << (answer == IDCANCEL ? "Cancel" : answer == IDNO ? "No" : "OK")
                          << (answeredFor ? "; the answer did not close it)"
                                          : "; a test that expects it answers it, or holds an ExpectMessageBoxes"
                                            " scope)");
            ::PostMessageW(hWnd, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
            return;
        }
        ADD_FAILURE() << what << "dialog" << how << " \"" << Utf8(caption) << "\"" << left << ": "
                      << Utf8(StaticTexts(hWnd))
                      << (answeredFor ? " (closed with Cancel; the answer did not close it)"
                                      : " (closed with Cancel; a test that opens it on purpose answers it, or holds"
                                        " an ExpectDialogs scope)");
        // Cancel is what Escape sends: every dialog, sheet and picker answers it.
        ::PostMessageW(hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }

    // Ends the menu loop of the popup menu window and fails the running test
    // with the menu's items.
    void EndUnexpectedMenu(HWND hMenuWnd)
    {
        // Asked of the menu's thread, which answers from inside its menu loop.
        DWORD_PTR hMenu = 0;
        const UINT kGetMenu = 0x01E1;  // MN_GETHMENU
        if (!::SendMessageTimeoutW(hMenuWnd, kGetMenu, 0, 0, SMTO_ABORTIFHUNG, 1000, &hMenu)) hMenu = 0;
        const std::wstring items = hMenu ? MenuTexts((HMENU)hMenu) : L"(its items unknown)";
        std::lock_guard<std::mutex> lock(m_reportMutex);
        if (::GetPropW(hMenuWnd, kGuardedProperty)) return;
        ::SetPropW(hMenuWnd, kGuardedProperty, (HANDLE)1);
        ADD_FAILURE() << "unexpected popup menu: " << Utf8(items)
                      << " (ended; a test that opens it on purpose ends it, or holds an ExpectDialogs scope)";
        // A menu loop ends at a cancel-mode message, whichever thread posts it
        // (EndMenu works only on the caller's own menu).
        ::PostMessageW(hMenuWnd, WM_CANCELMODE, 0, 0);
    }

    static std::wstring MenuTexts(HMENU hMenu)
    {
        std::wstring texts;
        const int n = ::GetMenuItemCount(hMenu);
        for (int i = 0; i < n; ++i) {
            wchar_t text[256] = L"";
            if (::GetMenuStringW(hMenu, (UINT)i, text, 256, MF_BYPOSITION) <= 0) continue;  // a separator
            texts += (texts.empty() ? L"\"" : L" \"") + std::wstring(text) + L"\"";
        }
        return texts.empty() ? L"(no items)" : texts;
    }

    // The texts of the window's static controls, its pages' included, in order.
    static std::wstring StaticTexts(HWND hWnd)
    {
        std::wstring texts;
        ::EnumChildWindows(hWnd, &ModalWindowGuard::AddStaticText, reinterpret_cast<LPARAM>(&texts));
        return texts.empty() ? L"(no static text)" : texts;
    }
    static BOOL CALLBACK AddStaticText(HWND hChild, LPARAM lParam)
    {
        wchar_t cls[16] = L"";
        ::GetClassNameW(hChild, cls, 16);
        const DWORD type = (DWORD)::GetWindowLongW(hChild, GWL_STYLE) & SS_TYPEMASK;
        // An icon's or picture's text names its resource.
        if (_wcsicmp(cls, L"Static") != 0 || type == SS_ICON || type == SS_BITMAP || type == SS_ENHMETAFILE)
            return TRUE;
        const std::wstring text = StoredWindowText(hChild);
        if (text.empty()) return TRUE;
        std::wstring& all = *reinterpret_cast<std::wstring*>(lParam);
        all += (all.empty() ? L"\"" : L" \"") + text + L"\"";
        return TRUE;
    }

    // A modal dialog waiting for its user: shown, taking input, a modal loop
    // running for it (its thread's hook saw the loop start: see DialogMade). The
    // verdict holds until the window goes: an outer modal loop that ends first
    // enables an owner the two share while this loop still runs. A modeless
    // window (the progress dialog, which disables its owner while its work runs,
    // among them) is never one, whatever its controls or its owner's state. Of a
    // thread without the guard's hook only the owner tells: disabled, or none.
    static bool IsModalDialog(HWND hWnd)
    {
        if (!::IsWindowEnabled(hWnd)) return false;  // a nested modal window is the one waiting
        switch (LoopOf(hWnd)) {
        case LOOP_MODAL:
            return true;
        case LOOP_MODELESS:
        case LOOP_PENDING:
            return false;
        case LOOP_UNKNOWN:
            break;
        }
        HWND hOwner = ::GetWindow(hWnd, GW_OWNER);
        return !hOwner || !::IsWindowEnabled(hOwner);
    }

    struct Search {
        DWORD dwProcessId;
        std::vector<HWND> windows;
    };
    static BOOL CALLBACK CollectWindow(HWND hWnd, LPARAM lParam)
    {
        Search* search = reinterpret_cast<Search*>(lParam);
        DWORD dwProcessId = 0;
        ::GetWindowThreadProcessId(hWnd, &dwProcessId);
        if (dwProcessId == search->dwProcessId && ::IsWindowVisible(hWnd) &&
            (IsDialogClass(hWnd) || IsMenuWindow(hWnd)))
            search->windows.push_back(hWnd);
        return TRUE;
    }
    // What the watchdog does with a window seen open since `since`: nothing,
    // or close it saying how it was found.
    void Look(HWND hWnd, DWORD dwThreadId, DWORD since, DWORD now)
    {
        bool bHooked, bBoxesExpected, bDialogsExpected;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            bHooked = m_hooked.count(dwThreadId) != 0;
            bBoxesExpected = m_expectingBoxes.count(dwThreadId) != 0;
            bDialogsExpected = false;
            auto range = m_expectingDialogs.equal_range(dwThreadId);
            for (auto it = range.first; it != range.second && !bDialogsExpected; ++it)
                bDialogsExpected = !it->second->m_pick || it->second->m_pick(hWnd);
        }
        const bool bTaken = ::GetPropW(hWnd, kTakenProperty) != nullptr;
        const std::string patience = " left open " + std::to_string(kMessageBoxPatienceMs / 1000) + " s";
        if (IsMessageBox(hWnd)) {
            // Boxes of threads without the hook are closed on sight; a box an
            // answerer answered is given the time to go, an expected one the
            // test's patience (an answer that went nowhere).
            if (!bHooked && !bBoxesExpected)
                Answer(hWnd, " of a thread without the guard's hook");
            else if (bTaken && now - since >= kAnswerPatienceMs)
                Answer(hWnd, "", kAnswerPatienceMs);
            else if (now - since >= kMessageBoxPatienceMs)
                Answer(hWnd, patience);
            return;
        }
        // An answerer takes its dialog as it activates; the grace leaves it the
        // time to mark it.
        if (now - since < kUnexpectedDialogGraceMs) return;
        if (IsMenuWindow(hWnd)) {
            if (!bDialogsExpected) EndUnexpectedMenu(hWnd);
        } else if (bTaken) {
            if (now - since >= kAnswerPatienceMs) Answer(hWnd, "", kAnswerPatienceMs);
        } else if (!bDialogsExpected) {
            Answer(hWnd, "");
        }
    }
    // A window the guard closed that stays open ignores Cancel: the run ends
    // here rather than at ctest's timeout.
    static void EndIfStillOpen(HWND hWnd, DWORD since, DWORD now)
    {
        if (now - since < kGuardCloseWaitMs) return;
        fprintf(stderr, "FAILED: the unexpected window \"%s\" did not close within %lu ms of the guard's Cancel;"
                        " ending the test program\n",
                Utf8(StoredWindowText(hWnd)).c_str(), (unsigned long)kGuardCloseWaitMs);
        fflush(stderr);
        ::TerminateProcess(::GetCurrentProcess(), 3);
    }
    static DWORD WINAPI Watchdog(void* pParam)
    {
        ModalWindowGuard* self = static_cast<ModalWindowGuard*>(pParam);
        std::map<HWND, DWORD> firstSeen;  // open (and modal, for a dialog) since
        std::map<HWND, DWORD> closedAt;   // by the guard
        while (::WaitForSingleObject(self->m_hStop, 50) == WAIT_TIMEOUT) {
            Search search = {::GetCurrentProcessId(), {}};
            ::EnumWindows(&ModalWindowGuard::CollectWindow, reinterpret_cast<LPARAM>(&search));
            // A dialog that answered by going modeless, or by showing another
            // modal window, is not waiting (or not this one).
            std::vector<HWND> waiting;
            for (HWND hWnd : search.windows)
                if (IsMenuWindow(hWnd) || IsMessageBox(hWnd) || IsModalDialog(hWnd)) waiting.push_back(hWnd);
            // Of a thread's modal dialogs the newest (its loop runs inside the
            // others') is the one to end: an outer loop returns only after it.
            std::map<DWORD, unsigned> newest;
            for (HWND hWnd : waiting) {
                unsigned& n = newest[::GetWindowThreadProcessId(hWnd, nullptr)];
                if (!IsMenuWindow(hWnd)) n = std::max(n, MadeOrder(hWnd));
            }
            std::map<HWND, DWORD> stillOpen, stillClosing;
            const DWORD now = ::GetTickCount();
            for (HWND hWnd : waiting) {
                if (::GetPropW(hWnd, kGuardedProperty)) {
                    auto it = closedAt.find(hWnd);
                    const DWORD since = it == closedAt.end() ? now : it->second;
                    stillClosing[hWnd] = since;
                    EndIfStillOpen(hWnd, since, now);
                    continue;
                }
                auto it = firstSeen.find(hWnd);
                const DWORD since = it == firstSeen.end() ? now : it->second;
                stillOpen[hWnd] = since;
                const DWORD dwThreadId = ::GetWindowThreadProcessId(hWnd, nullptr);
                if (!IsMenuWindow(hWnd) && MadeOrder(hWnd) < newest[dwThreadId]) continue;  // waits for a nested one
                self->Look(hWnd, dwThreadId, since, now);
            }
            firstSeen.swap(stillOpen);
            closedAt.swap(stillClosing);
        }
        return 0;
    }

    std::mutex m_mutex;
    std::mutex m_reportMutex;
    bool m_bWatching = false;
    std::map<DWORD, int> m_expectingBoxes;
    std::multimap<DWORD, const ExpectDialogs*> m_expectingDialogs;
    std::set<DWORD> m_hooked;
    HANDLE m_hStop = nullptr;
    HANDLE m_hWatchdog = nullptr;
};

namespace {
// Every test program that links this file guards its whole run.
class GuardListener : public ::testing::EmptyTestEventListener {
    void OnTestProgramStart(const ::testing::UnitTest&) override { ModalWindowGuard::Get().Start(); }
    void OnTestProgramEnd(const ::testing::UnitTest&) override { ModalWindowGuard::Get().Stop(); }
};
const bool g_guardListening = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new GuardListener);
    return true;
}();
}  // namespace

std::wstring StoredWindowText(HWND hWnd)
{
    std::wstring text(4096, L'\0');
    text.resize((size_t)std::max(0, ::InternalGetWindowText(hWnd, &text[0], (int)text.size())));
    return text;
}

bool IsMessageBox(HWND hWnd)
{
    // MessageBox's template: the icon (0x440) and the text (0xFFFF) controls.
    return IsDialogClass(hWnd) && ::GetDlgItem(hWnd, 0xFFFF) && ::GetDlgItem(hWnd, 0x440);
}

ExpectMessageBoxes::ExpectMessageBoxes() : m_dwThreadId(::GetCurrentThreadId())
{
    ModalWindowGuard::Get().ExpectBoxes(m_dwThreadId, +1);
}

ExpectMessageBoxes::~ExpectMessageBoxes()
{
    ModalWindowGuard::Get().ExpectBoxes(m_dwThreadId, -1);
}

ExpectDialogs::ExpectDialogs(Pick pick) : m_dwThreadId(::GetCurrentThreadId()), m_pick(std::move(pick))
{
    ModalWindowGuard::Get().ExpectDialogsOf(m_dwThreadId, this, true);
}

ExpectDialogs::~ExpectDialogs() { ModalWindowGuard::Get().ExpectDialogsOf(m_dwThreadId, this, false); }

DialogAnswerer::DialogAnswerer(Pick pick, Answer answer, int textId, const wchar_t* onceProperty)
    : m_pick(std::move(pick)), m_answer(std::move(answer)), m_textId(textId), m_onceProperty(onceProperty),
      m_previous(t_answerer)
{
    t_answerer = this;
    ModalWindowGuard::Get().UseHook();
}

DialogAnswerer::~DialogAnswerer()
{
    t_answerer = m_previous;
    ModalWindowGuard::Get().DropHook();
}

LRESULT CALLBACK DialogAnswerer::Hook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND)
        DialogMade((HWND)wParam, reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs,
                   reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
    if (code == HCBT_DESTROYWND) DialogDestroyed((HWND)wParam);
    if (code == HCBT_ACTIVATE && IsDialogClass((HWND)wParam)) {
        if (!t_answerer || !t_answerer->Activated((HWND)wParam)) ModalWindowGuard::Get().Activated((HWND)wParam);
    }
    return ::CallNextHookEx(t_hook, code, wParam, lParam);
}

bool DialogAnswerer::Activated(HWND hWnd)
{
    if (!(m_pick ? m_pick(hWnd) : ::GetDlgItem(hWnd, m_textId) != nullptr)) return false;
    if (m_onceProperty) {
        if (::GetPropW(hWnd, m_onceProperty)) return true;
        ::SetPropW(hWnd, m_onceProperty, (HANDLE)1);
    }
    ::SetPropW(hWnd, kTakenProperty, (HANDLE)1);
    Box box;
    box.caption = TextOf(hWnd);
    if (HWND hText = ::GetDlgItem(hWnd, m_textId)) box.text = TextOf(hText);
    m_boxes.push_back(box);
    const int answer = m_answer(box, hWnd);
    ::PostMessageW(hWnd, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
    return true;
}

void PumpMessages()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

namespace {
// The spy of this thread and the activations its window received.
thread_local HWND t_hSpied = nullptr;
thread_local int t_nActivations = 0;
}  // namespace

ActivationSpy::ActivationSpy(HWND hWnd) : m_hWnd(hWnd)
{
    t_hSpied = hWnd;
    t_nActivations = 0;
    m_hHook = ::SetWindowsHookExW(WH_CALLWNDPROC, &ActivationSpy::Hook, nullptr, ::GetCurrentThreadId());
}

ActivationSpy::~ActivationSpy()
{
    if (m_hHook) ::UnhookWindowsHookEx(m_hHook);
    t_hSpied = nullptr;
}

void ActivationSpy::Reset()
{
    PumpMessages();
    t_nActivations = 0;
}

LRESULT CALLBACK ActivationSpy::Hook(int code, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT* p = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code >= 0 && p->hwnd == t_hSpied && p->message == WM_ACTIVATE && LOWORD(p->wParam) != WA_INACTIVE)
        ++t_nActivations;
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

bool ActivationSpy::Activated()
{
    for (int i = 0; i < 400 && ::GetActiveWindow() != m_hWnd; ++i) {
        PumpMessages();
        ::Sleep(5);
    }
    return ::GetActiveWindow() == m_hWnd || t_nActivations > 0;
}

void ClickListHeader(HWND hList, int col)
{
    HWND hHeader = (HWND)::SendMessageW(hList, LVM_GETHEADER, 0, 0);
    RECT r;
    ::SendMessageW(hHeader, HDM_GETITEMRECT, col, (LPARAM)&r);
    LPARAM pt = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ::SendMessageW(hHeader, WM_LBUTTONDOWN, MK_LBUTTON, pt);
    ::SendMessageW(hHeader, WM_LBUTTONUP, 0, pt);
}

void PostCancelInput(HWND hDlg, CancelInput input)
{
    const HWND hButton = ::GetDlgItem(hDlg, IDCANCEL);
    switch (input) {
    case CANCEL_COMMAND:
        ::PostMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        break;
    case CANCEL_CLICK:
        ::PostMessageW(hButton, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        ::PostMessageW(hButton, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        break;
    case CANCEL_ESCAPE:
        ::PostMessageW(hDlg, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        break;
    }
}

bool ClickListCheckBox(HWND hList, int row, UINT message)
{
    RECT r = {};
    r.left = LVIR_BOUNDS;
    ::SendMessageW(hList, LVM_GETITEMRECT, row, (LPARAM)&r);
    POINT pt = {r.left + 8, (r.top + r.bottom) / 2};
    LVHITTESTINFO hit = {};
    hit.pt = pt;
    ::SendMessageW(hList, LVM_HITTEST, 0, (LPARAM)&hit);
    if (hit.iItem != row || !(hit.flags & LVHT_ONITEMSTATEICON)) return false;
    // The list view waits for the button to come up before it starts a drag.
    ::PostMessageW(hList, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    ::SendMessageW(hList, message, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    if (message == WM_LBUTTONDBLCLK) ::SendMessageW(hList, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    PumpMessages();
    return true;
}

std::wstring Utf8ToWide(const char* s)
{
    int n = ::MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
    std::wstring w((size_t)(n > 0 ? n - 1 : 0), L'\0');
    if (n > 1) ::MultiByteToWideChar(CP_UTF8, 0, s, -1, &w[0], n);
    return w;
}

std::wstring ProgramFolder()
{
    wchar_t path[MAX_PATH] = L"";
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p(path);
    return p.substr(0, p.rfind(L'\\') + 1);
}

bool SaveScreenshot(const std::wstring& path)
{
    int w = ::GetSystemMetrics(SM_CXSCREEN), h = ::GetSystemMetrics(SM_CYSCREEN);
    HDC screen = ::GetDC(nullptr);
    HDC mem = ::CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bmp = ::CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(mem, bmp);
    ::BitBlt(mem, 0, 0, w, h, screen, 0, 0, SRCCOPY);
    ::GdiFlush();
    DWORD stride = ((DWORD)w * 3 + 3) & ~3u;
    BITMAPFILEHEADER fh = {};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof(fh) + sizeof(bi.bmiHeader);
    fh.bfSize = fh.bfOffBits + stride * (DWORD)h;
    bool ok = false;
    HANDLE f = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
        DWORD n = 0;
        ok = ::WriteFile(f, &fh, sizeof(fh), &n, nullptr) && ::WriteFile(f, &bi.bmiHeader, sizeof(bi.bmiHeader), &n, nullptr) &&
             ::WriteFile(f, bits, stride * (DWORD)h, &n, nullptr);
        ::CloseHandle(f);
    }
    ::SelectObject(mem, old);
    ::DeleteObject(bmp);
    ::DeleteDC(mem);
    ::ReleaseDC(nullptr, screen);
    return ok;
}

std::wstring BuildFolder()
{
    wchar_t buf[1024] = L"";
    DWORD n = ::GetEnvironmentVariableW(L"YOL_BUILD_DIR", buf, 1024);
    if (n == 0 || n >= 1024) return ProgramFolder();
    std::wstring unixPath(buf);
    for (wchar_t& c : unixPath)
        if (c == L'/') c = L'\\';
    return L"Z:" + unixPath + L"\\";
}
