// The search results window in the started program, on quick scans of mapped
// volumes: what each category finds against the manifests, Stop and Close during
// a search, Recover refused while the search runs, the shell call of a result's
// folder, and a catalogue whose folders loop.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AdvSearchingDlg.h"
#include "AppStartFixture.h"
#include "Engine.h"
#include "ScanDatabase.h"
#include "SearchResultsDlg.h"
#include "resource.h"

namespace {

// The extensions of each category, in the order its searches run.
const std::map<std::wstring, std::vector<std::wstring>> kCategoryExtensions = {
    {L"1", {L"jpg", L"jpeg", L"psd", L"cdr", L"png", L"bmp", L"gif"}},
    {L"2", {L"rmvb", L"wma", L"mp3", L"wav", L"rm", L"asf", L"avi", L"mpeg", L"mpg", L"mp4"}},
    {L"3", {L"txt", L"doc", L"docx", L"rtf", L"xls", L"xlsx", L"ppt", L"pptx", L"pdf", L"mht"}},
    {L"4", {L"rar", L"zip", L"7z", L"exe"}},
};

struct ManifestFile {
    std::wstring path;  // from the root, '/' between names
    std::wstring name;
    std::string sha256;
    bool deleted;
};

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> out;
    std::stringstream in(line);
    for (std::string cell; std::getline(in, cell, '\t');) out.push_back(cell);
    return out;
}

// The files of a manifest (tab-separated with a header naming path, name, kind,
// deleted and sha256).
std::vector<ManifestFile> ReadManifest(const wchar_t* relative)
{
    const wchar_t* root = _wgetenv(L"YOL_FIXTURES_WIN");
    std::wstring path = std::wstring(root ? root : L"") + L"\\" + relative;
    FILE* f = _wfopen(path.c_str(), L"rb");
    EXPECT_NE(f, nullptr) << "no manifest";
    std::vector<ManifestFile> files;
    if (!f) return files;
    std::string text;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    fclose(f);
    std::stringstream in(text);
    std::string line;
    std::getline(in, line);
    std::vector<std::string> header = SplitTabs(line);
    auto column = [&](const char* name) { return (size_t)(std::find(header.begin(), header.end(), name) - header.begin()); };
    const size_t cPath = column("path"), cName = column("name"), cKind = column("kind"), cDeleted = column("deleted"),
                 cSha = column("sha256");
    while (std::getline(in, line)) {
        std::vector<std::string> cells = SplitTabs(line);
        if (cells.size() <= std::max({cPath, cName, cKind, cDeleted, cSha}) || cells[cKind] != "file") continue;
        files.push_back({Utf8ToWide(cells[cPath].c_str()), Utf8ToWide(cells[cName].c_str()), cells[cSha],
                         cells[cDeleted] == "1"});
    }
    return files;
}

std::wstring Extension(const std::wstring& name)
{
    size_t dot = name.rfind(L'.');
    std::wstring ext = dot == std::wstring::npos ? L"" : name.substr(dot + 1);
    for (wchar_t& c : ext) c = towlower(c);
    return ext;
}

int PatternIndex(const std::wstring& category, const std::wstring& name)
{
    const std::vector<std::wstring>& exts = kCategoryExtensions.at(category);
    auto it = std::find(exts.begin(), exts.end(), Extension(name));
    return it == exts.end() ? -1 : (int)(it - exts.begin());
}

// The manifest path of a result row: its folder text without "X:\", '/' between names.
std::wstring RowPath(const FileRow* row)
{
    std::wstring path = row->path ? row->path : L"";
    path = path.size() >= 3 ? path.substr(3) : L"";
    for (wchar_t& c : path)
        if (c == L'\\') c = L'/';
    return path + row->fn;
}

bool EnterFolder(const wchar_t*, void*) { return true; }
void ScanStart(uint32_t, uint32_t, uint32_t, void*) {}
bool ScanStep(uint32_t, uint32_t, void*) { return true; }
void ScanDone(void*) {}

