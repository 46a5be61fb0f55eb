// FAT32 recovery on a volume made by mkfs.fat and mtools: every file and folder
// of the manifest recovered and compared, the callbacks and their order, the
// exists answers, a stop, names that must not leave the destination folder,
// folder cycles, a failing write and the bounded copy into memory.
#include <gtest/gtest.h>

#include <functional>

#include <cstring>
#include <fstream>
#include <map>

#include "CatalogueText.h"
#include "Fat32Recoverer.h"
#include "Fixtures.h"
#include "RecoveryLookups.h"
#include "RecoverSupport.h"
#include "ScanTable.h"
#include "Sha256.h"
#include "platform/Platform.h"

#ifndef _WIN32
#include <unistd.h>
#endif

using namespace recovertest;

namespace {

// The source volumes must come out of every test exactly as they went in.
class SourceUnchanged : public ::testing::Environment {
public:
    void SetUp() override {
        for (const char* image : kImages) m_before.push_back(ImageSha(image));
    }
    void TearDown() override {
        for (size_t i = 0; i < m_before.size(); ++i)
            EXPECT_EQ(ImageSha(kImages[i]), m_before[i]) << "the source image changed: " << kImages[i];
    }

private:
    static constexpr const char* kImages[] = {"recover/fat32.img", "ntfs/main.img", "recover/ntfs-patched.img"};
    static std::string ImageSha(const char* image) {
        std::ifstream in(fixtures::Path(image), std::ios::binary);
        fixtures::Sha256 hash;
        char buffer[1 << 16];
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0) hash.Update(buffer, static_cast<size_t>(in.gcount()));
        return hash.HexDigest();
    }
    std::vector<std::string> m_before;
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new SourceUnchanged);

// Names the tools wrote that no file may carry: the output keeps them inside.
std::wstring ExpectedName(const Item& item) {
    if (item.name == L"..\\evil.txt") return L".._evil.txt";
    if (item.name == L"a:bstream.txt") return L"a_bstream.txt";
    return item.name;
}

std::string FileSha(const std::wstring& path) {
    std::string bytes;
    if (!ReadOutput(path, &bytes)) return "missing";
    return Sha256Of(bytes);
}

}  // namespace

TEST(Fat32Recovery, EveryFileEqualsTheManifest) {
    const std::vector<Item> items = Catalogue();
    ASSERT_GE(items.size(), 14u);
    const std::wstring out = OutputFolder("every-file");
    for (const Item& it : items) {
        if (it.isDir) continue;
        SCOPED_TRACE(Narrow(it.path));
        const Recording r = Recover(it.record, out);
        EXPECT_TRUE(r.result);
        const std::wstring path = Join(out, ExpectedName(it));
        ASSERT_EQ(r.announced, std::vector<std::wstring>{path});
        // Times before reading, which may move the access time.
        const OutputInfo info = Inspect(path);
        ASSERT_TRUE(info.exists);
        EXPECT_EQ(info.modified, it.modified);
        EXPECT_EQ(info.accessed, it.accessed);
#ifdef _WIN32
        // Wine 8 on ext4 keeps no creation time (it reports the write time), so
        // the created value cannot be read back here; the attributes can (Wine
        // shows every name that starts with '.' as hidden, as Unix does).
        const uint32_t shown = ExpectedName(it)[0] == L'.' ? 0x25u : 0x27u;
        EXPECT_EQ(info.attributes & shown, it.attributes & shown);
#endif
        EXPECT_EQ(info.readOnly, (it.attributes & 1) != 0);
        EXPECT_EQ(FileSha(path), it.sha256);
        ASSERT_GE(r.events.size(), 3u);
        EXPECT_EQ(r.events.front(), "start 1");
        EXPECT_EQ(r.events[1], "file " + Narrow(ExpectedName(it)));
        EXPECT_EQ(r.events.back(), "done");
        // A progress per run of clusters, at most 512 KiB: each file lies in one piece.
        EXPECT_EQ(r.events.size(), 3 + (it.size + 0x7FFFF) / 0x80000);
    }
    // Everything landed in the folder itself, under exactly these names.
    std::vector<std::wstring> expected;
    for (const Item& it : items)
        if (!it.isDir) expected.push_back(ExpectedName(it));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(NamesIn(out), expected);
}

