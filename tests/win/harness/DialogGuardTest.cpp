// The guard every Windows test program runs under, for modal windows other than
// message boxes: a dialog box, a property sheet or a common dialog that a modal
// loop runs for and no test expects is closed at once and fails the running test
// with its caption and static texts, whatever its controls (a progress bar);
// so is a popup menu's loop, with its items; a dialog an answerer answered that
// stays open fails soon after; of two nested modal dialogs the inner one is
// ended first. Dialogs a test expects (an answerer takes them, an ExpectDialogs
// scope covers them) and modeless windows (beside an enabled owner, beside an
// owner disabled after they were made, without an owner, also one made while a
// loop handles a message and pumped by that loop through IsDialogMessage) are
// left to the test. Each provoked window is bounded, so that a guard that let
// it wait fails the probe (or ends this program) instead of hanging the suite.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>
#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <objbase.h>
#include <shlobj.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../hexedit/Watchdog.h"
#include "WinTestSupport.h"

namespace {

// Far above the guard's grace: only a window the guard let wait reaches it.
const DWORD kBoundMs = 20000;
// Long enough for the guard to have looked several times.
const UINT kOpenLongerThanTheGraceMs = 4 * kUnexpectedDialogGraceMs;
// The probes' own bound, well past the guard's grace and an answer's patience:
// a window the guard let wait ends itself then, and the probe fails.
const UINT kProbeBoundMs = 6000;

const wchar_t kStatic1[] = L"第一行说明";
const wchar_t kStatic2[] = L"second static";
const char kStatic1Utf8[] = "\xE7\xAC\xAC\xE4\xB8\x80\xE8\xA1\x8C\xE8\xAF\xB4\xE6\x98\x8E";

std::string Messages(const ::testing::TestPartResultArray& results)
{
    std::string all;
    for (int i = 0; i < results.size(); ++i) all += std::string(results.GetTestPartResult(i).message()) + "\n";
    return all;
}

// A dialog template in memory, as a resource holds it: a caption, two static
// texts and the OK and Cancel buttons, and a progress bar if asked.
class DialogTemplate {
public:
    DialogTemplate(const std::wstring& caption, DWORD style, bool bProgressBar = false)
    {
        Align();
        DLGTEMPLATE t = {};
        t.style = style | DS_SETFONT;
        t.cx = 200;
        t.cy = 80;
        Add(&t, sizeof(t));
        m_countAt = offsetof(DLGTEMPLATE, cdit);
        Word(0);  // no menu
        Word(0);  // the dialog class
        Text(caption);
        Word(9);
        Text(L"MS Shell Dlg");
        Item(0xFFFF, WS_CHILD | WS_VISIBLE | SS_LEFT, 0x0082, kStatic1, 8, 8);
        Item(0xFFFF, WS_CHILD | WS_VISIBLE | SS_LEFT, 0x0082, kStatic2, 8, 22);
        Item(IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0x0080, L"OK", 40, 56);
        Item(IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0x0080, L"Cancel", 110, 56);
        if (bProgressBar) Item(100, WS_CHILD | WS_VISIBLE, 0, L"", 8, 40, PROGRESS_CLASSW);
    }
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_words.data()); }

private:
    void Add(const void* p, size_t n)
    {
        const WORD* w = static_cast<const WORD*>(p);
        m_words.insert(m_words.end(), w, w + n / sizeof(WORD));
    }
    void Word(WORD w) { m_words.push_back(w); }
    void Text(const std::wstring& s)
    {
        for (wchar_t c : s) m_words.push_back((WORD)c);
        m_words.push_back(0);
    }
    void Align()
    {
        if (m_words.size() % 2) m_words.push_back(0);
    }
    // A control of a predefined class (atom) or of a class named cls.
    void Item(WORD id, DWORD style, WORD atom, const std::wstring& text, short x, short y,
              const wchar_t* cls = nullptr)
    {
        Align();
        DLGITEMTEMPLATE item = {};
        item.style = style;
        item.x = x;
        item.y = y;
        item.cx = atom == 0x0080 ? 50 : 180;
        item.cy = atom == 0x0080 ? 14 : 10;
        item.id = id;
        Add(&item, sizeof(item));
        if (cls) {
            Text(cls);
        } else {
            Word(0xFFFF);
            Word(atom);
        }
        Text(text);
        Word(0);  // no creation data
        ++m_words[m_countAt / sizeof(WORD)];
    }
    std::vector<WORD> m_words;
    size_t m_countAt = 0;
};