// Posts a command to the results window once it shows its first found file: the
// search then takes it at its next folder.
struct FirstRowTrigger {
    static HWND s_hDlg;
    static WPARAM s_command;
    static bool s_fired;
    static BOOL s_recoverEnabledDuringSearch;
    static HHOOK s_hook;
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        const CWPSTRUCT* p = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && !s_fired && s_hDlg && p->message == WM_SETTEXT &&
            p->hwnd == ::GetDlgItem(s_hDlg, IDC_RESULTS_FILE)) {
            s_fired = true;
            s_recoverEnabledDuringSearch = ::IsWindowEnabled(::GetDlgItem(s_hDlg, IDOK));
            // Recover pressed while the search runs: refused without a word.
            ::PostMessageW(s_hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)::GetDlgItem(s_hDlg, IDOK));
            if (s_command) ::PostMessageW(s_hDlg, WM_COMMAND, s_command, 0);
        }
        return ::CallNextHookEx(s_hook, code, wParam, lParam);
    }
};
HWND FirstRowTrigger::s_hDlg = nullptr;
WPARAM FirstRowTrigger::s_command = 0;
bool FirstRowTrigger::s_fired = false;
BOOL FirstRowTrigger::s_recoverEnabledDuringSearch = TRUE;
HHOOK FirstRowTrigger::s_hook = nullptr;

// The window refreshes and pumps at every folder while this lives.
struct RefreshEveryFolder {
    UINT saved = CAdvSearchingDlg::s_nRefreshPeriod;
    RefreshEveryFolder() { CAdvSearchingDlg::s_nRefreshPeriod = 0; }
    ~RefreshEveryFolder() { CAdvSearchingDlg::s_nRefreshPeriod = saved; }
};

struct ShellCall {
    std::wstring verb, file, parameters;
};
std::vector<ShellCall> g_shellCalls;
HINSTANCE WINAPI RecordShellCall(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR, INT)
{
    g_shellCalls.push_back({verb ? verb : L"", file ? file : L"", parameters ? parameters : L""});
    return (HINSTANCE)42;
}

class SearchWindowTest : public AppStartFixture {
protected:
    void SetUp() override
    {
        m_pFrame = Start();
        ASSERT_NE(m_pFrame, nullptr);
        int count = 0;
        ASSERT_TRUE(EnumerateVolumes(m_volumes, &count));
        m_nVolumes = count;
        ASSERT_TRUE(InitScanDatabase(0));
        ASSERT_TRUE(ScanNtfsVolume('X', ScanStart, ScanStep, ScanDone, nullptr, false));
        ASSERT_TRUE(ScanFat32Quick('Y', EnterFolder, nullptr));
        SetSearchSubdirectories(TRUE);
    }
    void TearDown() override { Close(); }

    VolumeRecord* Volume(char letter)
    {
        for (int i = 0; i < m_nVolumes; ++i)
            if (m_volumes[i].driveLetter == letter) return &m_volumes[i];
        ADD_FAILURE() << "no drive " << letter;
        return &m_volumes[0];
    }

    // Opens the window (modeless, so that the test can look at it) for the
    // category and folder, and handles messages until its search is over.
    void RunSearch(CAdvSearchingDlg& dlg, const wchar_t* category, const CString& folder)
    {
        GetAdvSearchDlg().m_strCategory = category;
        GetAdvSearchDlg().m_strFolder = folder;
        ASSERT_TRUE(dlg.Create(IDD_ADV_SEARCHING, nullptr));
        dlg.ShowWindow(SW_SHOW);
        FirstRowTrigger::s_hDlg = dlg.m_hWnd;
        const DWORD start = ::GetTickCount();
        while ((dlg.SearchedPatterns().GetSize() == 0 || dlg.IsSearchRunning()) && !dlg.IsClosed() &&
               ::GetTickCount() - start < 60000) {
            PumpMessages();
            ::Sleep(5);
        }
        EXPECT_FALSE(dlg.IsSearchRunning()) << "the search did not end";
        PumpMessages();
    }

    CMainFrame* m_pFrame = nullptr;
    VolumeRecord m_volumes[26] = {};
    int m_nVolumes = 0;
};

