// Records whose names live in extension records, reached through the base
// record's attribute list: both scans give them their rows, so that their
// entries stay at their paths instead of falling into the lost-files folder,
// and a folder so stored is recovered from its row with everything below it.
//   X: ntfs-listed/holed.img, written through the ntfs-3g driver: files whose
//      runs outgrew their records (their $FILE_NAME moved out), one of them
//      deleted, a file with many long hard links.
//   Y: ntfs/fragmented.img, written through the ntfs-3g library: the folder
//      `fill` and the file `frag/fragmented.bin` keep their names elsewhere.
// Sleuth Kit's listing (fls -r -p) is the truth for the paths and deleted marks,
// the manifests for sizes and contents.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Fixtures.h"
#include "RecoverSupport.h"
#include "ScanSupport.h"
#include "platform/Platform.h"

using namespace scantest;

namespace {

struct Volume {
    char drive;
    const char* fls;
    const char* manifest;
    // Entries whose records keep every name in an extension record.
    std::vector<std::wstring> listed;
};

const Volume kHoled{'X', "ntfs-listed/holed.fls.tsv", "ntfs-listed/holed.tsv",
                    {L"X:\\docs\\split.bin", L"X:\\logs\\deep\\split.bin", L"X:\\logs\\gone.bin"}};
const Volume kFragmented{'Y', "ntfs/fragmented.fls.tsv", "ntfs/fragmented.tsv",
                         {L"Y:\\fill", L"Y:\\frag\\fragmented.bin"}};

struct Case {
    const Volume* volume;
    bool deep;
};
const Case kCases[] = {{&kHoled, false}, {&kHoled, true}, {&kFragmented, false}, {&kFragmented, true}};

std::string Describe(const Case& c) { return std::string(1, c.volume->drive) + (c.deep ? " deep" : " quick"); }
std::string Narrow(const std::wstring& text) { return platform::WideToUtf8(text); }

TEST(NtfsScanListed, EverySleuthKitPathWithItsDeletedMark) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(Describe(c));
        const Volume& v = *c.volume;
        Recorder r;
        ASSERT_TRUE(r.Scan(v.drive, c.deep));
        const auto tree = ListTree(v.drive);
        const auto fls = FlsEntries(v.fls, v.drive);
        ASSERT_GT(fls.size(), 1000u);
        const FlsComparison seen = CompareWithFls(tree, fls);
        EXPECT_GT(seen.checked, 1000u);
        EXPECT_EQ(seen.missing, 0u) << seen.examples;
        EXPECT_EQ(seen.wrong, 0u) << seen.examples;
        if (&v == &kHoled) {
            EXPECT_EQ(seen.linked, 1u);  // links/base.txt and its 24 links
        }
        // The entries the test is about, with their sizes.
        const auto live = LiveManifestEntries(v.manifest, v.drive);
        for (const std::wstring& path : v.listed) {
            const auto found = tree.find(path);
            ASSERT_NE(found, tree.end()) << Narrow(path);
            const auto truth = live.find(path);
            if (truth != live.end()) {
                EXPECT_EQ(found->second.size, truth->second.size) << Narrow(path);
                EXPECT_GT(truth->second.size + truth->second.folder, 0u);
            }
        }
        // Nothing live was thrown out of its folder.
        EXPECT_EQ(CountRows(v.drive, "isDeleted=0 and pid in (select id from [" + std::string(1, v.drive) +
                                         "] where fn='" + std::string("$已删除和丢失的文件") + "')"),
                  0);
    }
}

// A folder recovered from its row lands every live file below it at its path
// with the manifest's contents.
struct FolderCase {
    const Volume* volume;
    bool deep;
    const wchar_t* folder;  // the row recovered
    const char* test;
};
const FolderCase kFolders[] = {
    {&kHoled, false, L"X:\\logs", "listed-logs-quick"},
    {&kHoled, true, L"X:\\logs\\deep", "listed-deep-deep"},
    {&kFragmented, false, L"Y:\\fill", "listed-fill-quick"},
    {&kFragmented, true, L"Y:\\frag", "listed-frag-deep"},
};

bool RecoverRow(char drive, uint64_t record, const std::wstring& out) {
    return RecoverEntry(
        drive, true, uint32_t(record), uint32_t(record >> 32), out.c_str(), nullptr,
        [](const wchar_t*, const wchar_t*, uint32_t, uint32_t, void*) { return true; }, nullptr, [](void*) {},
        [](const wchar_t*, int, int*, void*) {}, nullptr);
}

TEST(NtfsScanListed, FolderRecoveredFromItsRow) {
    for (const FolderCase& c : kFolders) {
        SCOPED_TRACE(c.test);
        const Volume& v = *c.volume;
        Recorder r;
        ASSERT_TRUE(r.Scan(v.drive, c.deep));
        const auto tree = ListTree(v.drive);
        const auto row = tree.find(c.folder);
        ASSERT_NE(row, tree.end());
        const std::wstring out = recovertest::OutputFolder(c.test);
        EXPECT_TRUE(RecoverRow(v.drive, row->second.record, out));
        // "X:\logs\deep" is recovered as out\deep: the path below the folder's parent.
        const std::wstring prefix = std::wstring(c.folder) + L"\\";
        const size_t parent = std::wstring(c.folder).rfind(L'\\') + 1;
        size_t files = 0;
        for (const auto& [path, truth] : LiveManifestEntries(v.manifest, v.drive)) {
            if (truth.folder || path.compare(0, prefix.size(), prefix) != 0) continue;
            std::wstring relative = path.substr(parent);
            std::wstring target = out;
            for (size_t at = 0; at <= relative.size();) {
                const size_t next = std::min(relative.find(L'\\', at), relative.size());
                target = recovertest::Join(target, relative.substr(at, next - at));
                at = next + 1;
            }
            std::string bytes;
            ASSERT_TRUE(recovertest::ReadOutput(target, &bytes)) << Narrow(target);
            EXPECT_EQ(recovertest::Sha256Of(bytes), truth.sha256) << Narrow(path);
            ++files;
        }
        EXPECT_GT(files, 0u);
    }
}

}  // namespace