// How the provoked dialog behaves: it closes itself with OK after closeAfterMs
// (a test driving it), ends only closeDelayMs after OK or Cancel (a dialog that
// works before it goes), or ignores Cancel and Close altogether.
struct Behaviour {
    UINT closeAfterMs = 0;
    UINT closeDelayMs = 0;
    bool ignoresCancel = false;
    bool progressBar = false;  // a progress bar among its controls
    // Opens a second modal dialog on the same owner from inside its own loop
    // innerAfterMs after it starts: that dialog's caption, its result, a flag
    // set as it starts, and whether its start ends this one (with OK).
    UINT innerAfterMs = 0;
    const wchar_t* innerCaption = nullptr;
    INT_PTR* innerResult = nullptr;
    std::atomic<bool>* innerStarted = nullptr;
    bool innerEndsIt = false;
    HWND okAtStart = nullptr;              // a dialog told OK as this one starts
    std::atomic<bool>* started = nullptr;  // set as this one starts
};
const UINT_PTR kCloseTimer = 1, kEndTimer = 2, kInnerTimer = 3;
// Posted as a dialog starts: handled once its own modal loop runs.
const UINT kStartedInLoop = WM_APP + 1;
INT_PTR ShowDialog(HWND hOwner, const wchar_t* caption, const Behaviour& how = Behaviour());

INT_PTR CALLBACK DialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    const Behaviour* how = reinterpret_cast<const Behaviour*>(::GetWindowLongPtrW(hDlg, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        ::SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
        how = reinterpret_cast<const Behaviour*>(lParam);
        if (how && how->closeAfterMs) ::SetTimer(hDlg, kCloseTimer, how->closeAfterMs, nullptr);
        if (how && how->innerAfterMs) ::SetTimer(hDlg, kInnerTimer, how->innerAfterMs, nullptr);
        if (how && how->okAtStart) ::PostMessageW(how->okAtStart, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        // Marked started from inside its own loop: a dialog whose window exists
        // but whose loop has not begun yet is not yet nested in the loop before it.
        if (how && how->started) ::PostMessageW(hDlg, kStartedInLoop, 0, 0);
        return TRUE;
    case kStartedInLoop:
        if (how && how->started) *how->started = true;
        return TRUE;
    case WM_TIMER:
        ::KillTimer(hDlg, wParam);
        if (wParam == kCloseTimer) ::PostMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        if (wParam == kEndTimer) ::EndDialog(hDlg, (INT_PTR)::GetPropW(hDlg, L"GuardTestResult"));
        if (wParam == kInnerTimer) {
            Behaviour inner;
            inner.okAtStart = how->innerEndsIt ? hDlg : nullptr;
            inner.started = how->innerStarted;
            *how->innerResult = ShowDialog(::GetWindow(hDlg, GW_OWNER), how->innerCaption, inner);
        }
        return TRUE;
    case WM_CLOSE:
        if (how && how->ignoresCancel) return TRUE;
        break;
    case WM_COMMAND:
        if (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL) break;
        if (how && how->ignoresCancel && LOWORD(wParam) == IDCANCEL) return TRUE;
        if (how && how->closeDelayMs) {
            ::SetPropW(hDlg, L"GuardTestResult", (HANDLE)(INT_PTR)LOWORD(wParam));
            ::SetTimer(hDlg, kEndTimer, how->closeDelayMs, nullptr);
        } else {
            ::EndDialog(hDlg, LOWORD(wParam));
        }
        return TRUE;
    }
    return FALSE;
}

INT_PTR ShowDialog(HWND hOwner, const wchar_t* caption, const Behaviour& how)
{
    DialogTemplate dialog(caption, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, how.progressBar);
    return ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), dialog.Get(), hOwner, DialogProc,
                                     reinterpret_cast<LPARAM>(&how));
}

