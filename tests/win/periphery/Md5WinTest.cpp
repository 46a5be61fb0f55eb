// The MD5 file digest's own failure report in the program: a message box.
#include <gtest/gtest.h>
#include <windows.h>

#include "Md5A.h"
#include "WinTestSupport.h"

namespace {

TEST(Md5InTheProgram, AMissingFileShowsOpenFileErrorAndGivesAnEmptyText)
{
    MessageBoxWatcher boxes;
    CString digest = CMd5A::DigestFile(L"C:\\no-such-folder\\no-such-file.bin");
    EXPECT_TRUE(digest.IsEmpty());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, L"open file error");
    EXPECT_EQ(boxes.Boxes()[0].caption, L"Tamsel数据恢复");
}

// A file held open elsewhere without sharing cannot be digested: the open is exclusive too.
TEST(Md5InTheProgram, AFileOpenedElsewhereWithoutSharingIsRefused)
{
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    std::wstring path = std::wstring(temp) + L"yol-md5-locked.bin";
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    MessageBoxWatcher boxes;
    EXPECT_TRUE(CMd5A::DigestFile(path.c_str()).IsEmpty());
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    ::CloseHandle(h);
    EXPECT_EQ(CMd5A::DigestFile(path.c_str()), CString(L"d41d8cd98f00b204e9800998ecf8427e"));
    ::DeleteFileW(path.c_str());
}

}  // namespace
