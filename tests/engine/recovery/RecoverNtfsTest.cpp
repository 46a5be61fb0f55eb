// NTFS recovery on volumes made by mkntfs and the ntfs-3g library: every live
// file of the manifest and the folder holding them, a FILE record whose magic
// was patched away among its siblings, the lost-files folder, and the copy into
// memory bounded by the row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "CatalogueText.h"
#include "Fixtures.h"
#include "NtfsVolume.h"
#include "RecoverSupport.h"
#include "ScanTable.h"
#include "Watchdog.h"
#include "platform/Platform.h"

using namespace recovertest;

namespace {

constexpr char kNtfs = 'Y';  // ntfs/main.img, or its copy with one record's magic patched
constexpr uint64_t kRoot = 5;

struct NtfsItem {
    std::wstring path, name;
    uint64_t number = 0, parent = 0, size = 0, created = 0, modified = 0, accessed = 0, position = 0;
    std::string sha256;
    bool isDir = false, deleted = false;
    uint32_t attributes = 0;
};

uint64_t U64(const std::string& s) { return std::strtoull(s.c_str(), nullptr, 0); }

// The manifest's entries as a quick scan records them (record = FILE record
// position), plus orphans whose parent is gone.
std::vector<NtfsItem> NtfsCatalogue(const std::vector<std::pair<uint64_t, uint64_t>>& orphans = {},
                                    uint64_t shrinkRecord = 0, uint64_t shrunkSize = 0) {
    CNtfsVolume* volume = GetNtfsVolume(kNtfs, false);
    EXPECT_NE(volume, nullptr);
    if (!volume) return {};
    const fixtures::Table t = fixtures::ReadTable("ntfs/main.tsv");
    std::vector<NtfsItem> items;
    for (const auto& c : t.rows) {
        NtfsItem it;
        it.path = platform::Utf8ToWide(c[0]);
        it.name = platform::Utf8ToWide(c[1]);
        it.number = U64(c[2]);
        it.parent = U64(c[4]);
        it.isDir = c[5] == "folder";
        it.size = U64(c[6]);
        it.sha256 = c[7];
        it.created = U64(c[8]);
        it.modified = U64(c[9]);
        it.accessed = U64(c[10]);
        it.attributes = static_cast<uint32_t>(U64(c[11]));
        it.deleted = c[13] == "1";
        it.position = volume->RecordPosition(it.number);
        items.push_back(it);
    }
    CScanTable scan;
    scan.SetDrive(kNtfs);
    scan.DropTable();
    scan.BeginInsert();
    for (const NtfsItem& it : items)
        scan.InsertRow(it.name.c_str(), it.number == shrinkRecord ? shrunkSize : it.size, it.created, it.modified,
                       it.accessed, it.attributes | (it.isDir ? 0x10000000u : 0), it.number, it.parent, it.deleted,
                       it.isDir, it.position, 0);
    for (const auto& o : orphans) {
        const NtfsItem* source = nullptr;
        for (const NtfsItem& it : items)
            if (it.number == o.first) source = &it;
        scan.InsertRow(source->name.c_str(), source->size, 0, 0, 0, 0x20, 100000 + o.first, o.second, false, false,
                       source->position, 0);
    }
    scan.CommitInsert();
    scan.GatherLostFiles(kRoot);
    scan.FinishFolderTree(kRoot);
    return items;
}

const NtfsItem& FindNtfs(const std::vector<NtfsItem>& items, const std::wstring& path) {
    for (const NtfsItem& it : items)
        if (it.path == path) return it;
    ADD_FAILURE() << Narrow(path);
    static const NtfsItem none;
    return none;
}

bool RecoverNtfs(uint64_t position, const std::wstring& out, Recording* r) {
    return RecoverEntry(
        kNtfs, true, static_cast<uint32_t>(position), static_cast<uint32_t>(position >> 32), out.c_str(), nullptr,
        [](const wchar_t* path, const wchar_t*, uint32_t, uint32_t, void* user) {
            static_cast<Recording*>(user)->announced.push_back(path);
            return true;
        },
        nullptr, [](void* user) { static_cast<Recording*>(user)->events.push_back("done"); },
        [](const wchar_t*, int, int*, void*) {}, r);
}

std::string ShaOf(const std::wstring& path) {
    std::string bytes;
    return ReadOutput(path, &bytes) ? Sha256Of(bytes) : "missing";
}

}  // namespace

