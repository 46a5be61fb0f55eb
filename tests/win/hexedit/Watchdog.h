// A bound on a call that must return: when the watchdog still lives after its
// time, it says what did not return and ends the test program with a failure,
// so that an endless loop fails the test instead of hanging the suite. It
// measures nothing: the bound is far above what the call needs.
#pragma once

#include <windows.h>

#include <stdio.h>

class Watchdog {
public:
    Watchdog(DWORD dwMilliseconds, const char* what) : m_dwMilliseconds(dwMilliseconds), m_what(what)
    {
        m_hDone = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        m_hThread = ::CreateThread(nullptr, 0, &Watchdog::Watch, this, 0, nullptr);
    }
    ~Watchdog()
    {
        ::SetEvent(m_hDone);
        ::WaitForSingleObject(m_hThread, INFINITE);
        ::CloseHandle(m_hThread);
        ::CloseHandle(m_hDone);
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    static DWORD WINAPI Watch(LPVOID p)
    {
        Watchdog* self = static_cast<Watchdog*>(p);
        if (::WaitForSingleObject(self->m_hDone, self->m_dwMilliseconds) == WAIT_OBJECT_0) return 0;
        fprintf(stderr, "FAILED: %s did not return within %lu ms\n", self->m_what, self->m_dwMilliseconds);
        fflush(stderr);
        ::TerminateProcess(::GetCurrentProcess(), 3);
        return 0;
    }
    DWORD m_dwMilliseconds;
    const char* m_what;
    HANDLE m_hDone;
    HANDLE m_hThread;
};
