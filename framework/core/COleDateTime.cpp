/*
 * Builds COleDateTime values from a time_t, a SYSTEMTIME, a FILETIME or separate fields. Each of
 * these constructors ends in SetFromSystemTime unless it fails earlier. That method checks the
 * calendar itself and then asks OLE automation for the DATE; any failure leaves the status
 * invalid. The field getters convert back through GetAsSystemTime, and Format has OLE automation
 * write the DATE as text.
 */
#include "COleDateTime.h"

#include <oleauto.h>

namespace {

// Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12; IsDate checks that before calling.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The range a DATE holds as a calendar date: the years 100 to 9999.
bool IsDate(int year, int month, int day, int hour, int minute, int second)
{
    if (year < 100 || year > 9999 || month < 1 || month > 12) return false;
    // For example, 2023-02-29 fails because DaysInMonth gives 28.
    if (day < 1 || day > DaysInMonth(year, month)) return false;
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
}

}  // namespace

COleDateTime::COleDateTime(time_t timeSrc)
{
    // A negative time_t is never passed to localtime; a null result from localtime also marks the
    // value invalid.
    struct tm* local = timeSrc < 0 ? nullptr : localtime(&timeSrc);
    if (!local) {
        m_status = invalid;
        return;
    }
    SYSTEMTIME st = {};
    // tm_year counts from 1900 and tm_mon from 0, so 123 and 0 become 2023 and 1.
    st.wYear = (WORD)(local->tm_year + 1900);
    st.wMonth = (WORD)(local->tm_mon + 1);
    st.wDay = (WORD)local->tm_mday;
    st.wHour = (WORD)local->tm_hour;
    st.wMinute = (WORD)local->tm_min;
    st.wSecond = (WORD)local->tm_sec;
    SetFromSystemTime(st);
}

COleDateTime::COleDateTime(const SYSTEMTIME& systimeSrc) { SetFromSystemTime(systimeSrc); }

COleDateTime::COleDateTime(const FILETIME& filetimeSrc)
{
    FILETIME local;
    SYSTEMTIME st;
    // The UTC time is shifted to local time before it is split into fields; either step failing
    // marks the value invalid.
    if (!::FileTimeToLocalFileTime(&filetimeSrc, &local) || !::FileTimeToSystemTime(&local, &st)) {
        m_status = invalid;
        return;
    }
    SetFromSystemTime(st);
}

COleDateTime::COleDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec)
{
    // The ints are checked before the WORD casts, because a cast can wrap an out-of-range field
    // into a plausible one: (WORD)65636 is 100.
    if (!IsDate(nYear, nMonth, nDay, nHour, nMin, nSec)) {
        m_status = invalid;
        return;
    }
    SYSTEMTIME st = {};
    st.wYear = (WORD)nYear;
    st.wMonth = (WORD)nMonth;
    st.wDay = (WORD)nDay;
    st.wHour = (WORD)nHour;
    st.wMinute = (WORD)nMin;
    st.wSecond = (WORD)nSec;
    SetFromSystemTime(st);
}

void COleDateTime::SetFromSystemTime(const SYSTEMTIME& st)
{
    // Cleared first, so a failed conversion leaves 0 rather than an earlier date.
    m_dt = 0;
    // The system's conversion accepts some fields out of range (a 13th month
    // runs into the next year); a date that does not exist stays invalid here.
    if (!IsDate(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond)) {
        m_status = invalid;
        return;
    }
    SYSTEMTIME whole = st;
    // Only whole seconds and the calendar fields go into the conversion.
    whole.wMilliseconds = 0;
    whole.wDayOfWeek = 0;
    DATE dt = 0;
    if (!::SystemTimeToVariantTime(&whole, &dt)) {
        m_status = invalid;
        return;
    }
    m_dt = dt;
    m_status = valid;
}

BOOL COleDateTime::GetAsSystemTime(SYSTEMTIME& st) const
{
    if (m_status != valid) return FALSE;
    // A valid status alone does not promise a convertible m_dt, since the DATE constructor stores
    // any value, so the call's result is passed on.
    return ::VariantTimeToSystemTime(m_dt, &st) ? TRUE : FALSE;
}

namespace {
int Field(const COleDateTime& date, WORD SYSTEMTIME::*field)
{
    SYSTEMTIME st;
    // The member pointer picks which field to return; -1 cannot be a real field value, since every
    // field is at least 0.
    return date.GetAsSystemTime(st) ? st.*field : -1;
}
}  // namespace

int COleDateTime::GetYear() const { return Field(*this, &SYSTEMTIME::wYear); }
int COleDateTime::GetMonth() const { return Field(*this, &SYSTEMTIME::wMonth); }
int COleDateTime::GetDay() const { return Field(*this, &SYSTEMTIME::wDay); }
int COleDateTime::GetHour() const { return Field(*this, &SYSTEMTIME::wHour); }
int COleDateTime::GetMinute() const { return Field(*this, &SYSTEMTIME::wMinute); }
int COleDateTime::GetSecond() const { return Field(*this, &SYSTEMTIME::wSecond); }

CString COleDateTime::Format(DWORD dwFlags, LCID lcid) const
{
    if (m_status != valid) return CString();
    BSTR text = nullptr;
    if (FAILED(::VarBstrFromDate(m_dt, lcid, dwFlags, &text)) || !text) return CString();
    // The BSTR is copied by its length and then freed, so the CString holds its own text.
    CString result(text, (int)::SysStringLen(text));
    ::SysFreeString(text);
    return result;
}
