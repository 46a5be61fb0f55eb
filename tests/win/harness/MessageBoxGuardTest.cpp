// The guard every Windows test program runs under: a message box no test
// expects is closed at once and fails the running test with its text; expected
// boxes (an answerer, an ExpectMessageBoxes scope) are left to the test.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "WinTestSupport.h"

namespace {

const wchar_t kCaption[] = L"guard test";
const wchar_t kText[] = L"一个没有人等的框";
const char kTextUtf8[] = "\xE4\xB8\x80\xE4\xB8\xAA\xE6\xB2\xA1\xE6\x9C\x89\xE4\xBA\xBA\xE7\xAD\x89\xE7\x9A\x84\xE6\xA1\x86";

std::string Messages(const ::testing::TestPartResultArray& results)
{
    std::string all;
    for (int i = 0; i < results.size(); ++i) all += std::string(results.GetTestPartResult(i).message()) + "\n";
    return all;
}

// A visible top-level window of this thread, as the program's frame is.
class OwnerWindow {
public:
    OwnerWindow()
    {
        m_hWnd = ::CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                   nullptr, ::GetModuleHandleW(nullptr), nullptr);
    }
    ~OwnerWindow() { ::DestroyWindow(m_hWnd); }
    HWND m_hWnd;
};

struct BoxSearch {
    HWND found = nullptr;
};
BOOL CALLBACK FindBox(HWND hWnd, LPARAM lParam)
{
    if (::IsWindowVisible(hWnd) && IsMessageBox(hWnd)) {
        reinterpret_cast<BoxSearch*>(lParam)->found = hWnd;
        return FALSE;
    }
    return TRUE;
}

// Answers the thread's first message box from another thread, the way a test
// that finds the window does.
class LateAnswer {
public:
    LateAnswer(DWORD dwThreadId, int answer)
        : m_worker([this, dwThreadId, answer] {
              for (int i = 0; i < 2000 && !m_bStop; ++i) {
                  BoxSearch search;
                  ::EnumThreadWindows(dwThreadId, FindBox, reinterpret_cast<LPARAM>(&search));
                  if (search.found) {
                      ::Sleep(200);  // later than the guard would have answered
                      ::PostMessageW(search.found, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
                      return;
                  }
                  ::Sleep(10);
              }
          })
    {
    }
    ~LateAnswer()
    {
        m_bStop = true;
        m_worker.join();
    }

private:
    std::atomic<bool> m_bStop{false};
    std::thread m_worker;
};

TEST(MessageBoxGuard, AnUnexpectedBoxOfTheTestThreadIsClosedAndFailsTheTestWithItsText)
{
    OwnerWindow owner;
    struct Case {
        HWND hOwner;
        UINT type;
        int answer;  // as its user escapes it: Cancel, else No, else OK
    };
    const Case cases[] = {
        {owner.m_hWnd, MB_YESNOCANCEL | MB_ICONQUESTION, IDCANCEL},
        {owner.m_hWnd, MB_YESNO | MB_ICONQUESTION, IDNO},
        {nullptr, MB_OK | MB_ICONWARNING, IDOK},
        {owner.m_hWnd, MB_OK, IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ::testing::TestPartResultArray failures;
        int answer = 0;
        {
            ::testing::ScopedFakeTestPartResultReporter spy(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
            answer = ::MessageBoxW(c.hOwner, kText, kCaption, c.type);
        }
        EXPECT_EQ(answer, c.answer);
        ASSERT_EQ(failures.size(), 1) << Messages(failures);
        EXPECT_TRUE(failures.GetTestPartResult(0).nonfatally_failed());
        const std::string message = failures.GetTestPartResult(0).message();
        EXPECT_NE(message.find(std::string("unexpected message box \"guard test\": ") + kTextUtf8), std::string::npos)
            << message;
    }
}

TEST(MessageBoxGuard, ABoxOfAnotherThreadIsClosedOnSight)
{
    ::testing::TestPartResultArray failures;
    int answer = 0;
    {
        ::testing::ScopedFakeTestPartResultReporter spy(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
        std::thread worker([&] { answer = ::MessageBoxW(nullptr, kText, kCaption, MB_OKCANCEL); });
        worker.join();
    }
    EXPECT_EQ(answer, IDCANCEL);
    ASSERT_EQ(failures.size(), 1) << Messages(failures);
    const std::string message = failures.GetTestPartResult(0).message();
    // Found by the watchdog's first look, not after the patience.
    EXPECT_NE(message.find("unexpected message box of a thread without the guard's hook \"guard test\": "),
              std::string::npos)
        << message;
    EXPECT_NE(message.find(kTextUtf8), std::string::npos) << message;
}

TEST(MessageBoxGuard, ExpectedBoxesAreLeftToTheTest)
{
    OwnerWindow owner;
    const DWORD dwThis = ::GetCurrentThreadId();
    // An answerer that takes the box, a scope with an answer from elsewhere,
    // both; and an answerer that does not take it, which leaves it unexpected.
    enum How { Answerer, Scope, ScopeAndOtherAnswerer, AnswererNotTakingIt };
    struct Case {
        How how;
        int answer;
        int failures;
    };
    const Case cases[] = {
        {Answerer, IDYES, 0},
        {Scope, IDYES, 0},
        {ScopeAndOtherAnswerer, IDYES, 0},
        {AnswererNotTakingIt, IDNO, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ::testing::TestPartResultArray failures;
        int answer = 0;
        std::vector<DialogAnswerer::Box> answered;
        {
            ::testing::ScopedFakeTestPartResultReporter spy(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
            switch (c.how) {
            case Answerer: {
                MessageBoxWatcher yes(IDYES);
                answer = ::MessageBoxW(owner.m_hWnd, kText, kCaption, MB_YESNO);
                answered = yes.Boxes();
                break;
            }
            case Scope: {
                ExpectMessageBoxes expected;
                LateAnswer late(dwThis, IDYES);
                answer = ::MessageBoxW(owner.m_hWnd, kText, kCaption, MB_YESNO);
                break;
            }
            case ScopeAndOtherAnswerer: {
                ExpectMessageBoxes expected;
                DialogAnswerer folders([](HWND) { return false; }, [](const DialogAnswerer::Box&, HWND) { return IDOK; });
                LateAnswer late(dwThis, IDYES);
                answer = ::MessageBoxW(owner.m_hWnd, kText, kCaption, MB_YESNO);
                break;
            }
            case AnswererNotTakingIt: {
                DialogAnswerer folders([](HWND) { return false; }, [](const DialogAnswerer::Box&, HWND) { return IDOK; });
                answer = ::MessageBoxW(owner.m_hWnd, kText, kCaption, MB_YESNO);
                break;
            }
            }
        }
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(failures.size(), c.failures) << Messages(failures);
        if (c.how == Answerer) {
            ASSERT_EQ(answered.size(), 1u);
            EXPECT_EQ(answered[0].text, kText);
        }
    }
}

// Run on purpose by the test message_box_guard_fails_fast only: the first test
// meets a box nobody expects and fails with its text; the next one still runs.
TEST(MessageBoxGuardDemo, DISABLED_AnUnexpectedBoxFailsTheTest)
{
    ::MessageBoxW(nullptr, L"provoked on purpose", L"guard demo", MB_OK | MB_ICONWARNING);
}

TEST(MessageBoxGuardDemo, DISABLED_TheNextTestRunsAfterIt)
{
    EXPECT_FALSE(::FindWindowW(L"#32770", L"guard demo")) << "the box is gone";
}

}  // namespace
