// DOS dates and times as FAT directory entries store them (local time), their
// conversion to UTC FILETIME values, and the tests the scans apply to them.
#pragma once

#include <cstdint>

// DOS date: bits 0-4 day, 5-8 month, 9-15 years since 1980.
// DOS time: bits 0-4 seconds / 2, 5-10 minutes, 11-15 hours.
// Stores the UTC FILETIME of a local DOS date and time; 0 when the fields name no
// real moment (month 0, day 0, 24:00, 31 February and the like).
void FatTimeToFileTime(uint16_t dosDate, uint16_t dosTime, uint64_t* fileTime);

// A date from 1985 up to the year the last scan began (local time), with a month
// of 1 to 12 and a day other than 0.
bool IsValidFatDate(uint16_t dosDate);
// Hours below 24, minutes below 60, two-second count below 30.
bool IsValidFatTime(uint16_t dosTime);

// Takes the current local year as the newest year IsValidFatDate accepts. Run when
// the program starts and again when each FAT32 scan begins.
void CacheScanTime();
// The year CacheScanTime took.
int ScanTimeYear();
// The moment CacheScanTime ran (FILETIME, UTC); now where nothing ran it yet.
uint64_t ScanTimeFileTime();
