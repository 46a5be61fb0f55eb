/*
 * Support code for the recovery tests, with three parts that share state. The first reads a
 * volume's manifest into Truth rows and checks written files against them through Win32 calls. The
 * second runs code later on the test thread, either by posting a message to a hidden message-only
 * window or by hooking window calls to click Cancel. The third is RecoveryFixture, which starts
 * the program and swaps in TestPrompt so every recovery writes to g_destination. Tests set
 * g_destination before a recovery command and read g_prompts and g_promptDrive afterwards.
 */
#include "RecoveryTestSupport.h"

#include <gtest/gtest.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "DriveTreeCtrl.h"
#include "Engine.h"
#include "Fixtures.h"
#include "MainListCtrl.h"
#include "ProgramDriving.h"
#include "ProgressDlg.h"
#include "Recovery.h"
#include "Sha256.h"
#include "YolView.h"
#include "resource.h"

namespace rectest {

// The folder TestPrompt hands back; each test sets it before starting a recovery.
std::wstring g_destination;
int g_prompts = 0;
char g_promptDrive = 0;

namespace {

// Stands in for the folder prompt: it counts the call, records which drive asked and always
// accepts g_destination.
BOOL TestPrompt(CString& strPath, char chDrive)
{
    ++g_prompts;
    g_promptDrive = chDrive;
    strPath = g_destination.c_str();
    return TRUE;
}

// A required column: if it is missing, this records a nonfatal failure and returns column 0, so
// the caller goes on reading rows.
size_t Column(const fixtures::Table& table, const char* name)
{
    for (size_t i = 0; i < table.columns.size(); ++i)
        if (table.columns[i] == name) return i;
    ADD_FAILURE() << "no column " << name;
    return 0;
}

// The column's index, or npos for a column this manifest does not have.
size_t OptionalColumn(const fixtures::Table& table, const char* name)
{
    for (size_t i = 0; i < table.columns.size(); ++i)
        if (table.columns[i] == name) return i;
    return std::string::npos;
}

// Base 0 lets strtoull read decimal or 0x-prefixed text; unparsable text gives 0.
uint64_t U64(const std::string& s) { return std::strtoull(s.c_str(), nullptr, 0); }

// FAT32's manifests count seconds since 1970; NTFS's hold FILETIMEs.
uint64_t FileTimeOfUnix(uint64_t seconds) { return (seconds + 11644473600ull) * 10000000ull; }

// Turns a manifest path such as "/DIR/A.TXT" into "DIR\\A.TXT": leading slashes are dropped and
// the rest become backslashes, matching Truth::path.
std::wstring Backslashed(std::wstring path)
{
    while (!path.empty() && path[0] == L'/') path.erase(0, 1);
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    return path;
}

// Any drive letter other than the three named ones falls through to the plain FAT32 image;
// ManifestOf keeps the same mapping.
const char* ImageOf(char drive)
{
    return drive == kNtfs         ? "ntfs/road.img"
           : drive == kFat32C512  ? "recover/fat32-c512.img"
           : drive == kFat32Small ? "recover/fat32-small.img"
                                  : "recover/fat32.img";
}

const char* ManifestOf(char drive)
{
    return drive == kNtfs         ? "ntfs/road.tsv"
           : drive == kFat32C512  ? "recover/fat32-c512.tsv"
           : drive == kFat32Small ? "recover/fat32-small.tsv"
                                  : "recover/fat32.tsv";
}

// Packs the two FILETIME halves into one 64-bit count, the form Truth stores its times in.
uint64_t FileTimeOf(const FILETIME& ft) { return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

// A private message number; its lParam carries a heap-allocated std::function made by PostCall.
const UINT kPostedCall = WM_APP + 0x3A1;
LRESULT CALLBACK CallWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // This procedure owns the posted function: it runs it, then deletes it, so each posted call
    // runs exactly once.
    if (msg == kPostedCall) {
        std::function<void()>* fn = reinterpret_cast<std::function<void()>*>(lParam);
        (*fn)();
        delete fn;
        return 0;
    }
    return ::DefWindowProcW(hWnd, msg, wParam, lParam);
}

// Created lazily on first use and cached for the life of the process. HWND_MESSAGE makes it a
// message-only window, so it never shows, yet it still receives posted messages on this thread.
HWND CallWindow()
{
    static HWND hWnd = nullptr;
    if (!hWnd) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = CallWndProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"RecoveryTestCalls";
        ::RegisterClassW(&wc);
        hWnd = ::CreateWindowW(L"RecoveryTestCalls", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                               nullptr);
    }
    return hWnd;
}

}  // namespace

std::string Narrow(const std::wstring& text)
{
    // The first call only measures. Its count includes the terminating null, so "ab" gives n = 3
    // and a 2-byte string. Empty input gives n = 1, so the second call is skipped.
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string s((size_t)(n > 0 ? n - 1 : 0), '\0');
    if (n > 1) ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &s[0], n, nullptr, nullptr);
    return s;
}

