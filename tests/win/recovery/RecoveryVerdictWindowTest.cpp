// How the window tells a recovery's verdicts apart, in the started program:
// rows whose entries changed on the same card since the scan are refused
// alone while the rest of the selection is written, and the closing message
// counts damaged files, files not recovered and changed rows apart, naming
// the first few of each. W maps verdict/window-ntfs.img, which the test fills
// itself (see MediaSwap.h): first a copy of verdict/ntfs.img, then of
// verdict/ntfs-changed.img, the same card with DIR/B.TXT deleted and
// DIR/C.TXT renamed (tests/fixtures/make-verdict-volumes).
#include <gtest/gtest.h>

#include <algorithm>

#include "Fixtures.h"
#include "MediaSwap.h"
#include "Recovery.h"
#include "RecoveryTestSupport.h"
#include "resource.h"

using namespace rectest;

namespace {

const swaptest::Kind kCard = {"NTFS", 'W', true, "verdict/window-ntfs.img", "verdict/ntfs.img", nullptr};
const char kChanged[] = "verdict/ntfs-changed.img";

class RecoveryVerdictWindow : public RecoveryFixture {
protected:
    // The card is in the letter when the program starts and reads its drives.
    void SetUp() override
    {
        swaptest::PutIn(kCard, kCard.first);
        RecoveryFixture::SetUp();
    }
};

std::string TruthOf(const wchar_t* name)
{
    const std::string folder = fixtures::Path("verdict/truth/DIR");
    return ReadAll(Join(std::wstring(folder.begin(), folder.end()), name));
}

// The four files of DIR ticked, then B.TXT deleted and C.TXT renamed on the
// same card: A.TXT and D.TXT are written, the selection is not stopped, and
// the one message says that two rows changed since the scan, names them and
// asks for a new scan.
TEST_F(RecoveryVerdictWindow, RowsChangedSinceTheScanAreToldAndTheRestOfTheSelectionIsWritten)
{
    ScanAndShow(kCard.drive, ID_QUICK_SCAN);
    SelectTreeItem(FolderItem(kCard.drive, L"DIR"));
    for (const wchar_t* name : {L"A.TXT", L"B.TXT", L"C.TXT", L"D.TXT"}) Tick(RowNamed(name));
    swaptest::PutIn(kCard, kChanged);
    g_destination = FreshFolder(L"verdict-changed");
    std::vector<std::wstring> messages;
    {
        BoxAnswerer boxes([&](const BoxAnswerer::Box& box, HWND) {
            messages.push_back(box.text);
            return IDOK;
        });
        Command(ID_RECOVER);
    }
    EXPECT_EQ(messages, std::vector<std::wstring>{L"有 2 个文件自扫描以来已在卷上改变，未恢复：B.TXT、C.TXT。"
                                                  L"请重新扫描后再恢复。"});
    const RecoveryOutcome& outcome = GetLastRecoveryOutcome();
    EXPECT_FALSE(outcome.bVolumeChanged);
    EXPECT_EQ(outcome.nChanged, 2);
    EXPECT_EQ(outcome.nWritten, 2);
    EXPECT_EQ(outcome.nFailed, 0);
    std::vector<std::wstring> files = FilesUnder(g_destination);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::wstring>{L"A.TXT", L"D.TXT"}));
    for (const wchar_t* name : {L"A.TXT", L"D.TXT"}) EXPECT_EQ(ReadAll(Join(g_destination, name)), TruthOf(name));
    EXPECT_TRUE(m_pFrame->IsWindowEnabled());
}

