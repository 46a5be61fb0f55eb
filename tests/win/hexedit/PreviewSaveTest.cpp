// Save As in the hex editor's preview of a file row, in the started program as
// its user drives it: the volume is quick-scanned from its tree item, a row of
// the file list is selected, the file list view previews it, and Save As in the
// editor asks for a destination (the test's prompt, or the real destination
// dialog with its refusals) and recovers the file there as the recover commands
// do: its bytes, size, modified time and attributes as the manifest has them,
// whatever its size. Mapped: X the NTFS road volume, W an NTFS volume holding
// a sparse file larger than the hex view holds.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "DialogDriver.h"
#include "EditorWindow.h"
#include "Fixtures.h"
#include "HexEditBase.h"
#include "HexEditorDlg.h"
#include "MainListCtrl.h"
#include "Recovery.h"
#include "RecoveryTestSupport.h"
#include "Settings.h"
#include "Sha256.h"
#include "StrayDialogs.h"
#include "YolView.h"
#include "resource.h"

namespace {

const wchar_t kDestinationCaption[] = L"恢复文件或文件夹";
constexpr char kHuge = 'W';  // ntfs/huge.img

// The editors the preview opened: each is given Save As as it first becomes
// active, and closed once the recovery is over and it takes input again.
struct EditorSession {
    HWND hEditor = nullptr;
    int editors = 0;
};
EditorSession g_session;
HHOOK g_hook = nullptr;

void CALLBACK CloseWhenSaved(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND hEditor = g_session.hEditor;
    // The recovery's dialogs belong to the main window; none of the editor's own.
    if (hEditor && ::IsWindow(hEditor) && stray_dialogs::CancelOwnedBy(hEditor) > 0) return;
    if (hEditor && ::IsWindow(hEditor) && (!::IsWindowEnabled(hEditor) || IsRecoveryRunning())) return;
    ::KillTimer(nullptr, id);
    if (hEditor && ::IsWindow(hEditor)) ::PostMessageW(hEditor, WM_COMMAND, ID_HEX_CLOSE, 0);
}

LRESULT CALLBACK GiveSaveAs(int code, WPARAM wParam, LPARAM lParam)
{
    HWND hWnd = (HWND)wParam;
    CWnd* pWnd = code == HCBT_ACTIVATE ? CWnd::FromHandlePermanent(hWnd) : nullptr;
    if (pWnd && pWnd->IsKindOf(RUNTIME_CLASS(CHexEditorDlg)) && hWnd != g_session.hEditor) {
        g_session.hEditor = hWnd;
        ++g_session.editors;
        // The command waits in the queue until the editor's modal loop runs;
        // the timer, which comes after every posted message, closes it later.
        ::PostMessageW(hWnd, WM_COMMAND, ID_HEX_SAVE_AS, 0);
        ::SetTimer(nullptr, 0, 20, &CloseWhenSaved);
    }
    return ::CallNextHookEx(g_hook, code, wParam, lParam);
}

// What the destination prompt saw when Save As asked it.
struct PromptSeen {
    int calls = 0;
    char drive = 0;
    bool editorEnabled = true;
    bool frameEnabled = true;
    std::wstring destination;
};
PromptSeen g_prompt;

BOOL PromptForDestination(CString& strPath, char chSourceDrive)
{
    ++g_prompt.calls;
    g_prompt.drive = chSourceDrive;
    g_prompt.editorEnabled = ::IsWindowEnabled(g_session.hEditor) != FALSE;
    g_prompt.frameEnabled = AfxGetMainWnd() && AfxGetMainWnd()->IsWindowEnabled();
    strPath = g_prompt.destination.c_str();
    return TRUE;
}

std::string StreamedSha256(const std::wstring& path, uint64_t& size)
{
    size = 0;
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    fixtures::Sha256 sha;
    std::vector<char> buffer(4 << 20);
    DWORD n = 0;
    while (::ReadFile(h, buffer.data(), (DWORD)buffer.size(), &n, nullptr) && n > 0) {
        sha.Update(buffer.data(), n);
        size += n;
    }
    ::CloseHandle(h);
    return sha.HexDigest();
}

class PreviewSaveAs : public rectest::RecoveryFixture {
protected:
    void SetUp() override
    {
        rectest::RecoveryFixture::SetUp();
        SetRecoverFolderPrompt(PromptForDestination);
        g_prompt = PromptSeen();
        SetAllowRecoverToSameDrive(FALSE);
    }