std::vector<Truth> Manifest(char drive) { return ManifestFile(ManifestOf(drive), drive == kNtfs); }

std::vector<Truth> ManifestFile(const char* manifest, bool ntfs)
{
    std::vector<Truth> truth;
    const fixtures::Table table = fixtures::ReadTable(manifest);
    // The seven required columns; a manifest lacking any of them fails the test through Column.
    const size_t path = Column(table, "path"), name = Column(table, "name"), size = Column(table, "size"),
                 sha = Column(table, "sha256"), modified = Column(table, "modified"),
                 attributes = Column(table, "attributes"), deleted = Column(table, "deleted");
    // These columns may be absent; npos marks an absent one, so those fields take defaults below.
    const size_t created = OptionalColumn(table, "created"), accessed = OptionalColumn(table, "accessed"),
                 kept = OptionalColumn(table, "kept");
    // The two builders mark folders differently: NTFS manifests have a "kind" column that holds
    // "folder", and FAT32 ones have "isDir" as "1" or "True".
    const size_t kind = ntfs ? Column(table, "kind") : Column(table, "isDir");
    for (const auto& row : table.rows) {
        Truth t;
        t.path = Backslashed(Utf8ToWide(row[path].c_str()));
        t.name = Utf8ToWide(row[name].c_str());
        t.isDir = ntfs ? row[kind] == "folder" : (row[kind] == "1" || row[kind] == "True");
        t.deleted = row[deleted] == "1" || row[deleted] == "True";
        t.size = U64(row[size]);
        t.sha256 = row[sha];
        // An absent column and a stored 0 both give 0, which Truth reads as "time unknown". A
        // FAT32 manifest holds seconds since 1970 and is converted; an NTFS one is taken as it is.
        auto time = [&](size_t col) -> uint64_t {
            if (col == std::string::npos || U64(row[col]) == 0) return 0;
            return ntfs ? U64(row[col]) : FileTimeOfUnix(U64(row[col]));
        };
        t.modified = time(modified);
        t.created = time(created);
        t.accessed = time(accessed);
        t.attributes = static_cast<uint32_t>(U64(row[attributes]));
        // Without a kept column every entry counts as kept; with one, only "0" clears it.
        t.kept = kept == std::string::npos || row[kept] != "0";
        truth.push_back(t);
    }
    return truth;
}

// Linear search on the backslashed path. A miss records a failure and returns a default Truth that
// lives for the whole program, so the caller's reference stays valid.
const Truth& Find(const std::vector<Truth>& truth, const std::wstring& path)
{
    for (const Truth& t : truth)
        if (t.path == path) return t;
    ADD_FAILURE() << "not in the manifest";
    static Truth none;
    return none;
}

std::string ImageSha256(char drive)
{
    FILE* f = std::fopen(fixtures::Path(ImageOf(drive)).c_str(), "rb");
    // A readable marker rather than a hash, so a comparison with an expected digest fails instead
    // of the test crashing.
    if (!f) return "unreadable";
    fixtures::Sha256 hash;
    std::vector<char> buffer(1 << 20);
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) hash.Update(buffer.data(), n);
    std::fclose(f);
    return hash.HexDigest();
}

std::wstring FreshFolder(const std::wstring& name)
{
    static int counter = 0;
    // The parent folder may already exist, so the result of this call is ignored. Only the leaf
    // folder's creation is expected to succeed.
    std::wstring base = ProgramFolder() + L"recovered";
    ::CreateDirectoryW(base.c_str(), nullptr);
    std::wstring folder =
        base + L"\\" + name + L"-" + std::to_wstring(::GetTickCount()) + L"-" + std::to_wstring(++counter);
    EXPECT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    return folder;
}

std::wstring Join(const std::wstring& a, const std::wstring& b) { return a + L"\\" + b; }

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string ReadAll(const std::wstring& path)
{
    // Sharing write access lets this read a file that the program still holds open for writing.
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             0, nullptr);
    // A marker that can never equal a SHA-256 hex digest or real contents, so a comparison against
    // either fails.
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    std::string bytes;
    char buffer[65536];
    DWORD n = 0;
    while (::ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
    ::CloseHandle(h);
    return bytes;
}

std::string Sha256Of(const std::string& bytes)
{
    fixtures::Sha256 hash;
    hash.Update(bytes.data(), bytes.size());
    return hash.HexDigest();
}

void WriteAll(const std::wstring& path, const std::string& bytes)
{
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // ASSERT_NE in a void function returns early, so nothing is written when the create fails.
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ::WriteFile(h, bytes.data(), (DWORD)bytes.size(), &n, nullptr);
    ::CloseHandle(h);
}

