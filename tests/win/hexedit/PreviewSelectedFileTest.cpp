// The preview of the file list's selected file in the started program: Y (the
// FAT32 fatscan volume, with its manifest) is quick-scanned from the command, a
// row is selected in the file list and the main frame's preview opens the modal
// hex editor. Each editor that opens is looked at as it becomes active and
// closed at once. The truth of a file's bytes is the fixture builder's rule:
// the SHA-256 digest of its path, repeated.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AppStartFixture.h"
#include "EditorWindow.h"
#include "Fixtures.h"
#include "HexEditorDlg.h"
#include "ProgramDriving.h"
#include "Recovery.h"
#include "Sha256.h"
#include "StrayDialogs.h"
#include "YolView.h"
#include "resource.h"

namespace {

const std::wstring kEditorTitle = L"十六进制编辑器";

// What one hex editor showed when it became active.
struct Opened {
    std::wstring title;
    bool preview = false;
    bool ownerEnabled = true;
    std::vector<BYTE> data;
};
std::vector<Opened> g_opened;
HHOOK g_hook = nullptr;
const wchar_t kSeen[] = L"YolPreviewSeen";
// Set: the editor is given the Save As command, and closed once the recovery
// that command runs is over and the editor takes input again.
bool g_saveFirst = false;
HWND g_hEditor = nullptr;

void CALLBACK CloseEditorAfterSave(HWND, UINT, UINT_PTR id, DWORD)
{
    // The recovery's dialogs belong to the main window; none of the editor's own.
    if (::IsWindow(g_hEditor) && stray_dialogs::CancelOwnedBy(g_hEditor) > 0) return;
    if (::IsWindow(g_hEditor) && (!::IsWindowEnabled(g_hEditor) || IsRecoveryRunning())) return;
    ::KillTimer(nullptr, id);
    if (::IsWindow(g_hEditor)) ::PostMessageW(g_hEditor, WM_COMMAND, ID_HEX_CLOSE, 0);
}

// The destination the recovery is given, and how often it asked.
std::wstring g_destination;
int g_prompts = 0;
BOOL PromptForDestination(CString& strPath, char)
{
    ++g_prompts;
    strPath = g_destination.c_str();
    return TRUE;
}

LRESULT CALLBACK InspectAndClose(int code, WPARAM wParam, LPARAM lParam)
{
    HWND hWnd = (HWND)wParam;
    CWnd* pWnd = code == HCBT_ACTIVATE ? CWnd::FromHandlePermanent(hWnd) : nullptr;
    if (pWnd && pWnd->IsKindOf(RUNTIME_CLASS(CHexEditorDlg)) && !::GetPropW(hWnd, kSeen)) {
        ::SetPropW(hWnd, kSeen, (HANDLE)1);
        CHexEditorDlg* pDlg = static_cast<CHexEditorDlg*>(pWnd);
        Opened seen;
        wchar_t text[512] = L"";
        ::GetWindowTextW(hWnd, text, 512);
        seen.title = text;
        seen.preview = pDlg->IsPreview();
        HWND hOwner = ::GetWindow(hWnd, GW_OWNER);
        seen.ownerEnabled = hOwner && ::IsWindowEnabled(hOwner);
        const BYTE* data = pDlg->GetView().GetData();
        seen.data.assign(data, data + pDlg->GetView().GetDataLength());
        g_opened.push_back(seen);
        g_hEditor = hWnd;
        if (g_saveFirst) {
            // The timer comes after every message posted before it: after Save As.
            ::PostMessageW(hWnd, WM_COMMAND, ID_HEX_SAVE_AS, 0);
            ::SetTimer(nullptr, 0, 20, &CloseEditorAfterSave);
        } else {
            ::PostMessageW(hWnd, WM_COMMAND, ID_HEX_CLOSE, 0);
        }
    }
    return ::CallNextHookEx(g_hook, code, wParam, lParam);
}

// The bytes the builder wrote for a file: its path's digest, repeated.
std::vector<BYTE> BuilderContents(const std::string& path, size_t size)
{
    fixtures::Sha256 sha;
    sha.Update(path.data(), path.size());
    const std::string hex = sha.HexDigest();
    std::vector<BYTE> digest;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) digest.push_back((BYTE)strtoul(hex.substr(i, 2).c_str(), nullptr, 16));
    std::vector<BYTE> data(size);
    for (size_t i = 0; i < size; ++i) data[i] = digest[i % digest.size()];
    return data;
}

class PreviewSelectedFile : public AppWindowsFixture {
protected:
    void TearDown() override { Close(); }

