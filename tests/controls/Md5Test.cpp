// The MD5 digest against the published test suites; the same source runs
// natively and in the Windows build under Wine.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Md5A.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace {

std::string Repeat(char c, size_t n) { return std::string(n, c); }

#ifdef _WIN32
// Both forms give a std::wstring, so each build compares against the same wide literals.
std::wstring AsWide(const CMd5A::FileDigestText& text) { return std::wstring((LPCWSTR)text); }
#else
std::wstring AsWide(const CMd5A::FileDigestText& text) { return text; }
#endif

TEST(Md5, Rfc1321TestSuite)
{
    struct Case {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // On a mismatch, the failure message quotes the input text.
    for (const Case& c : cases) EXPECT_STREQ(CMd5A::DigestString(c.text), c.digest) << '"' << c.text << '"';
}

// Texts around the padding boundaries: 55 bytes leave room for the 0x80 byte and
// the length in one block, 56 do not; 64 and 65 fill a whole block and spill over.
TEST(Md5, TextsAtThePaddingBoundaries)
{
    struct Case {
        size_t length;
        const char* digest;
    } cases[] = {
        {55, "0d7ae056b2f015cd7dc67494efd658f1"},
        {56, "31fcfb5165169eb55898e7e4cf34d19a"},
        {63, "1b30c0670c15e7da3c2ba7bce77ebe99"},
        {64, "a2eaf6295c32adc403865fd96a2f182b"},
        {65, "eba2cce0ca8df47e62414a736b3105a2"},
    };
    for (const Case& c : cases) {
        std::string text;
        // Letters cycle a to z, so the 56-byte text is the alphabet twice followed by "abcd".
        for (size_t i = 0; i < c.length; ++i) text += (char)('a' + i % 26);
        EXPECT_STREQ(CMd5A::DigestString(text.c_str()), c.digest) << c.length << " bytes";
    }
}

// Feeding a message in pieces of any size gives the digest of the whole.
TEST(Md5, PiecewiseUpdatesGiveTheDigestOfTheWhole)
{
    std::string text;
    // 200 bytes cycling through the 50 characters from 'A' upward.
    for (int i = 0; i < 200; ++i) text += (char)('A' + i % 50);
    std::string whole = CMd5A::DigestString(text.c_str());
    // Piece sizes sit around the 64-byte block. For example, pieces of 65 over 200 bytes go 65,
    // 65, 65, 5.
    for (size_t piece : {1u, 3u, 55u, 63u, 64u, 65u, 130u}) {
        MD5Context context;
        CMd5A::Init(&context);
        for (size_t at = 0; at < text.size(); at += piece) {
            size_t n = std::min(piece, text.size() - at);
            CMd5A::Update(&context, reinterpret_cast<const uint8_t*>(text.data() + at), n);
        }
        uint8_t digest[16];
        CMd5A::Final(digest, &context);
        char hex[33];
        // Each call writes two digits and a terminator that the next call overwrites; the last
        // terminator lands in hex[32].
        for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
        EXPECT_EQ(std::string(hex), whole) << "pieces of " << piece;
        // The context is wiped after the final step.
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&context);
        // Every byte of the context, padding included, must be zero.
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + sizeof(context)), std::vector<uint8_t>(sizeof(context), 0));
    }
}

