// The search as its user walks it in the started program: the volume selected in
// the drive tree, a quick scan from the frame's command, "查找文件" answered, then
// the results window filling with what the manifest says the documents category
// holds, ticked results recovered with the manifest's bytes while the window
// takes no input and cannot close. No engine call comes from the test. X is the
// NTFS search volume.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "AppStartFixture.h"
#include "DialogDriver.h"
#include "Fixtures.h"
#include "MainListCtrl.h"
#include "ProgramDriving.h"
#include "Recovery.h"
#include "SearchResultsDlg.h"
#include "Sha256.h"
#include "YolView.h"
#include "resource.h"

namespace {

const wchar_t* const kDocumentExtensions[] = {L"txt", L"doc", L"docx", L"rtf", L"xls",
                                              L"xlsx", L"ppt", L"pptx", L"pdf", L"mht"};

bool IsDocument(const std::wstring& name)
{
    const size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos) return false;
    std::wstring ext = name.substr(dot + 1);
    for (wchar_t& c : ext) c = towlower(c);
    for (const wchar_t* e : kDocumentExtensions)
        if (ext == e) return true;
    return false;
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

// Runs the script on the results window once its search is over. The window is
// modal inside the frame's command, so a thread timer looks for it.
struct ResultsDriver {
    static std::function<void(CAdvSearchingDlg&)> s_script;
    static bool s_ran;
    static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD)
    {
        if (s_ran) return;
        HWND hDlg = ::FindWindowW(L"#32770", L"查找结果");
        if (!hDlg || !::IsWindowVisible(hDlg)) return;
        CAdvSearchingDlg* pDlg = dynamic_cast<CAdvSearchingDlg*>(CWnd::FromHandlePermanent(hDlg));
        if (!pDlg || pDlg->SearchedPatterns().GetSize() == 0 || pDlg->IsSearchRunning()) return;
        ::KillTimer(nullptr, id);
        s_ran = true;
        s_script(*pDlg);
    }
};
std::function<void(CAdvSearchingDlg&)> ResultsDriver::s_script;
bool ResultsDriver::s_ran = false;

class SearchRoadTest : public AppStartFixture {
protected:
    void SetUp() override
    {
        m_pFrame = Start();
        ASSERT_NE(m_pFrame, nullptr);
        m_pTree = m_pFrame->m_pDriveTree;
    }
    void TearDown() override { Close(); }

    HTREEITEM VolumeItem(char letter)
    {
        HTREEITEM h = program_driving::VolumeItem(*m_pTree, letter);
        if (!h) ADD_FAILURE() << "no volume item " << letter;
        return h;
    }
    void QuickScan(char letter)
    {
        m_pTree->SelectItem(VolumeItem(letter));
        m_pFrame->SendMessage(WM_COMMAND, ID_QUICK_SCAN);
        program_driving::PumpUntilScanEnds(*m_pFrame, 120000);
        ASSERT_FALSE(m_pFrame->IsScanRunning()) << "the scan did not end";
        PumpMessages();
    }
    // "查找文件" from the frame, answered with the documents category, then the
    // script on the results window once it has searched.
    void FindDocuments(const std::function<void(CAdvSearchingDlg&)>& script)
    {
        ResultsDriver::s_script = script;
        ResultsDriver::s_ran = false;
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &ResultsDriver::Tick);
        // The results window is modal: the timer drives it, after its search.
        ExpectDialogs results([](HWND hWnd) { return StoredWindowText(hWnd) == L"查找结果"; });
        DriveModal(
            L"查找文件",
            [&] {
                m_pFrame->SendMessage(WM_COMMAND, ID_ADVANCED_SEARCH);
                return (INT_PTR)0;
            },
            [](HWND hDlg) {
                ::CheckRadioButton(hDlg, IDC_SEARCH_PICTURES, IDC_SEARCH_ARCHIVES, IDC_SEARCH_DOCUMENTS);
                Click(hDlg, IDOK);
            });
        ::KillTimer(nullptr, timer);
        EXPECT_TRUE(ResultsDriver::s_ran) << "the results window did not finish its search";
    }

    CMainFrame* m_pFrame = nullptr;
    CDriveTreeCtrl* m_pTree = nullptr;
};

