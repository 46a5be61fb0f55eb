// What the window tells of a recovery from an image cut short, in the
// started program: a file whose data lie wholly past the end is counted
// under 未能恢复 and not written; the file the end cuts through is written at
// its size with its own times, under the damage sentence; a file before the
// end is written whole. F maps fatcut/cut.img (tests/fixtures/make-fatcut-volumes:
// cut 1,000 bytes into F020.BIN's second cluster, F021.BIN on past it), N
// ntfs-lost/cut.img (tests/fixtures/make-ntfs-lost-volumes: cut in the middle
// of big.bin, late.bin past it).
#include <gtest/gtest.h>

#include <algorithm>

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
