#pragma once

#include <windows.h>
#include <oleauto.h>
#include <time.h>

#include "CString.h"

// A date and time as OLE automation keeps it (a DATE: days since 1899-12-30,
// the time of day as the fraction), in local time, with a status that says
// whether it holds a date at all. Built from a calendar time, a SYSTEMTIME, a
// FILETIME (UTC, shown in local time) or its parts; a value that cannot be
// converted is invalid and formats as an empty text.
class COleDateTime {
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

    DATE m_dt = 0;
    DateTimeStatus m_status = valid;

    // 1899-12-30 00:00:00, valid.
    COleDateTime() = default;
    explicit COleDateTime(DATE dtSrc) : m_dt(dtSrc) {}
    // Seconds since 1970-01-01 UTC, in local time; invalid when the C runtime
    // cannot convert it (before 1970, or past its last year).
    explicit COleDateTime(time_t timeSrc);
    // Invalid when the fields are no date between the years 100 and 9999.
    COleDateTime(const SYSTEMTIME& systimeSrc);
    // A UTC file time, kept in local time.
    COleDateTime(const FILETIME& filetimeSrc);
    COleDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec);

    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }
    // FALSE for a date that is not valid.
    BOOL GetAsSystemTime(SYSTEMTIME& st) const;
    // The parts of a valid date; -1 for a date that is not valid.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;

    // The date as the system writes it for the locale (VarBstrFromDate with the
    // flags, for instance VAR_DATEVALUEONLY or VAR_TIMEVALUEONLY); an empty text
    // when the date is not valid or cannot be written.
    CString Format(DWORD dwFlags = 0, LCID lcid = LANG_USER_DEFAULT) const;

    bool operator==(const COleDateTime& other) const
    {
        return m_status == other.m_status && m_dt == other.m_dt;
    }
    bool operator!=(const COleDateTime& other) const { return !(*this == other); }

private:
    void SetFromSystemTime(const SYSTEMTIME& st);
};
