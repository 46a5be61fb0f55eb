// FAT32 directory entries: DOS times, plausibility of dates and times, and names
// built from real directories that mkfs.fat and mtools made (fatscan.img, see
// tests/fixtures/make-fatscan-volumes), with a few bytes patched where a case needs
// damage the tools cannot make.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "FatDateTime.h"
#include "FatDirEntry.h"
#include "FatImage.h"
#include "Fixtures.h"
#include "LfnAccumulator.h"
#include "platform/Platform.h"

namespace {

// Packs the DOS date with years since 1980 in bits 9-15, month in bits 5-8 and day in bits 0-4; 14
// November 2023 gives (43 << 9) | (11 << 5) | 14.
uint16_t DosDate(int year, int month, int day) {
    return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
// Seconds are stored halved in bits 0-4, so odd seconds round down: DosTime(23, 59, 59) stores 29
// units, which read back as 58 seconds.
uint16_t DosTime(int hours, int minutes, int seconds) {
    return static_cast<uint16_t>((hours << 11) | (minutes << 5) | (seconds / 2));
}
// This is the FILETIME value of the Unix epoch, counted in 100-nanosecond ticks from 1601 to 1970;
// each Unix second adds 10,000,000 ticks.
constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ULL;
uint64_t UnixToFileTime(uint64_t seconds) { return kUnixEpochAsFileTime + seconds * 10000000ULL; }

// Uses the reentrant localtime variant of each platform, so the test reads the local calendar year
// without shared static state.
int CurrentLocalYear() {
    const time_t now = time(nullptr);
    struct tm parts {};
#ifdef _WIN32
    localtime_s(&parts, &now);
#else
    localtime_r(&now, &parts);
#endif
    return parts.tm_year + 1900;
}

// The expected values hold when the local zone is UTC. Out-of-range fields, impossible days such
// as 31 April or 29 February 2001, and the all-zero date all give 0.
TEST(FatTimeToFileTime, ConvertsLocalDosTimesToUtcUnderUtc) {
    struct Case { uint16_t date, time; uint64_t expected; const char* what; };
    const Case cases[] = {
        {DosDate(2023, 11, 14), DosTime(22, 13, 20), 133444736000000000ULL, "ordinary moment"},
        {DosDate(1980, 1, 1), 0, 119600064000000000ULL, "first DOS day"},
        {DosDate(2107, 12, 31), DosTime(23, 59, 58), 159992927980000000ULL, "last DOS moment"},
        {DosDate(2000, 2, 29), DosTime(23, 59, 58), 125963423980000000ULL, "leap day"},
        {DosDate(1985, 1, 1), 0, 121178592000000000ULL, "midnight"},
        {DosDate(2001, 2, 29), 0, 0, "29 February of a common year"},
        {DosDate(2023, 4, 31), 0, 0, "31 April"},
        {DosDate(2023, 0, 1), 0, 0, "month 0"},
        {DosDate(2023, 13, 1), 0, 0, "month 13"},
        {DosDate(2023, 1, 0), 0, 0, "day 0"},
        {0, 0, 0, "all zero"},
        {DosDate(2023, 1, 1), DosTime(24, 0, 0), 0, "24:00"},
        {DosDate(2023, 1, 1), DosTime(12, 60, 0), 0, "minute 60"},
        {DosDate(2023, 1, 1), static_cast<uint16_t>(DosTime(12, 0, 0) | 30), 0, "second 60"},
    };
    for (const Case& c : cases) {
        // The sentinel 12345 shows that a refused input writes 0 into out rather than leaving it
        // untouched.
        uint64_t out = 12345;
        FatTimeToFileTime(c.date, c.time, &out);
        EXPECT_EQ(out, c.expected) << c.what;
    }
}

// Dates from 1985 through the current local year count as plausible, while 1980 to 1984 and next
// year do not.
TEST(FatDates, PlausibleFrom1985ToTheCurrentYear) {
    const int year = CurrentLocalYear();
    // CacheScanTime runs before the checks, and the year it records must equal the local year read
    // here, so the this-year and next-year cases land on the right side of the limit.
    CacheScanTime();
    ASSERT_EQ(ScanTimeYear(), year);
    struct Case { uint16_t date; bool valid; const char* what; };
    const Case cases[] = {
        {DosDate(1984, 12, 31), false, "1984"},
        {DosDate(1980, 1, 1), false, "1980"},
        {DosDate(1985, 1, 1), true, "first day of 1985"},
        {DosDate(year, 12, 31), true, "last day of this year"},
        {DosDate(year + 1, 1, 1), false, "next year"},
        {DosDate(2000, 0, 10), false, "month 0"},
        {DosDate(2000, 13, 10), false, "month 13"},
        {DosDate(2000, 6, 0), false, "day 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidFatDate(c.date), c.valid) << c.what;
}

// A seconds field of 29 means 58 s and is accepted, while 30 means 60 s and is refused.
TEST(FatTimes, PlausibleWithinADay) {
    struct Case { uint16_t time; bool valid; const char* what; };
    const Case cases[] = {
        {DosTime(23, 59, 58), true, "last moment of a day"},
        {0, true, "midnight"},
        {DosTime(24, 0, 0), false, "24:00"},
        {DosTime(12, 60, 0), false, "minute 60"},
        {static_cast<uint16_t>(DosTime(12, 0, 0) | 29), true, "second 58"},
        {static_cast<uint16_t>(DosTime(12, 0, 0) | 30), false, "second 60"},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidFatTime(c.time), c.valid) << c.what;
}

// The manifest's entries, by full path.
struct Expected { std::wstring name; uint64_t size; bool isDir; bool deleted; uint64_t mtime; };
// Skips rows with fewer than six columns. The columns are path, name, size, directory flag,
// deleted flag and Unix modification time; an empty time becomes 0, which CheckDirectory treats as
// not to be checked.
std::map<std::wstring, Expected> Manifest(const std::string& file) {
    const fixtures::Table table = fixtures::ReadTable(file);
    std::map<std::wstring, Expected> rows;
    for (const auto& r : table.rows) {
        if (r.size() < 6) continue;
        rows[platform::Utf8ToWide(r[0])] = {platform::Utf8ToWide(r[1]), std::stoull(r[2]), r[3] == "1",
                                            r[4] == "1", r[5].empty() ? 0 : std::stoull(r[5])};
    }
    return rows;
}

// Decodes a directory the way the scans gather entries: long-name entries then
// the short entry, over the directory's whole chain.
std::vector<FatEntryInfo> DecodeDirectory(FatImage& image, uint32_t first) {
    std::vector<FatEntryInfo> found;
    CLfnAccumulator accumulator;
    for (const FatDirEntry& entry : image.Directory(first)) {
        // Every entry goes into the accumulator; a long-name entry only waits for its short entry,
        // while a volume label or a dot entry clears what was gathered without producing a result.
        accumulator.Add(entry);
        if (entry.IsLongName()) continue;
        if ((entry.Attributes() & FatDirEntry::kAttrVolumeLabel) || entry.NameIs(".          ") ||
            entry.NameIs("..         ")) {
            accumulator.Clear();
            continue;
        }
        found.push_back(*accumulator.BuildEntry(first));
        // Clearing after each short entry makes the next run start empty, so long names never leak
        // into the following entry.
        accumulator.Clear();
    }
    return found;
}

// Each test opens fatscan.img and reads fatscan.tsv afresh, and SetUp stops the test when either
// is missing.
class FatImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        manifest_ = Manifest("fatscan.tsv");
        ASSERT_FALSE(manifest_.empty()) << "fixture manifest missing";
        ASSERT_TRUE(image_.ok);
        // 512-byte clusters: the root and "big" spread over many clusters, so long-name
        // runs cross cluster boundaries.
        ASSERT_EQ(image_.bytesPerCluster, 512u);
    }
    // Checks every entry of one directory against the manifest, and that the
    // manifest has no entry there that was not found.
    void CheckDirectory(uint32_t first, const std::wstring& prefix) {
        std::map<std::wstring, bool> seen;
        for (const FatEntryInfo& e : DecodeDirectory(image_, first)) {
            const std::wstring path = prefix + e.name;
            auto it = manifest_.find(path);
            ASSERT_NE(it, manifest_.end()) << "unexpected entry " << platform::WideToUtf8(path);
            const Expected& x = it->second;
            EXPECT_EQ(e.size, x.size) << platform::WideToUtf8(path);
            EXPECT_EQ((e.attributes & FatDirEntry::kAttrDirectory) != 0, x.isDir) << platform::WideToUtf8(path);
            EXPECT_EQ(e.isDeleted, x.deleted) << platform::WideToUtf8(path);
            // Every entry built from this directory is given the directory's first cluster as its
            // parent.
            EXPECT_EQ(e.pid, first);
            if (x.mtime) { EXPECT_EQ(e.modified, UnixToFileTime(x.mtime)) << platform::WideToUtf8(path); }
            seen[path] = true;
        }
        // Only entries directly under prefix are checked: with the prefix big/, big/a counts while
        // big/sub/x and README.TXT are skipped.
        for (const auto& m : manifest_) {
            const std::wstring& path = m.first;
            if (path.compare(0, prefix.size(), prefix) != 0 || path.find(L'/', prefix.size()) != std::wstring::npos)
                continue;
            EXPECT_TRUE(seen.count(path)) << "not decoded: " << platform::WideToUtf8(path);
        }
    }
    FatEntryInfo Find(uint32_t dir, const std::wstring& name) {
        for (const FatEntryInfo& e : DecodeDirectory(image_, dir))
            if (e.name == name) return e;
        // Returns an empty FatEntryInfo after recording a failure, so callers go on and fail on
        // their own checks.
        ADD_FAILURE() << "no entry " << platform::WideToUtf8(name);
        return FatEntryInfo();
    }
    // The raw entries of the run that ends in the short entry of `name` (long-name
    // entries first, the short entry last).
    std::vector<FatDirEntry> Run(uint32_t dir, const std::wstring& name) {
        // The run collects raw entries since the last short entry and is emptied after each short
        // entry whose built name differs, so a returned run holds only that file's long-name
        // entries and its short entry.
        std::vector<FatDirEntry> run;
        CLfnAccumulator accumulator;
        for (const FatDirEntry& entry : image_.Directory(dir)) {
            run.push_back(entry);
            accumulator.Add(entry);
            if (entry.IsLongName()) continue;
            const FatEntryInfo* built = accumulator.BuildEntry(dir);
            accumulator.Clear();
            if (built && built->name == name) return run;
            run.clear();
        }
        ADD_FAILURE() << "no run for " << platform::WideToUtf8(name);
        return run;
    }
    static std::wstring Build(const std::vector<FatDirEntry>& run) {
        CLfnAccumulator accumulator;
        for (const FatDirEntry& e : run) accumulator.Add(e);
        // The parent 7 is arbitrary; a null build becomes the text <null>, so the comparison fails
        // with a readable value.
        const FatEntryInfo* built = accumulator.BuildEntry(7);
        return built ? built->name : L"<null>";
    }
    // Copies the 32-byte entry and overwrites the given offsets, leaving the image untouched.
    static FatDirEntry Patched(const FatDirEntry& entry, std::map<uint32_t, uint8_t> bytes) {
        uint8_t raw[32];
        std::memcpy(raw, entry.Bytes(), 32);
        for (const auto& b : bytes) raw[b.first] = b.second;
        return FatDirEntry(raw);
    }

    std::map<std::wstring, Expected> manifest_;
    // The image is opened when the fixture is constructed, before SetUp checks ok.
    FatImage image_{fixtures::Path("fatscan.img")};
};

TEST_F(FatImageTest, RootAndAManyClusterFolderDecodeAsTheToolsWroteThem) {
    CheckDirectory(image_.rootCluster, L"");
    const FatEntryInfo big = Find(image_.rootCluster, L"big");
    // More than three clusters in big's chain means its listing crosses cluster boundaries.
    ASSERT_GT(image_.Chain(big.id).size(), 3u);
    CheckDirectory(big.id, L"big/");
}

TEST_F(FatImageTest, LongNamesOfOneTwoAndBoundaryLengths) {
    struct Case { const wchar_t* name; size_t longEntries; };
    const Case cases[] = {
        {L"Thirteen.char", 1},               // ends exactly at the end of one entry
        {L"Nineteen_chars.text", 2},         // second entry padded with 0 then 0xFFFF
        {L"Twenty-six characters.abcd", 2},  // no 0 in either entry
        {L"中文文件名.txt", 1},
        {L"ภาษาไทย.txt", 1},
        {L"Deleted long name.txt", 2},       // deleted: long-name entries intact
    };
    // A long-name entry holds 13 characters, so 13 fit in one entry while 19 or 26 need two; the
    // run is the long entries plus the short one.
    for (const Case& c : cases) {
        const std::vector<FatDirEntry> run = Run(image_.rootCluster, c.name);
        ASSERT_EQ(run.size(), c.longEntries + 1) << platform::WideToUtf8(c.name);
        EXPECT_EQ(Build(run), c.name);
    }
}

TEST_F(FatImageTest, ShortNamesFromPatchedRealEntries) {
    const std::vector<FatDirEntry> readme = Run(image_.rootCluster, L"README.TXT");
    ASSERT_EQ(readme.size(), 1u);
    const FatDirEntry& e = readme[0];
    const std::string chinese = "\xE5\x8D\x83" "A.TXT";  // 0xE5 as a lead byte, stored as 0x05
    struct Case { std::map<uint32_t, uint8_t> patch; std::wstring name; bool deleted; const char* what; };
    const Case cases[] = {
        {{}, L"README.TXT", false, "plain"},
        {{{0, 0xE5}}, L"_EADME.TXT", true, "deleted: first letter lost"},
        {{{0x0C, 0x18}}, L"readme.txt", false, "both case bits"},
        {{{0x0C, 0x08}}, L"readme.TXT", false, "base in lower case"},
        {{{0, 'M'}, {1, 'A'}, {2, 'K'}, {3, 'E'}, {4, 'F'}, {5, 'I'}, {6, 'L'}, {7, 'E'}, {8, ' '}, {9, ' '}, {10, ' '}},
         L"MAKEFILE", false, "no extension, no dot"},
        {{{0, 0x05}, {1, 0x8D}, {2, 0x83}, {3, 'A'}, {4, ' '}, {5, ' '}, {6, ' '}, {7, ' '}},
         platform::AnsiToWide(chinese), false, "0x05 stands for 0xE5"},
    };
    // Byte 0x0C carries the lower-case flags: 0x08 for the base, 0x10 for the extension, and 0x18
    // for both. A deleted entry's first byte 0xE5 is shown as an underscore.
    for (const Case& c : cases) {
        CLfnAccumulator accumulator;
        // The real README.TXT short entry is used alone, so with no long entries the name is built
        // from the 8.3 fields.
        accumulator.Add(Patched(e, c.patch));
        const FatEntryInfo* built = accumulator.BuildEntry(9);
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(built->name, c.name) << c.what;
        // A leading 0x05 must come out as the character it stands for, never as a raw U+0005.
        EXPECT_EQ(built->name.find(L'\x05'), std::wstring::npos) << c.what;
        EXPECT_EQ(built->isDeleted, c.deleted) << c.what;
        EXPECT_EQ(built->pid, 9u);
    }
}

TEST_F(FatImageTest, LongNameEntriesThatAreNotTheShortEntrysOwnAreNotItsName) {
    const std::vector<FatDirEntry> run = Run(image_.rootCluster, L"Twenty-six characters.abcd");
    ASSERT_EQ(run.size(), 3u);
    // This is the checksum each long-name entry stores at offset 0x0D; sum + 1 always differs from
    // it modulo 256.
    const uint8_t sum = run[2].ShortNameChecksum();
    struct Case { std::vector<FatDirEntry> run; bool longName; const char* what; };
    const Case cases[] = {
        {run, true, "own entries"},
        {{run[0], Patched(run[1], {{0x0D, uint8_t(sum + 1)}}), run[2]}, false, "wrong checksum next to it"},
        {{Patched(run[0], {{0, 0xE5}}), Patched(run[1], {{0, 0xE5}}), run[2]}, false, "deleted long-name entries"},
        // Deleted short entry: its checksum cannot be compared, the entries are taken.
        {{Patched(run[0], {{0, 0xE5}}), Patched(run[1], {{0, 0xE5}}), Patched(run[2], {{0, 0xE5}})}, true,
         "deleted run"},
    };
    // Long entries with a wrong checksum, or deleted ones before a live short entry, do not form
    // the name; when the short entry is deleted as well, the long entries are taken.
    for (const Case& c : cases) {
        const std::wstring name = Build(c.run);
        EXPECT_EQ(name == L"Twenty-six characters.abcd", c.longName) << c.what << ": " << platform::WideToUtf8(name);
    }
}

TEST_F(FatImageTest, AtMostTwentyOneLongNameEntriesFromTheFirstGathered) {
    const std::vector<FatDirEntry> run = Run(image_.rootCluster, L"Twenty-six characters.abcd");
    ASSERT_EQ(run.size(), 3u);
    // 23 long-name entries, each holding 13 copies of its own letter.
    std::vector<FatDirEntry> entries;
    // Each long entry is run[1] with its 13 UTF-16 units set to one letter, so entry 0 holds A and
    // entry 22 holds W.
    for (int i = 0; i < 23; ++i) {
        std::map<uint32_t, uint8_t> patch;
        // These are the offsets of the 13 two-byte name units in a long-name entry; each high byte
        // is zeroed.
        const uint32_t offsets[] = {0x01, 0x03, 0x05, 0x07, 0x09, 0x0E, 0x10, 0x12, 0x14, 0x16, 0x18, 0x1C, 0x1E};
        for (uint32_t o : offsets) {
            patch[o] = static_cast<uint8_t>('A' + i);
            patch[o + 1] = 0;
        }
        entries.push_back(Patched(run[1], patch));
    }
    // The real short entry ends the run, so the checksum copied into every long entry still
    // matches it.
    entries.push_back(run[2]);
    std::wstring expected;
    // Only the first 21 gathered entries, A to U, count, and the last gathered comes first in the
    // name, so the expected text runs from U down to A; V and W are dropped.
    for (int p = 20; p >= 0; --p) expected += std::wstring(13, static_cast<wchar_t>(L'A' + p));
    EXPECT_EQ(Build(entries), expected);
}

TEST_F(FatImageTest, SurrogatePairsBecomeOneCharacter) {
    const std::vector<FatDirEntry> run = Run(image_.rootCluster, L"Thirteen.char");
    ASSERT_EQ(run.size(), 2u);
    // "Th" + U+1F600 + "rteen.char": the two units D83D DE00 in place of "ir".
    const FatDirEntry smiley = Patched(run[0], {{0x05, 0x3D}, {0x06, 0xD8}, {0x07, 0x00}, {0x08, 0xDE}});
    EXPECT_EQ(Build({smiley, run[1]}), std::wstring(L"Th") + L"\U0001F600" + L"teen.char");
    // Only the high surrogate is written, so r stays after it and the name keeps 13 units.
    const FatDirEntry lone = Patched(run[0], {{0x05, 0x3D}, {0x06, 0xD8}});
    const std::wstring name = Build({lone, run[1]});
    ASSERT_EQ(name.size(), 13u);
    // Where wchar_t holds code points an unpaired surrogate cannot stand: U+FFFD.
    EXPECT_EQ(static_cast<uint32_t>(name[2]), sizeof(wchar_t) == 2 ? 0xD83Du : 0xFFFDu);
}

}  // namespace

#ifndef _WIN32
// A deleted 8.3 name has lost its first byte. Under a code page without lead
// bytes (1252, UTF-8) its second byte is the character it is. Under 936 the
// lost byte may have been the lead byte of a double-byte character: a high
// trail byte left behind shows as '_' too, where the name reads better so;
// an ASCII second byte stays itself.
TEST_F(FatImageTest, DeletedShortNamesByCodePage) {
    // The code-page variable is saved here and restored or unset at the end, so later tests see
    // the setting they started with.
    const char* before = std::getenv("YOL_ANSI_CODEPAGE");
    const std::string saved = before ? before : "";
    const std::vector<FatDirEntry> readme = Run(image_.rootCluster, L"README.TXT");
    ASSERT_EQ(readme.size(), 1u);
    struct Case { const char* codePage; std::vector<uint8_t> base; const char* name; const char* what; };
    // 中 D6 D0, 文 CE C4, 形 D0 CE.
    const Case cases[] = {
        {"CP1252", {0xE5, '@', 'I', 'L'}, "_@IL.TXT", "M@IL"},
        {"CP1252", {0xE5, '^', 'Y'}, "_^Y.TXT", "X^Y"},
        {"CP1252", {0xE5, '{', 'B', '}'}, "_{B}.TXT", "A{B}"},
        {"CP1252", {0xE5, 0xD0, 'I', 'L'}, "_\xD0IL.TXT", "M\xD0IL: the letter eth"},
        {"UTF-8", {0xE5, '@', 'I', 'L'}, "_@IL.TXT", "M@IL"},
        {"UTF-8", {0xE5, '[', '1', ']'}, "_[1].TXT", "A[1]"},
        {"CP936", {0xE5, 0xD0, 0xCE, 0xC4}, "__\xCE\xC4.TXT", "中文: the lead byte of 中 lost"},
        {"CP936", {0xE5, 0xD0, 0xCE, 0xC4, 0xCE, 0xC4}, "__\xCE\xC4\xCE\xC4.TXT", "中文文"},
        {"CP936", {0xE5, 0xD6, 0xD0, 0xCE, 0xC4}, "_\xD6\xD0\xCE\xC4.TXT", "A中文: a single-byte letter lost"},
        {"CP936", {0xE5, 'E', 'A', 'D', 'M', 'E'}, "_EADME.TXT", "README"},
        // The trail byte left pairs with the letter after it.
        {"CP936", {0xE5, 0xD0, 'A'}, "__A.TXT", "中A: D0 41 would read as one character"},
        {"CP936", {0xE5, 0xD6, 0xD0, 'A'}, "_\xD6\xD0" "A.TXT", "A中A: a single-byte letter lost before 中"},
        // An ASCII second byte is itself, though some are trail bytes too.
        {"CP936", {0xE5, '@', 'I', 'L'}, "_@IL.TXT", "M@IL"},
        {"CP936", {0xE5, 0x40, 'A', 'B'}, "_@AB.TXT", "'@' also the trail of 丂 (81 40)"},
        {"CP936", {0xE5, '[', '1', ']'}, "_[1].TXT", "A[1]"},
        {"CP936", {0xE5, '1', 'A', 'B'}, "_1AB.TXT", "a digit stays"},
        {"CP936", {0xD6, 0xD0, 0xCE, 0xC4}, "\xD6\xD0\xCE\xC4.TXT", "live 中文"},
    };
    for (const Case& c : cases) {
        // Each case picks the code page through the environment before building, so the 8.3 bytes
        // are decoded under that code page.
        setenv("YOL_ANSI_CODEPAGE", c.codePage, 1);
        std::map<uint32_t, uint8_t> patch;
        // The case bytes fill the 8-byte base, padded with spaces, while the real entry's TXT
        // extension stays.
        for (uint32_t i = 0; i < 8; ++i) patch[i] = i < c.base.size() ? c.base[i] : ' ';
        CLfnAccumulator accumulator;
        accumulator.Add(Patched(readme[0], patch));
        const FatEntryInfo* built = accumulator.BuildEntry(9);
        ASSERT_NE(built, nullptr);
        // Both sides go through UTF-8 under the same code page, so the expected name is decoded
        // the same way as the built one.
        EXPECT_EQ(platform::WideToUtf8(built->name), platform::WideToUtf8(platform::AnsiToWide(c.name)))
            << c.codePage << ": " << c.what;
    }
    // Checks the platform layer itself: under CP1252 byte 0xD0 is U+00D0 and there are no lead
    // bytes, while under CP936 lead bytes exist.
    setenv("YOL_ANSI_CODEPAGE", "CP1252", 1);
    EXPECT_EQ(platform::AnsiToWide("_\xD0IL.TXT"), L"_\u00D0IL.TXT");
    EXPECT_FALSE(platform::AnsiHasLeadBytes());
    setenv("YOL_ANSI_CODEPAGE", "CP936", 1);
    EXPECT_EQ(platform::AnsiToWide("__\xCE\xC4.TXT"), L"__\u6587.TXT");
    EXPECT_TRUE(platform::AnsiHasLeadBytes());
    if (before) setenv("YOL_ANSI_CODEPAGE", saved.c_str(), 1);
    else unsetenv("YOL_ANSI_CODEPAGE");
}
#endif
