#pragma once

#include <ctime>

#include "CString.h"

// Elapsed and remaining time of a task measured in steps, in calendar seconds.
class CTaskTimer {
public:
    typedef time_t (*Clock)();

    CTaskTimer() = default;

    void Clear(int nTotal);
    void Restart(int nTotal);
    void Finish();
    void Update();
    void Tick();
    void SetDone(int nDone);
    int GetDone() const { return m_nDone; }
    int GetTotal() const { return m_nTotal; }
    bool IsRunning() const { return m_nRunning == 1; }
    bool IsStopped() const { return m_nRunning == 0; }
    long long GetElapsedSeconds();
    long long GetRemainingSeconds();
    static void SplitSeconds(long long nSeconds, long long& nHours, int& nMinutes, int& nSecs);
    CString FormatElapsed();
    CString FormatRemaining();

    // The clock every timer reads (time() unless replaced, as tests do); null restores time().
    static void SetClock(Clock pfnClock);
    static time_t Now();

private:
    static CString FormatTime(LPCWSTR lpszLabel, long long nSeconds);

    int m_nRunning = 0;
    time_t m_tStart = 0;
    time_t m_tCurrent = 0;
    int m_nDone = 0;
    int m_nTotal = 100;
};
