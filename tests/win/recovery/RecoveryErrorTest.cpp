// A recovery that the engine breaks off with an exception (here: its catalogue
// lookups fail because the volume's table lost a column they read): the
// progress is hidden, the main window comes back, one message names the error,
// and the next recovery runs. A file written at full length with zeros for
// clusters the volume lost is counted and named apart, as recovered with
// damage.
#include <gtest/gtest.h>

#include <cstdlib>

#include "CWinApp.h"
#include "Fixtures.h"
#include "MainFrm.h"
#include "NtfsVolume.h"
#include "ProgressDlg.h"
#include "Recovery.h"
#include "RecoveryTestSupport.h"
#include "ScanDatabase.h"
#include "ScanTable.h"
#include "resource.h"

using namespace rectest;

namespace {

class RecoveryError : public RecoveryFixture {};

TEST_F(RecoveryError, ACatalogueErrorIsToldOnceAndTheWindowsComeBack)
{
    const std::vector<Truth> truth = Manifest(kFat32);
    ScanAndShow(kFat32);
    Tick(RowNamed(L"empty.txt"));
    Tick(RowNamed(L"big.bin"));
    GetScanDatabase().ExecDml("ALTER TABLE [Y] RENAME COLUMN record TO lost_record");
    g_destination = FreshFolder(L"broken");
    {
        MessageBoxWatcher boxes(IDOK);
        Command(ID_RECOVER);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        const std::wstring& text = boxes.Boxes()[0].text;
        EXPECT_EQ(text.rfind(L"恢复文件时出错：", 0), 0u) << Narrow(text);
        EXPECT_NE(text.find(L"record"), std::wstring::npos) << Narrow(text);
        EXPECT_EQ(boxes.Boxes()[0].caption, L"Tamsel数据恢复");
    }
    GetScanDatabase().ExecDml("ALTER TABLE [Y] RENAME COLUMN lost_record TO record");
    EXPECT_TRUE(GetLastRecoveryOutcome().bBroken);
    EXPECT_FALSE(IsRecoveryRunning());
    EXPECT_FALSE(::IsWindowVisible(GetProgressDlgHolder().m_pDlg->m_hWnd));
    EXPECT_TRUE(m_pFrame->IsWindowEnabled());
    EXPECT_TRUE(FilesUnder(g_destination).empty());

    // The next recovery is not refused and writes the ticked files.
    g_destination = FreshFolder(L"after-broken");
    {
        MessageBoxWatcher boxes(IDOK);
        Command(ID_RECOVER);
        for (const auto& box : boxes.Boxes()) ADD_FAILURE() << Narrow(box.text);
    }
    EXPECT_FALSE(GetLastRecoveryOutcome().bBroken);
    EXPECT_TRUE(m_pFrame->IsWindowEnabled());
    for (const wchar_t* name : {L"empty.txt", L"big.bin"}) ExpectRecovered(Find(truth, name), Join(g_destination, name));
}

// U: ntfs/fragmented.img as the tools wrote it; T: its copy whose
// frag/fragmented.bin lost the middle piece of its split $DATA (the piece's
// extension record was patched unreadable), so zeros stand for its clusters.
TEST_F(RecoveryError, AFileWithZerosForLostClustersIsNamedAsRecoveredWithDamage)
{
    const fixtures::Table table = fixtures::ReadTable("ntfs/fragmented.tsv");
    const uint64_t number = std::strtoull(table.Find("path", "frag/fragmented.bin", "record").c_str(), nullptr, 10);
    const uint64_t size = std::strtoull(table.Find("path", "frag/fragmented.bin", "size").c_str(), nullptr, 10);
    ASSERT_GT(size, 0u);
    struct Case {
        const char* what;
        char letter;
        bool damaged;
    } cases[] = {{"sound", 'U', false}, {"middle piece lost", 'T', true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The scans do not list this file (its name lives in an extension
        // record): its row is made here, as a scan records it.
        CNtfsVolume* volume = GetNtfsVolume(c.letter, false);
        ASSERT_NE(volume, nullptr);
        const uint64_t position = volume->RecordPosition(number);
        CScanTable scan;
        scan.SetDrive(c.letter);
        scan.DropTable();
        scan.BeginInsert();
        scan.InsertRow(L"fragmented.bin", size, 0, 0, 0, 0x20, number, 5, false, false, position, 0);
        scan.CommitInsert();
        g_destination = FreshFolder(L"holes");
        std::vector<std::wstring> messages;
        {
            BoxAnswerer boxes([&](const BoxAnswerer::Box& box, HWND) {
                messages.push_back(box.text);
                return IDOK;
            });
            EXPECT_TRUE(RunRecovery(c.letter, true, {position}, nullptr));
        }
        const RecoveryOutcome& outcome = GetLastRecoveryOutcome();
        EXPECT_EQ(outcome.nWritten, c.damaged ? 0 : 1);
        EXPECT_EQ(outcome.nDamaged, c.damaged ? 1 : 0);
        EXPECT_EQ(outcome.nFailed, 0);
        // Damage has more causes than unreadable sectors: the sentence says
        // what holds for all of them.
        EXPECT_EQ(messages, c.damaged ? std::vector<std::wstring>{L"有 1 个文件已按原大小恢复，但其中部分内容可能缺失"
                                                                  L"或属于其他文件，使用前请核对：fragmented.bin。"}
                                      : std::vector<std::wstring>{});
        EXPECT_EQ(ReadAll(Join(g_destination, L"fragmented.bin")).size(), size);
        EXPECT_TRUE(m_pFrame->IsWindowEnabled());
    }
}

// N: ntfs-data/torn.img, whose two records of docs/ lost their second
// stride to a failed update sequence, and their $DATA with it. A quick scan
// lists them at 0 bytes; nothing of them can be read, so neither is written
// and the message counts them as files not recovered, not as damaged ones.
TEST_F(RecoveryError, FilesNothingCouldBeReadOfAreToldAsNotRecovered)
{
    const fixtures::Table table = fixtures::ReadTable("ntfs-data/sound.tsv");
    const std::string names[] = {std::string(131, 'a') + ".bin", std::string(131, 'b') + ".txt"};
    CNtfsVolume* volume = GetNtfsVolume('N', false);
    ASSERT_NE(volume, nullptr);
    CScanTable scan;
    scan.SetDrive('N');
    scan.DropTable();
    scan.BeginInsert();
    std::vector<uint64_t> positions;
    // The two names of 135 characters, shortened as every box shortens them
    // (RecoveryReport.ABoxNamingLongNamesStaysWithinTheWorkArea).
    RecoveryOutcome failed;
    failed.nFailed = 2;
    for (const std::string& name : names) {
        const uint64_t number = std::strtoull(table.Find("path", "docs/" + name, "record").c_str(), nullptr, 10);
        ASSERT_GT(number, 0u);
        const std::wstring wide(name.begin(), name.end());
        positions.push_back(volume->RecordPosition(number));
        scan.InsertRow(wide.c_str(), 0, 0, 0, 0, 0x20, number, 5, false, false, positions.back(), 0);
        failed.failedNames.push_back(CString(wide.c_str()));
    }
    scan.CommitInsert();
    const std::wstring expected = FormatRecoveryReport(failed).GetString();
    EXPECT_EQ(expected.find(L"有 2 个文件未能恢复：aaa"), 0u);
    g_destination = FreshFolder(L"torn");
    std::vector<std::wstring> messages;
    {
        BoxAnswerer boxes([&](const BoxAnswerer::Box& box, HWND) {
            messages.push_back(box.text);
            return IDOK;
        });
        EXPECT_TRUE(RunRecovery('N', true, positions, nullptr));
    }
    const RecoveryOutcome& outcome = GetLastRecoveryOutcome();
    EXPECT_EQ(outcome.nWritten, 0);
    EXPECT_EQ(outcome.nDamaged, 0);
    EXPECT_EQ(outcome.nFailed, 2);
    EXPECT_EQ(messages, std::vector<std::wstring>{expected});
    EXPECT_TRUE(FilesUnder(g_destination).empty());
    EXPECT_TRUE(m_pFrame->IsWindowEnabled());
}

}  // namespace