TEST(NtfsRecovery, EveryLiveFileEqualsTheManifest) {
    const std::vector<NtfsItem> items = NtfsCatalogue();
    ASSERT_FALSE(items.empty());
    const std::wstring out = OutputFolder("ntfs-every-file");
    for (const NtfsItem& it : items) {
        if (it.isDir || it.deleted) continue;
        SCOPED_TRACE(Narrow(it.path));
        Recording r;
        EXPECT_TRUE(RecoverNtfs(it.position, out, &r));
        ASSERT_EQ(r.announced.size(), 1u);
        EXPECT_EQ(r.events, std::vector<std::string>{"done"});
        const OutputInfo info = Inspect(r.announced[0]);
        EXPECT_EQ(info.modified, it.modified);
        EXPECT_EQ(info.accessed, it.accessed);
#ifdef _WIN32
        EXPECT_EQ(info.attributes & 0x07u, it.attributes & 0x07u);
#endif
        EXPECT_EQ(ShaOf(r.announced[0]), it.sha256);
    }
}

TEST(NtfsRecovery, FolderWithEverythingBelowIt) {
    const std::vector<NtfsItem> items = NtfsCatalogue();
    const std::wstring out = OutputFolder("ntfs-folder");
    Recording r;
    EXPECT_TRUE(RecoverNtfs(FindNtfs(items, L"docs").position, out, &r));
    for (const NtfsItem& it : items) {
        if (it.isDir || it.deleted || it.parent != 64) continue;
        EXPECT_NE(std::find(r.announced.begin(), r.announced.end(), Join(Join(out, L"docs"), it.name)),
                  r.announced.end())
            << Narrow(it.name);
        EXPECT_EQ(ShaOf(Join(Join(out, L"docs"), it.name)), it.sha256) << Narrow(it.name);
    }
}