std::vector<std::wstring> FilesUnder(const std::wstring& folder)
{
    std::vector<std::wstring> files;
    // A stack of folder paths relative to folder, where "" stands for the root. Subfolders are
    // pushed and walked later, and a folder that cannot be listed is skipped.
    std::vector<std::wstring> pending{L""};
    while (!pending.empty()) {
        const std::wstring rel = pending.back();
        pending.pop_back();
        WIN32_FIND_DATAW fd;
        HANDLE h = ::FindFirstFileW((folder + (rel.empty() ? L"" : L"\\" + rel) + L"\\*").c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE) continue;
        do {
            std::wstring name = fd.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring path = rel.empty() ? name : rel + L"\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                pending.push_back(path);
            else
                files.push_back(path);
        } while (::FindNextFileW(h, &fd));
        ::FindClose(h);
    }
    // The walk visits folders in stack order, so sorting makes the result independent of that
    // order.
    std::sort(files.begin(), files.end());
    return files;
}

void ExpectRecovered(const Truth& t, const std::wstring& at)
{
    SCOPED_TRACE(std::string("at ") + Narrow(at));
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    // ASSERT stops here when the path does not exist, so nothing below runs.
    ASSERT_TRUE(::GetFileAttributesExW(at.c_str(), GetFileExInfoStandard, &data));
    if (t.isDir) {
        EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        return;
    }
    const uint64_t size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    const uint64_t modified =
        (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    EXPECT_EQ(size, t.size);
    // Deleted entries are checked only by size and hash; their times and attributes are not
    // compared. Only the read-only and hidden bits are compared.
    if (!t.deleted) {
        EXPECT_EQ(modified, t.modified);
        EXPECT_EQ(data.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
                  t.attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    }
    EXPECT_EQ(Sha256Of(ReadAll(at)), t.sha256);
}

bool KeepsCreationTimes(const std::wstring& folder)
{
    // One look per program: its outputs all live on the same file system.
    static int known = -1;
    // Cached in a static, so later calls ignore their folder argument and reuse the first answer.
    if (known >= 0) return known != 0;
    const std::wstring probe = folder + L"\\creation-time-probe";
    bool keeps = false;
    HANDLE h = ::CreateFileW(probe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        // Creation and write times are set to different values, so a file system that copies one
        // into the other does not pass.
        const FILETIME created = {0x12345678, 0x01D00000}, written = {0x12345678, 0x01D80000};
        ::SetFileTime(h, &created, nullptr, &written);
        ::CloseHandle(h);
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        keeps = ::GetFileAttributesExW(probe.c_str(), GetFileExInfoStandard, &data) &&
                FileTimeOf(data.ftCreationTime) == FileTimeOf(created);
        ::DeleteFileW(probe.c_str());
    }
    if (!keeps) std::printf("note: %s keeps no creation times; they are not compared\n", Narrow(folder).c_str());
    known = keeps ? 1 : 0;
    return keeps;
}

void ExpectLanded(const Truth& t, const std::wstring& at)
{
    SCOPED_TRACE(std::string("at ") + Narrow(at));
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    ASSERT_TRUE(::GetFileAttributesExW(at.c_str(), GetFileExInfoStandard, &data)) << "not written";
    if (t.isDir) {
        EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        return;
    }
    if (t.modified) {
        EXPECT_EQ(FileTimeOf(data.ftLastWriteTime), t.modified) << "modified";
    }
    // The folder is taken from the path itself, everything before its last backslash.
    if (t.created && KeepsCreationTimes(at.substr(0, at.rfind(L'\\')))) {
        EXPECT_EQ(FileTimeOf(data.ftCreationTime), t.created) << "created";
    }
    if (t.accessed) {
        EXPECT_EQ(FileTimeOf(data.ftLastAccessTime), t.accessed) << "accessed";
    }
    EXPECT_EQ((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow, t.size);
    EXPECT_EQ(Sha256Of(ReadAll(at)), t.sha256);
}

void PostCall(std::function<void()> fn)
{
    ::PostMessageW(CallWindow(), kPostedCall, 0, reinterpret_cast<LPARAM>(new std::function<void()>(std::move(fn))));
}

HWND ProgressWindow()
{
    CProgressDlg* pDlg = GetProgressDlgHolder().m_pDlg;
    return pDlg ? pDlg->m_hWnd : nullptr;
}

// s_self is a single static, so only one CancelOnStatus can be alive at a time; Hook finds it
// through that pointer.
CancelOnStatus::CancelOnStatus(const std::wstring& text) : m_text(text)
{
    s_self = this;
    // WH_CALLWNDPROC on this thread only sees each sent message before its window procedure runs.
    m_hook = ::SetWindowsHookExW(WH_CALLWNDPROC, Hook, nullptr, ::GetCurrentThreadId());
}

CancelOnStatus::~CancelOnStatus()
{
    ::UnhookWindowsHookEx(m_hook);
    s_self = nullptr;
}

LRESULT CALLBACK CancelOnStatus::Hook(int code, WPARAM wParam, LPARAM lParam)
{
    CancelOnStatus* self = s_self;
    const CWPSTRUCT* cwp = (const CWPSTRUCT*)lParam;
    // It fires on a WM_SETTEXT to a child of the progress dialog whose new text starts with
    // m_text; rfind(…, 0) == 0 tests for that prefix. m_bClicked limits this to one Cancel.
    if (code == HC_ACTION && self && !self->m_bClicked && cwp->message == WM_SETTEXT && cwp->lParam &&
        ::GetParent(cwp->hwnd) == ProgressWindow() &&
        std::wstring((const wchar_t*)cwp->lParam).rfind(self->m_text, 0) == 0) {
        self->m_bClicked = true;
        ::PostMessageW(ProgressWindow(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
    return ::CallNextHookEx(self ? self->m_hook : nullptr, code, wParam, lParam);
}

CancelOnStatus* CancelOnStatus::s_self = nullptr;

void RecoveryFixture::SetUp()
{
    m_pFrame = Start();
    ASSERT_NE(m_pFrame, nullptr);
    m_pView = dynamic_cast<CYolView*>(theApp.ShowView(0));
    ASSERT_NE(m_pView, nullptr);
    m_pTree = m_pFrame->m_pDriveTree;
    ASSERT_NE(m_pTree, nullptr);
    // Every recovery in a fixture test goes through TestPrompt; the counters start at zero for
    // each test.
    SetRecoverFolderPrompt(TestPrompt);
    g_prompts = 0;
    g_promptDrive = 0;
}

void RecoveryFixture::TearDown()
{
    // The real prompt comes back before the program closes.
    SetRecoverFolderPrompt(nullptr);
    Close();
}

HTREEITEM RecoveryFixture::VolumeItem(char letter) { return program_driving::VolumeItem(*m_pTree, letter); }

HTREEITEM RecoveryFixture::FolderItem(char letter, const std::wstring& name)
{
    return program_driving::ChildNamed(*m_pTree, VolumeItem(letter), name);
}

void RecoveryFixture::SelectTreeItem(HTREEITEM hItem)
{
    ASSERT_NE(hItem, nullptr);
    m_pTree->SelectItem(hItem);
    PumpMessages();
    // The frame's drive-selected flag and a cleared list selection show the click-like selection
    // was handled.
    ASSERT_TRUE(m_pFrame->m_bDriveSelected);
    ASSERT_FALSE(m_pView->IsListSelection());
}

void RecoveryFixture::WaitForScan()
{
    program_driving::PumpUntilScanEnds(*m_pFrame, 120000);
    // Pumping ends either at the scan's end or at the limit; this assertion tells the two apart.
    ASSERT_FALSE(m_pFrame->IsScanRunning()) << "the scan did not end";
    PumpMessages();
}

void RecoveryFixture::ScanAndShow(char letter, UINT command)
{
    HTREEITEM hVolume = VolumeItem(letter);
    ASSERT_NE(hVolume, nullptr) << "drive not in the tree";
    SelectTreeItem(hVolume);
    // The deep scan is the one that finds deleted FAT32 entries.
    const bool ntfs = m_pTree->GetItemTreeData(hVolume)->volume->isNTFS != 0;
    // A zero command picks the scan by file system: quick for NTFS, deep for FAT32.
    Command(command ? command : ntfs ? ID_QUICK_SCAN : ID_DEEP_SCAN);
    WaitForScan();
    ASSERT_GT(m_pView->GetList().GetItemCount(), 0);
}

int RecoveryFixture::RowNamed(const std::wstring& name)
{
    const int row = program_driving::RowNamed(m_pView->GetList(), name);
    if (row < 0) ADD_FAILURE() << "no row " << Narrow(name);
    return row;
}

void RecoveryFixture::Tick(int row)
{
    CMainListCtrl& list = m_pView->GetList();
    ASSERT_GE(row, 0);
    // The check box is clicked at its position on screen, so the row must be scrolled into view
    // first.
    list.EnsureVisible(row, FALSE);
    ASSERT_TRUE(ClickListCheckBox(list.m_hWnd, row)) << "not on the check box of row " << row;
    ASSERT_TRUE(list.GetCheck(row));
}

void RecoveryFixture::Command(UINT id)
{
    // SendMessage runs the handler now; the pump that follows lets messages it posted run before
    // the test goes on.
    m_pFrame->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
    PumpMessages();
}

void RecoveryFixture::ViewCommand(UINT id)
{
    m_pView->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
    PumpMessages();
}

}  // namespace rectest
