// Records whose names live in extension records, reached through the base
// record's attribute list: both scans give them their rows, so that their
// entries stay at their paths instead of falling into the lost-files folder,
// and a folder so stored is recovered from its row with everything below it.
//   X: ntfs-listed/holed.img, written through the ntfs-3g driver: files whose
//      runs outgrew their records (their $FILE_NAME moved out), one of them
//      deleted, a file with many long hard links.
//   Y: ntfs/fragmented.img, written through the ntfs-3g library: the folder
//      `fill` and the file `frag/fragmented.bin` keep their names elsewhere.
//   W: ntfs-listed/ties.img, written through the ntfs-3g driver: a file whose
//      longest names, all of one length, lie in extension records, in two
//      folders.
// Sleuth Kit's listing (fls -r -p) is the truth for the paths and deleted marks,
// the manifests for sizes and contents.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ExtensionNames.h"
#include "FileInfoReader.h"
#include "Fixtures.h"
#include "MftIterator.h"
#include "NtfsVolume.h"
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

// The names the deep scan's pairing gives the table's records with attribute
// lists, fed to it in the table's order or the reverse: by record number.
std::map<uint64_t, NtfsFileInfo> PairedNames(char drive, bool backwards) {
    std::map<uint64_t, NtfsFileInfo> names;
    CNtfsVolume volume;
    if (!volume.Open(drive, true)) return names;
    const CNtfsBootSector& g = volume.BootSector();
    std::vector<std::pair<uint64_t, std::vector<uint8_t>>> records;
    CMftIterator mft(&volume);
    uint64_t first = 0, count = 0;
    bool readable = false;
    for (bool more = mft.FirstRange(&first, &count, &readable); more; more = mft.NextRange(&first, &count, &readable)) {
        for (uint64_t i = 0; readable && i < count; ++i) {
            const uint8_t* bytes = volume.MapRange((first + i) << g.recordShift, g.recordSize);
            if (bytes) records.emplace_back(first + i, std::vector<uint8_t>(bytes, bytes + g.recordSize));
            volume.TrimCache(CVolumeDevice::kCachedBlocks);
        }
    }
    if (backwards) std::reverse(records.begin(), records.end());
    CExtensionNames pairing;
    for (auto& [position, bytes] : records) {
        NtfsScanRow row{};
        switch (CFileInfoReader::Read(bytes.data(), uint32_t(bytes.size()), position, g, &row)) {
        case CFileInfoReader::kListed:
            pairing.AddBase(row, position, row.info.recordNumber);
            break;
        case CFileInfoReader::kExtension:
            pairing.AddExtension(row, row.info.recordNumber);
            break;
        default:
            break;
        }
    }
    pairing.Flush([&](const NtfsFileInfo& info, uint16_t, uint64_t, uint64_t id) { names[id] = info; });
    return names;
}

// A file whose longest names are links of one length in extension records has
// one row, in the same folder under the same name after either scan, whichever
// order the deep scan meets the records in: the longest name in the extension
// record of the lowest number, the first of that record's order.
TEST(NtfsScanListed, LinksOfOneLengthGiveBothScansTheSameName) {
    const char drive = 'W';
    const uint64_t record = std::stoull(fixtures::ReadTable("ntfs-listed/ties.tsv").Find("path", "left/base.txt", "record"));
    // Every name the file has, as Sleuth Kit lists them.
    std::vector<std::wstring> names;
    for (const FlsEntry& e : FlsEntries("ntfs-listed/ties.fls.tsv", drive))
        if (e.record == record) names.push_back(e.path);
    ASSERT_GE(names.size(), 20u);
    size_t longest = 0;
    for (const std::wstring& path : names) longest = std::max(longest, LeafLength(path));

    std::wstring shown[2];
    for (bool deep : {false, true}) {
        SCOPED_TRACE(deep ? "deep" : "quick");
        Recorder r;
        ASSERT_TRUE(r.Scan(drive, deep));
        for (const auto& [path, found] : ListTree(drive)) {
            if (found.id != record) continue;
            EXPECT_TRUE(shown[deep].empty()) << "a second row: " << Narrow(path);
            shown[deep] = path;
        }
        ASSERT_FALSE(shown[deep].empty());
        EXPECT_NE(std::find(names.begin(), names.end(), shown[deep]), names.end()) << Narrow(shown[deep]);
        EXPECT_EQ(LeafLength(shown[deep]), longest);
    }
    EXPECT_EQ(Narrow(shown[true]), Narrow(shown[false]));
    // Its folder: the parent reference the quick scan's row carries.
    const std::wstring folder = shown[false].substr(0, shown[false].rfind(L'\\'));
    const uint64_t folderRecord = std::stoull(
        fixtures::ReadTable("ntfs-listed/ties.tsv").Find("path", Narrow(folder.substr(3)), "record"));
    for (bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "paired backwards" : "paired forwards");
        const auto paired = PairedNames(drive, backwards);
        const auto found = paired.find(record);
        ASSERT_NE(found, paired.end());
        EXPECT_EQ(Narrow(found->second.name), Narrow(shown[false].substr(shown[false].rfind(L'\\') + 1)));
        EXPECT_EQ(found->second.parentReference & 0xFFFFFFFFFFFFull, folderRecord);
    }
}

}  // namespace