    // Selects the row as a click does and opens its preview from the file list
    // view, where Save As is given; returns once the editor has closed.
    void PreviewAndSaveAs(const std::wstring& name)
    {
        CMainListCtrl& list = m_pView->GetList();
        const int row = RowNamed(name);
        ASSERT_GE(row, 0);
        ASSERT_TRUE(list.SelectRow(row));
        PumpMessages();
        ASSERT_TRUE(m_pView->IsListSelection());
        g_session = EditorSession();
        {
            ExpectDialogs editor(IsHexEditorWindow);
            g_hook = ::SetWindowsHookExW(WH_CBT, &GiveSaveAs, nullptr, ::GetCurrentThreadId());
            m_pView->OnPreviewFile();
            ::UnhookWindowsHookEx(g_hook);
            g_hook = nullptr;
        }
        PumpMessages();
        EXPECT_EQ(g_session.editors, 1);
        EXPECT_FALSE(::IsWindow(g_session.hEditor));
        EXPECT_TRUE(m_pFrame->IsWindowEnabled());
    }
};

// Each file lands whole in the chosen folder with its modified time and its
// read-only and hidden flags; the editor and the main window take no input
// while the destination is asked.
TEST_F(PreviewSaveAs, RecoversThePreviewedFileWithItsTimesAndAttributes)
{
    const std::string imageBefore = rectest::ImageSha256(rectest::kNtfs);
    const std::vector<rectest::Truth> truth = rectest::Manifest(rectest::kNtfs);
    ScanAndShow(rectest::kNtfs);
    for (const wchar_t* name : {L"readonly.txt", L"hidden-system.bin", L"root.bin"}) {
        SCOPED_TRACE(rectest::Narrow(name));
        g_prompt = PromptSeen();
        g_prompt.destination = rectest::FreshFolder(L"preview");
        BoxAnswerer boxes({IDOK});
        PreviewAndSaveAs(name);
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_EQ(g_prompt.calls, 1);
        EXPECT_EQ(g_prompt.drive, rectest::kNtfs);
        EXPECT_FALSE(g_prompt.editorEnabled);
        EXPECT_FALSE(g_prompt.frameEnabled);
        EXPECT_EQ(rectest::FilesUnder(g_prompt.destination), std::vector<std::wstring>{name});
        rectest::ExpectRecovered(rectest::Find(truth, name), rectest::Join(g_prompt.destination, name));
        EXPECT_EQ(GetLastRecoveryOutcome().nWritten, 1);
    }
    EXPECT_EQ(rectest::ImageSha256(rectest::kNtfs), imageBefore);
}

// The real destination dialog: the source volume and a drive that is not there
// are refused with the dialog left open, and the folder then chosen gets the file.
TEST_F(PreviewSaveAs, TheDestinationDialogRefusesTheSourceVolumeAndAReadOnlyDrive)
{
    const std::vector<rectest::Truth> truth = rectest::Manifest(rectest::kNtfs);
    ScanAndShow(rectest::kNtfs);
    SetRecoverFolderPrompt(nullptr);
    const std::wstring same = L"X:\\preview-same-" + std::to_wstring(::GetTickCount());
    const std::wstring destination = rectest::FreshFolder(L"preview-dialog");
    BoxAnswerer boxes({IDOK});
    bool editorEnabled = true, okEnabledOnSame = true, openAfterSame = false, openAfterMissingDrive = false;
    DriveModal(
        kDestinationCaption,
        [&] {
            PreviewAndSaveAs(L"readonly.txt");
            return (INT_PTR)0;
        },
        [&](HWND hDlg) {
            editorEnabled = ::IsWindowEnabled(g_session.hEditor) != FALSE;
            SetText(hDlg, IDC_FOLDER_PATH, same);
            okEnabledOnSame = IsEnabled(hDlg, IDOK);
            Click(hDlg, IDOK);
            openAfterSame = IsOpen(hDlg);
            SetText(hDlg, IDC_FOLDER_PATH, L"Q:\\nowhere");
            Click(hDlg, IDOK);
            openAfterMissingDrive = IsOpen(hDlg);
            SetText(hDlg, IDC_FOLDER_PATH, destination);
            Click(hDlg, IDOK);
        });
    EXPECT_FALSE(editorEnabled);
    EXPECT_FALSE(okEnabledOnSame);
    EXPECT_TRUE(openAfterSame);
    EXPECT_TRUE(openAfterMissingDrive);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, L"该路径与要恢复的文件在同一磁盘上,请选择其他磁盘的路径.");
    EXPECT_EQ(boxes.Boxes()[1].text, L"路径只读,请选择正确的路径.");
    EXPECT_FALSE(rectest::Exists(same));
    EXPECT_EQ(GetLastRecoveryOutcome().strDestination, CString(destination.c_str()));
    EXPECT_EQ(rectest::FilesUnder(destination), std::vector<std::wstring>{L"readonly.txt"});
    rectest::ExpectRecovered(rectest::Find(truth, L"readonly.txt"), rectest::Join(destination, L"readonly.txt"));

