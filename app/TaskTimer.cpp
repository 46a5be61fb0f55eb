/*
 * Times a task counted in steps. Restart stamps the start, Tick and SetDone advance the count,
 * Finish stops it and marks every step done. Remaining time is extrapolated linearly from the
 * elapsed time and the share of steps done. All times come from Now, which reads a replaceable
 * process-wide clock.
 */
#include "TaskTimer.h"

#include <atomic>
#include <cmath>

#include "Helpers.h"

namespace {

// Atomic, so SetClock on one thread and Now on another do not race; null means time().
std::atomic<CTaskTimer::Clock> g_pfnClock{nullptr};

}  // namespace

void CTaskTimer::SetClock(Clock pfnClock) { g_pfnClock.store(pfnClock); }

time_t CTaskTimer::Now()
{
    Clock pfn = g_pfnClock.load();
    return pfn ? pfn() : time(nullptr);
}

void CTaskTimer::Clear(int nTotal)
{
    m_nRunning = 0;
    m_tStart = m_tCurrent = 0;
    m_nDone = 0;
    m_nTotal = nTotal;
}

void CTaskTimer::Restart(int nTotal)
{
    Clear(nTotal);
    m_nRunning = 1;
    m_tStart = m_tCurrent = Now();
}

void CTaskTimer::Finish()
{
    if (!IsRunning()) return;
    m_tCurrent = Now();
    m_nRunning = 0;
    m_nDone = m_nTotal;
}

void CTaskTimer::Update()
{
    if (IsRunning()) m_tCurrent = Now();
}

void CTaskTimer::Tick()
{
    m_tCurrent = Now();
    ++m_nDone;
}

void CTaskTimer::SetDone(int nDone)
{
    m_tCurrent = Now();
    m_nDone = nDone < 0 ? 0 : nDone;
}

long long CTaskTimer::GetElapsedSeconds()
{
    m_tCurrent = Now();
    return (long long)(m_tCurrent - m_tStart);
}

long long CTaskTimer::GetRemainingSeconds()
{
    if (IsStopped()) return 0;
    long long e = GetElapsedSeconds();
    // Before the first step there is nothing to estimate from.
    if (m_nDone <= 0) return 0;
    // Example: total 100, done 25, 30 s elapsed gives an estimate of 120 s and 90 s remaining.
    float estimate = (float)((double)m_nTotal / (double)m_nDone * (double)e);
    // Guards the cast below against a non-finite estimate.
    if (!std::isfinite(estimate)) return 0;
    return (long long)(estimate - (float)e);
}

void CTaskTimer::SplitSeconds(long long nSeconds, long long& nHours, int& nMinutes, int& nSecs)
{
    if (nSeconds < 0) {
        nHours = 0;
        nMinutes = nSecs = 0;
        return;
    }
    nHours = nSeconds / 3600;
    // Example: 3725 s gives 1 h, 62 - 60 = 2 min and 5 s, shown as 01:02:05; hours are not wrapped
    // at 24.
    nMinutes = (int)(nSeconds / 60 - nHours * 60);
    nSecs = (int)(nSeconds % 60);
}

CString CTaskTimer::FormatTime(LPCWSTR lpszLabel, long long nSeconds)
{
    long long h = 0;
    int m = 0, s = 0;
    SplitSeconds(nSeconds, h, m, s);
    CString text = lpszLabel;
    text += FormatString(L"\t%02d:%02d:%02d", (int)h, m, s);
    return text;
}

CString CTaskTimer::FormatElapsed() { return FormatTime(L"已用时间:", GetElapsedSeconds()); }

CString CTaskTimer::FormatRemaining() { return FormatTime(L"剩余时间:", GetRemainingSeconds()); }