    CMainListCtrl& List() { return m_pView->GetList(); }
    HTREEITEM VolumeItem(char letter) { return program_driving::VolumeItem(*m_pTree, letter); }
    HTREEITEM ChildNamed(HTREEITEM hParent, const std::wstring& name)
    {
        return program_driving::ChildNamed(*m_pTree, hParent, name);
    }
    int RowNamed(const std::wstring& name) { return program_driving::RowNamed(List(), name); }
    void QuickScan(char letter)
    {
        m_pTree->SelectItem(VolumeItem(letter));
        m_pFrame->SendMessage(WM_COMMAND, ID_QUICK_SCAN);
        program_driving::PumpUntilScanEnds(*m_pFrame, 120000);
        ASSERT_FALSE(m_pFrame->IsScanRunning()) << "the scan did not end";
        PumpMessages();
    }
    // The editors the preview opened (each closed at once); a message box fails
    // the test. bOwnAnswerer: the caller's answerer answers this thread's dialogs.
    std::vector<Opened> Preview(bool bOwnAnswerer = false)
    {
        std::unique_ptr<MessageBoxWatcher> pBoxes(bOwnAnswerer ? nullptr : new MessageBoxWatcher);
        ExpectDialogs editors(IsHexEditorWindow);
        g_opened.clear();
        g_hook = ::SetWindowsHookExW(WH_CBT, &InspectAndClose, nullptr, ::GetCurrentThreadId());
        // Through the file list view's own entry, as its commands reach the frame.
        m_pView->OnPreviewFile();
        ::UnhookWindowsHookEx(g_hook);
        g_hook = nullptr;
        PumpMessages();
        if (pBoxes)
            for (const auto& b : pBoxes->Boxes())
                ADD_FAILURE() << "message box: " << std::string(b.text.begin(), b.text.end());
        EXPECT_TRUE(m_pFrame->IsWindowEnabled());
        return g_opened;
    }
};