INT_PTR CALLBACK PageProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// A property sheet of one page holding the two static texts.
INT_PTR ShowSheet(HWND hOwner, const wchar_t* caption)
{
    DialogTemplate page(L"page", WS_CHILD | WS_CAPTION | DS_CONTROL);
    PROPSHEETPAGEW psp = {};
    psp.dwSize = sizeof(psp);
    psp.dwFlags = PSP_DLGINDIRECT;
    psp.hInstance = ::GetModuleHandleW(nullptr);
    psp.pResource = page.Get();
    psp.pfnDlgProc = PageProc;
    PROPSHEETHEADERW psh = {};
    psh.dwSize = sizeof(psh);
    psh.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    psh.hwndParent = hOwner;
    psh.hInstance = ::GetModuleHandleW(nullptr);
    psh.pszCaption = caption;
    psh.nPages = 1;
    psh.ppsp = &psp;
    return ::PropertySheetW(&psh);
}

INT_PTR ShowSaveAs(HWND hOwner, const wchar_t* caption)
{
    wchar_t file[MAX_PATH] = L"guard.txt";
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = hOwner;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrTitle = caption;
    ofn.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT;
    const BOOL saved = ::GetSaveFileNameW(&ofn);
    return saved ? 1 : ::CommDlgExtendedError() == 0 ? 0 : -1;  // 0: cancelled
}

// The folder picker's caption is the system's own; the title is one of its texts.
INT_PTR ShowFolderPicker(HWND hOwner, const wchar_t* title)
{
    wchar_t name[MAX_PATH] = L"";
    BROWSEINFOW bi = {};
    bi.hwndOwner = hOwner;
    bi.pszDisplayName = name;
    bi.lpszTitle = title;
    bi.ulFlags = BIF_RETURNONLYFSDIRS;
    LPITEMIDLIST pidl = ::SHBrowseForFolderW(&bi);
    if (!pidl) return 0;
    ::CoTaskMemFree(pidl);
    return 1;
}

// A visible top-level window of this thread, as the program's frame is.
class OwnerWindow {
public:
    OwnerWindow()
    {
        m_hWnd = ::CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                   nullptr, ::GetModuleHandleW(nullptr), nullptr);
    }
    ~OwnerWindow() { ::DestroyWindow(m_hWnd); }
    HWND m_hWnd;
};

class DialogGuard : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES};
        ::InitCommonControlsEx(&icc);
        ::CoInitialize(nullptr);
    }
    static void TearDownTestSuite() { ::CoUninitialize(); }
};

// An unexpected window of each kind: how the test opens it (with or without an
// owner), what the call answers when the window is cancelled, and what the
// failure must quote.
struct UnexpectedCase {
    const char* what;
    std::function<INT_PTR(HWND)> show;
    bool owned;
    INT_PTR cancelled;
    std::vector<std::string> reported;
};
std::string BothStatics() { return std::string("\"") + kStatic1Utf8 + "\" \"second static\""; }
const UnexpectedCase kUnexpected[] = {
    {"DialogBox", [](HWND h) { return ShowDialog(h, L"guard dialog"); }, true, IDCANCEL,
     {"unexpected dialog \"guard dialog\": " + BothStatics()}},
    {"DialogBoxWithoutOwner", [](HWND h) { return ShowDialog(h, L"guard dialog"); }, false, IDCANCEL,
     {"unexpected dialog \"guard dialog\": " + BothStatics()}},
    // A progress bar does not make a modal window one that waits for work; left
    // waiting, it ends itself with OK at the probe's bound.
    {"DialogBoxWithProgressBar",
     [](HWND h) {
         Behaviour how;
         how.progressBar = true;
         how.closeAfterMs = kProbeBoundMs;
         return ShowDialog(h, L"guard progress", how);
     },
     true, IDCANCEL, {"unexpected dialog \"guard progress\": " + BothStatics()}},
    // The page's texts are the sheet's.
    {"PropertySheet", [](HWND h) { return ShowSheet(h, L"guard sheet"); }, true, 0,
     {"unexpected dialog \"guard sheet\": ", BothStatics()}},
    {"SaveAs", [](HWND h) { return ShowSaveAs(h, L"guard save"); }, true, 0, {"unexpected dialog \"guard save\": "}},
    // The picker's caption is the system's; the title is among its texts.
    {"FolderPicker", [](HWND h) { return ShowFolderPicker(h, L"guard folder title"); }, true, 0,
     {"unexpected dialog \"", "\"guard folder title\""}},
};

