// The whole road on a real NTFS volume, as the program walks it: a quick or deep
// scan, the folders listed from the root, then every file and every folder the
// listing shows recovered by its row's record. Each recovered file must equal
// the manifest (deleted files, a Chinese folder and names outside code page 936
// included), and the volume image must come out of it byte for byte the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "Fixtures.h"
#include "RecoverSupport.h"
#include "Sha256.h"
#include "platform/Platform.h"

using namespace recovertest;

namespace {

constexpr char kRoad = 'Y';  // ntfs/road.img
constexpr uint64_t kRoot = 5;
const char kImage[] = "ntfs/road.img";
const char kManifest[] = "ntfs/road.tsv";

uint64_t U64(const std::string& s) { return std::strtoull(s.c_str(), nullptr, 0); }

struct Truth {
    std::wstring path;  // "中文目录/sub/deep.bin"
    std::wstring name;
    bool isDir = false, deleted = false;
    std::string sha256;
    uint64_t modified = 0, accessed = 0;
    uint32_t attributes = 0;
};

std::vector<Truth> Manifest() {
    std::vector<Truth> truth;
    for (const auto& c : fixtures::ReadTable(kManifest).rows) {
        Truth t;
        t.path = platform::Utf8ToWide(c[0]);
        t.name = platform::Utf8ToWide(c[1]);
        t.isDir = c[5] == "folder";
        t.sha256 = c[7];
        t.modified = U64(c[9]);
        t.accessed = U64(c[10]);
        t.attributes = static_cast<uint32_t>(U64(c[11]));
        t.deleted = c[13] == "1";
        truth.push_back(t);
    }
    return truth;
}

std::string ImageSha256() {
    FILE* f = std::fopen(fixtures::Path(kImage).c_str(), "rb");
    if (!f) return "unreadable";
    fixtures::Sha256 hash;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) hash.Update(buffer, n);
    std::fclose(f);
    return hash.HexDigest();
}

bool NoStep(uint32_t, uint32_t, void*) { return true; }

bool Scan(bool deep) {
    return ScanNtfsVolume(
        kRoad, [](uint32_t, uint32_t, uint32_t, void*) {}, NoStep, [](void*) {}, nullptr, deep);
}

struct Listed {
    uint64_t record = 0;
    bool isDir = false;
    int isDeleted = 0;
};

// Every row reached from the root by listing folders, by path from the root
// ('/' between names). Each folder id is listed once.
std::map<std::wstring, Listed> Walk() {
    std::map<std::wstring, Listed> found;
    std::set<uint64_t> listed{kRoot};
    std::vector<std::pair<uint64_t, std::wstring>> pending{{kRoot, L""}};
    while (!pending.empty()) {
        const auto [id, prefix] = pending.back();
        pending.pop_back();
        std::vector<FileRow*> rows;
        ListFolder(
            kRoad, static_cast<uint32_t>(id), static_cast<uint32_t>(id >> 32), [](int, int, void*) {},
            [](const FileRow* row, int, bool, void* user) {
                static_cast<std::vector<FileRow*>*>(user)->push_back(CopyFileRow(row));
                return true;
            },
            [](void*) {}, 0, nullptr, false, &rows);
        for (FileRow* row : rows) {
            const std::wstring path = prefix + row->fn;
            found[path] = Listed{row->record, row->isDir != 0, row->isDeleted};
            if (row->isDir && listed.insert(row->id).second) pending.push_back({row->id, path + L"/"});
            FreeFileRow(row);
        }
    }
    return found;
}

struct Outcome {
    std::vector<std::wstring> announced;
    int exists = 0;
};

bool RecoverRecord(uint64_t record, const std::wstring& out, Outcome* run) {
    return RecoverEntry(
        kRoad, true, static_cast<uint32_t>(record), static_cast<uint32_t>(record >> 32), out.c_str(), nullptr,
        [](const wchar_t* path, const wchar_t*, uint32_t, uint32_t, void* user) {
            static_cast<Outcome*>(user)->announced.push_back(path);
            return true;
        },
        nullptr, nullptr,
        [](const wchar_t*, int, int* answer, void* user) {
            ++static_cast<Outcome*>(user)->exists;
            *answer = 0;  // replace
        },
        run);
}

std::wstring Backslashed(std::wstring path) {
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    return path;
}

std::string ShaOf(const std::wstring& path) {
    std::string bytes;
    return ReadOutput(path, &bytes) ? Sha256Of(bytes) : "missing";
}

}  // namespace

TEST(NtfsRoad, ScanListAndRecoverEveryFileAndFolder) {
    const std::string imageBefore = ImageSha256();
    const std::vector<Truth> truth = Manifest();
    ASSERT_EQ(truth.size(), 16u);

    for (const bool deep : {false, true}) {
        SCOPED_TRACE(deep ? "deep scan" : "quick scan");
        ASSERT_TRUE(Scan(deep));
        const std::map<std::wstring, Listed> listing = Walk();

        const std::wstring files = OutputFolder(deep ? "road-deep-files" : "road-quick-files");
        for (const Truth& t : truth) {
            SCOPED_TRACE(Narrow(t.path));
            const auto row = listing.find(t.path);
            ASSERT_NE(row, listing.end());
            EXPECT_EQ(row->second.isDir, t.isDir);
            EXPECT_EQ(row->second.isDeleted == 1, t.deleted);
            if (t.isDir) continue;

            Outcome run;
            EXPECT_TRUE(RecoverRecord(row->second.record, files, &run));
            ASSERT_EQ(run.announced, std::vector<std::wstring>{Join(files, t.name)});
            // Times before the bytes: reading the copy moves its access time. The
            // creation time is left out: Wine on a Linux folder cannot keep one.
            const OutputInfo info = Inspect(run.announced[0]);
            if (!t.deleted) {  // the manifest knows the times and flags of live files only
                EXPECT_EQ(info.modified, t.modified);
                EXPECT_EQ(info.accessed, t.accessed);
#ifdef _WIN32
                EXPECT_EQ(info.attributes & 0x07u, t.attributes & 0x07u);
#else
                EXPECT_EQ(info.readOnly, (t.attributes & 0x01u) != 0);
#endif
            }
            EXPECT_EQ(ShaOf(run.announced[0]), t.sha256);
        }

        // Each folder into an empty output folder: the folder itself, everything
        // below it (deleted entries too), and nothing else.
        for (const Truth& folder : truth) {
            if (!folder.isDir) continue;
            SCOPED_TRACE(Narrow(folder.path));
            const auto row = listing.find(folder.path);
            ASSERT_NE(row, listing.end());
            const std::wstring out = OutputFolder(deep ? "road-deep-folder" : "road-quick-folder");
            Outcome run;
            EXPECT_TRUE(RecoverRecord(row->second.record, out, &run));
            EXPECT_EQ(run.exists, 0);
            const std::wstring under = folder.path + L"/";
            size_t expected = 0;
            for (const Truth& t : truth) {
                if (t.isDir || t.path.compare(0, under.size(), under) != 0) continue;
                ++expected;
                const std::wstring at = Join(Join(out, folder.name), Backslashed(t.path.substr(under.size())));
                EXPECT_EQ(ShaOf(at), t.sha256) << Narrow(t.path);
            }
            EXPECT_EQ(run.announced.size(), expected);
        }
    }
    EXPECT_EQ(ImageSha256(), imageBefore);
}
