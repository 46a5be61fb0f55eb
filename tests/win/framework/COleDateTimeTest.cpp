// The date type: what each way of building one gives, which dates are no
// dates, and the text the locale makes of it.
#include <gtest/gtest.h>
#include <windows.h>
#include <oleauto.h>

#include <string>

#include "COleDateTime.h"

namespace {

// The calendar fields of one instant in local time, compared one by one by ExpectParts.
struct Parts {
    int year, month, day, hour, minute, second;
};

void ExpectParts(const COleDateTime& date, const Parts& p, const char* what)
{
    // ASSERT stops at an invalid date, so the getters are checked only on a valid one.
    ASSERT_EQ(date.GetStatus(), COleDateTime::valid) << what;
    EXPECT_EQ(date.GetYear(), p.year) << what;
    EXPECT_EQ(date.GetMonth(), p.month) << what;
    EXPECT_EQ(date.GetDay(), p.day) << what;
    EXPECT_EQ(date.GetHour(), p.hour) << what;
    EXPECT_EQ(date.GetMinute(), p.minute) << what;
    EXPECT_EQ(date.GetSecond(), p.second) << what;
}

// The local time of a UTC FILETIME, as the system converts it.
Parts LocalParts(const FILETIME& utc)
{
    FILETIME local;
    SYSTEMTIME st;
    ::FileTimeToLocalFileTime(&utc, &local);
    ::FileTimeToSystemTime(&local, &st);
    // Milliseconds are dropped, because the date getters stop at seconds.
    return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

TEST(OleDateTime, EveryWayOfBuildingGivesTheSameInstant)
{
    // 2011-03-15 10:42:37 UTC: 1300185757 seconds after 1970, 129446593570000000 in 100 ns since 1601.
    const time_t calendar = 1300185757;
    const uint64_t ticks = 129446593570000000ull;
    // The 64-bit tick count is split into its low and high 32-bit halves, the way FILETIME stores
    // it.
    FILETIME ft = {(DWORD)ticks, (DWORD)(ticks >> 32)};
    // The expected fields come from the system's own conversion, so the test holds in any time
    // zone.
    const Parts local = LocalParts(ft);

    ExpectParts(COleDateTime(calendar), local, "calendar time");
    ExpectParts(COleDateTime(ft), local, "file time");
    SYSTEMTIME st = {};
    st.wYear = (WORD)local.year;
    st.wMonth = (WORD)local.month;
    st.wDay = (WORD)local.day;
    st.wHour = (WORD)local.hour;
    st.wMinute = (WORD)local.minute;
    st.wSecond = (WORD)local.second;
    st.wMilliseconds = 999;  // below a second: not kept
    ExpectParts(COleDateTime(st), local, "system time");
    // Built directly from the local fields, it must equal the dates built from the time_t and from
    // the FILETIME.
    const COleDateTime parts(local.year, local.month, local.day, local.hour, local.minute, local.second);
    ExpectParts(parts, local, "parts");
    EXPECT_TRUE(COleDateTime(calendar) == parts);
    EXPECT_TRUE(COleDateTime(ft) == parts);

    // The days since 1899-12-30, the time of day as the fraction.
    EXPECT_DOUBLE_EQ(COleDateTime(1899, 12, 30, 0, 0, 0).m_dt, 0.0);
    // 1900-01-01 is 2 days after 1899-12-30, and 18:00 is 0.75 of a day: 2.75.
    EXPECT_DOUBLE_EQ(COleDateTime(1900, 1, 1, 18, 0, 0).m_dt, 2.75);
    SYSTEMTIME back;
    ASSERT_TRUE(COleDateTime(2.75).GetAsSystemTime(back));
    EXPECT_EQ(back.wYear, 1900);
    EXPECT_EQ(back.wHour, 18);
    // A default-constructed date is valid.
    EXPECT_EQ(COleDateTime().GetStatus(), COleDateTime::valid);
}

TEST(OleDateTime, DatesThatDoNotExistAreInvalid)
{
    // Leap rules: 2012 and 2000 have 29 February, while 2011 has none and neither has 1900, a
    // century not divisible by 400. Years outside 100 to 9999 are invalid, and so is any field out
    // of range.
    struct Case {
        Parts p;
        bool valid;
    } cases[] = {
        {{2012, 2, 29, 0, 0, 0}, true},   {{2011, 2, 29, 0, 0, 0}, false}, {{1900, 2, 29, 0, 0, 0}, false},
        {{2000, 2, 29, 0, 0, 0}, true},   {{2011, 4, 31, 0, 0, 0}, false}, {{2011, 13, 1, 0, 0, 0}, false},
        {{2011, 0, 1, 0, 0, 0}, false},   {{2011, 1, 0, 0, 0, 0}, false},  {{2011, 1, 1, 24, 0, 0}, false},
        {{2011, 1, 1, 23, 60, 0}, false}, {{2011, 1, 1, 23, 59, 60}, false}, {{99, 12, 31, 0, 0, 0}, false},
        {{100, 1, 1, 0, 0, 0}, true},     {{9999, 12, 31, 23, 59, 59}, true}, {{10000, 1, 1, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        COleDateTime date(c.p.year, c.p.month, c.p.day, c.p.hour, c.p.minute, c.p.second);
        EXPECT_EQ(date.GetStatus() == COleDateTime::valid, c.valid)
            << c.p.year << "-" << c.p.month << "-" << c.p.day << " " << c.p.hour << ":" << c.p.minute << ":"
            << c.p.second;
        SYSTEMTIME st = {};
        st.wYear = (WORD)c.p.year;
        st.wMonth = (WORD)c.p.month;
        st.wDay = (WORD)c.p.day;
        st.wHour = (WORD)c.p.hour;
        st.wMinute = (WORD)c.p.minute;
        st.wSecond = (WORD)c.p.second;
        // The SYSTEMTIME constructor must judge each case the same way as the field constructor.
        EXPECT_EQ(COleDateTime(st).GetStatus() == COleDateTime::valid, c.valid) << c.p.year << "-" << c.p.month;
        if (!c.valid) {
            // An invalid date reports -1 as its year and can't be turned back into a SYSTEMTIME.
            EXPECT_EQ(date.GetYear(), -1);
            EXPECT_FALSE(date.GetAsSystemTime(st));
        }
    }
    // Before 1970 a calendar time is no date.
    EXPECT_EQ(COleDateTime((time_t)-1).GetStatus(), COleDateTime::invalid);
}

TEST(OleDateTime, FormatWritesTheLocaleTextOfAValidDateOnly)
{
    const COleDateTime date(2011, 3, 15, 10, 42, 37);
    struct Case {
        DWORD flags;
        bool hasDate, hasTime;
    } cases[] = {{0, true, true}, {VAR_DATEVALUEONLY, true, false}, {VAR_TIMEVALUEONLY, false, true}};
    for (const Case& c : cases) {
        // Only the digits are looked for, not the layout, so the check doesn't depend on the
        // locale's order of fields.
        std::wstring text = date.Format(c.flags, LOCALE_USER_DEFAULT).GetString();
        EXPECT_EQ(text.find(L"2011") != std::wstring::npos, c.hasDate) << c.flags;
        EXPECT_EQ(text.find(L"15") != std::wstring::npos, c.hasDate) << c.flags;
        EXPECT_EQ(text.find(L"42") != std::wstring::npos, c.hasTime) << c.flags;
        EXPECT_EQ(text.find(L"37") != std::wstring::npos, c.hasTime) << c.flags;
    }
    // Midnight is written without its time.
    std::wstring midnight = COleDateTime(2011, 3, 15, 0, 0, 0).Format().GetString();
    EXPECT_NE(midnight.find(L"2011"), std::wstring::npos);
    // No colon means no time was written.
    EXPECT_EQ(midnight.find(L":"), std::wstring::npos);

    COleDateTime copy = date;
    copy.SetStatus(COleDateTime::invalid);
    // Invalid and null dates format to empty text, as does 30 February, which the constructor
    // marks invalid.
    EXPECT_TRUE(copy.Format().IsEmpty());
    copy.SetStatus(COleDateTime::null);
    EXPECT_TRUE(copy.Format().IsEmpty());
    EXPECT_TRUE(COleDateTime(2011, 2, 30, 0, 0, 0).Format().IsEmpty());
}

}  // namespace