TEST_F(SearchRoadTest, QuickScanThenFindFilesShowsTheManifestDocumentsAndClosesFreeingTheRows)
{
    QuickScan('X');
    std::multiset<std::wstring> expected;
    for (const auto& c : fixtures::ReadTable("search/ntfs.tsv").rows)
        if (c[5] == "file" && IsDocument(Utf8ToWide(c[1].c_str()))) expected.insert(Utf8ToWide(c[0].c_str()));
    ASSERT_FALSE(expected.empty());

    const int liveBefore = CMainListCtrl::LiveRowCount();
    std::multiset<std::wstring> found;
    bool closed = false;
    FindDocuments([&](CAdvSearchingDlg& dlg) {
        CMainListCtrl& list = dlg.GetList();
        for (int i = 0; i < list.GetItemCount(); ++i) found.insert(RowPath(list.GetRowData(i)));
        EXPECT_TRUE(dlg.GetDlgItem(IDOK)->IsWindowEnabled());
        Click(dlg.m_hWnd, IDCANCEL);
        closed = dlg.IsClosed();
    });
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(closed);
    EXPECT_EQ(CMainListCtrl::LiveRowCount(), liveBefore);
}

// Cancels the advanced search dialog wherever it shows up, and counts it.
struct SearchDialogCanceller {
    static int s_shown;
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        HWND hDlg = ::FindWindowW(L"#32770", L"查找文件");
        if (!hDlg || !::IsWindowVisible(hDlg)) return;
        ++s_shown;
        Click(hDlg, IDCANCEL);
    }
};
int SearchDialogCanceller::s_shown = 0;

TEST_F(SearchRoadTest, FindFilesOpensNothingWhileAScanRuns)
{
    QuickScan('X');
    SearchDialogCanceller::s_shown = 0;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &SearchDialogCanceller::Tick);
    // The command answers as usual once the list has rows and a volume is selected.
    {
        ExpectDialogs search([](HWND hWnd) { return StoredWindowText(hWnd) == L"查找文件"; });
        m_pFrame->SendMessage(WM_COMMAND, ID_ADVANCED_SEARCH);
    }
    EXPECT_EQ(SearchDialogCanceller::s_shown, 1);
    // A scan decided but not yet over: the command opens nothing.
    m_pTree->SelectItem(VolumeItem('X'));
    m_pFrame->SendMessage(WM_COMMAND, ID_QUICK_SCAN);
    ASSERT_TRUE(m_pFrame->IsScanRunning());
    m_pFrame->SendMessage(WM_COMMAND, ID_ADVANCED_SEARCH);
    program_driving::PumpUntilScanEnds(*m_pFrame, 120000);
    ::KillTimer(nullptr, timer);
    EXPECT_FALSE(m_pFrame->IsScanRunning());
    EXPECT_EQ(SearchDialogCanceller::s_shown, 1);
}

// Where the recovery writes, and what the results window looked like when the
// recovery asked for it.
struct RecoveryProbe {
    static std::wstring s_destination;
    static int s_prompts;
    static bool s_enabledWhileRecovering;
    static bool s_closedWhileRecovering;
    static BOOL Prompt(CString& strPath, char)
    {
        ++s_prompts;
        HWND hDlg = ::FindWindowW(L"#32770", L"查找结果");
        s_enabledWhileRecovering = hDlg && ::IsWindowEnabled(hDlg);
        // Every way of closing, while the recovery works through the rows.
        if (hDlg) {
            Click(hDlg, IDCANCEL);
            ::SendMessageW(hDlg, WM_CLOSE, 0, 0);
            ::SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
            CAdvSearchingDlg* pDlg = dynamic_cast<CAdvSearchingDlg*>(CWnd::FromHandlePermanent(hDlg));
            s_closedWhileRecovering = !pDlg || pDlg->IsClosed() || !::IsWindowVisible(hDlg);
        }
        strPath = s_destination.c_str();
        return TRUE;
    }
};
std::wstring RecoveryProbe::s_destination;
int RecoveryProbe::s_prompts = 0;
bool RecoveryProbe::s_enabledWhileRecovering = true;
bool RecoveryProbe::s_closedWhileRecovering = true;