    // Cancel in the dialog writes nothing.
    const std::wstring untouched = rectest::FreshFolder(L"preview-cancel");
    DriveModal(
        kDestinationCaption,
        [&] {
            PreviewAndSaveAs(L"root.bin");
            return (INT_PTR)0;
        },
        [&](HWND hDlg) {
            SetText(hDlg, IDC_FOLDER_PATH, untouched);
            Click(hDlg, IDCANCEL);
        });
    EXPECT_FALSE(GetLastRecoveryOutcome().bRan);
    EXPECT_TRUE(rectest::FilesUnder(untouched).empty());
    EXPECT_EQ(boxes.Boxes().size(), 2u);
}

// A file larger than the hex view holds is recovered whole: every byte of it,
// the holes as zeros, with its modified time.
TEST_F(PreviewSaveAs, AFileLargerThanTheViewHoldsIsSavedWhole)
{
    const fixtures::Table manifest = fixtures::ReadTable("ntfs/huge.tsv");
    const std::string sha = manifest.Find("path", "huge.bin", "sha256");
    const uint64_t size = std::stoull(manifest.Find("path", "huge.bin", "size"));
    const uint64_t modified = std::stoull(manifest.Find("path", "huge.bin", "modified"));
    ASSERT_GT(size, (uint64_t)CHexEditBase::MAX_LENGTH);
    ScanAndShow(kHuge);
    const int row = RowNamed(L"huge.bin");
    ASSERT_GE(row, 0);
    ASSERT_EQ(m_pView->GetList().GetRowData(row)->size, size);

    g_prompt.destination = rectest::FreshFolder(L"preview-huge");
    const std::wstring saved = rectest::Join(g_prompt.destination, L"huge.bin");
    BoxAnswerer boxes({IDOK});
    PreviewAndSaveAs(L"huge.bin");
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(g_prompt.calls, 1);
    EXPECT_EQ(g_prompt.drive, kHuge);
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    ASSERT_TRUE(::GetFileAttributesExW(saved.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(((uint64_t)data.ftLastWriteTime.dwHighDateTime << 32) | data.ftLastWriteTime.dwLowDateTime, modified);
    uint64_t got = 0;
    EXPECT_EQ(StreamedSha256(saved, got), sha);
    EXPECT_EQ(got, size);
    EXPECT_EQ(GetLastRecoveryOutcome().nWritten, 1);
    ::DeleteFileW(saved.c_str());
}

}  // namespace
