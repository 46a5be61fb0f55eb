// The recovery through the real destination dialog: a destination on the
// volume being recovered from is refused unless the setting allows it (then it
// is asked about), an unreachable drive is refused, a missing nested folder is
// created on Yes and not on No; what is then written equals the manifest and
// the mapped image does not change.
#include <gtest/gtest.h>

#include "DialogDriver.h"
#include "Recovery.h"
#include "RecoveryTestSupport.h"
#include "Settings.h"
#include "resource.h"

namespace {

const wchar_t kCaption[] = L"恢复文件或文件夹";

class RecoveryDialog : public rectest::RecoveryFixture {
protected:
    // The ribbon's recover, with the destination dialog driven by the script.
    void RecoverThrough(const std::function<void(HWND)>& script)
    {
        SetRecoverFolderPrompt(nullptr);
        DriveModal(
            kCaption,
            [&] {
                Command(ID_RECOVER);
                return (INT_PTR)0;
            },
            script);
    }
};

TEST_F(RecoveryDialog, RefusesSameVolumeAndUnreachableDrivesAsksWhenAllowedAndCreatesMissingFolders)
{
    using rectest::Join;
    const std::string imageBefore = rectest::ImageSha256(rectest::kNtfs);
    const std::vector<rectest::Truth> truth = rectest::Manifest(rectest::kNtfs);
    ScanAndShow(rectest::kNtfs);
    const std::wstring names[] = {L"resident.txt", L"root.bin"};
    for (const std::wstring& name : names) Tick(RowNamed(name));
    const std::wstring stamp = std::to_wstring(::GetTickCount());

    // The setting off: the source volume and a drive that is not there are
    // refused with the dialog left open; Cancel then writes nothing.
    SetAllowRecoverToSameDrive(FALSE);
    const std::wstring same = L"X:\\same-" + stamp;
    {
        BoxAnswerer boxes({IDOK});
        bool okEnabledOnSame = true, openAfterSame = false, openAfterMissingDrive = false;
        RecoverThrough([&](HWND hDlg) {
            SetText(hDlg, IDC_FOLDER_PATH, same);
            okEnabledOnSame = IsEnabled(hDlg, IDOK);
            Click(hDlg, IDOK);
            openAfterSame = IsOpen(hDlg);
            SetText(hDlg, IDC_FOLDER_PATH, L"Q:\\nowhere");
            Click(hDlg, IDOK);
            openAfterMissingDrive = IsOpen(hDlg);
            Click(hDlg, IDCANCEL);
        });
        EXPECT_FALSE(okEnabledOnSame);
        EXPECT_TRUE(openAfterSame);
        EXPECT_TRUE(openAfterMissingDrive);
        ASSERT_EQ(boxes.Boxes().size(), 2u);
        EXPECT_EQ(boxes.Boxes()[0].text, L"该路径与要恢复的文件在同一磁盘上,请选择其他磁盘的路径.");
        EXPECT_EQ(boxes.Boxes()[1].text, L"路径只读,请选择正确的路径.");
        EXPECT_FALSE(rectest::Exists(same));
        EXPECT_FALSE(GetLastRecoveryOutcome().bRan);
    }

    // Allowed: the user is warned, then asked to create the missing nested
    // folder; both answered Yes, the files land there.
    SetAllowRecoverToSameDrive(TRUE);
    SetWarnRecover(TRUE);
    {
        const std::wstring nested = Join(Join(same, L"nested"), L"deep");
        BoxAnswerer boxes({IDYES});
        RecoverThrough([&](HWND hDlg) {
            SetText(hDlg, IDC_FOLDER_PATH, nested);
            Click(hDlg, IDOK);
        });
        ASSERT_EQ(boxes.Boxes().size(), 2u);
        EXPECT_NE(boxes.Boxes()[0].text.find(L"同一磁盘"), std::wstring::npos);
        EXPECT_EQ(boxes.Boxes()[1].text, L"'" + nested + L"' 并不存在,要创建它吗?");
        EXPECT_EQ(GetLastRecoveryOutcome().strDestination, CString(nested.c_str()));
        for (const std::wstring& name : names) rectest::ExpectRecovered(rectest::Find(truth, name), Join(nested, name));
    }
    SetAllowRecoverToSameDrive(FALSE);

    // Another volume: No to the creation keeps the dialog open and creates
    // nothing; Yes creates every missing level.
    {
        const std::wstring nested = Join(Join(rectest::FreshFolder(L"dialog"), L"a"), L"b");
        BoxAnswerer boxes({IDNO, IDYES});
        bool openAfterNo = false, existsAfterNo = true;
        RecoverThrough([&](HWND hDlg) {
            SetText(hDlg, IDC_FOLDER_PATH, nested);
            Click(hDlg, IDOK);
            openAfterNo = IsOpen(hDlg);
            existsAfterNo = rectest::Exists(nested);
            Click(hDlg, IDOK);
        });
        EXPECT_TRUE(openAfterNo);
        EXPECT_FALSE(existsAfterNo);
        ASSERT_EQ(boxes.Boxes().size(), 2u);
        for (const std::wstring& name : names) rectest::ExpectRecovered(rectest::Find(truth, name), Join(nested, name));
    }
    EXPECT_EQ(rectest::ImageSha256(rectest::kNtfs), imageBefore);
}

}  // namespace

namespace {

// Without a volume chosen, 恢复文件 shows the usage tips and recovers nothing.
TEST_F(RecoveryDialog, WithoutAVolumeTheRibbonsRecoverShowsTheUsageTips)
{
    m_pFrame->m_bDriveSelected = FALSE;
    std::wstring tip;
    DriveModal(
        L"Tamsel数据恢复",
        [&] {
            Command(ID_RECOVER);
            return (INT_PTR)0;
        },
        [&](HWND hDlg) {
            tip = GetText(hDlg, IDC_TIP_TEXT);
            Click(hDlg, IDOK);
        });
    EXPECT_EQ(tip.rfind(L"第一步：先选择被删除文件所在的盘符。", 0), 0u);
    EXPECT_EQ(rectest::g_prompts, 0);
}

}  // namespace
