/*
 * Checks the settings getters and setters against Options.ini beside the program, which is deleted
 * before and after each test. Raw and Read reach the file directly through the Win32 profile API,
 * so the tests can set and inspect the stored text without the settings code.
 */
#include <gtest/gtest.h>

#include <string>

#include "Settings.h"
#include "WinTestSupport.h"

namespace {

class SettingsTest : public ::testing::Test {
protected:
    std::wstring path = ProgramFolder() + L"Options.ini";
    void SetUp() override { ::DeleteFileW(path.c_str()); }
    void TearDown() override { ::DeleteFileW(path.c_str()); }
    void Raw(const wchar_t* section, const wchar_t* key, const wchar_t* value)
    {
        ::WritePrivateProfileStringW(section, key, value, path.c_str());
    }
    std::wstring Read(const wchar_t* section, const wchar_t* key)
    {
        wchar_t buf[256];
        ::GetPrivateProfileStringW(section, key, L"<none>", buf, 256, path.c_str());
        return buf;
    }
};

TEST_F(SettingsTest, FileLivesBesideTheProgram)
{
    // Both the path function and the shared ini object must name the fixture's file.
    EXPECT_EQ(std::wstring(GetOptionsIniPath()), path);
    EXPECT_EQ(std::wstring(GetOptionsIni().GetPathName()), path);
}

TEST_F(SettingsTest, DefaultsWithoutAFile)
{
    EXPECT_TRUE(GetSearchSubdirectories());
    EXPECT_FALSE(GetAllowRecoverToSameDrive());
    EXPECT_TRUE(GetWarnRecover());
    EXPECT_FALSE(GetHideEmptyFolder());
    EXPECT_FALSE(GetUseFilters());
    EXPECT_FALSE(GetNoDisplay());
    EXPECT_FALSE(GetOnlyDisplay());
    EXPECT_EQ(GetLanguage(), (UINT)::GetUserDefaultLangID());
    std::wstring folder = ProgramFolder();
    // The default folders are Temp on the drive of the program folder, whose first three
    // characters are the drive root.
    EXPECT_EQ(std::wstring(GetDefaultPath()), folder.substr(0, 3) + L"Temp");
    EXPECT_EQ(std::wstring(GetDefaultTempPath()), folder.substr(0, 3) + L"Temp");
    CStringArray list;
    list.Add(L"stale");
    // The getter clears the array first, so the stale item must be gone.
    GetOnlyDisplayFilters(list);
    EXPECT_EQ(list.GetSize(), 0);
}

TEST_F(SettingsTest, BooleansAreWrittenAsWordsAndReadLeniently)
{
    SetUseFilters(TRUE);
    EXPECT_EQ(Read(L"Options", L"UseFilters"), L"True");
    SetHideEmptyFolder(FALSE);
    EXPECT_EQ(Read(L"Options", L"HideEmptyFolder"), L"False");
    struct Case {
        const wchar_t* text;
        BOOL want;
    } cases[] = {{L"yes", TRUE}, {L"1", TRUE}, {L"TRUE", TRUE}, {L"0", FALSE}, {L"no", FALSE}, {L"", FALSE}};
    for (const Case& c : cases) {
        Raw(L"Options", L"UseFilters", c.text);
        // The empty row reads FALSE because that is the default of UseFilters.
        EXPECT_EQ(GetUseFilters(), c.want) << c.text;
    }
    Raw(L"Options", L"SearchSubdirectories", L"");
    EXPECT_TRUE(GetSearchSubdirectories());  // empty gives the default
}

TEST_F(SettingsTest, ListsTrimItemsAndDropEmptyOnes)
{
    Raw(L"Filters", L"OnlyDisplayFilters", L" jpg |  | png|gif ");
    CStringArray list;
    GetOnlyDisplayFilters(list);
    ASSERT_EQ(list.GetSize(), 3);
    EXPECT_STREQ(list[0], L"jpg");
    EXPECT_STREQ(list[1], L"png");
    EXPECT_STREQ(list[2], L"gif");
    // Writing joins the trimmed items with | and no spaces.
    SetNoDisplayFilters(list);
    EXPECT_EQ(Read(L"Filters", L"NoDisplayFilters"), L"jpg|png|gif");
    CStringArray empty;
    SetOnlyDisplayFilters(empty);
    EXPECT_EQ(Read(L"Filters", L"OnlyDisplayFilters"), L"");
}

TEST_F(SettingsTest, LanguageKeepsItsLow16Bits)
{
    // 0x12345 keeps 0x2345, which is written in decimal as 9029.
    SetLanguage(0x12345);
    EXPECT_EQ(Read(L"Options", L"Language"), L"9029");
    EXPECT_EQ(GetLanguage(), 0x2345u);
}

TEST_F(SettingsTest, PathRoundTrip)
{
    // A path with non-ASCII characters comes back unchanged.
    SetDefaultPath(L"D:\\恢复的文件");
    EXPECT_STREQ(GetDefaultPath(), L"D:\\恢复的文件");
    EXPECT_TRUE(CheckSettingsWritable());
}

}  // namespace