std::string FileSha256(const std::wstring& path)
{
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f) return "missing";
    fixtures::Sha256 hash;
    char buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;) hash.Update(buffer, n);
    fclose(f);
    return hash.HexDigest();
}

TEST_F(SearchRoadTest, TickedResultsAreRecoveredWithTheManifestBytesAndTheWindowStaysOpenMeanwhile)
{
    QuickScan('X');
    std::map<std::wstring, std::string> sha256;
    for (const auto& c : fixtures::ReadTable("search/ntfs.tsv").rows)
        if (c[5] == "file") sha256[Utf8ToWide(c[0].c_str())] = c[7];

    RecoveryProbe::s_destination = ProgramFolder() + L"search-recovered-" + std::to_wstring(::GetTickCount());
    ASSERT_TRUE(::CreateDirectoryW(RecoveryProbe::s_destination.c_str(), nullptr));
    RecoveryProbe::s_prompts = 0;
    SetRecoverFolderPrompt(&RecoveryProbe::Prompt);
    std::map<std::wstring, std::wstring> ticked;  // name -> manifest path
    bool deletedTicked = false, openAfter = false, enabledAfter = false;
    BoxAnswerer boxes;
    FindDocuments([&](CAdvSearchingDlg& dlg) {
        CMainListCtrl& list = dlg.GetList();
        std::map<std::wstring, int> names;
        for (int i = 0; i < list.GetItemCount(); ++i) ++names[list.GetRowData(i)->fn];
        // Results of one name each (they all go into one folder), a deleted one among them.
        for (int i = 0; i < list.GetItemCount() && ticked.size() < 6; ++i) {
            const FileRow* row = list.GetRowData(i);
            if (names[row->fn] != 1 || (ticked.size() == 5 && !deletedTicked && row->isDeleted != 1)) continue;
            list.SetCheck(i, TRUE);
            ticked[row->fn] = RowPath(row);
            deletedTicked = deletedTicked || row->isDeleted == 1;
        }
        Click(dlg.m_hWnd, IDOK);
        openAfter = !dlg.IsClosed() && dlg.IsWindowVisible();
        enabledAfter = dlg.IsWindowEnabled() != FALSE;
        Click(dlg.m_hWnd, IDCANCEL);
    });
    SetRecoverFolderPrompt(nullptr);
    EXPECT_TRUE(boxes.Boxes().empty()) << "a recovery that went well says nothing";
    ASSERT_EQ(ticked.size(), 6u);
    EXPECT_TRUE(deletedTicked);
    EXPECT_EQ(RecoveryProbe::s_prompts, 1);
    EXPECT_FALSE(RecoveryProbe::s_enabledWhileRecovering) << "the results window took input during its recovery";
    EXPECT_FALSE(RecoveryProbe::s_closedWhileRecovering) << "the results window closed during its recovery";
    EXPECT_TRUE(openAfter);
    EXPECT_TRUE(enabledAfter);
    for (const auto& t : ticked) {
        SCOPED_TRACE(std::string(t.second.begin(), t.second.end()));
        ASSERT_TRUE(sha256.count(t.second));
        EXPECT_EQ(FileSha256(RecoveryProbe::s_destination + L"\\" + t.first), sha256[t.second]);
    }
}

}  // namespace