class UnexpectedWindow : public DialogGuard, public ::testing::WithParamInterface<UnexpectedCase> {};

TEST_P(UnexpectedWindow, IsClosedAtOnceAndFailsTheTestWithItsCaptionAndTexts)
{
    const UnexpectedCase& c = GetParam();
    OwnerWindow owner;
    ::testing::TestPartResultArray failures;
    INT_PTR result = -2;
    {
        ::testing::ScopedFakeTestPartResultReporter spy(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
        Watchdog bound(kBoundMs, c.what);
        result = c.show(c.owned ? owner.m_hWnd : nullptr);
    }
    EXPECT_EQ(result, c.cancelled);
    ASSERT_EQ(failures.size(), 1) << Messages(failures);
    EXPECT_TRUE(failures.GetTestPartResult(0).nonfatally_failed());
    const std::string message = failures.GetTestPartResult(0).message();
    for (const std::string& part : c.reported) EXPECT_NE(message.find(part), std::string::npos) << message;
    EXPECT_TRUE(::IsWindowEnabled(owner.m_hWnd)) << "the modal loop gave its owner back";
}

INSTANTIATE_TEST_SUITE_P(EachKind, UnexpectedWindow, ::testing::ValuesIn(kUnexpected),
                         [](const ::testing::TestParamInfo<UnexpectedCase>& info) { return info.param.what; });

TEST_F(DialogGuard, ADialogOfAnotherThreadIsClosedToo)
{
    ::testing::TestPartResultArray failures;
    INT_PTR result = -2;
    {
        ::testing::ScopedFakeTestPartResultReporter spy(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
        Watchdog bound(kBoundMs, "a dialog of a worker thread");
        std::thread worker([&] { result = ShowDialog(nullptr, L"worker dialog"); });
        worker.join();
    }
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_EQ(failures.size(), 1) << Messages(failures);
    const std::string message = failures.GetTestPartResult(0).message();
    EXPECT_NE(message.find(std::string("unexpected dialog \"worker dialog\": \"") + kStatic1Utf8), std::string::npos)
        << message;
}

// A modeless dialog without an owner, made by a timer's handler.
HWND g_hMadeByTimer = nullptr;
void CALLBACK MakeModelessWithoutOwner(HWND, UINT, UINT_PTR id, DWORD)
{
    ::KillTimer(nullptr, id);
    static const DialogTemplate dialog(L"modeless", WS_POPUP | WS_CAPTION | WS_VISIBLE);
    g_hMadeByTimer = ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), dialog.Get(), nullptr, DialogProc, 0);
}