TEST(Fat32Recovery, FolderWithEverythingBelowIt) {
    const std::vector<Item> items = Catalogue();
    const std::wstring out = OutputFolder("folder");
    const Recording r = Recover(Find(items, L"/docs").record, out);
    EXPECT_TRUE(r.result);
    EXPECT_EQ(r.events.front(), "start 6");
    EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "done"), 6);
    for (const Item& it : items) {
        if (it.isDir || it.path.compare(0, 6, L"/docs/") != 0) continue;
        std::wstring path = out + it.path;
        std::replace(path.begin(), path.end(), L'/', L'\\');
        EXPECT_EQ(FileSha(path), it.sha256) << Narrow(it.path);
    }
    EXPECT_EQ(NamesIn(Join(out, L"docs")),
              (std::vector<std::wstring>{L"a.txt", L"b.bin", L"c.bin", L"hidden.sys", L"readonly.txt", L"sub"}));
}

TEST(Fat32Recovery, ExistsAnswers) {
    const std::vector<Item> items = Catalogue();
    const Item& a = Find(items, L"/docs/a.txt");
    struct Case {
        int answer;
        bool replaced;
    } cases[] = {{0, true}, {1, false}, {2, true}, {-1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const std::wstring out = OutputFolder("exists-file");
        WriteOutput(Join(out, L"a.txt"), "older contents");
        Recording r;
        r.existsAnswer = c.answer;
        r = Recover(a.record, out, r);
        EXPECT_EQ(r.result, c.replaced);
        std::vector<std::string> expected{"start 1", "file a.txt", "exists a.txt 0 0"};
        if (c.replaced) expected.insert(expected.end(), {"progress 100", "done"});
        EXPECT_EQ(r.events, expected);
        EXPECT_EQ(FileSha(Join(out, L"a.txt")), c.replaced ? a.sha256 : Sha256Of("older contents"));
    }
}

TEST(Fat32Recovery, ExistingFolderReusedOrSkipped) {
    const std::vector<Item> items = Catalogue();
    struct Case {
        int answer;
        bool childrenWritten;
    } cases[] = {{0, true}, {1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const std::wstring out = OutputFolder("exists-folder");
        const std::wstring sub = Join(out, L"sub");
        ASSERT_TRUE(platform::CreateFolder(sub));
        Recording r;
        r.existsAnswer = c.answer;
        r = Recover(Find(items, L"/docs/sub").record, out, r);
        EXPECT_EQ(r.result, c.childrenWritten);
        EXPECT_EQ(r.events[1], "exists sub 0 0");
        EXPECT_EQ(NamesIn(sub), c.childrenWritten ? std::vector<std::wstring>{L"deep.bin"} : std::vector<std::wstring>{});
    }
}

TEST(Fat32Recovery, ProgressRefusedInTheSecondOfFiveFilesStopsEverything) {
    const std::vector<Item> items = Catalogue();
    const std::wstring out = OutputFolder("stop");
    Recording r;
    r.refuseProgressOfFile = 2;
    r = Recover(Find(items, L"/docs").record, out, r);
    // b.bin's six clusters lie in one run: one chunk, refused after it was written.
    EXPECT_EQ(r.events, (std::vector<std::string>{"start 6", "file a.txt", "progress 100", "done", "file b.bin",
                                                  "progress 2577", "done"}));
    EXPECT_EQ(g_bStopRecovery, 1);
    // The stopped file keeps what was written; the later files and the sub-folder never appear.
    EXPECT_EQ(NamesIn(Join(out, L"docs")), (std::vector<std::wstring>{L"a.txt", L"b.bin"}));
    std::string bytes;
    ASSERT_TRUE(ReadOutput(Join(Join(out, L"docs"), L"b.bin"), &bytes));
    EXPECT_EQ(bytes.size(), 2577u);
}

TEST(Fat32Recovery, RefusedFileIsSkippedAndItsSiblingsFollow) {
    const std::vector<Item> items = Catalogue();
    const std::wstring out = OutputFolder("refuse-file");
    Recording r;
    r.refuseFile = true;
    r = Recover(Find(items, L"/docs/sub").record, out, r);
    EXPECT_TRUE(r.result);
    EXPECT_EQ(r.events, (std::vector<std::string>{"start 1", "file deep.bin"}));
    EXPECT_TRUE(NamesIn(Join(out, L"sub")).empty());
}

TEST(Fat32Recovery, NamesNeverLeaveTheDestination) {
    std::vector<ExtraRow> rows;
    const uint32_t folder = 5000;
    rows.push_back({L"names", folder, kRootCluster, 0, 0x10});
    struct Case {
        std::wstring name;
        uint32_t id;
        std::wstring written;
    } cases[] = {
        {L"", 0x1A2, L"0x01A2"},
        {L".", 0x1A3, L"0x01A3"},
        {L"..", 0x1A4, L"0x01A4"},
        {L"...", 0x1A5, L"0x01A5"},
        {L" . ", 0x1A6, L"0x01A6"},
        {L"..\\up.txt", 0x300, L".._up.txt"},
        {L"../up2.txt", 0x301, L".._up2.txt"},
        {L"c:\\root.txt", 0x302, L"c__root.txt"},
        {L"file.txt:stream", 0x303, L"file.txt_stream"},
        {L"w*?\"<>|z", 0x304, L"w______z"},
        {L"t\x01\x1f\x7f", 0x305, L"t___"},
        {L"CON", 0x306, L"_CON"},
        {L"nul.txt", 0x307, L"_nul.txt"},
        {L"Com1", 0x308, L"_Com1"},
        {L"COM10", 0x309, L"COM10"},
        {L"中文", 0x30A, L"中文"},
    };
    for (const Case& c : cases) rows.push_back({c.name, c.id, folder, 100, 0x20, 0});
    std::vector<Item> items = Catalogue(&rows);
    const uint32_t aCluster = Find(items, L"/docs/a.txt").firstCluster;
    // Every row reads a.txt's data.
    for (ExtraRow& row : rows) row.dataCluster = (row.attributes & 0x10) ? 0 : aCluster;
    items = Catalogue(&rows);

    const std::wstring out = OutputFolder("names");
    const Recording r = Recover(rows[0].record, out);
    EXPECT_TRUE(r.result);
    std::vector<std::wstring> expected;
    for (const Case& c : cases) expected.push_back(c.written);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(NamesIn(Join(out, L"names")), expected);
    EXPECT_EQ(NamesIn(out), std::vector<std::wstring>{L"names"});
    for (const Case& c : cases)
        EXPECT_EQ(FileSha(Join(Join(out, L"names"), c.written)), Find(items, L"/docs/a.txt").sha256)
            << Narrow(c.written);
}

// The files in the folders are the entry of /docs/a.txt under its own name in
// another folder (what a move leaves): that file, written whole.
TEST(Fat32Recovery, FolderCyclesEnd) {
    std::vector<ExtraRow> rows = {
        {L"self", 6000, 6000, 0, 0x10},     // a folder that is its own parent
        {L"a.txt", 6001, 6000, 100, 0x20},
        {L"A", 7000, kRootCluster, 0, 0x10},
        {L"B", 7001, 7000, 0, 0x10},
        {L"A", 7000, 7001, 0, 0x10},        // a second row of A, found below B
        {L"a.txt", 7002, 7001, 100, 0x20},
    };
    std::vector<Item> items = Catalogue(&rows);
    for (ExtraRow& row : rows) row.dataCluster = (row.attributes & 0x10) ? 0 : Find(items, L"/docs/a.txt").firstCluster;
    items = Catalogue(&rows);
    struct Case {
        size_t row;
        std::wstring folder;
        std::vector<std::wstring> names;
        std::string start;
    } cases[] = {
        {0, L"self", {L"a.txt"}, "start 1"},
        {2, L"A", {L"B"}, "start 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.folder));
        const std::wstring out = OutputFolder("cycles");
        const Recording r = Recover(rows[c.row].record, out);
        EXPECT_TRUE(r.result);
        EXPECT_EQ(r.events.front(), c.start);
        EXPECT_EQ(NamesIn(Join(out, c.folder)), c.names);
    }
    const std::wstring out = OutputFolder("cycles");
    Recover(rows[2].record, out);
    EXPECT_EQ(NamesIn(Join(Join(out, L"A"), L"B")), std::vector<std::wstring>{L"a.txt"});
}

// An orphan gathered in the lost-files folder (its folder unknown), the whole
// entry of a deleted file under its name (its data on the clusters of that
// file, which no later file took): that file, written whole. The whole entry
// of a live file under its name is that file under another entry (a move's
// old entry): written whole too. Under another name, or with stamps older
// than the file's, or another size, it is not shown to be that file: written
// with the bytes found there and flagged as damaged.
TEST(Fat32Recovery, LostFilesFolder) {
    struct Case {
        const wchar_t* dataOf;
        bool sameSize;
        bool sameStamps;
        bool sameName;
        int error;
    };
    for (const Case& c : {Case{L"/deleted.bin", true, true, true, 0},
                          Case{L"/deleted.bin", true, true, false, ENGINE_ERR_DAMAGED_DATA},
                          Case{L"/deleted.bin", true, false, true, ENGINE_ERR_DAMAGED_DATA},
                          Case{L"/docs/a.txt", true, true, true, 0},
                          Case{L"/docs/a.txt", true, true, false, ENGINE_ERR_DAMAGED_DATA},
                          Case{L"/docs/a.txt", true, false, true, ENGINE_ERR_DAMAGED_DATA},
                          Case{L"/docs/a.txt", false, true, true, ENGINE_ERR_DAMAGED_DATA}}) {
        SCOPED_TRACE(Narrow(c.dataOf) + (c.sameSize ? ", its size" : ", another size") +
                     (c.sameStamps ? ", its stamps" : ", older stamps") + (c.sameName ? ", its name" : ", another name"));
        const std::wstring path = c.dataOf;
        const std::wstring name = c.sameName ? path.substr(path.rfind(L'/') + 1) : L"orphan.bin";
        std::vector<ExtraRow> rows = {{name, 9000, 8888, 100, 0x20}};
        std::vector<Item> items = Catalogue(&rows);
        const Item& data = Find(items, c.dataOf);
        rows[0].dataCluster = data.firstCluster;
        rows[0].size = c.sameSize ? data.size : data.size - 1;
        rows[0].attributes = data.attributes;
        rows[0].created = c.sameStamps ? data.created : data.created - 10000000;
        rows[0].modified = data.modified;
        items = Catalogue(&rows);
        CScanTable table(kDrive);
        const int64_t record =
            table.Database().ExecScalar(table.Sql("select record from [%c] where fn=?"),
                                        {SqlValue::Str(platform::WideToUtf8(kLostFilesFolderName))});
        ASSERT_GT(record, 0);
        const std::wstring out = OutputFolder("lost");
        SetLastErrorCode(0);
        const Recording r = Recover(static_cast<uint64_t>(record), out);
        EXPECT_EQ(r.result, c.error == 0);
        EXPECT_EQ(GetEngineError(), c.error);
        EXPECT_EQ(r.events.front(), "start 1");
        EXPECT_EQ(NamesIn(Join(out, kLostFilesFolderName)), std::vector<std::wstring>{name});
        if (c.sameSize) {
            EXPECT_EQ(FileSha(Join(Join(out, kLostFilesFolderName), name)), Find(items, c.dataOf).sha256);
        }
    }
}

#ifndef _WIN32
// Windows refuses to replace a read-only file, and the POSIX writer does the
// same; Wine running as root lets the replacement through, so this runs natively.
TEST(Fat32Recovery, ReadOnlyOutputIsNotReplaced) {
    const std::vector<Item> items = Catalogue();
    const Item& ro = Find(items, L"/docs/readonly.txt");
    const std::wstring out = OutputFolder("read-only");
    EXPECT_TRUE(Recover(ro.record, out).result);
    SetLastErrorCode(0);
    const Recording again = Recover(ro.record, out);
    EXPECT_FALSE(again.result);
    EXPECT_EQ(GetEngineError(), ENGINE_ERR_CREATE_FILE);
    EXPECT_EQ(again.events, (std::vector<std::string>{"start 1", "file readonly.txt", "exists readonly.txt 0 0"}));
    EXPECT_EQ(FileSha(Join(out, L"readonly.txt")), ro.sha256);
}
#endif

// The last-error code each failure leaves, from a cleared code each time.
TEST(Fat32Recovery, LastErrorCodes) {
    const std::vector<Item> items = Catalogue();
    const std::wstring out = OutputFolder("last-error");
    WriteOutput(Join(out, L"docs"), "a file where the folder goes");
    CFat32Recoverer recoverer;
    struct Case {
        const char* what;
        std::function<bool()> call;
        int code;
    } cases[] = {
        {"a file in the folder's place", [&] { return Recover(Find(items, L"/docs").record, out).result; },
         ENGINE_ERR_CREATE_FOLDER},
        {"a file without a name", [&] { return recoverer.CreateOutputFile(nullptr, 0x20); }, ENGINE_ERR_NO_FILE_NAME},
        {"a folder without a name", [&] { return recoverer.CreateOutputFolder(nullptr); }, ENGINE_ERR_NO_FILE_NAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastErrorCode(0);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(GetEngineError(), c.code);
    }
    EXPECT_EQ(NamesIn(out), std::vector<std::wstring>{L"docs"});
    EXPECT_FALSE(IsFolder(Join(out, L"docs")));
}

TEST(Fat32Recovery, RefusedAtOnce) {
    const std::vector<Item> items = Catalogue();
    const std::wstring out = OutputFolder("refused");
    struct Case {
        uint64_t record;
        bool withExists;
        std::vector<std::string> events;
    } cases[] = {
        {Find(items, L"/docs/a.txt").record, false, {"start 1"}},
        {99999, true, {"start 0"}},
    };
    for (const Case& c : cases) {
        const Recording r = Recover(c.record, out, Recording(), c.withExists);
        EXPECT_FALSE(r.result);
        EXPECT_EQ(r.events, c.events);
    }
    EXPECT_TRUE(NamesIn(out).empty());
}

// A recovery given no destination folder writes nothing anywhere: not the entry
// point, and not the recoverer's own item functions called with such a folder.
TEST(Fat32Recovery, NullOrEmptyDestinationWritesNothing) {
    std::vector<ExtraRow> rows = {{L"orphan.bin", 9000, 8888, 100, 0x20}};
    std::vector<Item> items = Catalogue(&rows);
    rows[0].dataCluster = Find(items, L"/docs/a.txt").firstCluster;
    items = Catalogue(&rows);
    CScanTable table(kDrive);
    const int64_t lost = table.Database().ExecScalar(
        table.Sql("select record from [%c] where fn=?"), {SqlValue::Str(platform::WideToUtf8(kLostFilesFolderName))});
    ASSERT_GT(lost, 0);
    const std::vector<Target> targets = {{Find(items, L"/docs/a.txt").record, L"a.txt"},
                                         {Find(items, L"/docs").record, L"docs"},
                                         {static_cast<uint64_t>(lost), kLostFilesFolderName}};
    ExpectRefusedWithoutDestination("no-destination-fat32", targets, kDrive, false);

    const std::wstring scratch = OutputFolder("no-destination-items");
    const CurrentFolder here(scratch);
    for (const Target& t : targets) {
        FatEntryInfo entry;
        ASSERT_TRUE(QueryRowByRecord(kDrive, t.record, &entry));
        for (const wchar_t* destination : {static_cast<const wchar_t*>(nullptr), L""}) {
            SCOPED_TRACE(Narrow(t.name) + (destination ? " into \"\"" : " into null"));
            CFat32Recoverer recoverer;
            SetLastErrorCode(0);
            EXPECT_FALSE(recoverer.RecoverItem(&entry, destination));
            EXPECT_EQ(GetEngineError(), ENGINE_ERR_CREATE_FOLDER);
            EXPECT_FALSE(platform::PathExists(L"\\" + t.name, nullptr));
        }
    }
    EXPECT_TRUE(NamesIn(scratch).empty());
}

#ifndef _WIN32
// A disk that is full: the output name leads to /dev/full, where every write
// fails. That file fails (ENGINE_ERR_WRITE_FILE, which the folder's verdict
// carries), ended with its file-done callback so that the caller can name it,
// and never reported as written; its siblings are written.
TEST(Fat32Recovery, FailedWriteFailsThatFileOnly) {
    const std::vector<Item> items = Catalogue();
    const std::wstring out = OutputFolder("full");
    const std::wstring sub = Join(out, L"docs");
    ASSERT_TRUE(platform::CreateFolder(sub));
    ASSERT_EQ(symlink("/dev/full", (platform::WideToUtf8(out) + "/docs/b.bin").c_str()), 0);
    SetLastErrorCode(0);
    const Recording r = Recover(Find(items, L"/docs").record, out);
    EXPECT_FALSE(r.result);
    EXPECT_EQ(GetEngineError(), ENGINE_ERR_WRITE_FILE);
    EXPECT_EQ(g_bStopRecovery, 0);
    const std::vector<std::string> head(r.events.begin(), r.events.begin() + 7);
    EXPECT_EQ(head, (std::vector<std::string>{"start 6", "exists docs 0 0", "file a.txt", "progress 100", "done",
                                              "file b.bin", "exists b.bin 0 0"}));
    EXPECT_EQ(r.events[7], "done");
    EXPECT_EQ(r.events[8], "file c.bin");  // b.bin is never reported as written
    EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "done"), 6);
    EXPECT_EQ(FileSha(Join(sub, L"c.bin")), Find(items, L"/docs/c.bin").sha256);
    EXPECT_EQ(FileSha(Join(Join(sub, L"sub"), L"deep.bin")), Find(items, L"/docs/sub/deep.bin").sha256);
}
#endif

TEST(Fat32Recovery, ReadEntryDataIsBoundedByTheRow) {
    std::vector<ExtraRow> rows = {{L"huge.bin", 9100, kRootCluster, 0x100000000ull + 10, 0x20}};
    std::vector<Item> items = Catalogue(&rows);
    rows[0].dataCluster = Find(items, L"/docs/a.txt").firstCluster;
    items = Catalogue(&rows);
    struct Case {
        uint64_t record;
        uint32_t expected;
        std::string sha256;
    } cases[] = {
        {Find(items, L"/docs/c.bin").record, 20480, Find(items, L"/docs/c.bin").sha256},
        {Find(items, L"/big.bin").record, 1048909, Find(items, L"/big.bin").sha256},
        {Find(items, L"/docs").record, 0, ""},
        {Find(items, L"/empty.txt").record, 0, ""},
        {rows[0].record, 0, ""},
        {99999, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        // Exactly the size the caller would allocate from the row, so that a
        // copy beyond it is caught.
        std::vector<uint8_t> memory(c.expected ? c.expected : 1, 0xEE);
        void* buffer = memory.data();
        EXPECT_EQ(ReadEntryData(kDrive, false, static_cast<uint32_t>(c.record), 0, &buffer), c.expected);
        if (c.expected) {
            EXPECT_EQ(Sha256Of(std::string(memory.begin(), memory.end())), c.sha256);
        }
    }
    void* none = nullptr;
    EXPECT_EQ(ReadEntryData(kDrive, false, static_cast<uint32_t>(cases[0].record), 0, &none), 0u);
    EXPECT_EQ(ReadEntryData(kDrive, false, static_cast<uint32_t>(cases[0].record), 0, nullptr), 0u);
}

// Attribute bits beyond read-only, hidden, system and archive mean other things
// to CreateFileW (temporary, encrypted, no buffering, delete on close): an entry
// carrying them still becomes a plain, lasting file with its data.
TEST(Fat32Recovery, OnlyFileBitsReachTheSystem) {
    const uint32_t odd = 0x20 | 0x02 | 0x100 | 0x4000 | 0x04000000 | 0x20000000 | 0x80000000;
    std::vector<ExtraRow> rows = {{L"odd.bin", 9200, kRootCluster, 100, odd}};
    std::vector<Item> items = Catalogue(&rows);
    rows[0].dataCluster = Find(items, L"/docs/a.txt").firstCluster;
    items = Catalogue(&rows);
    const std::wstring out = OutputFolder("attributes");
    EXPECT_TRUE(Recover(rows[0].record, out).result);
    const OutputInfo info = Inspect(Join(out, L"odd.bin"));
    ASSERT_TRUE(info.exists);
#ifdef _WIN32
    EXPECT_EQ(info.attributes, 0x22u);
#endif
    EXPECT_EQ(FileSha(Join(out, L"odd.bin")), Find(items, L"/docs/a.txt").sha256);
}

// The whole road: the quick scan reads the long names the tools could not write
// ("..\evil.txt", "a:bstream.txt") and every live file, recovered by its
// scanned record, equals the manifest under a name that stays in the folder.
TEST(Fat32Recovery, QuickScanThenRecoverEveryLiveFile) {
    const std::vector<Item> items = Catalogue();  // the manifest, for the truth only
    ASSERT_TRUE(ScanFat32Quick(kDrive, [](const wchar_t*, void*) { return true; }, nullptr));
    CScanTable table(kDrive);
    const std::wstring out = OutputFolder("scan-road");
    int recovered = 0;
    for (const Item& it : items) {
        if (it.isDir || it.deleted) continue;
        SCOPED_TRACE(Narrow(it.path));
        const int64_t record = table.Database().ExecScalar(
            table.Sql("select record from [%c] where fn=? and isDeleted=0"), {SqlValue::Str(Narrow(it.name))});
        ASSERT_GT(record, 0);
        const std::wstring folder = it.path.rfind(L'/') == 0 ? out : OutputFolder("scan-road-" + std::to_string(record));
        EXPECT_TRUE(Recover(static_cast<uint64_t>(record), folder).result);
        EXPECT_EQ(FileSha(Join(folder, ExpectedName(it))), it.sha256);
        ++recovered;
    }
    EXPECT_EQ(recovered, 12);
    const std::vector<std::wstring> names = NamesIn(out);
    EXPECT_EQ(std::count(names.begin(), names.end(), L".._evil.txt"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), L"a_bstream.txt"), 1);
}