// The same rows handed on with D.TXT already in the destination, and A.TXT
// once more after it: while D.TXT's question is open another card takes the
// letter, so the second A.TXT is refused and the recovery stops there. The
// card sentence comes first, and below it the rows refused as changed before
// the swap, by name.
TEST_F(RecoveryVerdictWindow, ACardChangedAfterRefusedRowsStillTellsThem)
{
    ScanAndShow(kCard.drive, ID_QUICK_SCAN);
    SelectTreeItem(FolderItem(kCard.drive, L"DIR"));
    std::vector<uint64_t> records;
    for (const wchar_t* name : {L"A.TXT", L"B.TXT", L"C.TXT", L"D.TXT", L"A.TXT"}) {
        const int row = RowNamed(name);
        ASSERT_GE(row, 0);
        records.push_back(m_pView->GetList().GetRowData(row)->record);
    }
    swaptest::PutIn(kCard, kChanged);
    g_destination = FreshFolder(L"verdict-swapped");
    WriteAll(Join(g_destination, L"D.TXT"), "kept");
    std::vector<std::wstring> messages;
    {
        BoxAnswerer boxes([&](const BoxAnswerer::Box& box, HWND) {
            messages.push_back(box.text);
            if (box.text.find(L"D.TXT") != std::wstring::npos && box.text.find(L"已经存在") != std::wstring::npos) {
                swaptest::PutIn(kCard, "verdict/fat32.img");
                return IDNO;
            }
            return IDOK;
        });
        EXPECT_TRUE(RunRecovery(kCard.drive, true, records, &m_pView->GetList()));
    }
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], L"驱动器 W: 已不是扫描时的卷，请重新扫描后再恢复。\n在此之前已恢复 1 个文件。\n"
                           L"有 2 个文件自扫描以来已在卷上改变，未恢复：B.TXT、C.TXT。请重新扫描后再恢复。");
    const RecoveryOutcome& outcome = GetLastRecoveryOutcome();
    EXPECT_TRUE(outcome.bVolumeChanged);
    EXPECT_EQ(outcome.nWritten, 1);
    EXPECT_EQ(outcome.nChanged, 2);
    EXPECT_EQ(ReadAll(Join(g_destination, L"D.TXT")), "kept");
    EXPECT_TRUE(m_pFrame->IsWindowEnabled());
}

