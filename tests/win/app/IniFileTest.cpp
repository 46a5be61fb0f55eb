/*
 * Exercises CIniFile against a profile file in the program folder. The fixture deletes the file
 * before and after each test, so every test starts without it. Values go in through CIniFile's
 * writers or through Raw, which writes text straight into section S with the Win32 profile API.
 * They come back through the typed readers or GetString, so the tests check both the stored text
 * and its parsed value.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "IniFile.h"
#include "WinTestSupport.h"

namespace {

class IniFileTest : public ::testing::Test {
protected:
    // path is declared before ini, so it is already built when ini is constructed from its
    // characters.
    std::wstring path = ProgramFolder() + L"IniFileTest.ini";
    CIniFile ini{path.c_str()};
    void SetUp() override { ::DeleteFileW(path.c_str()); }
    void TearDown() override { ::DeleteFileW(path.c_str()); }
    void Raw(const wchar_t* key, const wchar_t* value)
    {
        ::WritePrivateProfileStringW(L"S", key, value, path.c_str());
    }
};

TEST_F(IniFileTest, LongValuesComeBackWhole)
{
    // The lengths fall on both sides of 512, plus one much longer; the final E shows that no tail
    // was cut off.
    for (size_t len : {511u, 512u, 513u, 1500u}) {
        std::wstring value(len, L'v');
        value[len - 1] = L'E';
        ASSERT_TRUE(ini.WriteString(L"S", L"long", value.c_str()));
        EXPECT_EQ(std::wstring(ini.GetString(L"S", L"long")), value) << len;
    }
    wchar_t small[8];
    // An 8-character buffer receives 7 characters and the terminator, and the call returns the 7
    // it copied.
    EXPECT_EQ(ini.GetString(L"S", L"long", small, 8), 7u);
    EXPECT_STREQ(small, L"vvvvvvv");
    EXPECT_STREQ(ini.GetString(L"S", L"missing", L"dflt"), L"dflt");
    EXPECT_STREQ(ini.GetString(nullptr, L"long", L"dflt"), L"dflt");
}

TEST_F(IniFileTest, IntegersInEveryBase)
{
    struct Case {
        UINT value;
        int base;
        const wchar_t* text;
    } cases[] = {
        {5, 2, L"101"}, {0, 2, L"0"}, {0xFFFFFFFFu, 2, L"11111111111111111111111111111111"},
        {8, 8, L"10"},  {255, 16, L"FF"}, {4000000000u, 10, L"4000000000"}, {7, 3, L"7"},
    };
    // Each value is written and read back in the same base. Base 3 gives decimal text, as the 7
    // row shows.
    for (const Case& c : cases) {
        ASSERT_TRUE(ini.WriteInt(L"S", L"n", c.value, c.base));
        EXPECT_STREQ(ini.GetString(L"S", L"n"), c.text) << c.value << " base " << c.base;
        EXPECT_EQ(ini.GetInt(L"S", L"n", 99, c.base), c.value) << c.text;
    }
    ini.WriteSignedInt(L"S", L"s", -12);
    EXPECT_STREQ(ini.GetString(L"S", L"s"), L"-12");
    EXPECT_EQ(ini.GetSignedInt(L"S", L"s", 0), -12);
    Raw(L"neg16", L"-ff");
    // The sign is read before the digits in the given base, so -ff is -255.
    EXPECT_EQ(ini.GetSignedInt(L"S", L"neg16", 0, 16), -255);
    EXPECT_EQ(ini.GetInt(L"S", L"none", 77), 77u);
    // Only the first 64 characters of a number are read.
    Raw(L"wide", (std::wstring(64, L'0') + L"9").c_str());
    // The 65th character, the 9, falls outside what is read, leaving only zeros.
    EXPECT_EQ(ini.GetInt(L"S", L"wide", 5), 0u);
    ini.IncreaseInt(L"S", L"count", 3);
    ini.IncreaseInt(L"S", L"count", 4);
    // The key did not exist before the first increase, so counting starts from 0.
    EXPECT_EQ(ini.GetInt(L"S", L"count", 0), 7u);
}

TEST_F(IniFileTest, Booleans)
{
    // Words match without regard to case, and a leading nonzero number is true even with letters
    // after it. Other text is false, and only an empty value gives the default.
    struct Case {
        const wchar_t* text;
        BOOL dflt;
        BOOL want;
    } cases[] = {
        {L"True", FALSE, TRUE}, {L"YES", FALSE, TRUE}, {L"1", FALSE, TRUE},  {L"-3", FALSE, TRUE},
        {L"False", TRUE, FALSE}, {L"no", TRUE, FALSE}, {L"0", TRUE, FALSE}, {L"abc", TRUE, FALSE},
        {L"", TRUE, TRUE},      {L"", FALSE, FALSE},  {L"12abc", FALSE, TRUE},
    };
    for (const Case& c : cases) {
        Raw(L"b", c.text);
        EXPECT_EQ(ini.GetBool(L"S", L"b", c.dflt), c.want) << c.text;
    }
    EXPECT_EQ(ini.GetBool(L"S", L"absent", TRUE), TRUE);
    ini.WriteBool(L"S", L"b", TRUE);
    EXPECT_STREQ(ini.GetString(L"S", L"b"), L"True");
    ini.InvertBool(L"S", L"b");
    // WriteBool stores the word True, but InvertBool stores the digit 0.
    EXPECT_STREQ(ini.GetString(L"S", L"b"), L"0");
}

TEST_F(IniFileTest, Lists)
{
    Raw(L"list", L" doc | xls||  pdf |");
    CStringArray items;
    // Items are split on |, trimmed, and dropped when empty.
    ini.GetArray(L"S", L"list", &items, L"|");
    ASSERT_EQ(items.GetSize(), 3);
    EXPECT_STREQ(items[0], L"doc");
    EXPECT_STREQ(items[1], L"xls");
    EXPECT_STREQ(items[2], L"pdf");
    // An empty separator keeps the whole value as a single item.
    ini.GetArray(L"S", L"list", &items, L"");
    ASSERT_EQ(items.GetSize(), 1);
    EXPECT_STREQ(items[0], L"doc | xls||  pdf |");  // the system drops the value's leading blanks

    CStringArray five;
    for (const wchar_t* s : {L"a", L"b", L"c", L"d", L"e"}) five.Add(s);
    struct Case {
        int count;
        const wchar_t* want;
    } cases[] = {{2, L"a|b"}, {-1, L"a|b|c|d|e"}, {7, L"a|b|c|d|e"}, {0, L""}};
    // A count of -1, or one above the array's size, writes every item, and 0 writes an empty
    // value.
    for (const Case& c : cases) {
        ini.WriteArray(L"S", L"out", &five, c.count, L"|");
        EXPECT_STREQ(ini.GetString(L"S", L"out"), c.want) << c.count;
    }
    // With no separator, the items are joined with a comma.
    ini.WriteArray(L"S", L"out", &five, 2, nullptr);
    EXPECT_STREQ(ini.GetString(L"S", L"out"), L"a,b");
}

TEST_F(IniFileTest, DataBlocksPointsAndRects)
{
    const BYTE bytes[] = {0x00, 0x7F, 0xAB, 0xFF};
    ini.WriteDataBlock(L"S", L"blk", bytes, 4);
    // Each byte is written in order as two upper-case hex digits.
    EXPECT_STREQ(ini.GetString(L"S", L"blk"), L"007FABFF");
    BYTE out[4] = {};
    EXPECT_EQ(ini.GetDataBlock(L"S", L"blk", out, 4), 4u);
    EXPECT_EQ(memcmp(out, bytes, 4), 0);
    EXPECT_EQ(ini.GetDataBlock(L"S", L"blk", nullptr, 0, 1), 3u);
    EXPECT_EQ(ini.GetDataBlock(L"S", L"blk", out, 2, 4), 0u);
    Raw(L"odd", L"ABC");
    // A trailing odd digit is ignored, so ABC yields the single byte 0xAB.
    EXPECT_EQ(ini.GetDataBlock(L"S", L"odd", out, 4), 1u);
    EXPECT_EQ(out[0], 0xAB);
    Raw(L"bad", L"ABXY");
    // A character that is not a hex digit rejects the whole block.
    EXPECT_EQ(ini.GetDataBlock(L"S", L"bad", out, 4), 0u);

    RECT rc = {-1, 2, 300, 400};
    ini.WriteRect(L"S", L"rc", rc);
    RECT back = ini.GetRect(L"S", L"rc", RECT{0, 0, 0, 0});
    EXPECT_TRUE(EqualRect(&rc, &back));
    POINT ptWritten = {-7, 65536};
    ini.WritePoint(L"S", L"pt", ptWritten);
    // The point is stored as a data block of x then y, each four bytes with the low byte first: -7
    // becomes F9FFFFFF and 65536 becomes 00000100.
    EXPECT_STREQ(ini.GetString(L"S", L"pt"), L"F9FFFFFF00000100");
}

// A point is the first 8 bytes of the block and a rectangle the first 16: a
// longer block still gives them, a shorter one (or one that is no block) the defaults.
TEST_F(IniFileTest, PointsAndRectsTakeTheFirstBytesOfTheBlock)
{
    struct Case {
        const wchar_t* value;
        POINT pt;  // defaults (7, 8)
        RECT rc;   // defaults (5, 6, 7, 8)
    } cases[] = {
        {L"0100000002000000", {1, 2}, {5, 6, 7, 8}},
        {L"01000000020000000300000004000000", {1, 2}, {1, 2, 3, 4}},
        {L"0100000002000000030000000400000005000000", {1, 2}, {1, 2, 3, 4}},
        {L"01000000020000", {7, 8}, {5, 6, 7, 8}},
        {L"010000000200000G", {7, 8}, {5, 6, 7, 8}},
        {L"", {7, 8}, {5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        Raw(L"blk", c.value);
        POINT pt = ini.GetPoint(L"S", L"blk", POINT{7, 8});
        EXPECT_EQ(pt.x, c.pt.x) << c.value;
        EXPECT_EQ(pt.y, c.pt.y) << c.value;
        RECT rc = ini.GetRect(L"S", L"blk", RECT{5, 6, 7, 8});
        EXPECT_TRUE(EqualRect(&rc, &c.rc)) << c.value << " -> " << rc.left << "," << rc.top << "," << rc.right
                                            << "," << rc.bottom;
    }
}

TEST_F(IniFileTest, SectionsAndKeys)
{
    Raw(L"alpha", L"1");
    Raw(L"empty", L"");
    EXPECT_TRUE(ini.IsKeyExist(L"S", L"empty"));
    EXPECT_FALSE(ini.IsKeyExist(L"S", L"nope"));
    // Section names are found regardless of case.
    EXPECT_TRUE(ini.IsSectionExist(L"s"));
    CStringArray keys;
    ini.GetKeyNames(L"S", &keys);
    ASSERT_EQ(keys.GetSize(), 2);
    EXPECT_STREQ(keys[0], L"alpha");

    // Keys compare without case, so copying alpha onto s/ALPHA names the same key and fails.
    EXPECT_FALSE(ini.CopyKey(L"S", L"alpha", L"s", L"ALPHA", FALSE));
    EXPECT_TRUE(ini.CopyKey(L"S", L"alpha", L"T", L"beta", FALSE));
    EXPECT_STREQ(ini.GetString(L"T", L"beta"), L"1");
    // A second copy onto the existing T/beta, with the last argument TRUE, is refused.
    EXPECT_FALSE(ini.CopyKey(L"S", L"alpha", L"T", L"beta", TRUE));
    EXPECT_TRUE(ini.MoveSection(L"T", L"U", TRUE));
    EXPECT_FALSE(ini.IsSectionExist(L"T"));
    EXPECT_STREQ(ini.GetString(L"U", L"beta"), L"1");
    // As with keys, a section cannot be copied onto a name that differs from it only in case.
    EXPECT_FALSE(ini.CopySection(L"U", L"u", FALSE));
    CStringArray sections;
    ini.GetSectionNames(&sections);
    EXPECT_EQ(sections.GetSize(), 2);
    ini.DeleteKey(L"S", L"alpha");
    EXPECT_FALSE(ini.IsKeyExist(L"S", L"alpha"));
}

TEST_F(IniFileTest, DoublesAndCharacters)
{
    // The last argument is the number of decimals written.
    ini.WriteDouble(L"S", L"d", 2.5, 3);
    EXPECT_STREQ(ini.GetString(L"S", L"d"), L"2.500");
    ini.IncreaseDouble(L"S", L"d", 1.25, 2);
    EXPECT_DOUBLE_EQ(ini.GetDouble(L"S", L"d", 0), 3.75);
    // 1e300 with two decimals is a text of over 300 digits, so it reads back as 1e63.
    ini.WriteDouble(L"S", L"huge", 1e300, 2);
    EXPECT_DOUBLE_EQ(ini.GetDouble(L"S", L"huge", 0), 1e63);  // only the first 64 digits are read
    ini.WriteChar(L"S", L"c", L'字');
    EXPECT_EQ(ini.GetChar(L"S", L"c", L'x'), L'字');
    EXPECT_EQ(ini.GetChar(L"S", L"none", L'x'), L'x');
}

// The multi-string reads into buffers of every size from none to more than the
// whole list: nothing is written at or past the given size, the result is
// double-null terminated within it, and it holds whole items from the start.
TEST_F(IniFileTest, MultiStringReadsStayInsideSmallBuffers)
{
    Raw(L"alpha", L"1");
    Raw(L"be", L"22");
    Raw(L"list", L"x,yy,zzz");
    ::WritePrivateProfileStringW(L"Second", L"k", L"v", path.c_str());
    using Read = std::function<DWORD(LPWSTR, DWORD)>;
    struct Case {
        const char* what;
        Read read;
    } cases[] = {
        {"GetArrayBuffer", [&](LPWSTR b, DWORD n) { return ini.GetArrayBuffer(L"S", L"list", b, n); }},
        {"GetSectionData", [&](LPWSTR b, DWORD n) { return ini.GetSectionData(L"S", b, n); }},
        {"GetKeyNamesData", [&](LPWSTR b, DWORD n) { return ini.GetKeyNamesData(L"S", b, n); }},
        {"GetSectionNamesData", [&](LPWSTR b, DWORD n) { return ini.GetSectionNamesData(b, n); }},
    };
    // Every buffer is pre-filled with this value, so any write at or past the given size shows up.
    constexpr wchar_t kGuard = 0xBEEF;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<wchar_t> whole(4096, kGuard);
        // A large read first learns the full list, which the smaller reads are compared against.
        c.read(whole.data(), (DWORD)whole.size());
        std::vector<std::wstring> items;
        // Walks the double-null list: each step skips an item and its terminator, until an empty
        // string is reached.
        for (size_t i = 0; whole[i]; i += items.back().size() + 1) items.push_back(&whole[i]);
        ASSERT_GE(items.size(), 2u);
        // needed counts every item with its terminator, plus the final empty string; items x and
        // yy would need 1 + 2 + 3 = 6.
        size_t needed = 1;
        for (const std::wstring& item : items) needed += item.size() + 1;
        for (DWORD size = 0; size <= needed + 2; ++size) {
            SCOPED_TRACE(size);
            std::vector<wchar_t> buffer(size + 8, kGuard);
            c.read(buffer.data(), size);
            for (size_t i = size; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], kGuard) << "written at " << i;
            if (size == 0) continue;
            // Whole items, in order, then the empty string that ends the list.
            size_t at = 0, taken = 0;
            while (at < size && buffer[at]) {
                // The length is bounded by what is left of the buffer, so an unterminated item is
                // caught by the next check instead of being read past.
                const size_t length = wcsnlen(&buffer[at], size - at);
                ASSERT_LT(at + length, size) << "an item runs to the end of the buffer";
                ASSERT_LT(taken, items.size());
                EXPECT_EQ(std::wstring(&buffer[at], length), items[taken]);
                at += length + 1;
                ++taken;
            }
            ASSERT_LT(at, size) << "no terminating empty string";
            EXPECT_EQ(buffer[at], L'\0');
            // Only a buffer large enough for the whole list must hold every item; smaller ones may
            // stop early.
            if (size >= needed) {
                EXPECT_EQ(taken, items.size());
            }
        }
    }
}

}  // namespace