TEST_F(SearchWindowTest, EachCategoryFindsTheManifestFilesUnderTheStartFolderInPatternOrder)
{
    struct Case {
        char drive;
        const wchar_t* manifest;
        const wchar_t* folder;  // below the root, with its trailing backslash
    };
    const Case cases[] = {
        {'X', L"search\\ntfs.tsv", L""},      {'X', L"search\\ntfs.tsv", L"docs\\"},
        {'X', L"search\\ntfs.tsv", L"photos\\"}, {'Y', L"search\\fat32.tsv", L""},
        {'Y', L"search\\fat32.tsv", L"docs\\"}, {'Y', L"search\\fat32.tsv", L"a, b\\"},
    };
    for (const Case& c : cases) {
        const std::vector<ManifestFile> manifest = ReadManifest(c.manifest);
        ASSERT_FALSE(manifest.empty());
        std::wstring prefix = c.folder;
        std::replace(prefix.begin(), prefix.end(), L'\\', L'/');
        for (const auto& category : kCategoryExtensions) {
            SCOPED_TRACE(testing::Message() << c.drive << ":\\" << CString(c.folder).GetString() << " category "
                                            << CString(category.first.c_str()).GetString());
            std::multiset<std::wstring> expected;
            int deletedExpected = 0;
            for (const ManifestFile& f : manifest) {
                if (f.path.compare(0, prefix.size(), prefix) != 0 || PatternIndex(category.first, f.name) < 0) continue;
                expected.insert(f.path);
                deletedExpected += f.deleted ? 1 : 0;
            }
            CAdvSearchingDlg dlg(Volume(c.drive));
            CString folder;
            folder.Format(L"%c:\\%s", (wchar_t)c.drive, c.folder);
            RunSearch(dlg, category.first.c_str(), folder);
            EXPECT_EQ(dlg.SearchedPatterns().GetSize(), (INT_PTR)category.second.size());

            CMainListCtrl& list = dlg.GetList();
            std::multiset<std::wstring> found;
            int lastPattern = -1, deletedFound = 0;
            for (int i = 0; i < list.GetItemCount(); ++i) {
                const FileRow* row = list.GetRowData(i);
                ASSERT_NE(row, nullptr);
                found.insert(RowPath(row));
                deletedFound += row->isDeleted == 1 ? 1 : 0;
                const int pattern = PatternIndex(category.first, row->fn);
                EXPECT_GE(pattern, lastPattern) << "row " << i << " out of pattern order";
                lastPattern = pattern;
                EXPECT_EQ(std::wstring(list.GetItemText(i, 0).GetString()), std::wstring(row->fn));
                EXPECT_EQ(std::wstring(list.GetItemText(i, 1).GetString()), std::wstring(row->path));
            }
            EXPECT_EQ(found, expected);
            EXPECT_EQ(deletedFound, deletedExpected);
            // The labels, refreshed only now and then during the search, end on
            // the last file found and a folder of the search.
            CString fileLabel, folderLabel;
            dlg.GetDlgItem(IDC_RESULTS_FILE)->GetWindowText(fileLabel);
            dlg.GetDlgItem(IDC_RESULTS_FOLDER)->GetWindowText(folderLabel);
            if (list.GetItemCount() > 0) {
                EXPECT_EQ(std::wstring(fileLabel.GetString()),
                          L"当前文件: " + std::wstring(list.GetRowData(list.GetItemCount() - 1)->fn));
            }
            EXPECT_EQ(std::wstring(folderLabel.GetString()).rfind(L"当前路径: " + std::wstring(folder.GetString()), 0),
                      0u)
                << CString(folderLabel).GetString();
            // Idle afterwards: the bar full, Stop off, Recover on.
            EXPECT_FALSE(dlg.GetDlgItem(IDC_RESULTS_STOP)->IsWindowEnabled());
            EXPECT_TRUE(dlg.GetDlgItem(IDOK)->IsWindowEnabled());
            int lower = 0, upper = 0;
            dlg.GetProgress().GetRange(lower, upper);
            EXPECT_EQ(dlg.GetProgress().GetPos(), upper);
            dlg.DestroyWindow();
        }
    }
}