// The closing message: one paragraph per count, the first three names of
// each and the rest as a number; a count with no name known says the number
// alone; nothing at all for a sound recovery.
TEST(RecoveryReport, CountsDamageFailuresAndChangesApartAndNamesTheFirstFew)
{
    struct Case {
        const char* what;
        int damaged, failed, changed;
        std::vector<CString> damagedNames, failedNames, changedNames;
        const wchar_t* text;
        int failedEntries = 0, changedEntries = 0;  // refused before a file was announced
    } cases[] = {
        {"sound", 0, 0, 0, {}, {}, {}, L""},
        {"one damaged", 1, 0, 0, {L"a.bin"}, {}, {},
         L"有 1 个文件已按原大小恢复，但其中部分内容可能缺失或属于其他文件，使用前请核对：a.bin。"},
        {"five failed files, three named", 0, 5, 0, {}, {L"a", L"b", L"c"}, {},
         L"有 5 个文件未能恢复：a、b、c，另有 2 个。"},
        {"a failed entry with no name", 0, 1, 0, {}, {}, {}, L"有 1 个文件或文件夹未能恢复。", 1},
        {"a folder changed since the scan", 0, 0, 1, {}, {}, {L"DIR"},
         L"有 1 个文件或文件夹自扫描以来已在卷上改变，未恢复：DIR。请重新扫描后再恢复。", 0, 1},
        {"all three", 2, 1, 4, {L"d1", L"d2"}, {L"f"}, {L"c1", L"c2", L"c3"},
         L"有 2 个文件已按原大小恢复，但其中部分内容可能缺失或属于其他文件，使用前请核对：d1、d2。\n"
         L"有 1 个文件未能恢复：f。\n"
         L"有 4 个文件自扫描以来已在卷上改变，未恢复：c1、c2、c3，另有 1 个。请重新扫描后再恢复。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecoveryOutcome outcome;
        outcome.nDamaged = c.damaged;
        outcome.nFailed = c.failed;
        outcome.nChanged = c.changed;
        outcome.damagedNames = c.damagedNames;
        outcome.failedNames = c.failedNames;
        outcome.changedNames = c.changedNames;
        outcome.nFailedEntries = c.failedEntries;
        outcome.nChangedEntries = c.changedEntries;
        EXPECT_EQ(std::wstring(FormatRecoveryReport(outcome).GetString()), std::wstring(c.text));
    }
}

// What the closing message calls each row handed to a recovery: the listed
// name, with the folder where another row of the recovery shares the name as
// the destination compares names (case aside).
TEST(RecoveryReport, ARowIsNamedAsListedWithItsFolderWhereAnotherRowSharesItsName)
{
    struct Case {
        const char* what;
        std::vector<ListedRow> rows;
        std::vector<std::wstring> texts;
    };
    auto row = [](const wchar_t* name, const wchar_t* folder, bool bFolder = false) {
        ListedRow r;
        r.strName = name;
        r.strFolder = folder;
        r.bFolder = bFolder;
        return r;
    };
    const Case cases[] = {
        {"names of their own", {row(L"a.txt", L"S:\\x"), row(L"b.txt", L"S:\\x")}, {L"a.txt", L"b.txt"}},
        {"one name in two folders",
         {row(L"_1.BIN", L"S:\\P"), row(L"c.txt", L"S:\\P"), row(L"_1.BIN", L"S:\\Q")},
         {L"S:\\P\\_1.BIN", L"c.txt", L"S:\\Q\\_1.BIN"}},
        {"two rows of one folder", {row(L"_1.BIN", L"S:\\P"), row(L"_1.BIN", L"S:\\P")},
         {L"S:\\P\\_1.BIN", L"S:\\P\\_1.BIN"}},
        {"case aside", {row(L"Photo.JPG", L"S:\\"), row(L"photo.jpg", L"S:\\sub")},
         {L"S:\\Photo.JPG", L"S:\\sub\\photo.jpg"}},
        {"a folder row shares the name", {row(L"data", L"S:\\", true), row(L"data", L"S:\\old")},
         {L"S:\\data", L"S:\\old\\data"}},
        {"no folder known (a flat search)", {row(L"x.doc", L""), row(L"x.doc", L"S:\\a")}, {L"x.doc", L"S:\\a\\x.doc"}},
        {"a name that only looks numbered", {row(L"_1 (2).BIN", L"S:\\P"), row(L"_1.BIN", L"S:\\P")},
         {L"_1 (2).BIN", L"_1.BIN"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::wstring> texts;
        for (const CString& text : ListedRowTexts(c.rows)) texts.push_back(text.GetString());
        EXPECT_EQ(texts, c.texts);
    }
}

// Two failed files of 135 characters: the closing message shortens each in
// its middle with "…", keeping its head and its tail, so that the box that
// shows it stays within the work area (unshortened it was 1,844 px wide);
// short names are left whole.
TEST(RecoveryReport, ABoxNamingLongNamesStaysWithinTheWorkArea)
{
    std::wstring first = L"第一个很长的文件名";
    while (first.size() < 131) first += L"abcdefghij";
    first = first.substr(0, 131) + L".bin";
    std::wstring second = L"second-" + first.substr(9);
    ASSERT_EQ(first.size(), 135u);
    ASSERT_EQ(second.size(), 133u);
    RecoveryOutcome outcome;
    outcome.nFailed = 3;
    outcome.failedNames = {CString(first.c_str()), CString(second.c_str()), CString(L"short.txt")};
    const std::wstring text = FormatRecoveryReport(outcome).GetString();
    EXPECT_EQ(text.find(first), std::wstring::npos) << "the first name whole";
    EXPECT_EQ(std::count(text.begin(), text.end(), L'\u2026'), 2) << text;
    EXPECT_NE(text.find(L"未能恢复：第一个"), std::wstring::npos) << text;
    EXPECT_NE(text.find(L".bin、second-"), std::wstring::npos) << text;
    EXPECT_NE(text.find(L".bin、short.txt。"), std::wstring::npos) << text;

    RECT box = {};
    {
        DialogAnswerer answerer(nullptr, [&](const DialogAnswerer::Box&, HWND hWnd) {
            GetWindowRect(hWnd, &box);
            return IDOK;
        });
        ::MessageBoxW(nullptr, text.c_str(), L"Tamsel数据恢复", MB_OK | MB_ICONWARNING);
        ASSERT_EQ(answerer.Boxes().size(), 1u);
    }
    RECT work = {};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_GT(box.right - box.left, 0);
    EXPECT_LE(box.right - box.left, work.right - work.left);
}

}  // namespace
