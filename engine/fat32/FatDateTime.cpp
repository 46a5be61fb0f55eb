/*
 * Turns DOS date and time words into UTC FILETIME values and judges whether such words are
 * plausible. Conversion first checks the fields against the calendar, then counts days from 1970
 * and shifts them to the 1601 epoch. The plausibility check rejects years after the scan's year.
 * CacheScanTime sets that year and the scan clock together, and without it each is taken the first
 * time it is used.
 */
#include "FatDateTime.h"

#include <ctime>

#include "platform/Platform.h"

namespace {

constexpr uint64_t kTicksPerSecond = 10000000ULL;    // FILETIME counts 100 ns
constexpr int64_t kDaysFrom1601To1970 = 134774;
constexpr int kDosEpochYear = 1980;
constexpr int kOldestPlausibleYear = 1985;

// The year of the scan, copied out of the runtime's broken-down time at once:
// localtime's buffer is shared by the whole process and changes under us.
int g_nScanYear = 0;
uint64_t g_scanClock = 0;

int CurrentLocalYear() {
    const time_t now = time(nullptr);
    struct tm parts {};
#ifdef _WIN32
    if (localtime_s(&parts, &now) != 0) return 0;
#else
    if (!localtime_r(&now, &parts)) return 0;
#endif
    return parts.tm_year + 1900;
}

// The year CacheScanTime took, taken now when nothing has run it yet.
int ScanYear() {
    if (g_nScanYear == 0) g_nScanYear = CurrentLocalYear();
    return g_nScanYear;
}

// The date word holds year minus 1980 in bits 9-15, the month in bits 5-8 and the day in bits 0-4,
// so 0x5A21 gives 2025-01-01.
int DateYear(uint16_t date) { return kDosEpochYear + (date >> 9); }
int DateMonth(uint16_t date) { return (date >> 5) & 0x0F; }
int DateDay(uint16_t date) { return date & 0x1F; }
int TimeHours(uint16_t time) { return time >> 11; }
int TimeMinutes(uint16_t time) { return (time >> 5) & 0x3F; }
// The field counts two-second steps, so 29 gives 58.
int TimeSeconds(uint16_t time) { return (time & 0x1F) * 2; }

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to a civil date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int year, int month, int day) {
    // Counting years from March puts the leap day at the end of the year, so January and February
    // belong to the year before.
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 is the number of days from 0000-03-01 to 1970-01-01.
    return era * 146097 + dayOfEra - 719468;
}

}  // namespace

void FatTimeToFileTime(uint16_t dosDate, uint16_t dosTime, uint64_t* fileTime) {
    if (!fileTime) return;
    *fileTime = 0;
    const int year = DateYear(dosDate);
    const int month = DateMonth(dosDate);
    const int day = DateDay(dosDate);
    const int hours = TimeHours(dosTime);
    const int minutes = TimeMinutes(dosTime);
    const int seconds = TimeSeconds(dosTime);
    // Bad fields leave *fileTime at 0. For example, 2023-02-29 fails here because 2023 is not a
    // leap year.
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return;
    if (hours > 23 || minutes > 59 || seconds > 59) return;
    const int64_t days = DaysFromCivil(year, month, day) + kDaysFrom1601To1970;
    // These are local wall-clock seconds since 1601, and the platform shifts them to UTC after
    // they are scaled to 100 ns ticks.
    const uint64_t localSeconds = static_cast<uint64_t>(days) * 86400 + hours * 3600 + minutes * 60 + seconds;
    *fileTime = platform::LocalFileTimeToUtc(localSeconds * kTicksPerSecond);
}

bool IsValidFatDate(uint16_t dosDate) {
    const int year = DateYear(dosDate);
    return year >= kOldestPlausibleYear && year <= ScanYear() && DateMonth(dosDate) >= 1 &&
           DateMonth(dosDate) <= 12 && DateDay(dosDate) != 0;
}

bool IsValidFatTime(uint16_t dosTime) {
    return TimeHours(dosTime) < 24 && TimeMinutes(dosTime) < 60 && (dosTime & 0x1F) < 30;
}

void CacheScanTime() {
    g_nScanYear = CurrentLocalYear();
    g_scanClock = platform::NowFileTime();
}

int ScanTimeYear() { return ScanYear(); }

uint64_t ScanTimeFileTime() {
    // Taken on first use, so a caller that never ran CacheScanTime still gets one fixed instant.
    if (g_scanClock == 0) g_scanClock = platform::NowFileTime();
    return g_scanClock;
}