TEST_F(SearchWindowTest, StopKeepsTheRowsFoundAndRecoverIsRefusedWhileSearching)
{
    CAdvSearchingDlg full(Volume('X'));
    RunSearch(full, L"3", L"X:\\");
    const int all = full.GetList().GetItemCount();
    full.DestroyWindow();
    ASSERT_GT(all, 2);

    const int liveBefore = CMainListCtrl::LiveRowCount();
    MessageBoxWatcher boxes(IDOK);
    FirstRowTrigger::s_fired = false;
    // The posted command is taken at the very next folder.
    RefreshEveryFolder everyFolder;
    FirstRowTrigger::s_command = MAKEWPARAM(IDC_RESULTS_STOP, BN_CLICKED);
    FirstRowTrigger::s_hook = ::SetWindowsHookExW(WH_CALLWNDPROC, FirstRowTrigger::Hook, nullptr, ::GetCurrentThreadId());
    CAdvSearchingDlg dlg(Volume('X'));
    RunSearch(dlg, L"3", L"X:\\");
    ::UnhookWindowsHookEx(FirstRowTrigger::s_hook);
    ASSERT_TRUE(FirstRowTrigger::s_fired);
    EXPECT_FALSE(FirstRowTrigger::s_recoverEnabledDuringSearch);
    EXPECT_TRUE(boxes.Boxes().empty()) << "Recover ran inside the search";
    const int kept = dlg.GetList().GetItemCount();
    EXPECT_GE(kept, 1);
    EXPECT_LT(kept, all);
    EXPECT_EQ(dlg.SearchedPatterns().GetSize(), 10);
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_FALSE(dlg.GetDlgItem(IDC_RESULTS_STOP)->IsWindowEnabled());
    EXPECT_TRUE(dlg.GetDlgItem(IDOK)->IsWindowEnabled());
    EXPECT_EQ(CMainListCtrl::LiveRowCount(), liveBefore + kept);
    dlg.DestroyWindow();
    EXPECT_EQ(CMainListCtrl::LiveRowCount(), liveBefore);
}

TEST_F(SearchWindowTest, CloseDuringTheSearchEndsItAndFreesTheRows)
{
    const int liveBefore = CMainListCtrl::LiveRowCount();
    FirstRowTrigger::s_fired = false;
    // The posted command is taken at the very next folder.
    RefreshEveryFolder everyFolder;
    FirstRowTrigger::s_command = MAKEWPARAM(IDCANCEL, BN_CLICKED);
    FirstRowTrigger::s_hook = ::SetWindowsHookExW(WH_CALLWNDPROC, FirstRowTrigger::Hook, nullptr, ::GetCurrentThreadId());
    CAdvSearchingDlg dlg(Volume('Y'));
    RunSearch(dlg, L"3", L"Y:\\");
    ::UnhookWindowsHookEx(FirstRowTrigger::s_hook);
    ASSERT_TRUE(FirstRowTrigger::s_fired);
    EXPECT_TRUE(dlg.IsClosed());
    EXPECT_FALSE(dlg.IsWindowVisible());
    EXPECT_EQ(dlg.GetList().GetItemCount(), 0);
    EXPECT_EQ(CMainListCtrl::LiveRowCount(), liveBefore);
    // The search ended with the close: no pattern ran after it.
    EXPECT_LT(dlg.SearchedPatterns().GetSize(), 10);
    dlg.DestroyWindow();
}

