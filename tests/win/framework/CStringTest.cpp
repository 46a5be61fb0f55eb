/*
 * Tests the string class's formatting, editing and resource loading. Fmt wraps FormatV so each
 * case passes its arguments as in a printf call. The cases pin the wide-format rules, where %s
 * takes a wide string and %hs a narrow one. Other tests check growth past the first buffer, search
 * and trim with worked indices, and loading from the string table.
 */
#include <gtest/gtest.h>

#include "CString.h"
#include "CStringArray.h"

namespace {

CString Fmt(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    CString s;
    s.FormatV(format, args);
    va_end(args);
    return s;
}

TEST(CStringFormat, FollowsTheMicrosoftRuntimeRules)
{
    struct Case {
        CString got;
        const wchar_t* want;
    } cases[] = {
        {Fmt(L"%s", L"宽字符"), L"宽字符"},              // %s is wide in a wide format
        {Fmt(L"%hs", "narrow"), L"narrow"},              // %hs is narrow
        {Fmt(L"%I64u", 18446744073709551615ull), L"18446744073709551615"},
        {Fmt(L"%I64d", -5ll), L"-5"},
        {Fmt(L"%.2f KB", 1.5), L"1.50 KB"},
        {Fmt(L"%c:\\", L'D'), L"D:\\"},
        {Fmt(L"%s%s\\", L"C:\\a\\", L"b"), L"C:\\a\\b\\"},
        {Fmt(L"%X|%o|%u", 255u, 8u, 4000000000u), L"FF|10|4000000000"},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.got, c.want);
}

TEST(CStringFormat, GrowsPastItsFirstBuffer)
{
    std::wstring longText(5000, L'x');
    CString s = Fmt(L"[%s]", longText.c_str());
    // 5,000 characters plus the two brackets.
    ASSERT_EQ(s.GetLength(), 5002);
    EXPECT_EQ(s[0], L'[');
    EXPECT_EQ(s[5001], L']');
}

TEST(CString, EditingOperations)
{
    CString s(L"  RECYCLER and RECYCLER \t");
    s.Trim();
    EXPECT_STREQ(s, L"RECYCLER and RECYCLER");
    // Both occurrences are replaced, and the count of replacements is returned.
    EXPECT_EQ(s.Replace(L"RECYCLER", L"$回收站"), 2);
    EXPECT_STREQ(s, L"$回收站 and $回收站");
    // Each replaced word is four characters, so with the space "and" starts at 5 and the second
    // '$' sits at 9.
    EXPECT_EQ(s.Find(L"and"), 5);
    EXPECT_EQ(s.ReverseFind(L'$'), 9);
    EXPECT_STREQ(s.Mid(9), L"$回收站");
    EXPECT_STREQ(s.Left(4), L"$回收站");
    // Mid past the end gives empty text, and Right longer than the string gives the whole string.
    EXPECT_STREQ(CString(L"abc").Mid(5), L"");
    EXPECT_STREQ(CString(L"abc").Right(10), L"abc");
    CString up(L"a.Txt");
    EXPECT_STREQ(up.MakeUpper(), L"A.TXT");

    CString buf;
    // GetBuffer hands out room for 10 characters; ReleaseBuffer then takes the length from the
    // terminating null, 3.
    wcscpy(buf.GetBuffer(10), L"abc");
    buf.ReleaseBuffer();
    EXPECT_EQ(buf.GetLength(), 3);
}

TEST(CString, LoadsFromTheStringTable)
{
    CString s;
    // 57344 must be in the test program's string table and 9999 must not; the failed load empties
    // the string.
    ASSERT_TRUE(s.LoadString(57344));
    EXPECT_STREQ(s, L"Tamsel数据恢复");
    EXPECT_FALSE(s.LoadString(9999));
    EXPECT_TRUE(s.IsEmpty());
}

}  // namespace