// The callbacks' answers, as FAT32 recovery takes them: what "exists" answers,
// a refused file, and a refused progress that stops the whole recovery.
TEST(NtfsRecovery, ExistsAnswers) {
    const std::vector<NtfsItem> items = NtfsCatalogue();
    const NtfsItem& file = FindNtfs(items, L"docs/oddsize.bin");
    struct Case {
        int answer;
        bool replaced;
    } cases[] = {{0, true}, {1, false}, {2, true}, {-1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const std::wstring out = OutputFolder("ntfs-exists-file");
        WriteOutput(Join(out, L"oddsize.bin"), "older contents");
        Recording r;
        r.existsAnswer = c.answer;
        r = Recover(file.position, out, r, true, kNtfs, true);
        EXPECT_EQ(r.result, c.replaced);
        ASSERT_GE(r.events.size(), 3u);
        EXPECT_EQ(r.events[1], "file oddsize.bin");
        EXPECT_EQ(r.events[2], "exists oddsize.bin 0 0");
        EXPECT_EQ(r.events.back() == "done", c.replaced);
        EXPECT_EQ(ShaOf(Join(out, L"oddsize.bin")), c.replaced ? file.sha256 : Sha256Of("older contents"));
    }
}

TEST(NtfsRecovery, ProgressRefusedInTheSecondFileStopsEverything) {
    const std::vector<NtfsItem> items = NtfsCatalogue();
    size_t children = 0;
    for (const NtfsItem& it : items) children += !it.deleted && it.parent == 64;
    ASSERT_GE(children, 4u);
    const std::wstring out = OutputFolder("ntfs-stop");
    Recording r;
    r.refuseProgressOfFile = 2;
    r = Recover(FindNtfs(items, L"docs").position, out, r, true, kNtfs, true);
    EXPECT_EQ(g_bStopRecovery, 1);
    EXPECT_EQ(r.files, 2);
    // The file stopped in keeps what it got; no later child appears.
    EXPECT_EQ(NamesIn(Join(out, L"docs")).size(), 2u);
    EXPECT_EQ(std::count(r.events.begin(), r.events.end(), std::string("done")), 2);
}

TEST(NtfsRecovery, RefusedFileIsSkippedAndItsSiblingsFollow) {
    const std::vector<NtfsItem> items = NtfsCatalogue();
    const std::wstring out = OutputFolder("ntfs-refuse-file");
    Recording r;
    r.refuseFile = true;
    r = Recover(FindNtfs(items, L"docs").position, out, r, true, kNtfs, true);
    EXPECT_TRUE(r.result);
    EXPECT_EQ(g_bStopRecovery, 0);
    EXPECT_GE(r.files, 4);
    EXPECT_TRUE(NamesIn(Join(out, L"docs")).empty());
}

TEST(NtfsRecovery, LostFilesFolder) {
    const std::vector<NtfsItem> items = NtfsCatalogue({{65, 999999}});
    CScanTable table(kNtfs);
    const int64_t record = table.Database().ExecScalar(
        table.Sql("select record from [%c] where fn=?"), {SqlValue::Str(platform::WideToUtf8(kLostFilesFolderName))});
    ASSERT_GT(record, 0);
    const std::wstring out = OutputFolder("ntfs-lost");
    Recording r;
    EXPECT_TRUE(RecoverNtfs(static_cast<uint64_t>(record), out, &r));
    EXPECT_EQ(NamesIn(Join(out, kLostFilesFolderName)), std::vector<std::wstring>{L"resident100.txt"});
    EXPECT_EQ(ShaOf(Join(Join(out, kLostFilesFolderName), L"resident100.txt")),
              FindNtfs(items, L"docs/resident100.txt").sha256);
}

// A recovery given no destination folder writes nothing anywhere.
TEST(NtfsRecovery, NullOrEmptyDestinationWritesNothing) {
    const std::vector<NtfsItem> items = NtfsCatalogue({{65, 999999}});
    CScanTable table(kNtfs);
    const int64_t lost = table.Database().ExecScalar(
        table.Sql("select record from [%c] where fn=?"), {SqlValue::Str(platform::WideToUtf8(kLostFilesFolderName))});
    ASSERT_GT(lost, 0);
    ExpectRefusedWithoutDestination("no-destination-ntfs",
                                    {{FindNtfs(items, L"docs/oddsize.bin").position, L"oddsize.bin"},
                                     {FindNtfs(items, L"docs").position, L"docs"},
                                     {static_cast<uint64_t>(lost), kLostFilesFolderName}},
                                    kNtfs, true);
}

TEST(NtfsRecovery, ReadEntryDataIsBoundedByTheRow) {
    const std::vector<NtfsItem> plain = NtfsCatalogue();
    const NtfsItem& file = FindNtfs(plain, L"docs/oddsize.bin");
    std::vector<uint8_t> whole(file.size);
    void* buffer = whole.data();
    ASSERT_EQ(ReadEntryData(kNtfs, true, static_cast<uint32_t>(file.position), 0, &buffer), file.size);
    EXPECT_EQ(Sha256Of(std::string(whole.begin(), whole.end())), file.sha256);

    struct Case {
        uint64_t rowSize;
        uint32_t copied;
    } cases[] = {{1000, 1000}, {1, 1}, {0x100000000ull, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rowSize);
        NtfsCatalogue({}, file.number, c.rowSize);
        // Exactly what a caller sizing its memory by the row allocates.
        std::vector<uint8_t> memory(c.copied ? c.copied : 1);
        void* p = memory.data();
        EXPECT_EQ(ReadEntryData(kNtfs, true, static_cast<uint32_t>(file.position), 0, &p), c.copied);
        if (c.copied) {
            EXPECT_TRUE(std::equal(memory.begin(), memory.end(), whole.begin()));
        }
    }
}

// Run with Y mapped to the copy of main.img whose record of docs/crosses510.bin
// lost its "FILE" magic.
TEST(NtfsPatched, UnreadableChildLeavesItsSiblings) {
    const std::vector<NtfsItem> items = NtfsCatalogue();
    const std::wstring out = OutputFolder("ntfs-patched");
    SetLastErrorCode(0);
    Recording r;
    // The folder's result carries its child's failure.
    EXPECT_FALSE(RecoverNtfs(FindNtfs(items, L"docs").position, out, &r));
    EXPECT_EQ(GetEngineError(), ENGINE_ERR_READ_RECORD);
    const std::wstring docs = Join(out, L"docs");
    for (const NtfsItem& it : items) {
        if (it.isDir || it.deleted || it.parent != 64) continue;
        SCOPED_TRACE(Narrow(it.name));
        EXPECT_EQ(ShaOf(Join(docs, it.name)), it.name == L"crosses510.bin" ? "missing" : it.sha256);
    }
}

// Run with Y mapped to the copy of main.img whose $DATA sizes of $MFT, of
// docs/nonresident.bin and of the deleted docs/deleted.bin claim 1 TiB more than
// their runs map: each recovers the bytes its runs map and is reported damaged.
TEST(NtfsDamaged, SizesTheRunsDoNotBackRecoverOnlyTheMappedBytes) {
    const std::vector<NtfsItem> items = NtfsCatalogue();
    CNtfsVolume* volume = GetNtfsVolume(kNtfs, false);
    ASSERT_NE(volume, nullptr);
    const uint64_t cluster = volume->BootSector().clusterSize;
    const NtfsItem& live = FindNtfs(items, L"docs/nonresident.bin");
    const NtfsItem& gone = FindNtfs(items, L"docs/deleted.bin");
    ASSERT_TRUE(gone.deleted);
    std::ifstream image(fixtures::Path("recover/ntfs-bigsize.img"), std::ios::binary | std::ios::ate);
    const uint64_t imageSize = static_cast<uint64_t>(image.tellg());
    struct Case {
        const char* what;
        uint64_t position;
        std::wstring name;
        uint64_t mapped;  // the most the runs can give
        const NtfsItem* truth;
    } cases[] = {
        {"live", live.position, L"nonresident.bin", (live.size + cluster - 1) / cluster * cluster, &live},
        {"deleted", gone.position, L"deleted.bin", (gone.size + cluster - 1) / cluster * cluster, &gone},
        {"$MFT", volume->RecordPosition(0), L"$MFT", imageSize, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring out = OutputFolder("ntfs-bigsize");
        SetLastErrorCode(0);
        Recording r;
        r.byteCap = imageSize;
        r = Recover(c.position, out, r, true, kNtfs, true);
        EXPECT_FALSE(r.capped) << "wrote more than the volume holds";
        EXPECT_FALSE(r.result);
        EXPECT_EQ(GetEngineError(), ENGINE_ERR_DAMAGED_DATA);
        std::string bytes;
        ASSERT_TRUE(ReadOutput(Join(out, c.name), &bytes));
        EXPECT_LE(bytes.size(), c.mapped);
        if (c.truth) {
            ASSERT_GE(bytes.size(), c.truth->size);
            EXPECT_EQ(Sha256Of(bytes.substr(0, c.truth->size)), c.truth->sha256);
        } else {
            EXPECT_EQ(bytes.compare(0, 4, "FILE"), 0);
        }
    }
    // A sound file of the same volume is no damage.
    SetLastErrorCode(0);
    Recording sound;
    sound = Recover(FindNtfs(items, L"docs/oddsize.bin").position, OutputFolder("ntfs-bigsize"), sound, true,
                    kNtfs, true);
    EXPECT_TRUE(sound.result);
    EXPECT_EQ(GetEngineError(), 0);
}

#if GTEST_HAS_DEATH_TEST && defined(__linux__)
// Run with Y mapped to the copy of main.img whose docs/nonresident.bin has its
// $DATA in two pieces of damaged VCNs (recover/ntfs-pieces.img: a first piece
// ending at VCN all ones with 100 bytes allocated and no runs, a second at VCNs
// 5-9). Recovering the file, its folder, or the whole volume after a quick or a
// deep scan must end: each recovery runs first in a child process bounded in
// time and memory, and only once it is known to end, here, where its output is
// checked. The file's runs map nothing: it comes out empty and is reported
// damaged; its siblings come out whole.
void NoStart(uint32_t, uint32_t, uint32_t, void*) {}
bool NoStep(uint32_t, uint32_t, void*) { return true; }
void NoDone(void*) {}
void NoListStart(int, int, void*) {}
bool ListedRow(const FileRow* row, int, bool, void* user) {
    static_cast<std::vector<uint64_t>*>(user)->push_back(row->record);
    return true;
}

// The one file of that name below a folder, at any depth.
std::wstring FindBelow(const std::wstring& folder, const std::wstring& name) {
    for (const std::wstring& n : NamesIn(folder)) {
        const std::wstring path = Join(folder, n);
        if (n == name) return path;
        if (IsFolder(path)) {
            const std::wstring found = FindBelow(path, name);
            if (!found.empty()) return found;
        }
    }
    return L"";
}

TEST(NtfsPieces, DamagedPiecesEndTheMergeAndRecoverTheMappedBytes) {
    CNtfsVolume* volume = GetNtfsVolume(kNtfs, false);
    ASSERT_NE(volume, nullptr);
    enum Catalogue { kManifest, kQuickScan, kDeepScan };
    struct Case {
        const char* what;
        Catalogue catalogue;
        const wchar_t* path;  // of the entry recovered (after a scan: the root's entries)
    } cases[] = {
        {"the file", kManifest, L"docs/nonresident.bin"},
        {"its folder", kManifest, L"docs"},
        {"the whole volume after a quick scan", kQuickScan, L""},
        {"the whole volume after a deep scan", kDeepScan, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<NtfsItem> items = NtfsCatalogue();
        const NtfsItem& file = FindNtfs(items, L"docs/nonresident.bin");
        // What is recovered: the entry, or (as the user recovers a whole volume)
        // every entry of the scanned root folder.
        std::vector<uint64_t> positions;
        if (c.catalogue == kManifest) {
            positions.push_back(FindNtfs(items, c.path).position);
        } else {
            // The scans list the record, as they list any record both readers accept.
            ASSERT_TRUE(ScanNtfsVolume(kNtfs, NoStart, NoStep, NoDone, nullptr, c.catalogue == kDeepScan));
            ListFolder(kNtfs, uint32_t(kRoot), 0, NoListStart, ListedRow, NoDone, 0, nullptr, false, &positions);
            ASSERT_GT(positions.size(), 2u);
        }
        const uint64_t position = positions.size() == 1 ? positions[0] : 0;
        const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
        const int parts = result->total_part_count();
        EXPECT_EXIT(
            {
                fixtures::StartWatchdog();
                const std::wstring out = OutputFolder("ntfs-pieces");
                for (uint64_t p : positions) Recover(p, out, Recording(), true, kNtfs, true);
                std::vector<uint8_t> memory(1 << 20);
                void* p = memory.data();
                ReadEntryData(kNtfs, true, uint32_t(file.position), uint32_t(file.position >> 32), &p);
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "")
            << "the recovery did not end";
        if (result->total_part_count() != parts) continue;  // it did not end: not again here

        const std::wstring out = OutputFolder("ntfs-pieces");
        SetLastErrorCode(0);
        Recording r;
        for (uint64_t p : positions) r = Recover(p, out, Recording(), true, kNtfs, true);
        // The pieces map nothing of it: nothing of it lies on the volume, and
        // no file of zeros stands for it.
        if (position == file.position) {
            EXPECT_FALSE(r.result);
            EXPECT_EQ(GetEngineError(), ENGINE_ERR_DATA_LOST);
        }
        EXPECT_EQ(FindBelow(out, L"nonresident.bin"), L"");
        if (position == file.position) continue;
        const std::wstring docs = FindBelow(out, L"docs");
        ASSERT_NE(docs, L"");
        for (const NtfsItem& it : items) {
            if (it.isDir || it.deleted || it.parent != 64 || it.name == L"nonresident.bin") continue;
            EXPECT_EQ(ShaOf(Join(docs, it.name)), it.sha256) << Narrow(it.name);
        }
    }
}
#endif