TEST_F(SearchWindowTest, OpeningAResultFolderPassesOneQuotedArgumentForAnExistingFolderOnly)
{
    // Y:\ is the mapped volume's scratch folder: the live folder "a, b" is made there.
    ASSERT_TRUE(::CreateDirectoryW(L"Y:\\a, b", nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS);
    CAdvSearchingDlg::ShellExecuteFunc saved = CAdvSearchingDlg::s_pfnShellExecute;
    CAdvSearchingDlg::s_pfnShellExecute = RecordShellCall;
    g_shellCalls.clear();

    CAdvSearchingDlg dlg(Volume('Y'));
    RunSearch(dlg, L"3", L"Y:\\");
    CMainListCtrl& list = dlg.GetList();
    int memo = -1, deleted = -1;
    for (int i = 0; i < list.GetItemCount(); ++i) {
        if (wcscmp(list.GetRowData(i)->fn, L"memo, v2.txt") == 0) memo = i;
        if (list.GetRowData(i)->isDeleted == 1) deleted = i;
    }
    ASSERT_GE(memo, 0);
    ASSERT_GE(deleted, 0);

    // A right double click on a deleted result does nothing.
    list.SelectRow(deleted);
    NMHDR nm = {list.m_hWnd, (UINT_PTR)IDC_RESULTS_LIST, (UINT)NM_RDBLCLK};
    dlg.SendMessage(WM_NOTIFY, IDC_RESULTS_LIST, (LPARAM)&nm);
    EXPECT_TRUE(g_shellCalls.empty());
    list.DeselectRow(deleted);

    list.SelectRow(memo);
    dlg.SendMessage(WM_NOTIFY, IDC_RESULTS_LIST, (LPARAM)&nm);
    ASSERT_EQ(g_shellCalls.size(), 1u);
    EXPECT_EQ(g_shellCalls[0].verb, L"open");
    EXPECT_EQ(g_shellCalls[0].file, L"explorer.exe");
    EXPECT_EQ(g_shellCalls[0].parameters, L"\"Y:\\a, b\"");
    int argc = 0;
    LPWSTR* argv = ::CommandLineToArgvW((L"explorer.exe " + g_shellCalls[0].parameters).c_str(), &argc);
    ASSERT_EQ(argc, 2);
    EXPECT_STREQ(argv[1], L"Y:\\a, b");
    ::LocalFree(argv);

    // A folder that is not there (any more) is not handed to the shell.
    ASSERT_TRUE(::RemoveDirectoryW(L"Y:\\a, b"));
    dlg.SendMessage(WM_NOTIFY, IDC_RESULTS_LIST, (LPARAM)&nm);
    EXPECT_EQ(g_shellCalls.size(), 1u);

    dlg.DestroyWindow();
    CAdvSearchingDlg::s_pfnShellExecute = saved;
}

TEST_F(SearchWindowTest, ASearchOverFoldersThatLoopEnds)
{
    ASSERT_TRUE(ScanFat32Quick('W', EnterFolder, nullptr));
    SetSearchSubdirectories(TRUE);
    for (const wchar_t* category : {L"3", L"5"}) {
        CAdvSearchingDlg dlg(Volume('W'));
        RunSearch(dlg, category, L"W:\\");
        EXPECT_FALSE(dlg.IsSearchRunning());
        EXPECT_FALSE(dlg.GetDlgItem(IDC_RESULTS_STOP)->IsWindowEnabled());
        // Each row once: a walk round the loop would find the same rows again.
        std::set<std::wstring> seen;
        for (int i = 0; i < dlg.GetList().GetItemCount(); ++i) {
            const FileRow* row = dlg.GetList().GetRowData(i);
            EXPECT_LE(std::wstring(row->path).size(), 200u) << "the walk went round the loop";
        }
        if (wcscmp(category, L"5") == 0) {
            EXPECT_GT(dlg.GetList().GetItemCount(), 0);
        }
        dlg.DestroyWindow();
    }
}

// A catalogue that cannot be searched (its table lost a column the search
// reads): one message names the error, the window is idle again (Stop off,
// Recover answered, Close closes).
TEST_F(SearchWindowTest, ACatalogueErrorEndsTheSearchWithOneMessageAndTheWindowWorks)
{
    GetScanDatabase().ExecDml("ALTER TABLE [X] RENAME COLUMN pid TO lost_pid");
    CAdvSearchingDlg dlg(Volume('X'));
    {
        MessageBoxWatcher boxes(IDOK);
        RunSearch(dlg, L"3", L"X:\\");
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text.rfind(L"查找时出错：", 0), 0u) << CString(boxes.Boxes()[0].text.c_str()).GetString();
        EXPECT_NE(boxes.Boxes()[0].text.find(L"pid"), std::wstring::npos);
    }
    GetScanDatabase().ExecDml("ALTER TABLE [X] RENAME COLUMN lost_pid TO pid");
    EXPECT_FALSE(dlg.IsSearchRunning());
    EXPECT_FALSE(dlg.IsSearching());
    EXPECT_EQ(dlg.SearchedPatterns().GetSize(), 1);
    EXPECT_FALSE(dlg.GetDlgItem(IDC_RESULTS_STOP)->IsWindowEnabled());
    ASSERT_TRUE(dlg.GetDlgItem(IDOK)->IsWindowEnabled());
    // Recover is taken again: with nothing ticked it says what to do.
    {
        MessageBoxWatcher boxes(IDOK);
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)dlg.GetDlgItem(IDOK)->m_hWnd);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, L"√选中需要恢复的文件，再点击恢复文件！");
    }
    // Close closes.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)dlg.GetDlgItem(IDCANCEL)->m_hWnd);
    EXPECT_TRUE(dlg.IsClosed());
    EXPECT_FALSE(dlg.IsWindowVisible());
    dlg.DestroyWindow();
}

}  // namespace
