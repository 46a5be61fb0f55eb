// Dialogs a test did not expect: any shown dialog of the thread that a driven
// window owns (a file dialog it opened, say) is cancelled and reported, so that
// the test fails instead of waiting on it.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace stray_dialogs {

struct Search {
    HWND hOwner;
    int cancelled;
};

inline BOOL CALLBACK CancelOne(HWND hWnd, LPARAM lParam)
{
    Search* s = reinterpret_cast<Search*>(lParam);
    wchar_t cls[16] = L"", caption[256] = L"";
    ::GetClassNameW(hWnd, cls, 16);
    if (::GetWindow(hWnd, GW_OWNER) != s->hOwner || wcscmp(cls, L"#32770") != 0 || !::IsWindowVisible(hWnd))
        return TRUE;
    ::GetWindowTextW(hWnd, caption, 256);
    std::string text;
    for (const wchar_t* p = caption; *p; ++p) text += *p < 128 ? (char)*p : '?';
    ADD_FAILURE() << "an unexpected dialog was open: \"" << text << "\"";
    ::PostMessageW(hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    ++s->cancelled;
    return TRUE;
}

// Cancels every shown dialog of this thread that hOwner owns; the number cancelled.
inline int CancelOwnedBy(HWND hOwner)
{
    Search s = {hOwner, 0};
    ::EnumThreadWindows(::GetCurrentThreadId(), &CancelOne, reinterpret_cast<LPARAM>(&s));
    return s.cancelled;
}

}  // namespace stray_dialogs
