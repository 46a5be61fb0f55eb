// What the window tells of a recovery from an image cut short, in the
// started program: a file whose data lie wholly past the end is counted
// under 未能恢复 and not written; the file the end cuts through is written at
// its size with its own times, under the damage sentence; a file before the
// end is written whole. F maps fatcut/cut.img (tests/fixtures/make-fatcut-volumes:
// cut 1,000 bytes into F020.BIN's second cluster, F021.BIN on past it), N
// ntfs-lost/cut.img (tests/fixtures/make-ntfs-lost-volumes: cut in the middle
// of big.bin, late.bin past it), S fatcut/twins.img (the same FAT32 builder:
// a folder listing two deleted rows of each name, the second of each pair
// wholly past the end).
#include <gtest/gtest.h>

#include <algorithm>

#include "Fixtures.h"
#include "MainListCtrl.h"
#include "Recovery.h"
#include "RecoveryTestSupport.h"
#include "YolView.h"
#include "resource.h"

using namespace rectest;

namespace {

class RecoveryCutWindow : public RecoveryFixture {};

// The modification time of a file as the system gives it (FILETIME).
uint64_t ModifiedTime(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
}

struct CutCase {
    const char* what;
    char drive;
    UINT scan;
    const wchar_t* folder;  // the folder to show (none: the root)
    const wchar_t* before;  // wholly before the end: exact and sound
    const wchar_t* through; // the end cuts through it: damaged, full size
    const wchar_t* past;    // wholly past the end: not recovered, no file
};

const CutCase kCases[] = {
    {"FAT32", 'F', ID_QUICK_SCAN, L"D", L"F019.BIN", L"F020.BIN", L"F021.BIN"},
    {"NTFS", 'N', ID_QUICK_SCAN, nullptr, L"tiny.txt", L"big.bin", L"late.bin"},
};

}  // namespace

TEST_F(RecoveryCutWindow, AFileWhollyPastTheEndIsNotRecoveredAndOneCutThroughIsTheDamagedOne)
{
    for (const CutCase& c : kCases) {
        SCOPED_TRACE(c.what);
        ScanAndShow(c.drive, c.scan);
        if (c.folder) SelectTreeItem(FolderItem(c.drive, c.folder));
        uint64_t throughModified = 0, throughSize = 0;
        for (const wchar_t* name : {c.before, c.through, c.past}) {
            const int row = RowNamed(name);
            ASSERT_GE(row, 0) << Narrow(name);
            if (name == c.through) {
                throughModified = m_pView->GetList().GetRowData(row)->modified;
                throughSize = m_pView->GetList().GetRowData(row)->size;
            }
            Tick(row);
        }
        ASSERT_NE(throughModified, 0u);
        g_destination = FreshFolder(std::wstring(L"cut-") + wchar_t(c.drive));
        std::vector<std::wstring> messages;
        {
            BoxAnswerer boxes([&](const BoxAnswerer::Box& box, HWND) {
                messages.push_back(box.text);
                return IDOK;
            });
            Command(ID_RECOVER);
        }
        const std::wstring damaged = L"有 1 个文件已按原大小恢复，但其中部分内容可能缺失或属于其他文件，使用前请核对：" +
                                     std::wstring(c.through) + L"。";
        const std::wstring failed = L"有 1 个文件未能恢复：" + std::wstring(c.past) + L"。";
        EXPECT_EQ(messages, std::vector<std::wstring>{damaged + L"\n" + failed});
        const RecoveryOutcome& outcome = GetLastRecoveryOutcome();
        EXPECT_EQ(outcome.nWritten, 1);
        EXPECT_EQ(outcome.nDamaged, 1);
        EXPECT_EQ(outcome.nFailed, 1);
        std::vector<std::wstring> files = FilesUnder(g_destination);
        std::sort(files.begin(), files.end());
        std::vector<std::wstring> expected = {c.before, c.through};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(files, expected) << "no file for " << Narrow(c.past);
        const std::wstring through = Join(g_destination, c.through);
        EXPECT_EQ(ReadAll(through).size(), throughSize);
        EXPECT_EQ(ModifiedTime(through), throughModified) << "its own times";
    }
    EXPECT_TRUE(m_pFrame->IsWindowEnabled());
}

