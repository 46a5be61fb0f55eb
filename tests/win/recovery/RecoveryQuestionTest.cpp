// The questions of a recovery: a file that exists in the destination (Yes
// replaces it, No keeps it and the run goes on), Cancel while files are saved
// (nothing more is created, the window stays disabled until the saving ends),
// the per-file bar for sizes up to and past 4 GiB, and the current-file text.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "DriveTreeCtrl.h"
#include "MainListCtrl.h"
#include "ProgressDlg.h"
#include "Recovery.h"
#include "RecoveryTestSupport.h"
#include "YolView.h"
#include "resource.h"

using namespace rectest;

namespace {

class RecoveryQuestions : public RecoveryFixture {};

const std::string kOld = "the file that was there before";

// resident.txt exists (No: kept), root.bin exists (Yes: replaced), a folder
// holds hidden-system.bin's name (Yes, but the file cannot be created there),
// frag-a.bin is new. The run goes on after each, and ends with one message
// about the one file it could not write.
TEST_F(RecoveryQuestions, ExistingFilesAreReplacedOnYesAndKeptOnNoWhileTheRunGoesOnAndFailuresAreCounted)
{
    const std::string imageBefore = ImageSha256(kNtfs);
    const std::vector<Truth> truth = Manifest(kNtfs);
    ScanAndShow(kNtfs);
    const std::wstring names[] = {L"resident.txt", L"root.bin", L"frag-a.bin", L"hidden-system.bin"};
    for (const std::wstring& name : names) Tick(RowNamed(name));
    g_destination = FreshFolder(L"exists");
    const std::wstring keep = Join(g_destination, L"resident.txt"), replace = Join(g_destination, L"root.bin");
    const std::wstring blocked = Join(g_destination, L"hidden-system.bin");
    WriteAll(keep, kOld);
    WriteAll(replace, kOld);
    ASSERT_TRUE(::CreateDirectoryW(blocked.c_str(), nullptr));
    std::vector<std::wstring> questions, messages;
    BoxAnswerer boxes([&](const BoxAnswerer::Box& box, HWND) {
        if (box.text.find(L"已经存在") == std::wstring::npos) {
            messages.push_back(box.text);
            return IDOK;
        }
        questions.push_back(box.text);
        return box.text.find(L"resident.txt") != std::wstring::npos ? IDNO : IDYES;
    });
    Command(ID_RECOVER);
    std::sort(questions.begin(), questions.end());
    std::vector<std::wstring> expected;
    for (const std::wstring& path : {keep, replace, blocked}) expected.push_back(L"'" + path + L"' 已经存在,要覆盖吗?");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(questions, expected);
    EXPECT_EQ(boxes.Boxes()[0].caption, L"Tamsel数据恢复");
    EXPECT_EQ(messages, std::vector<std::wstring>{L"有 1 个文件未能恢复：hidden-system.bin。"});
    EXPECT_EQ(ReadAll(keep), kOld);
    ExpectRecovered(Find(truth, L"root.bin"), replace);
    ExpectRecovered(Find(truth, L"frag-a.bin"), Join(g_destination, L"frag-a.bin"));
    const RecoveryOutcome outcome = GetLastRecoveryOutcome();
    EXPECT_EQ(outcome.nSkipped, 1);
    EXPECT_EQ(outcome.nFailed, 1);
    EXPECT_EQ(outcome.nWritten, 2);
    EXPECT_TRUE(m_pFrame->IsWindowEnabled());
    EXPECT_EQ(ImageSha256(kNtfs), imageBefore);
}

// Cancel is clicked while the overwrite question of the first file is open.
// Answered Yes there, the existing file must still be kept (a replacement would
// stop at its first chunk) and the window must stay disabled until the saving
// loop is over; answered No, the Cancel reaches the next file's start, which
// must not create it.
TEST_F(RecoveryQuestions, CancelWhileTheQuestionIsOpenCreatesNothingMoreAndKeepsTheWindowDisabled)
{
    const std::string imageBefore = ImageSha256(kNtfs);
    ScanAndShow(kNtfs);
    const std::wstring names[] = {L"frag-a.bin", L"frag-b.bin", L"resident.txt", L"root.bin"};
    for (const std::wstring& name : names) Tick(RowNamed(name));
    struct Case {
        int overwriteAnswer;
        bool cancelBeforeAnswer;  // the Cancel is handled inside the question's own loop
    } cases[] = {{IDYES, true}, {IDNO, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.overwriteAnswer == IDYES ? "Yes" : "No");
        g_destination = FreshFolder(L"cancel");
        const std::wstring first = Join(g_destination, L"frag-a.bin");
        WriteAll(first, kOld);
        int frameEnabledAfterCancel = -1;
        bool cancelAsked = false;
        BoxAnswerer boxes([&](const BoxAnswerer::Box& box, HWND hBox) {
            if (box.text == L"终止保存文件?") {
                cancelAsked = true;
                return IDYES;
            }
            if (box.text.find(L"已经存在") == std::wstring::npos) return IDOK;
            HWND hProgress = ProgressWindow();
            if (c.cancelBeforeAnswer) {
                ::PostMessageW(hProgress, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                PostCall([&] { frameEnabledAfterCancel = m_pFrame->IsWindowEnabled() ? 1 : 0; });
                return c.overwriteAnswer;
            }
            // After the answer: the question's loop ends first, the Cancel waits.
            ::PostMessageW(hBox, WM_COMMAND, MAKEWPARAM(c.overwriteAnswer, BN_CLICKED), 0);
            ::PostMessageW(hProgress, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            return c.overwriteAnswer;
        });
        Command(ID_RECOVER_CHECKED);
        EXPECT_TRUE(cancelAsked);
        if (c.cancelBeforeAnswer) {
            EXPECT_EQ(frameEnabledAfterCancel, 0);
        }
        EXPECT_TRUE(GetLastRecoveryOutcome().bCancelled);
        EXPECT_EQ(ReadAll(first), kOld);
        const std::vector<std::wstring> files = FilesUnder(g_destination);
        EXPECT_EQ(files, std::vector<std::wstring>{L"frag-a.bin"});
        EXPECT_EQ(GetLastRecoveryOutcome().nWritten, 0);
        EXPECT_TRUE(m_pFrame->IsWindowEnabled());
        EXPECT_FALSE(::IsWindowVisible(ProgressWindow()));
        PumpMessages();
    }
    EXPECT_EQ(ImageSha256(kNtfs), imageBefore);
}

// Cancel while the first of several files is written: it stops there, the rows
// after it are not handed on, and a cut file is reported, not counted as
// recovered.
TEST_F(RecoveryQuestions, CancelWhileAFileIsWrittenStopsThereAndReportsACutFile)
{
    const std::vector<Truth> truth = Manifest(kNtfs);
    ScanAndShow(kNtfs);
    const std::wstring names[] = {L"root.bin", L"resident.txt", L"readonly.txt"};
    for (const std::wstring& name : names) Tick(RowNamed(name));
    g_destination = FreshFolder(L"cancel-writing");
    std::vector<std::wstring> texts;
    BoxAnswerer boxes([&](const BoxAnswerer::Box& box, HWND) {
        texts.push_back(box.text);
        return box.text == L"终止保存文件?" ? IDYES : IDOK;
    });
    // The rows go to the engine in list order: the first ticked row is the one cut.
    CMainListCtrl& list = m_pView->GetList();
    const std::wstring first = list.GetRowData(list.FindNextRow(RC_ITEM_CHECKED, -1))->fn;
    CancelOnStatus cancel(L"当前文件: " + first);
    Command(ID_RECOVER_CHECKED);
    ASSERT_TRUE(cancel.Clicked());
    const RecoveryOutcome outcome = GetLastRecoveryOutcome();
    EXPECT_TRUE(outcome.bCancelled);
    const std::vector<std::wstring> files = FilesUnder(g_destination);
    ASSERT_EQ(files, std::vector<std::wstring>{first});
    const std::string bytes = ReadAll(Join(g_destination, first));
    if (bytes.size() == Find(truth, first).size) {
        // The whole file fitted in the chunk before the Cancel was seen.
        EXPECT_EQ(outcome.nWritten, 1);
        EXPECT_EQ(texts, std::vector<std::wstring>{L"终止保存文件?"});
    } else {
        EXPECT_EQ(outcome.nWritten, 0);
        EXPECT_EQ(outcome.nFailed, 1);
        EXPECT_EQ(texts, (std::vector<std::wstring>{L"终止保存文件?", L"有 1 个文件未能恢复：" + first + L"。"}));
    }
    EXPECT_TRUE(m_pFrame->IsWindowEnabled());
}

TEST_F(RecoveryQuestions, TheBarCountsEverySizeWithinAnInt)
{
    struct Case {
        uint64_t size;
        int upper;  // the bar's range
    } cases[] = {
        {0, 1},
        {1000, 1000},
        {0x7FFFFFFFull, 0x7FFFFFFF},
        {0x80000000ull, 0x200000},          // 2 GiB in KiB
        {0x100000000ull, 0x400000},         // exactly 4 GiB
        {0x100000000ull + 12345, 0x400000 + 12},
        {5ull << 40, 5 << 20},              // 5 TiB in MiB
    };
    ProgressBegin(0, 0, 1);
    ProgressSetMode(PROGRESS_MODE_SAVING);
    ProgressShow();
    CProgressDlg* pDlg = GetProgressDlgHolder().m_pDlg;
    ASSERT_NE(pDlg, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        OnRecoverBegin(1, nullptr);
        ASSERT_TRUE(OnRecoverFileBegin(L"C:\\out\\big.bin", L"big.bin", (uint32_t)c.size, (uint32_t)(c.size >> 32),
                                       nullptr));
        int lower = -1, upper = -1;
        pDlg->GetBar().GetRange(lower, upper);
        EXPECT_EQ(lower, 0);
        EXPECT_EQ(upper, c.upper);
        const uint64_t half = c.size / 2;
        EXPECT_TRUE(OnRecoverProgress((uint32_t)half, (uint32_t)(half >> 32), nullptr));
        EXPECT_GE(pDlg->GetBar().GetPos(), 0);
        EXPECT_NEAR(pDlg->GetBar().GetPos(), c.upper / 2, 1);
        EXPECT_TRUE(OnRecoverProgress((uint32_t)c.size, (uint32_t)(c.size >> 32), nullptr));
        EXPECT_EQ(pDlg->GetBar().GetPos(), c.size ? c.upper : 0);
        OnRecoverFileEnd(nullptr);
    }
    ProgressHide();

    const struct {
        const wchar_t* path;
        const wchar_t* text;
    } texts[] = {{L"D:\\out\\a\\报告.txt", L"当前文件: 报告.txt"}, {L"plain.bin", L"当前文件: plain.bin"},
                 {L"D:\\out\\", L"当前文件: "}};
    for (const auto& t : texts) EXPECT_EQ(FormatCurrentFileText(t.path), CString(t.text));
}

}  // namespace

namespace {

// While a scan rewrites the catalogue, the recover commands do nothing: the
// worker waits for the main thread at its first progress call, so the scan is
// running for as long as this thread does not pump. The volume item is
// selected, so a recovery would list its root from the catalogue being made.
TEST_F(RecoveryQuestions, TheRecoverCommandsWaitForARunningScan)
{
    ScanAndShow(kNtfs);
    g_destination = FreshFolder(L"during-scan");
    m_pFrame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_QUICK_SCAN, 0), 0);
    ASSERT_TRUE(m_pFrame->IsScanRunning());
    EXPECT_FALSE(m_pFrame->CanRecoverNow());
    EXPECT_FALSE(m_pFrame->Recover(false));
    m_pView->SendMessage(WM_COMMAND, MAKEWPARAM(ID_RECOVER_FOLDER, 0), 0);
    m_pFrame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_RECOVER, 0), 0);
    EXPECT_EQ(g_prompts, 0);
    WaitForScan();
    ASSERT_TRUE(m_pFrame->CanRecoverNow());
    Tick(RowNamed(L"resident.txt"));
    Command(ID_RECOVER);
    EXPECT_EQ(g_prompts, 1);
    const std::vector<Truth> truth = Manifest(kNtfs);
    ExpectRecovered(Find(truth, L"resident.txt"), Join(g_destination, L"resident.txt"));
}

}  // namespace