TEST_F(DialogGuard, ExpectedDialogsAndModelessWindowsAreLeftToTheTest)
{
    OwnerWindow owner;
    enum How {
        Scope,
        ScopePickingIt,
        ScopePickingOthers,
        ScopeOfAnotherThread,
        SlowAnswerer,
        AnswererNotTakingIt,
        AnswererLeavingItOpen,
        Modeless,
        ProgressOverDisabledOwner,
        ModelessBesideDisabledOwner,
        ModelessWithoutOwner,
        ModelessWithoutOwnerThroughTheDialogFilter
    };
    struct Case {
        How how;
        INT_PTR result;
        int failures;
        std::string reported;  // part of the one failure's text
    };
    const Case cases[] = {
        // The test closes the dialog itself, well after the guard's grace.
        {Scope, IDOK, 0, ""},
        {ScopePickingIt, IDOK, 0, ""},
        {ScopePickingOthers, IDCANCEL, 1, "unexpected dialog \"picked dialog\": " + BothStatics()},
        // A scope covers its own thread only.
        {ScopeOfAnotherThread, IDCANCEL, 1, "unexpected dialog \"expected elsewhere\""},
        // The answerer's OK takes longer than the grace to end the dialog.
        {SlowAnswerer, IDOK, 0, ""},
        {AnswererNotTakingIt, IDCANCEL, 1, "unexpected dialog \"not taken\""},
        // An answer the dialog ignores: closed soon after, long before the
        // probe's bound would end it with OK.
        {AnswererLeavingItOpen, IDCANCEL, 1,
         "answered dialog \"left open\" still open " + std::to_string(kAnswerPatienceMs / 1000) +
             " s after its answer: " + BothStatics()},
        // Modeless windows: beside their enabled owner; made beside it, the
        // owner disabled afterwards (as the progress dialog does while its work
        // runs), with or without a progress bar; without an owner.
        {Modeless, 0, 0, ""},
        {ProgressOverDisabledOwner, 0, 0, ""},
        {ModelessBesideDisabledOwner, 0, 0, ""},
        {ModelessWithoutOwner, 0, 0, ""},
        // Made while the test's loop handles a message, then pumped by that
        // loop through IsDialogMessage, as the framework's main loop does for
        // every dialog.
        {ModelessWithoutOwnerThroughTheDialogFilter, 0, 0, ""},
    };
    const char* const names[] = {"Scope",
                                 "ScopePickingIt",
                                 "ScopePickingOthers",
                                 "ScopeOfAnotherThread",
                                 "SlowAnswerer",
                                 "AnswererNotTakingIt",
                                 "AnswererLeavingItOpen",
                                 "Modeless",
                                 "ProgressOverDisabledOwner",
                                 "ModelessBesideDisabledOwner",
                                 "ModelessWithoutOwner",
                                 "ModelessWithoutOwnerThroughTheDialogFilter"};
    for (const Case& c : cases) {
        SCOPED_TRACE(names[c.how]);
        ::testing::TestPartResultArray failures;
        INT_PTR result = -2;
        {
            ::testing::ScopedFakeTestPartResultReporter spy(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
            Watchdog bound(kBoundMs, "an expected dialog");
            Behaviour how;
            switch (c.how) {
            case Scope: {
                ExpectDialogs expected;
                how.closeAfterMs = kOpenLongerThanTheGraceMs;
                result = ShowDialog(owner.m_hWnd, L"expected dialog", how);
                break;
            }
            case ScopePickingIt:
            case ScopePickingOthers: {
                const HWND hOwner = c.how == ScopePickingIt ? owner.m_hWnd : nullptr;
                ExpectDialogs expected([hOwner](HWND hWnd) { return ::GetWindow(hWnd, GW_OWNER) == hOwner; });
                how.closeAfterMs = kOpenLongerThanTheGraceMs;
                result = ShowDialog(owner.m_hWnd, L"picked dialog", how);
                break;
            }
            case ScopeOfAnotherThread: {
                how.closeAfterMs = kOpenLongerThanTheGraceMs;
                std::thread expecting([] {
                    ExpectDialogs expected;
                    ::Sleep(2 * kOpenLongerThanTheGraceMs);
                });
                result = ShowDialog(owner.m_hWnd, L"expected elsewhere", how);
                expecting.join();
                break;
            }
            case SlowAnswerer:
            case AnswererLeavingItOpen: {
                const bool bSlow = c.how == SlowAnswerer;
                const std::wstring caption = bSlow ? L"answered dialog" : L"left open";
                DialogAnswerer ok([caption](HWND hWnd) { return StoredWindowText(hWnd) == caption; },
                                  // A command the dialog does not know leaves it open.
                                  [bSlow](const DialogAnswerer::Box&, HWND) { return bSlow ? IDOK : 0x4321; },
                                  0xFFFF, L"GuardTestAnswered");
                if (bSlow)
                    how.closeDelayMs = kOpenLongerThanTheGraceMs;
                else
                    how.closeAfterMs = kProbeBoundMs;
                result = ShowDialog(owner.m_hWnd, caption.c_str(), how);
                break;
            }
            case AnswererNotTakingIt: {
                DialogAnswerer none([](HWND) { return false; }, [](const DialogAnswerer::Box&, HWND) { return IDOK; });
                result = ShowDialog(owner.m_hWnd, L"not taken", how);
                break;
            }
            case Modeless:
            case ProgressOverDisabledOwner:
            case ModelessBesideDisabledOwner:
            case ModelessWithoutOwner: {
                const bool bProgress = c.how == ProgressOverDisabledOwner;
                const bool bDisable = c.how == ProgressOverDisabledOwner || c.how == ModelessBesideDisabledOwner;
                DialogTemplate dialog(L"modeless", WS_POPUP | WS_CAPTION | WS_VISIBLE, bProgress);
                HWND hDlg = ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), dialog.Get(),
                                                         c.how == ModelessWithoutOwner ? nullptr : owner.m_hWnd,
                                                         DialogProc, 0);
                ASSERT_TRUE(hDlg);
                if (bDisable) ::EnableWindow(owner.m_hWnd, FALSE);
                const DWORD start = ::GetTickCount();
                while (::GetTickCount() - start < kOpenLongerThanTheGraceMs) {
                    PumpMessages();
                    ::Sleep(10);
                }
                EXPECT_TRUE(::IsWindowVisible(hDlg)) << "left open";
                ::EnableWindow(owner.m_hWnd, TRUE);
                ::DestroyWindow(hDlg);
                result = 0;
                break;
            }
            case ModelessWithoutOwnerThroughTheDialogFilter: {
                g_hMadeByTimer = nullptr;
                ::SetTimer(nullptr, 0, 10, MakeModelessWithoutOwner);
                const DWORD start = ::GetTickCount();
                MSG msg;
                while (::GetTickCount() - start < kOpenLongerThanTheGraceMs) {
                    if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                        ::Sleep(10);
                        continue;
                    }
                    if (g_hMadeByTimer && ::IsDialogMessageW(g_hMadeByTimer, &msg)) continue;
                    ::TranslateMessage(&msg);
                    ::DispatchMessageW(&msg);
                }
                ASSERT_TRUE(g_hMadeByTimer);
                EXPECT_TRUE(::IsWindowVisible(g_hMadeByTimer)) << "left open";
                ::DestroyWindow(g_hMadeByTimer);
                result = 0;
                break;
            }
            }
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(failures.size(), c.failures) << Messages(failures);
        if (c.failures && failures.size() > 0) {
            EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find(c.reported), std::string::npos)
                << failures.GetTestPartResult(0).message();
        }
    }
}