TEST(Md5, HmacMatchesTheRfc2104And2202Vectors)
{
    std::string key4;
    // key4 holds the bytes 1 through 25.
    for (char c = 1; c <= 25; ++c) key4 += c;
    struct Case {
        std::string key, text;
        const char* digest;
    } cases[] = {
        {Repeat('\x0b', 16), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
        {"Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
        {Repeat('\xaa', 16), Repeat('\xdd', 50), "56be34521d144c88dbb8c733f0e8b3f6"},
        {key4, Repeat('\xcd', 50), "697eaf0aca3a3aea3a75164746ffaa79"},
        {Repeat('\x0c', 16), "Test With Truncation", "56461ef2342edc00f9bab995690efd4c"},
        // 80-byte keys are hashed first.
        {Repeat('\xaa', 80), "Test Using Larger Than Block-Size Key - Hash Key First",
         "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
        {Repeat('\xaa', 80), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "6f630fad67cda0ee1fb1f562db3aa53e"},
    };
    // Keys go in as C strings; none of these keys contains a zero byte, so each is passed whole.
    for (const Case& c : cases) EXPECT_STREQ(CMd5A::HmacDigest(c.text.c_str(), c.key.c_str()), c.digest) << c.text;
}

// '6' (0x36) and '\\' (0x5c) become zero bytes in the inner and outer pads: the
// pads are whole 64-byte blocks, not texts that end at their first zero.
TEST(Md5, HmacKeysThatMakeZeroBytesInThePadsAndTheBlockSizeEdge)
{
    std::string k64, k65;
    // k64 is the bytes 1 to 64, and k65 adds the byte 65.
    for (int i = 1; i <= 64; ++i) k64 += (char)i;
    k65 = k64 + (char)65;
    struct Case {
        std::string key, text;
        const char* digest;
    } cases[] = {
        {"6\\6\\6\\", "what do ya want for nothing?", "8baf3d77dd55a0331ae503f84841b3fd"},
        {Repeat('\\', 64), "data", "3d29b47f160fd668a619d37e7c70990c"},
        {Repeat('6', 65), "data", "f5bfea557679529ac03faeae0719a91e"},
        {k64, "Hi", "3703a1635c749e77f695df78e1848be7"},  // exactly a block: used as it is
        {k65, "Hi", "dcfe6d73ad05a50bf604fda9ad76bef4"},  // one byte more: hashed first
    };
    for (const Case& c : cases)
        EXPECT_STREQ(CMd5A::HmacDigest(c.text.c_str(), c.key.c_str()), c.digest) << c.key.size() << "-byte key";
}

std::wstring TempFolder()
{
#ifdef _WIN32
    wchar_t buf[MAX_PATH];
    ::GetTempPathW(MAX_PATH, buf);
    // The process id keeps concurrent runs apart, and the trailing separator lets file names be
    // appended directly.
    return std::wstring(buf) + L"yol-md5-" + std::to_wstring(::GetCurrentProcessId()) + L"\\";
#else
    const char* t = std::getenv("TMPDIR");
    std::string s = std::string(t && *t ? t : "/tmp") + "/yol-md5-" + std::to_string(::getpid()) + "/";
    // Each byte becomes one wide character, and Narrow turns it back.
    return std::wstring(s.begin(), s.end());
#endif
}

#ifndef _WIN32
// Each wide character is cut back to one byte.
std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }
#endif

void MakeFolder(const std::wstring& path)
{
#ifdef _WIN32
    ::CreateDirectoryW(path.c_str(), nullptr);
#else
    ::mkdir(Narrow(path).c_str(), 0700);
#endif
}

void RemoveFile(const std::wstring& path)
{
#ifdef _WIN32
    ::DeleteFileW(path.c_str());
#else
    ::unlink(Narrow(path).c_str());
#endif
}

void RemoveFolder(const std::wstring& path)
{
#ifdef _WIN32
    ::RemoveDirectoryW(path.c_str());
#else
    ::rmdir(Narrow(path).c_str());
#endif
}

std::vector<std::wstring> g_reported;
// Collects the reporter's messages so a test can check what was reported.
void RecordError(const wchar_t* text) { g_reported.push_back(text); }

// Files around the 1,024-byte read block: bytes from 1 to 255 in a fixed pattern.
TEST(Md5, FilesAroundTheReadBlockSize)
{
    std::wstring folder = TempFolder();
    MakeFolder(folder);
    struct Case {
        size_t size;
        const wchar_t* digest;
    } cases[] = {
        {0, L"d41d8cd98f00b204e9800998ecf8427e"},
        {1023, L"fd00fd8af6f98784fdd9e589c33a95d8"},
        {1024, L"c473cdac277dc941c8fdbf60d7a03e2b"},
        {1025, L"16bb1e36855559a8ae5c236b4e6c00ff"},
    };
    // The previous reporter is kept and restored at the end of the test.
    CMd5A::ErrorReporter old = CMd5A::SetErrorReporter(RecordError);
    g_reported.clear();
    for (const Case& c : cases) {
        std::wstring path = folder + L"f" + std::to_wstring(c.size) + L".bin";
        std::string bytes;
        // Values run from 1 to 255 and are never zero; i = 0 gives 4 and i = 1 gives 11.
        for (size_t i = 0; i < c.size; ++i) bytes += (char)((i * 7 + 3) % 255 + 1);
#ifdef _WIN32
        FILE* f = ::_wfopen(path.c_str(), L"wb");
#else
        FILE* f = std::fopen(Narrow(path).c_str(), "wb");
#endif
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        // The 0-byte file must give the same digest as the empty text in the first test.
        EXPECT_EQ(AsWide(CMd5A::DigestFile(path.c_str())), c.digest) << c.size << " bytes";
        RemoveFile(path);
    }
    // None of the files may have reported an error.
    EXPECT_TRUE(g_reported.empty());
    CMd5A::SetErrorReporter(old);
    RemoveFolder(folder);
}

TEST(Md5, AFileThatCannotBeOpenedReportsItsErrorAndGivesNoDigest)
{
    CMd5A::ErrorReporter old = CMd5A::SetErrorReporter(RecordError);
    g_reported.clear();
    // The folder is never created, so opening the file must fail.
    std::wstring missing = TempFolder() + L"no-such-folder/no-such-file";
    EXPECT_EQ(AsWide(CMd5A::DigestFile(missing.c_str())), L"");
    ASSERT_EQ(g_reported.size(), 1u);
    // Exactly one report, with this exact text.
    EXPECT_EQ(g_reported[0], L"open file error");
    CMd5A::SetErrorReporter(old);
}

}  // namespace
