// A recovery that the engine breaks off with an exception (here: its catalogue
// lookups fail because the volume's table lost a column they read): the
// progress is hidden, the main window comes back, one message names the error,
// and the next recovery runs.
#include <gtest/gtest.h>

#include "CWinApp.h"
#include "MainFrm.h"
#include "ProgressDlg.h"
#include "Recovery.h"
#include "RecoveryTestSupport.h"
#include "ScanDatabase.h"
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

}  // namespace
