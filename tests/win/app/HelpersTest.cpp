/*
 * Table-driven checks of stand-alone helpers: size, attribute, volume-label and file-time
 * formatting; time conversion in both directions; wildcard matching; text slicing; attribute
 * parsing; read-only path detection; and byte-order utilities. Each row carries its input and
 * expected result, and a failure prints the input so the row can be found.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <string>

#include "Helpers.h"

namespace {

TEST(Helpers, FormatSize)
{
    // Sizes switch unit at each power of 1024 and show two decimals. A value one byte short of the
    // next unit stays in the lower one, so 1048575 rounds to 1024.00 KB. GB is the largest unit.
    struct Case {
        uint64_t size;
        const wchar_t* want;
    } cases[] = {
        {0, L"0 bytes"},
        {1023, L"1023 bytes"},
        {1024, L"1.00 KB"},
        {1536, L"1.50 KB"},
        {1048575, L"1024.00 KB"},
        {1048576, L"1.00 MB"},
        {1073741823, L"1024.00 MB"},
        {1073741824, L"1.00 GB"},
        {5ull << 40, L"5120.00 GB"},
        // Above 2^63 the size reads as negative: the low 32 bits as bytes.
        {0xFFFFFFFFFFFFFFFEull, L"-2 bytes"},
    };
    for (const Case& c : cases) EXPECT_STREQ(FormatSize(c.size), c.want) << c.size;
}

TEST(Helpers, FormatAttributes)
{
    // Letters are joined with dashes in a fixed order. Bits 0x8 and 0x4000 add nothing, and 0x10
    // and 0x10000000 each give D.
    struct Case {
        uint32_t attributes;
        const wchar_t* want;
    } cases[] = {
        {0, L""},
        {0x10000000, L"D"},
        {0x8, L""},
        {0x4000, L""},
        {0x30, L"D-A"},
        {0x1 | 0x2 | 0x20, L"R-H-A"},
        {0x10, L"D"},
        {0x4 | 0x40 | 0x80 | 0x100 | 0x200, L"S-E-N-T-Sp"},
        {0x400 | 0x800 | 0x1000 | 0x2000 | 0x20000000, L"ReSp-C-O-NI-I"},
    };
    for (const Case& c : cases) EXPECT_STREQ(FormatAttributes(c.attributes), c.want) << std::hex << c.attributes;
}

TEST(Helpers, GetRowImage)
{
    // A mark of 1 gives 2 plus the folder bit, and a mark of 2 gives 4 whatever the folder. Marks
    // outside 0 to 2 give 0. Any nonzero folder byte, such as 0x80, counts as a folder.
    struct Case {
        BYTE folder;
        int mark;
        int want;
    } cases[] = {
        {0, 0, 0}, {1, 0, 1}, {0, 1, 2}, {1, 1, 3}, {1, 2, 4}, {0, 2, 4}, {1, 7, 0}, {0, -1, 0}, {0x80, 0, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(GetRowImage(c.folder, c.mark), c.want) << (int)c.folder << "," << c.mark;
}

VolumeRecord Volume(char letter, bool ntfs, const char* label)
{
    VolumeRecord r;
    memset(&r, 0, sizeof(r));
    r.driveLetter = letter;
    r.isNTFS = ntfs;
    strncpy(r.label, label, sizeof(r.label));
    return r;
}

TEST(Helpers, FormatVolumeLabel)
{
    EXPECT_STREQ(FormatVolumeLabel(Volume('C', true, "System")), L"System (C:)(NTFS)");
    // An empty label is replaced by a fixed default name, and a volume that is not NTFS is
    // labelled FAT32.
    EXPECT_STREQ(FormatVolumeLabel(Volume('D', false, "")), L"本地磁盘 (D:)(FAT32)");
    // A label that fills all 256 bytes without a terminator is read no further.
    VolumeRecord full = Volume('E', false, "");
    memset(full.label, 'A', sizeof(full.label));
    full.rootId = 0x42424242;
    CString text = FormatVolumeLabel(full);
    // The label holds 256 'A' bytes and no terminator. The expected length is exactly those 256
    // characters plus the drive and file-system suffix, and no B from the rootId value may appear.
    EXPECT_EQ(text.GetLength(), 256 + (int)wcslen(L" (E:)(FAT32)"));
    EXPECT_EQ(text.Find(L"B"), -1);
}

TEST(Helpers, FormatFileTimeShowsUnusableTimesAsCalendarZero)
{
    // The tests run with TZ=UTC, so calendar time 0 reads 1970-01-01 00:00:00.
    const uint64_t kTicksPerSecond = 10000000ull;
    // FILETIME counts 100-nanosecond ticks from 1601; this is the tick count at the start of 1970.
    const uint64_t k1970 = 116444736000000000ull;
    struct Case {
        uint64_t fileTime;
        const wchar_t* want;
    } cases[] = {
        {0, L"01/01/1970 00:00:00"},                                   // before 1900
        {k1970 + 1300198929ull * kTicksPerSecond, L"03/15/2011 14:22:09"},
        {k1970 + 2208988800ull * kTicksPerSecond, L"01/01/1970 00:00:00"},  // 2040
        {k1970 + 0x7FFFFFFFull * kTicksPerSecond, L"01/19/2038 03:14:07"},  // the last 32-bit second
        {k1970 - kTicksPerSecond, L"01/01/1970 00:00:00"},                  // 1969
        {0xFFFFFFFFFFFFFFFFull, L"01/01/1970 00:00:00"},                   // no date at all
    };
    for (const Case& c : cases) EXPECT_STREQ(FormatFileTime(c.fileTime), c.want) << c.fileTime;
}

// A calendar time becomes the FILETIME of its local date and time, with no
// conversion back to UTC; before 1970 there is none.
TEST(Helpers, TimeToFileTimeKeepsTheLocalTime)
{
    const uint64_t kTicksPerSecond = 10000000ull;
    const uint64_t k1970 = 116444736000000000ull;
    struct Case {
        const char* tz;  // the C runtime's time zone for the case
        int64_t time;
        bool ok;
        uint64_t want;
    } cases[] = {
        {"UTC", 0, true, k1970},
        {"UTC", 1300198929, true, k1970 + 1300198929ull * kTicksPerSecond},
        {"UTC", 0x7FFFFFFF, true, k1970 + 0x7FFFFFFFull * kTicksPerSecond},
        {"UTC", -1, false, 0},
        // Eight hours east of UTC: 1970-01-01 08:00:00 local.
        {"CST-8", 0, true, k1970 + 8ull * 3600 * kTicksPerSecond},
        {"CST-8", 1300198929, true, k1970 + (1300198929ull + 8 * 3600) * kTicksPerSecond},
    };
    std::string saved = getenv("TZ") ? getenv("TZ") : "";
    for (const Case& c : cases) {
        _putenv_s("TZ", c.tz);
        // The C runtime caches the zone, so each change of TZ is followed by _tzset before the
        // conversion.
        _tzset();
        // The struct is filled with a nonzero pattern so that a call which reports success without
        // writing cannot match the expected value.
        FILETIME ft = {0xDEAD, 0xBEEF};
        EXPECT_EQ(TimeToFileTime(c.time, &ft) != FALSE, c.ok) << c.tz << " " << c.time;
        if (c.ok) {
            EXPECT_EQ(((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime, c.want) << c.tz << " " << c.time;
        }
    }
    _putenv_s("TZ", saved.c_str());
    _tzset();
    // A null output pointer makes the call return FALSE.
    EXPECT_FALSE(TimeToFileTime(0, nullptr));
    // The counterpart of FileTimeToTime, which reads the local date of a FILETIME.
    FILETIME ft;
    ASSERT_TRUE(TimeToFileTime(1300198929, &ft));
    FILETIME utc;
    ::LocalFileTimeToFileTime(&ft, &utc);
    // TimeToFileTime yields a local FILETIME, so it is turned back into UTC before FileTimeToTime,
    // and the calendar time survives the round trip.
    EXPECT_EQ(FileTimeToTime(((uint64_t)utc.dwHighDateTime << 32) | utc.dwLowDateTime), 1300198929);
}

TEST(Helpers, CompareFileTimes)
{
    uint64_t a = 5, b = 7, big = 0x100000000ull;
    EXPECT_EQ(CompareFileTimes(&a, &b), -1);
    EXPECT_EQ(CompareFileTimes(&b, &a), 1);
    EXPECT_EQ(CompareFileTimes(&a, &a), 0);
    // big has zero in its low 32 bits, so only a comparison of the full 64-bit values puts 7 below
    // it.
    EXPECT_EQ(CompareFileTimes(&b, &big), -1);
}

TEST(Helpers, WildcardMatch)
{
    // As the rows show, a ? matches one character or none, a * matches any run including the empty
    // one, and letters compare with their case.
    struct Case {
        const wchar_t* pattern;
        const wchar_t* text;
        bool want;
    } cases[] = {
        {L"a?c", L"ac", true},     {L"a?c", L"abc", true},    {L"a?c", L"abbc", false},
        {L"*.txt", L".txt", true}, {L"*.txt", L"a.txt", true}, {L"*.txt", L"a.txt2", false},
        {L"A*", L"abc", false},    {L"?", L"", true},          {L"?", L"x", true},
        {L"?", L"xy", false},      {L"a?b", L"ab", true},      {L"a?b", L"axb", true},
        {L"a?b", L"axxb", false},  {L"*", L"", true},          {L"*", L"anything at all", true},
        {L"", L"", true},          {L"", L"a", false},         {L"*?*", L"", true},
        {L"*A*B", L"XAYB", true},  {L"*A*B", L"XAYBZ", false}, {L"DATA?.DAT", L"DATA1.DAT", true},
        {L"报告*.DOC", L"报告2011.DOC", true}, {L"abc", L"ab", false}, {L"ab", L"abc", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WildcardMatch(c.pattern, c.text) != FALSE, c.want) << c.pattern << " / " << c.text;
}

TEST(Helpers, WildcardMatchWithManyWildcardsFinishesAtOnce)
{
    // Thirty ? against a long name: backtracking would try about 2^30 ways.
    std::wstring pattern(30, L'?');
    pattern += L"Z";
    std::wstring name(200, L'a');
    // Neither pattern can match, because the final Z or b never occurs in the name. The answer
    // must come without trying every way to place the wildcards.
    EXPECT_FALSE(WildcardMatch(pattern.c_str(), name.c_str()));
    std::wstring stars;
    for (int i = 0; i < 30; ++i) stars += L"*a";
    stars += L"b";
    EXPECT_FALSE(WildcardMatch(stars.c_str(), name.c_str()));
    EXPECT_TRUE(WildcardMatch(std::wstring(30, L'?').c_str(), std::wstring(25, L'q').c_str()));
}

TEST(Helpers, ExtensionsAndPrefixes)
{
    // The extension is the text after the last dot. A name with no dot, or ending in a dot, gives
    // an empty string.
    EXPECT_STREQ(GetExtensionText(L"archive.tar.gz"), L"gz");
    EXPECT_STREQ(GetExtensionText(L"README"), L"");
    EXPECT_STREQ(GetExtensionText(L"name."), L"");
    EXPECT_STREQ(TextPrefix(L"abcdef", 3), L"abc");
    // A count of 259 gives the same three characters as 3, and a count beyond the text returns it
    // whole.
    EXPECT_STREQ(TextPrefix(L"abcdef", 259), L"abc");
    EXPECT_STREQ(TextPrefix(L"ab", 10), L"ab");
}

TEST(Helpers, AttributeLettersAndFolders)
{
    AttributeFlags f = ParseAttributeLetters(L"R-H-A");
    // The flags are summed, so each letter present must set its field to exactly 1.
    EXPECT_EQ(f.readOnly + f.hidden + f.archive, 3);
    EXPECT_EQ(f.system + f.compressed + f.encrypted, 0);
    EXPECT_TRUE(IsFolderAttributes(0x10));
    EXPECT_TRUE(IsFolderAttributes(0x10000000));
    EXPECT_FALSE(IsFolderAttributes(0x20));
}

TEST(Helpers, ReadOnlyPaths)
{
    // A drive that does not exist cannot be queried and counts as read-only.
    EXPECT_TRUE(IsReadOnlyPath(L"Q:"));
    // A missing folder on an existing drive also counts as read-only, while the root of C: does
    // not.
    EXPECT_TRUE(IsReadOnlyPath(L"C:\\no\\such\\folder"));
    EXPECT_FALSE(IsReadOnlyPath(L"C:"));
}

TEST(Helpers, ByteSwapsAndHalves)
{
    uint16_t a = 0x1234;
    uint32_t b = 0x12345678;
    uint64_t c = 0x0102030405060708ull;
    SwapBytes16(&a);
    SwapBytes32(&b);
    SwapBytes64(&c);
    EXPECT_EQ(a, 0x3412);
    EXPECT_EQ(b, 0x78563412u);
    EXPECT_EQ(c, 0x0807060504030201ull);
    // The whole first value forms the low 32 bits, and only the low 16 bits of the second, 0x1234,
    // form the top.
    EXPECT_EQ(MakeUInt48(0x89ABCDEF, 0xFFFF1234), 0x123489ABCDEFull);
    EXPECT_EQ(HighPart(&c), 0x08070605u);
    EXPECT_EQ(LowPart(&c), 0x04030201u);
}

}  // namespace
