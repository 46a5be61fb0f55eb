// The engine's text helpers: hexadecimal names, references, formatting, debug
// lines and code-page conversions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "NtfsBuffer.h"
#include "TextHelpers.h"
#include "VolumeGeometry.h"

namespace {

TEST(TextHelpers, HexTextsHaveAnEvenNumberOfDigits) {
    struct Case {
        uint32_t low, high;
        const char* text32;  // null: not a 32-bit case
        const char* text64;
    };
    const Case cases[] = {
        {0, 0, "0x00", "0x00"},
        {0xF, 0, "0x0F", "0x0F"},
        {0x10, 0, "0x10", "0x10"},
        {0xABC, 0, "0x0ABC", "0x0ABC"},
        {0x1F, 0, "0x1F", "0x1F"},
        {0x1A2, 0, "0x01A2", "0x01A2"},
        {0xFFFFFFFF, 0, "0xFFFFFFFF", "0xFFFFFFFF"},
        {0x1234, 0, "0x1234", "0x1234"},
        {0x1, 0x1, nullptr, "0x0100000001"},
        {0x0, 0x10, nullptr, "0x1000000000"},
        {0xFFFFFFFF, 0xFFFFFFFF, nullptr, "0xFFFFFFFFFFFFFFFF"},
    };
    for (const Case& c : cases) {
        if (c.text32) {
            EXPECT_EQ(HexText32(c.low), c.text32);
        }
        EXPECT_EQ(HexText64(c.low, c.high), c.text64);
    }
}

TEST(TextHelpers, FixedWidthHexAndReferences) {
    EXPECT_EQ(HexByteText(0x1A5), "0xA5");
    EXPECT_EQ(HexWordText(0x12345), "0x2345");
    EXPECT_EQ(HexDwordText(0xBEEF), "0x0000BEEF");
    EXPECT_EQ(HexQwordText(0x2, 0x1), "0x0000000100000002");
    struct Case {
        uint32_t low, high;
        const char* text;
    };
    const Case cases[] = {
        {5, 5u << 16, "0x05#5"},
        {0x1234, 0x0001FFFF, "0xFFFF00001234#1"},  // 48-bit record number, sequence 1
        {0, 0xFFFF0000u, "0x00#65535"},
    };
    for (const Case& c : cases) EXPECT_EQ(FileReferenceText(c.low, c.high), c.text);
}

TEST(TextHelpers, HexDigitValueKnowsOnlyUpperCaseDigits) {
    const std::pair<char, int> cases[] = {{'0', 0}, {'1', 1}, {'9', 9}, {'A', 10}, {'F', 15},
                                          {'a', 0}, {'G', 0}, {'f', 0}, {' ', 0}, {'\xFF', 0}};
    for (const auto& c : cases) EXPECT_EQ(HexDigitValue(c.first), c.second) << c.first;
}

TEST(TextHelpers, FormattingKeepsLongTextsUpToTheLimit) {
    struct Case {
        size_t length;
        size_t kept;
    };
    const Case cases[] = {{0, 0}, {3000, 3000}, {2048, 2048}, {43008, 43008}, {50000, 43008}};
    for (const Case& c : cases) {
        const std::string a(c.length, 'a');
        const std::wstring w(c.length, L'w');
        EXPECT_EQ(FormatStringA("%s", a.c_str()), std::string(c.kept, 'a')) << c.length;
        EXPECT_EQ(FormatStringW(L"%ls", w.c_str()), std::wstring(c.kept, L'w')) << c.length;
    }
    EXPECT_EQ(FormatStringA("%d-%s", 42, "x"), "42-x");
    EXPECT_EQ(FormatStringW(L"%ls\\%ls", L"C:", L"\u6587\u4EF6"), L"C:\\\u6587\u4EF6");
    EXPECT_EQ(FormatStringFixed("%05u", 42u), "00042");
    EXPECT_EQ(FormatStringFixed("%s", std::string(5000, 'z').c_str()), std::string(4095, 'z'));
}

// The wide formatter's buffer holds 2049, 6145, 12289, 20481, 30721 and at last
// 43009 characters: each size keeps a text one shorter than itself whole, and
// after the last one the text is cut to 43008. Lengths just below, at and just
// above every size, and up to the size a differently grown buffer would reach.
TEST(TextHelpers, WideFormattingGrowsToTheLastSizeAndCutsThere) {
    const size_t sizes[] = {2049, 6145, 12289, 20481, 30721, 43009};
    std::vector<size_t> lengths;
    for (size_t size : sizes)
        for (size_t length : {size - 2, size - 1, size, size + 1}) lengths.push_back(length);
    for (size_t length : {45055, 45056, 45057, 60000}) lengths.push_back(length);
    for (size_t length : lengths) {
        const size_t kept = length < 43008 ? length : 43008;
        // Two kinds of character, so that a cut in the wrong place shows.
        std::wstring text(length, L'\u6587');
        for (size_t i = 0; i < length; i += 7) text[i] = L'w';
        const std::wstring formatted = FormatStringW(L"%ls", text.c_str());
        EXPECT_EQ(formatted.size(), kept) << length;
        EXPECT_TRUE(formatted == text.substr(0, kept)) << length;
        // A formatted prefix counts toward the length as the argument does.
        const std::wstring prefixed = FormatStringW(L"%d:%ls", 7, text.c_str() + (length >= 2 ? 2 : 0));
        EXPECT_EQ(prefixed.size(), kept) << length;
    }
}

TEST(TextHelpers, WideAnsiRoundTripsAndIsSizedByTheConverter) {
    const std::wstring texts[] = {L"", L"plain.txt", L"\u6570\u636E\u6062\u590D.doc",
                                  std::wstring(300, L'\u4E2D')};
    for (const std::wstring& text : texts) {
        const std::string ansi = WideToAnsi(text);
        EXPECT_EQ(AnsiToWide(ansi), text);
    }
    // Natively the ANSI code page is UTF-8: three bytes for each of these
    // characters, more than two bytes per UTF-16 unit.
#ifndef _WIN32
    if (!std::getenv("YOL_ANSI_CODEPAGE")) {
        EXPECT_EQ(WideToAnsi(std::wstring(300, L'\u4E2D')).size(), 900u);
        EXPECT_EQ(WideToAnsi(L"\u6570\u636E"), "\xE6\x95\xB0\xE6\x8D\xAE");
    }
#endif
}

TEST(TextHelpers, Utf16JoinsSurrogatePairs) {
    const uint16_t pair[] = {0xD83D, 0xDE00, 0x41};
    const uint16_t lone[] = {0xDC00, 0x42};
    EXPECT_EQ(Utf16ToWide(pair, 3), L"\U0001F600A");
#ifndef _WIN32
    EXPECT_EQ(Utf16ToWide(lone, 2), L"\uFFFDB");
#else
    EXPECT_EQ(Utf16ToWide(lone, 2).size(), 2u);
#endif
}

class RecordGeometry : public CVolumeGeometry {
public:
    uint32_t RecordShift() const override { return 10; }
    uint32_t RecordMask() const override { return 0x3FF; }
};

TEST(TextHelpers, DebugLogNamesTheRecordAndOffsetBeingRead) {
#ifndef _WIN32
    struct Case {
        bool buffer;
        bool geometry;
        const char* expected;
    };
    const Case cases[] = {
        {false, false, "[Error][File.cpp:12] Read(): bad\n"},
        {true, false, "[Error][File.cpp:12] Read(): bad (record 0x00 @ 0x00)\n"},
        {true, true, "[Error][File.cpp:12] Read(): bad (record 0x0C @ 0x0106)\n"},
    };
    RecordGeometry geometry;
    for (const Case& c : cases) {
        CNtfsBuffer buffer;
        std::vector<uint8_t> bytes(64, 0);
        buffer.CopyFrom(bytes.data(), 64, 12 * 1024 + 0x100);
        buffer.ReadU32();
        buffer.ReadU16();
        if (c.geometry) buffer.SetGeometry(&geometry);
        testing::internal::CaptureStderr();
        DebugLog("File.cpp", 12, "Read", "[Error]", "bad", c.buffer ? &buffer : nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
    }
#else
    GTEST_SKIP() << "debug lines go to the debugger on Windows";
#endif
}

}  // namespace