// Two deleted rows of one name in a folder, the second of each pair wholly
// past the end: the files not written are named in the closing box as the
// list shows them, never by the numbered name their output would have had
// ("_1 (2).BIN", which exists nowhere). Where the rows recovered together
// share a name, each carries its folder.
TEST_F(RecoveryCutWindow, AFileNotWrittenIsNamedAsTheListShowsIt)
{
    struct TwinRow {
        std::wstring path, listed;
        uint64_t size = 0;
        int verdict = 0;
        std::string sha256;
    };
    std::vector<TwinRow> truth;
    for (const auto& c : fixtures::ReadTable("fatcut/twins.tsv").rows) {
        TwinRow t;
        t.path = Utf8ToWide(c[0].c_str());
        std::replace(t.path.begin(), t.path.end(), L'/', L'\\');
        t.listed = Utf8ToWide(c[1].c_str());
        t.size = std::strtoull(c[2].c_str(), nullptr, 10);
        t.verdict = std::atoi(c[3].c_str());
        t.sha256 = c[4];
        truth.push_back(t);
    }
    ASSERT_EQ(truth.size(), 6u);
    const struct {
        const char* what;
        bool withWritten;  // the rows whose files are written ticked too: every name shared
    } cases[] = {{"only the rows past the end", false}, {"every row of the folder", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case scans afresh: no row is ticked.
        ScanAndShow('S', ID_QUICK_SCAN);
        SelectTreeItem(FolderItem('S', L"P"));
        CMainListCtrl& list = m_pView->GetList();
        std::wstring failedNames;
        std::vector<std::wstring> written;
        int nPast = 0;
        for (const TwinRow& t : truth) {
            if (t.verdict == 0 && !c.withWritten) continue;
            int row = -1;
            for (int i = 0; i < list.GetItemCount() && row < 0; ++i)
                if (list.GetRowData(i) && t.listed == list.GetRowData(i)->fn && list.GetRowData(i)->size == t.size)
                    row = i;
            ASSERT_GE(row, 0) << Narrow(t.path);
            Tick(row);
            if (t.verdict == 0) {
                written.push_back(t.listed);
                continue;
            }
            ++nPast;
            if (!failedNames.empty()) failedNames += L"、";
            // The folder as the list's path column shows it: the volume's letter and the path.
            const std::wstring folder = L"S:" + t.path.substr(0, t.path.rfind(L'\\'));
            failedNames += c.withWritten ? folder + L"\\" + t.listed : t.listed;
        }
        ASSERT_EQ(nPast, 3);
        g_destination = FreshFolder(L"twins");
        std::vector<std::wstring> messages;
        {
            BoxAnswerer boxes([&](const BoxAnswerer::Box& box, HWND) {
                messages.push_back(box.text);
                return IDOK;
            });
            Command(ID_RECOVER);
        }
        EXPECT_EQ(messages, std::vector<std::wstring>{L"有 3 个文件未能恢复：" + failedNames + L"。"});
        EXPECT_EQ(GetLastRecoveryOutcome().nFailed, 3);
        EXPECT_EQ(GetLastRecoveryOutcome().nWritten, static_cast<int>(written.size()));
        // The files written, each under its listed name, exact; nothing of the others.
        std::vector<std::wstring> files = FilesUnder(g_destination);
        std::sort(files.begin(), files.end());
        std::sort(written.begin(), written.end());
        EXPECT_EQ(files, written);
        for (const TwinRow& t : truth)
            if (t.verdict == 0 && c.withWritten) {
                EXPECT_EQ(Sha256Of(ReadAll(Join(g_destination, t.listed))), t.sha256) << Narrow(t.path);
            }
    }
    EXPECT_TRUE(m_pFrame->IsWindowEnabled());
}
