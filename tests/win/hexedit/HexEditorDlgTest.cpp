// The hex editor dialog as its user drives it: opening files and volumes, the
// menu's enabling, saving, finding through the find dialog and the keys, and the
// preview of a file row of a scanned volume. Mapped: X a 40 MiB FAT32 image,
// Y a 16 MiB NTFS image, F the FAT32 "files" volume with its manifest.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "CException.h"
#include "EditorWindow.h"
#include "Engine.h"
#include "Fixtures.h"
#include "ImageBytes.h"
#include "HexEditFindDlg.h"
#include "HexEditorDlg.h"
#include "Sha256.h"
#include "Watchdog.h"
#include "WinTestSupport.h"
#include "resource.h"

namespace {

const uint32_t MiB = 1024 * 1024;
const std::wstring kTitle = L"十六进制编辑器";

// The editor with its pickers answered by the test and its messages recorded.
// An editor a test opens on purpose (modeless, without an owner, so that the
// test can look at it): the guard leaves the editors open while it lives.
class TestEditor : public CHexEditorDlg {
public:
    ExpectDialogs opened{IsHexEditorWindow};
    std::vector<std::wstring> paths;  // the answers of the file dialogs, in order
    std::vector<std::wstring> defaultNames;
    char drive = 0;
    std::vector<std::wstring> messages;

protected:
    CString PromptForPath(bool, LPCWSTR defaultName) override
    {
        defaultNames.push_back(defaultName ? defaultName : L"");
        if (paths.empty()) return CString();
        std::wstring p = paths.front();
        paths.erase(paths.begin());
        return CString(p.c_str());
    }
    bool ChooseDrive(char& letter) override
    {
        if (!drive) return false;
        letter = drive;
        return true;
    }
    int ShowMessage(LPCWSTR text, UINT) override
    {
        messages.push_back(text);
        return IDOK;
    }
};

std::wstring TempFolder()
{
    wchar_t base[MAX_PATH];
    ::GetTempPathW(MAX_PATH, base);
    std::wstring folder = std::wstring(base) + L"hexedit-test-" + std::to_wstring(::GetCurrentProcessId()) + L"\\";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

void WriteBytes(const std::wstring& path, const std::vector<BYTE>& bytes)
{
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    if (!bytes.empty()) ::WriteFile(h, bytes.data(), (DWORD)bytes.size(), &done, nullptr);
    ::CloseHandle(h);
}

std::vector<BYTE> ReadBytes(const std::wstring& path)
{
    std::vector<BYTE> bytes;
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return bytes;
    LARGE_INTEGER size;
    ::GetFileSizeEx(h, &size);
    bytes.resize((size_t)size.QuadPart);
    DWORD done = 0;
    if (!bytes.empty()) ::ReadFile(h, bytes.data(), (DWORD)bytes.size(), &done, nullptr);
    ::CloseHandle(h);
    return bytes;
}

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::vector<BYTE> Shown(CHexEditorDlg& dlg)
{
    CHexEditBase& v = dlg.GetView();
    return std::vector<BYTE>(v.GetData(), v.GetData() + v.GetDataLength());
}

std::wstring WindowText(HWND hWnd)
{
    wchar_t text[1024] = L"";
    ::GetWindowTextW(hWnd, text, 1024);
    return text;
}

// True when the menu item is greyed after the menu's popups were prepared as on opening.
bool Greyed(CHexEditorDlg& dlg, UINT id)
{
    HMENU menu = ::GetMenu(dlg.m_hWnd);
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i)
        dlg.SendMessage(WM_INITMENUPOPUP, (WPARAM)::GetSubMenu(menu, i), i);
    return (::GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0;
}

void SetKeys(std::initializer_list<int> down)
{
    BYTE keys[256] = {};
    for (int k : down) keys[k] = 0x80;
    ::SetKeyboardState(keys);
}

// A key pressed while the view has the focus, through the dialog's message filter
// (accelerators, then dialog navigation) as the modal loop offers it.
void Press(CHexEditorDlg& dlg, UINT vk, std::initializer_list<int> modifiers = {})
{
    std::vector<int> down(modifiers);
    down.push_back((int)vk);
    BYTE keys[256] = {};
    for (int k : down) keys[k] = 0x80;
    ::SetKeyboardState(keys);
    bool alt = std::find(down.begin(), down.end(), VK_MENU) != down.end();
    MSG msg = {};
    msg.hwnd = dlg.GetView().m_hWnd;
    msg.message = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
    msg.wParam = vk;
    msg.lParam = alt ? (1 << 29) : 0;
    if (!CWnd::WalkPreTranslateTree(dlg.m_hWnd, &msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    SetKeys({});
    PumpMessages();
}

// Answers the find dialog when it opens: types the text, sets the options, presses a button.
class FindDialogAnswer {
public:
    struct Answer {
        std::wstring text;
        bool caseSensitive;
        bool down;
        int button;
    };
    std::vector<Answer> answers;
    int shown = 0;
    HWND owner = nullptr;
    bool ownerEnabled = true;
    ExpectDialogs expected{[](HWND hWnd) { return ::GetDlgItem(hWnd, IDC_HEX_FIND_TEXT) != nullptr; }};
    FindDialogAnswer()
    {
        s_self = this;
        m_hook = ::SetWindowsHookExW(WH_CBT, &FindDialogAnswer::Hook, nullptr, ::GetCurrentThreadId());
    }
    ~FindDialogAnswer()
    {
        ::UnhookWindowsHookEx(m_hook);
        s_self = nullptr;
    }

private:
    static inline FindDialogAnswer* s_self = nullptr;
    HHOOK m_hook;
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        FindDialogAnswer* self = s_self;
        HWND hWnd = (HWND)wParam;
        if (code == HCBT_ACTIVATE && self && ::GetDlgItem(hWnd, IDC_HEX_FIND_TEXT)) {
            ++self->shown;
            self->owner = ::GetWindow(hWnd, GW_OWNER);
            self->ownerEnabled = self->owner && ::IsWindowEnabled(self->owner);
            if (!self->answers.empty()) {
                Answer a = self->answers.front();
                self->answers.erase(self->answers.begin());
                ::SetDlgItemTextW(hWnd, IDC_HEX_FIND_TEXT, a.text.c_str());
                ::CheckDlgButton(hWnd, IDC_HEX_FIND_CASE, a.caseSensitive ? BST_CHECKED : BST_UNCHECKED);
                ::CheckRadioButton(hWnd, IDC_HEX_FIND_UP, IDC_HEX_FIND_DOWN, a.down ? IDC_HEX_FIND_DOWN : IDC_HEX_FIND_UP);
                ::PostMessageW(hWnd, WM_COMMAND, MAKEWPARAM(a.button, BN_CLICKED), 0);
            } else {
                ::PostMessageW(hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            }
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }
};

class HexEditorDialog : public ::testing::Test {
protected:
    TestEditor dlg;
    std::wstring folder = TempFolder();

    void SetUp() override
    {
        SetKeys({});
        ASSERT_TRUE(dlg.Create(IDD_HEX_EDITOR, nullptr));
        dlg.ShowWindow(SW_SHOW);
        dlg.GetView().SetFocus();
        PumpMessages();
    }
    void TearDown() override
    {
        if (dlg.m_hWnd) dlg.DestroyWindow();
        PumpMessages();
    }
    std::wstring File(const wchar_t* name) { return folder + name; }
    void Open(const std::wstring& path)
    {
        dlg.paths = {path};
        dlg.OnOpenFile();
    }
};

TEST_F(HexEditorDialog, AFreshEditorShowsOneZeroByteWithTheFindCommandsDisabled)
{
    EXPECT_EQ(Shown(dlg), std::vector<BYTE>{0});
    EXPECT_EQ(WindowText(dlg.m_hWnd), kTitle);
    EXPECT_FALSE(dlg.IsDataLoaded());
    for (UINT id : {ID_HEX_FIND, ID_HEX_FIND_NEXT, ID_HEX_FIND_PREVIOUS, ID_HEX_SAVE_SELECTION})
        EXPECT_TRUE(Greyed(dlg, id)) << id;
    for (UINT id : {ID_HEX_OPEN_FILE, ID_HEX_OPEN_DISK, ID_HEX_SAVE_AS, ID_HEX_CLOSE})
        EXPECT_FALSE(Greyed(dlg, id)) << id;
    // F3 and Ctrl+F are refused as their menu items are.
    FindDialogAnswer answer;
    Press(dlg, VK_F3);
    Press(dlg, 'F', {VK_CONTROL});
    EXPECT_EQ(answer.shown, 0);
    // Save As writes the one byte.
    dlg.paths = {File(L"fresh.bin")};
    dlg.OnSaveAs();
    EXPECT_EQ(ReadBytes(File(L"fresh.bin")), std::vector<BYTE>{0});
}

TEST_F(HexEditorDialog, OpeningAFileShowsItsBytesAndItsPath)
{
    std::vector<BYTE> bytes = {0, 1, 2, 0x41, 0x91, 0x80, 0xFF, 9, 10, 11};
    WriteBytes(File(L"ten.bin"), bytes);
    Open(File(L"ten.bin"));
    EXPECT_EQ(Shown(dlg), bytes);
    EXPECT_EQ(WindowText(dlg.m_hWnd), kTitle + L" - " + File(L"ten.bin"));
    EXPECT_TRUE(dlg.IsDataLoaded());
    EXPECT_FALSE(Greyed(dlg, ID_HEX_FIND));
    EXPECT_FALSE(Greyed(dlg, ID_HEX_FIND_NEXT));
    // A cancelled file dialog and a missing file change nothing.
    dlg.paths = {};
    dlg.OnOpenFile();
    Open(File(L"missing.bin"));
    EXPECT_EQ(Shown(dlg), bytes);
    EXPECT_EQ(WindowText(dlg.m_hWnd), kTitle + L" - " + File(L"ten.bin"));
}

// A file's length is its 64-bit size: one beyond what the editor shows is shown
// from its start, up to the limit, and the title says so.
TEST_F(HexEditorDialog, AFileLargerThanTheLimitShowsItsFirstPartAndSaysSo)
{
    const uint64_t GiB4 = 0x100000000ull;
    dlg.SetFileShowLimit(64 * 1024);
    for (uint64_t size : {GiB4 + 10, GiB4, GiB4 - 1}) {
        std::wstring path = File(L"large.bin");
        HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD done = 0;
        const char head[] = "HEAD";
        ::WriteFile(h, head, 4, &done, nullptr);
        LARGE_INTEGER end;
        end.QuadPart = (LONGLONG)size;
        // The rest stays a hole: the file takes no room on the disk.
        ASSERT_TRUE(::SetFilePointerEx(h, end, nullptr, FILE_BEGIN));
        ASSERT_TRUE(::SetEndOfFile(h));
        ::CloseHandle(h);
        Open(path);
        ASSERT_EQ(dlg.GetView().GetDataLength(), 64u * 1024) << size;
        EXPECT_EQ(memcmp(dlg.GetView().GetData(), head, 4), 0);
        EXPECT_EQ(WindowText(dlg.m_hWnd),
                  kTitle + L" - " + path + L" (只显示前 65536 字节, 共 " + std::to_wstring(size) + L" 字节)");
        ::DeleteFileW(path.c_str());
    }
    // A file within the limit is shown whole, with the plain title.
    WriteBytes(File(L"small.bin"), std::vector<BYTE>(1000, 7));
    Open(File(L"small.bin"));
    EXPECT_EQ(dlg.GetView().GetDataLength(), 1000u);
    EXPECT_EQ(WindowText(dlg.m_hWnd), kTitle + L" - " + File(L"small.bin"));
}

TEST_F(HexEditorDialog, AnEmptyFileIsNoDataForEveryKeyAndForSaveSelection)
{
    WriteBytes(File(L"empty.bin"), {});
    Open(File(L"empty.bin"));
    EXPECT_FALSE(dlg.GetView().HasData());
    EXPECT_EQ(WindowText(dlg.m_hWnd), kTitle + L" - " + File(L"empty.bin"));
    for (auto mods : {std::initializer_list<int>{}, std::initializer_list<int>{VK_SHIFT}})
        for (UINT vk : {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_HOME, VK_END, VK_PRIOR, VK_NEXT}) Press(dlg, vk, mods);
    Press(dlg, 'A', {VK_CONTROL});
    EXPECT_FALSE(dlg.GetView().IsSelection());
    EXPECT_TRUE(Greyed(dlg, ID_HEX_SAVE_SELECTION));
    dlg.paths = {File(L"empty-selection.bin")};
    dlg.OnSaveSelection();
    EXPECT_TRUE(Exists(File(L"empty-selection.bin")));
    EXPECT_TRUE(ReadBytes(File(L"empty-selection.bin")).empty());
    dlg.paths = {File(L"empty-all.bin")};
    dlg.OnSaveAs();
    EXPECT_TRUE(ReadBytes(File(L"empty-all.bin")).empty());
}

TEST_F(HexEditorDialog, SaveAsAndSaveSelectionWriteExactlyThoseBytes)
{
    std::vector<BYTE> bytes(64);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = (BYTE)(0xA0 + i);
    WriteBytes(File(L"sixty-four.bin"), bytes);
    Open(File(L"sixty-four.bin"));
    dlg.GetView().SetSelection(16, 31, true, true);
    EXPECT_FALSE(Greyed(dlg, ID_HEX_SAVE_SELECTION));
    dlg.paths = {File(L"selection.bin")};
    Press(dlg, 'S', {VK_CONTROL, VK_SHIFT});
    EXPECT_EQ(ReadBytes(File(L"selection.bin")), std::vector<BYTE>(bytes.begin() + 16, bytes.begin() + 32));
    dlg.paths = {File(L"all.bin")};
    Press(dlg, 'S', {VK_CONTROL});
    EXPECT_EQ(ReadBytes(File(L"all.bin")), bytes);
    // A cancelled save dialog writes nothing.
    dlg.paths = {};
    dlg.OnSaveAs();
    EXPECT_EQ(dlg.defaultNames.size(), 4u);  // the open, two saves and the cancelled one
    EXPECT_EQ(ReadBytes(File(L"all.bin")), bytes);
}

// The editor is resizable and its view follows it: scrolled down and then
// shrunk to a client height of a few pixels, it repaints and returns.
TEST_F(HexEditorDialog, ShrunkToAFewPixelsAfterScrollingItRepaintsAndReturns)
{
    std::vector<BYTE> bytes(64 * 1024);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = (BYTE)(i * 7);
    WriteBytes(File(L"sixty-four-k.bin"), bytes);
    Open(File(L"sixty-four-k.bin"));
    ASSERT_EQ(dlg.GetView().GetDataLength(), bytes.size());
    dlg.GetView().SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
    dlg.GetView().SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(short)-1200), 0);
    dlg.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    const UINT firstRow = dlg.GetView().GetFirstRow();
    ASSERT_GT(firstRow, 10u);
    for (int height : {5, 2}) {
        SCOPED_TRACE(height);
        CRect window, client;
        for (int round = 0; round < 2; ++round) {  // a menu bar may wrap as the window changes
            dlg.GetWindowRect(&window);
            dlg.GetClientRect(&client);
            dlg.SetWindowPos(nullptr, 0, 0, window.Width(), window.Height() - client.Height() + height,
                             SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
        }
        dlg.GetClientRect(&client);
        ASSERT_LE(client.Height(), 5);
        EXPECT_EQ(dlg.GetView().GetLayout().visibleRows, 0);
        EXPECT_EQ(dlg.GetView().GetFirstRow(), firstRow);
        Watchdog bound(30000, "repainting the hex editor shrunk to a few pixels");
        dlg.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        PumpMessages();
    }
    // Grown again, it shows rows from where it was.
    dlg.SetWindowPos(nullptr, 0, 0, 700, 500, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    dlg.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_GT(dlg.GetView().GetLayout().visibleRows, 2);
    EXPECT_GT(dlg.GetView().GetFirstRow(), 0u);
}

TEST_F(HexEditorDialog, OpeningAVolumeShowsItsFirst32MiBOrAsMuchAsItHas)
{
    dlg.drive = 'X';
    dlg.OnOpenDisk();
    ASSERT_EQ(dlg.GetView().GetDataLength(), 32 * MiB);
    EXPECT_EQ(WindowText(dlg.m_hWnd), kTitle + L" - X:");
    std::vector<BYTE> boot = ImageBytes("fat32.img", 0, 4096);
    EXPECT_TRUE(std::equal(boot.begin(), boot.end(), dlg.GetView().GetData()));
    EXPECT_EQ(dlg.GetView().GetData()[510], 0x55);
    EXPECT_EQ(dlg.GetView().GetData()[511], 0xAA);
    std::vector<BYTE> tail = ImageBytes("fat32.img", 32 * MiB - 4096, 4096);
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), dlg.GetView().GetData() + 32 * MiB - 4096));
    EXPECT_TRUE(dlg.messages.empty());

    dlg.drive = 'Y';
    dlg.OnOpenDisk();
    EXPECT_EQ(dlg.GetView().GetDataLength(), 16 * MiB);
    EXPECT_EQ(WindowText(dlg.m_hWnd), kTitle + L" - Y:");
    EXPECT_TRUE(memcmp(dlg.GetView().GetData() + 3, "NTFS    ", 8) == 0);

    // A volume that cannot be opened is reported and loads nothing.
    dlg.drive = 'Q';
    dlg.OnOpenDisk();
    ASSERT_EQ(dlg.messages.size(), 1u);
    EXPECT_NE(dlg.messages[0].find(L"Q:"), std::wstring::npos);
    EXPECT_EQ(dlg.GetView().GetDataLength(), 16 * MiB);
    EXPECT_EQ(WindowText(dlg.m_hWnd), kTitle + L" - Y:");
    // No drive chosen: nothing happens.
    dlg.drive = 0;
    dlg.OnOpenDisk();
    EXPECT_EQ(dlg.messages.size(), 1u);
}

TEST_F(HexEditorDialog, FindThroughTheDialogAndTheKeysFindsEveryHit)
{
    CHexEditFindDlg& find = CHexEditFindDlg::GetInstance();
    find.m_strFindText = L"";
    find.m_bCaseSensitive = FALSE;
    find.m_nDirection = 1;
    const char text[] = "xxabyyABzzAbab";
    WriteBytes(File(L"find.txt"), std::vector<BYTE>(text, text + strlen(text)));
    Open(File(L"find.txt"));
    CHexEditBase& view = dlg.GetView();
    auto hit = [&] {
        UINT b, e;
        return view.GetSelection(b, e) ? (int)b : -1;
    };
    {
        // F3 with no find text opens the find dialog; its OK searches downward.
        FindDialogAnswer answer;
        answer.answers = {{L"ab", false, true, IDOK}};
        Press(dlg, VK_F3);
        EXPECT_EQ(answer.shown, 1);
        EXPECT_EQ(hit(), 2);
        // It is modal over the editor.
        EXPECT_EQ(answer.owner, dlg.m_hWnd);
        EXPECT_FALSE(answer.ownerEnabled);
        EXPECT_TRUE(dlg.IsWindowEnabled());
    }
    Press(dlg, VK_F3);
    EXPECT_EQ(hit(), 6);
    Press(dlg, VK_F3);
    EXPECT_EQ(hit(), 10);
    Press(dlg, VK_F3);
    EXPECT_EQ(hit(), 12);
    // Backward from there: every earlier hit, then the message.
    Press(dlg, VK_F4);
    EXPECT_EQ(hit(), 10);
    Press(dlg, VK_F4);
    EXPECT_EQ(hit(), 6);
    Press(dlg, VK_F4);
    EXPECT_EQ(hit(), 2);
    EXPECT_TRUE(dlg.messages.empty());
    Press(dlg, VK_F4);
    ASSERT_EQ(dlg.messages.size(), 1u);
    EXPECT_EQ(dlg.messages[0], L"未找到数据.");
    EXPECT_EQ(hit(), 2);
    {
        // Case-sensitive, upward, through Ctrl+F.
        FindDialogAnswer answer;
        answer.answers = {{L"AB", true, false, IDOK}};
        Press(dlg, VK_END);
        EXPECT_FALSE(view.IsSelection());
        Press(dlg, 'F', {VK_CONTROL});
        EXPECT_EQ(hit(), 6);
        // A cancelled dialog keeps what was typed: F3 then searches for it.
        answer.answers = {{L"zz", true, true, IDCANCEL}};
        Press(dlg, 'F', {VK_CONTROL});
        EXPECT_EQ(answer.shown, 2);
        EXPECT_EQ(hit(), 6);
    }
    EXPECT_EQ(std::wstring(CHexEditFindDlg::GetFindText()), L"zz");
    Press(dlg, VK_F3);
    EXPECT_EQ(hit(), 8);
}

TEST_F(HexEditorDialog, EscAndEnterGoToTheViewAndAltF4Closes)
{
    Press(dlg, VK_ESCAPE);
    Press(dlg, VK_RETURN);
    EXPECT_TRUE(dlg.IsWindowVisible());
    Press(dlg, VK_F4, {VK_MENU});
    EXPECT_FALSE(dlg.IsWindowVisible());
}

// ---- Preview of a file row ----------------------------------------------------

struct ScannedRow {
    VolumeRecord volume = {};
    FileRow* row = nullptr;
};

ScannedRow ScanAndFind(char drive, const wchar_t* name)
{
    ScannedRow found;
    VolumeRecord records[26];
    int count = 0;
    EXPECT_TRUE(EnumerateVolumes(records, &count));
    for (int i = 0; i < count; ++i)
        if (records[i].driveLetter == drive) found.volume = records[i];
    EXPECT_EQ(found.volume.driveLetter, drive);
    EXPECT_TRUE(InitScanDatabase(0));
    EXPECT_TRUE(ScanFat32Quick(drive, [](const wchar_t*, void*) { return true; }, nullptr));
    struct Search {
        const wchar_t* name;
        FileRow* row;
    } search = {name, nullptr};
    ListFolder(
        drive, found.volume.rootId, 0, [](int, int, void*) {},
        [](const FileRow* row, int, bool, void* user) {
            Search* s = static_cast<Search*>(user);
            if (!s->row && wcscmp(row->fn, s->name) == 0) s->row = CopyFileRow(row);
            return true;
        },
        [](void*) {}, 0, nullptr, false, &search);
    found.row = search.row;
    return found;
}

// What the preview's Save As handed to the program's saver: the editor takes
// no input while the saver runs.
struct SaverSeen {
    int calls = 0;
    bool editorEnabled = true;
};
SaverSeen g_saver;
HWND g_hSaverEditor = nullptr;

bool RecordingSaver()
{
    ++g_saver.calls;
    g_saver.editorEnabled = ::IsWindowEnabled(g_hSaverEditor) != FALSE;
    return true;
}

TEST(HexEditorPreview, AFileRowShowsItsBytesAndSaveAsHandsItToTheProgramsSaver)
{
    ScannedRow scanned = ScanAndFind('F', L"big-before.bin");
    ASSERT_NE(scanned.row, nullptr);
    const FileRow& row = *scanned.row;
    fixtures::Table manifest = fixtures::ReadTable("fat32/manifest.tsv");
    ASSERT_EQ(std::to_string(row.size), manifest.Find("path", "/big-before.bin", "size"));

    TestEditor dlg;
    ASSERT_TRUE(CHexEditorDlg::PreparePreview(dlg, scanned.volume, row));
    ASSERT_TRUE(dlg.Create(IDD_HEX_EDITOR, nullptr));
    dlg.ShowWindow(SW_SHOW);
    EXPECT_TRUE(dlg.IsPreview());
    EXPECT_TRUE(dlg.IsDataLoaded());
    EXPECT_EQ(WindowText(dlg.m_hWnd), kTitle + L" - F:\\big-before.bin");
    ASSERT_EQ(dlg.GetView().GetDataLength(), row.size);
    const std::vector<BYTE> shown = ImageBytes("fat32/files.img", row.firSector * 512, (uint32_t)row.size);
    EXPECT_TRUE(Shown(dlg) == shown);

    // The program's saver recovers the file; the editor asks for no file itself.
    g_saver = SaverSeen();
    g_hSaverEditor = dlg.m_hWnd;
    CHexEditorDlg::SetPreviewSaver(RecordingSaver);
    Press(dlg, 'S', {VK_CONTROL});
    CHexEditorDlg::SetPreviewSaver(nullptr);
    EXPECT_EQ(g_saver.calls, 1);
    EXPECT_FALSE(g_saver.editorEnabled);
    EXPECT_TRUE(dlg.IsWindowEnabled());
    EXPECT_TRUE(dlg.defaultNames.empty());
    EXPECT_TRUE(dlg.messages.empty());

    // Without a saver (the editor outside the program) it writes what it shows.
    std::wstring out = TempFolder() + L"preview\\";
    ::CreateDirectoryW(out.c_str(), nullptr);
    dlg.paths = {out + L"saved.bin"};
    dlg.OnSaveAs();
    EXPECT_EQ(dlg.defaultNames.size(), 1u);
    EXPECT_TRUE(ReadBytes(out + L"saved.bin") == shown);
    EXPECT_EQ(g_saver.calls, 1);
    ::DeleteFileW((out + L"saved.bin").c_str());
    dlg.DestroyWindow();
    FreeFileRow(scanned.row);
}

// A saver that throws (a recovery that ran out of memory or met a failing
// catalogue, or one whose user was told already) is told once, or not at all,
// by the window procedure of the command, and the editor, which took no input
// while the saver ran, takes its commands again. (A report box owned by the
// editor enables it when it closes, under Wine at least: the throw that shows
// no box is the one that would leave the editor disabled.)
TEST(HexEditorPreview, ASaverThatThrowsIsToldOnceAndTheEditorComesBack)
{
    struct Case {
        bool (*saver)();
        const wchar_t* reason;  // null: no box
    } cases[] = {
        {[]() -> bool { throw std::bad_alloc(); }, L"内存不足"},
        {[]() -> bool { throw std::runtime_error("no such column: record"); }, L"no such column: record"},
        {[]() -> bool { AfxThrowUserException(); }, nullptr},
    };
    for (const Case& c : cases) {
        const std::string name = "case " + std::to_string(&c - cases);
        TestEditor dlg;
        dlg.SetPreview('F', 4096, 100, L"range");
        ASSERT_TRUE(dlg.Create(IDD_HEX_EDITOR, nullptr));
        dlg.ShowWindow(SW_SHOW);
        ASSERT_TRUE(dlg.IsPreview());
        CHexEditorDlg::SetPreviewSaver(c.saver);
        {
            MessageBoxWatcher watcher;
            Press(dlg, 'S', {VK_CONTROL});
            if (c.reason) {
                ASSERT_EQ(watcher.Boxes().size(), 1u) << name;
                EXPECT_EQ(watcher.Boxes()[0].text,
                          L"执行命令 " + std::to_wstring(ID_HEX_SAVE_AS) + L"时出错：" + c.reason + L"。操作没有完成。");
            } else {
                EXPECT_TRUE(watcher.Boxes().empty()) << name;
            }
        }
        EXPECT_TRUE(dlg.IsWindowEnabled()) << name;
        // Save As reaches the program's saver again, with the editor held meanwhile.
        g_saver = SaverSeen();
        g_hSaverEditor = dlg.m_hWnd;
        CHexEditorDlg::SetPreviewSaver(RecordingSaver);
        Press(dlg, 'S', {VK_CONTROL});
        CHexEditorDlg::SetPreviewSaver(nullptr);
        EXPECT_EQ(g_saver.calls, 1) << name;
        EXPECT_FALSE(g_saver.editorEnabled) << name;
        EXPECT_TRUE(dlg.IsWindowEnabled()) << name;
        EXPECT_TRUE(dlg.messages.empty());
        EXPECT_TRUE(dlg.defaultNames.empty());
        dlg.DestroyWindow();
    }
}

TEST(HexEditorPreview, ARangeShowsWholeSectorsUpTo32MiBAndOnlyWhatTheVolumeHas)
{
    const uint64_t imageSize = []() {
        WIN32_FILE_ATTRIBUTE_DATA a = {};
        std::string p = fixtures::Path("fat32/files.img");
        ::GetFileAttributesExA(p.c_str(), GetFileExInfoStandard, &a);
        return ((uint64_t)a.nFileSizeHigh << 32) | a.nFileSizeLow;
    }();
    ASSERT_GT(imageSize, 32ull * MiB);
    struct Case {
        uint64_t offset, size;
        uint32_t shown;
    } cases[] = {
        {4096, 100, 512},
        {4096, 1000, 1000},
        {0, 100ull * MiB, 32 * MiB},
        {imageSize - 1024, 4096, 1024},
    };
    for (const Case& c : cases) {
        TestEditor dlg;
        dlg.SetPreview('F', c.offset, c.size, L"range");
        ASSERT_TRUE(dlg.Create(IDD_HEX_EDITOR, nullptr));
        EXPECT_EQ(dlg.GetView().GetDataLength(), c.shown) << c.offset << " + " << c.size;
        std::vector<BYTE> image = ImageBytes("fat32/files.img", c.offset, c.shown);
        EXPECT_TRUE(Shown(dlg) == image) << c.offset << " + " << c.size;
        EXPECT_EQ(WindowText(dlg.m_hWnd), kTitle + L" - range");
        EXPECT_TRUE(dlg.messages.empty());
        dlg.DestroyWindow();
    }
    // A range entirely past the end, or on a volume that is not there: a message, no data.
    for (char drive : {'F', 'Q'}) {
        TestEditor dlg;
        dlg.SetPreview(drive, drive == 'F' ? imageSize + 4096 : 0, 4096, L"nothing");
        ASSERT_TRUE(dlg.Create(IDD_HEX_EDITOR, nullptr));
        EXPECT_FALSE(dlg.IsDataLoaded());
        EXPECT_EQ(dlg.messages.size(), 1u);
        EXPECT_EQ(dlg.GetView().GetDataLength(), 1u);
        dlg.DestroyWindow();
    }
}

}  // namespace