// Two modal dialogs on one owner, the second opened from inside the first's
// loop: the outer loop cannot return before the inner one, so the guard ends the
// inner dialog first and the outer one after it. An outer dialog that ends while
// the inner loop runs gives the owner they share back; the inner dialog is still
// modal and still ended. Until the inner dialog starts, the outer one is left to
// the test (the scope's pick), so that both are open when the guard looks.
TEST_F(DialogGuard, NestedModalDialogsOnOneOwnerAreEndedInnermostFirst)
{
    struct Case {
        const char* what;
        bool innerEndsOuter;
        INT_PTR outerResult;
        std::vector<std::string> reported;  // each failure, in order
    };
    const Case cases[] = {
        {"both unexpected", false, IDCANCEL,
         {"unexpected dialog \"inner dialog\"", "unexpected dialog \"outer dialog\""}},
        {"the outer one ended as the inner one starts", true, IDOK, {"unexpected dialog \"inner dialog\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OwnerWindow owner;
        ::testing::TestPartResultArray failures;
        INT_PTR outer = -2, inner = -2;
        std::atomic<bool> innerStarted{false};
        {
            ::testing::ScopedFakeTestPartResultReporter spy(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
            Watchdog bound(kBoundMs, "two nested dialogs");
            ExpectDialogs outerUntilInner([&](HWND hWnd) {
                return StoredWindowText(hWnd) == L"outer dialog" && (c.innerEndsOuter || !innerStarted);
            });
            Behaviour how;
            how.innerAfterMs = kOpenLongerThanTheGraceMs / 2;
            how.innerCaption = L"inner dialog";
            how.innerResult = &inner;
            how.innerStarted = &innerStarted;
            how.innerEndsIt = c.innerEndsOuter;
            outer = ShowDialog(owner.m_hWnd, L"outer dialog", how);
        }
        EXPECT_TRUE(innerStarted);
        EXPECT_EQ(inner, IDCANCEL);
        EXPECT_EQ(outer, c.outerResult);
        ASSERT_EQ(failures.size(), (int)c.reported.size()) << Messages(failures);
        for (size_t i = 0; i < c.reported.size(); ++i) {
            const std::string message = failures.GetTestPartResult((int)i).message();
            EXPECT_NE(message.find(c.reported[i]), std::string::npos) << message;
        }
        EXPECT_TRUE(::IsWindowEnabled(owner.m_hWnd)) << "both loops gave their owner back";
    }
}

// A popup menu's loop: one nobody expects is ended and fails the test with its
// items; one an ExpectDialogs scope covers is left to the test, which ends it
// itself after the grace. Either way the probe's bound ends a menu left waiting.
TEST_F(DialogGuard, AnUnexpectedPopupMenuIsEndedAndFailsTheTestWithItsItems)
{
    OwnerWindow owner;
    struct Case {
        bool expected;
        UINT endAfterMs;  // by the test, as a scope's test would
        int failures;
    };
    const Case cases[] = {{false, kProbeBoundMs, 1}, {true, kOpenLongerThanTheGraceMs, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected ? "expected" : "unexpected");
        ::testing::TestPartResultArray failures;
        bool bEndedByTheTest = false;
        UINT result = 1;
        {
            ::testing::ScopedFakeTestPartResultReporter spy(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
            Watchdog bound(kBoundMs, "a popup menu");
            std::unique_ptr<ExpectDialogs> scope(c.expected ? new ExpectDialogs : nullptr);
            HANDLE hShown = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
            std::thread ender([&] {
                // The menu's end, from another thread as a test's would be.
                if (::WaitForSingleObject(hShown, c.endAfterMs) == WAIT_OBJECT_0) return;
                HWND hMenu = ::FindWindowW(L"#32768", nullptr);
                if (hMenu && ::IsWindowVisible(hMenu)) {
                    bEndedByTheTest = true;
                    ::PostMessageW(hMenu, WM_CANCELMODE, 0, 0);
                }
            });
            HMENU hMenu = ::CreatePopupMenu();
            ::AppendMenuW(hMenu, MF_STRING, 1, kStatic1);
            ::AppendMenuW(hMenu, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuW(hMenu, MF_STRING, 2, L"second item");
            ::SetForegroundWindow(owner.m_hWnd);
            result = (UINT)::TrackPopupMenu(hMenu, TPM_RETURNCMD, 40, 40, 0, owner.m_hWnd, nullptr);
            ::SetEvent(hShown);
            ender.join();
            ::CloseHandle(hShown);
            ::DestroyMenu(hMenu);
        }
        EXPECT_EQ(result, 0u) << "no item chosen";
        EXPECT_EQ(bEndedByTheTest, c.expected);
        EXPECT_EQ(failures.size(), c.failures) << Messages(failures);
        if (c.failures && failures.size() > 0) {
            const std::string message = failures.GetTestPartResult(0).message();
            EXPECT_NE(message.find(std::string("unexpected popup menu: \"") + kStatic1Utf8 + "\" \"second item\""),
                      std::string::npos)
                << message;
        }
    }
}

// Run on purpose by the test dialog_guard_fails_fast only: the first test meets
// a dialog nobody expects and fails with its texts; the next one still runs.
TEST(DialogGuardDemo, DISABLED_AnUnexpectedDialogFailsTheTest)
{
    OwnerWindow owner;
    Watchdog bound(kBoundMs, "the unexpected dialog");
    ShowDialog(owner.m_hWnd, L"guard demo");
}

TEST(DialogGuardDemo, DISABLED_TheNextTestRunsAfterIt)
{
    EXPECT_FALSE(::FindWindowW(L"#32770", L"guard demo")) << "the dialog is gone";
}

// Run on purpose by the test dialog_guard_ends_a_stuck_run only: a dialog that
// ignores Cancel ends the program, with a failure, soon after the guard's Cancel.
TEST(DialogGuardStuckDemo, DISABLED_ADialogThatIgnoresCancel)
{
    OwnerWindow owner;
    Behaviour how;
    how.ignoresCancel = true;
    Watchdog bound(3 * kGuardCloseWaitMs, "the dialog that ignores Cancel");
    ShowDialog(owner.m_hWnd, L"stuck demo", how);
}

}  // namespace