TEST_F(PreviewSelectedFile, ShowsTheSelectedFilesBytesTitledWithItsPathAndOpensNothingElse)
{
    QuickScan('Y');
    HTREEITEM hVolume = VolumeItem('Y');
    ASSERT_NE(hVolume, nullptr);
    ASSERT_GT(List().GetItemCount(), 0);
    // No row selected after the scan's listing: nothing opens.
    ASSERT_EQ(List().GetFirstSelectedIndex(), -1);
    EXPECT_TRUE(Preview().empty());

    const fixtures::Table manifest = fixtures::ReadTable("fatscan.tsv");
    struct Case {
        const char* path;  // as in the manifest: '/' between the names
        const wchar_t* folder;  // the tree item listed first; null for the root
        const wchar_t* name;
    };
    const Case cases[] = {
        {"Large.bin", nullptr, L"Large.bin"},  // 300,000 bytes: all of them are shown
        {"README.TXT", nullptr, L"README.TXT"},  // 120 bytes: its whole first sector
        {"中文文件名.txt", nullptr, L"中文文件名.txt"},
        {"Deleted long name.txt", nullptr, L"Deleted long name.txt"},  // deleted, its clusters not reused
        {"docs/Report 2024.docx", L"docs", L"Report 2024.docx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        m_pTree->SelectItem(c.folder ? ChildNamed(hVolume, c.folder) : hVolume);
        PumpMessages();
        const int row = RowNamed(c.name);
        ASSERT_GE(row, 0);
        ASSERT_TRUE(List().SelectRow(row));
        const std::string sizeText = manifest.Find("path", c.path, "size");
        ASSERT_FALSE(sizeText.empty());
        const size_t size = std::stoul(sizeText);
        ASSERT_EQ(List().GetRowData(row)->size, size);

        std::vector<Opened> opened = Preview();
        ASSERT_EQ(opened.size(), 1u);
        const Opened& o = opened[0];
        std::wstring path = L"Y:\\";
        if (c.folder) path += std::wstring(c.folder) + L"\\";
        EXPECT_EQ(o.title, kEditorTitle + L" - " + path + c.name);
        EXPECT_TRUE(o.preview);
        EXPECT_FALSE(o.ownerEnabled);  // modal over the main window
        // A file shorter than a sector shows the whole sector that holds it.
        ASSERT_EQ(o.data.size(), std::max<size_t>(size, 512));
        const std::vector<BYTE> truth = BuilderContents(c.path, size);
        EXPECT_TRUE(std::equal(truth.begin(), truth.end(), o.data.begin()));
        // The row stays selected.
        EXPECT_EQ(List().GetFirstSelectedIndex(), row);
    }

    // A folder row and an empty file show nothing.
    m_pTree->SelectItem(hVolume);
    PumpMessages();
    for (const wchar_t* name : {L"docs", L"Empty file.txt"}) {
        ASSERT_TRUE(List().SelectRow(RowNamed(name)));
        EXPECT_TRUE(Preview().empty());
    }
    // A file row with no volume selected in the tree (its root item): nothing.
    const int readme = RowNamed(L"README.TXT");
    ASSERT_TRUE(List().SelectRow(readme));
    EXPECT_EQ(Preview().size(), 1u);
    m_pTree->SelectItem(m_pTree->GetRootItem());
    PumpMessages();
    ASSERT_EQ(List().GetFirstSelectedIndex(), readme);
    EXPECT_TRUE(Preview().empty());
    // The volume again: Save As in the preview recovers the selected file into
    // the destination the recovery asks for: that file alone, exactly its bytes
    // (not the whole sector on show) and its modified time.
    m_pTree->SelectItem(hVolume);
    PumpMessages();
    ASSERT_TRUE(List().SelectRow(readme));
    ASSERT_LT(List().GetRowData(readme)->size, 512u);
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"preview-save-" + std::to_wstring(::GetCurrentProcessId());
    const std::wstring saved = folder + L"\\README.TXT";
    // Wine reuses process ids: a failed run of earlier may have left the file.
    ::DeleteFileW(saved.c_str());
    ::CreateDirectoryW(folder.c_str(), nullptr);
    g_destination = folder;
    g_prompts = 0;
    SetRecoverFolderPrompt(PromptForDestination);
    g_saveFirst = true;
    EXPECT_EQ(Preview().size(), 1u);
    g_saveFirst = false;
    SetRecoverFolderPrompt(nullptr);
    EXPECT_EQ(g_prompts, 1);
    HANDLE hFile = ::CreateFileW(saved.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    std::vector<BYTE> bytes(4096);
    DWORD got = 0;
    ::ReadFile(hFile, bytes.data(), (DWORD)bytes.size(), &got, nullptr);
    FILETIME written = {};
    ::GetFileTime(hFile, nullptr, nullptr, &written);
    ::CloseHandle(hFile);
    bytes.resize(got);
    EXPECT_TRUE(bytes == BuilderContents("README.TXT", 120));
    const uint64_t mtime = std::stoull(manifest.Find("path", "README.TXT", "mtime"));
    EXPECT_EQ(((uint64_t)written.dwHighDateTime << 32) | written.dwLowDateTime, (mtime + 11644473600ull) * 10000000ull);
    WIN32_FIND_DATAW found;
    HANDLE hFind = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    int files = 0;
    if (hFind != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
        } while (::FindNextFileW(hFind, &found));
        ::FindClose(hFind);
    }
    EXPECT_EQ(files, 1);
    ::DeleteFileW(saved.c_str());
    ::RemoveDirectoryW(folder.c_str());

    // The row unselected: nothing.
    List().DeselectFirstSelected();
    ASSERT_EQ(List().GetFirstSelectedIndex(), -1);
    EXPECT_TRUE(Preview().empty());
}

// The first sector of a row counts the volume's own sectors: on a volume of
// 1024-byte sectors the file begins at twice the offset 512-byte sectors give.
TEST_F(PreviewSelectedFile, OnAVolumeOf1024ByteSectorsShowsTheFilesOwnBytes)
{
    const fixtures::Table images = fixtures::ReadTable("fat32/images.tsv");
    ASSERT_EQ(images.Find("image", "geometry-1024-1.img", "bytesPerSector"), "1024");
    QuickScan('G');
    const int row = RowNamed(L"large.bin");
    ASSERT_GE(row, 0);
    ASSERT_TRUE(List().SelectRow(row));
    const uint64_t size = List().GetRowData(row)->size;
    std::string sha;
    for (const auto& r : fixtures::ReadTable("fat32/manifest.tsv").rows)
        if (r[0] == "geometry-1024-1.img" && r[1] == "/large.bin") {
            ASSERT_EQ(r[3], std::to_string(size));
            sha = r[4];
        }
    ASSERT_FALSE(sha.empty());

    std::vector<Opened> opened = Preview();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].title, kEditorTitle + L" - G:\\large.bin");
    ASSERT_EQ(opened[0].data.size(), size);
    fixtures::Sha256 digest;
    digest.Update(opened[0].data.data(), opened[0].data.size());
    EXPECT_EQ(digest.HexDigest(), sha);
}

}  // namespace
