// What a recovery answers when a file cannot be written as the scan listed it:
// an entry changed on the same card since the scan (refused alone, with
// ENGINE_ERR_ENTRY_CHANGED, the rest written), a destination that fills up
// (ENGINE_ERR_WRITE_FILE), and names that differ only in case (each written
// under a name of its own, as a destination that ignores case tells them).
// The volumes are tests/fixtures/make-verdict-volumes':
//   P: verdict/card-fat32.img  copies of verdict/fat32.img, then of fat32-changed.img
//   Q: verdict/card-ntfs.img   copies of verdict/ntfs.img, then of ntfs-changed.img
//   R: verdict/fat32.img, S: verdict/ntfs.img, as the tools wrote them
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/mount.h>
#include <sys/resource.h>

#include <csignal>
#endif

#include "Engine.h"
#include "Fixtures.h"
#include "MediaSwap.h"
#include "RecoverSupport.h"
#include "platform/Platform.h"

namespace {

using recovertest::Narrow;

// One row of the listing: "path|fn|size|isDeleted|isDir|id|record|...".
struct Row {
    std::string path, name;
    bool deleted = false, isDir = false;
    uint64_t size = 0, record = 0;
};

std::vector<Row> Rows(const swaptest::Kind& k, const char* source) {
    std::vector<Row> rows;
    for (const std::string& text : swaptest::ListAll(k, swaptest::RootId(k, source)).rows) {
        std::vector<std::string> field;
        for (size_t at = 0, bar; at <= text.size(); at = bar + 1) {
            bar = text.find('|', at);
            if (bar == std::string::npos) bar = text.size();
            field.push_back(text.substr(at, bar - at));
        }
        if (field.size() < 7) continue;
        Row r;
        r.path = field[0];
        r.name = field[1];
        r.size = std::stoull(field[2]);
        r.deleted = field[3] == "1";
        r.isDir = field[4] != "0";
        r.record = std::stoull(field[6]);
        rows.push_back(r);
    }
    return rows;
}

// The live row named so in the folder whose path ends with `folder` ("" for the root).
uint64_t RecordOf(const std::vector<Row>& rows, const std::string& folder, const std::string& name) {
    // The folder's text ends in a backslash, the root's in ":\".
    const std::string tail = folder.empty() ? ":\\" : "\\" + folder + "\\";
    for (const Row& r : rows) {
        if (r.deleted || r.name != name) continue;
        if (r.path.size() >= tail.size() && r.path.compare(r.path.size() - tail.size(), tail.size(), tail) == 0)
            return r.record;
    }
    ADD_FAILURE() << "no row " << folder << "/" << name;
    return 0;
}

std::string Truth(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(recovertest::ReadOutput(platform::Utf8ToWide(fixtures::Path("verdict/truth/" + path)), &bytes))
        << path;
    return bytes;
}

// Every file below the folder as "path" -> bytes.
std::map<std::string, std::string> FilesBelow(const std::wstring& folder, const std::string& prefix = "") {
    std::map<std::string, std::string> files;
    for (const std::wstring& name : recovertest::NamesIn(folder)) {
        const std::wstring path = recovertest::Join(folder, name);
        if (recovertest::IsFolder(path)) {
            for (const auto& f : FilesBelow(path, prefix + Narrow(name) + "/")) files.insert(f);
            continue;
        }
        std::string bytes;
        EXPECT_TRUE(recovertest::ReadOutput(path, &bytes));
        files[prefix + Narrow(name)] = bytes;
    }
    return files;
}

struct Card {
    swaptest::Kind kind;
    const char* changed;  // the same card after B.TXT was deleted (NTFS: C.TXT renamed as well)
    std::vector<std::string> refused;  // files of DIR whose entry changed
};

const Card kCards[] = {
    {{"FAT32", 'P', false, "verdict/card-fat32.img", "verdict/fat32.img", nullptr}, "verdict/fat32-changed.img",
     {"B.TXT"}},
    {{"NTFS", 'Q', true, "verdict/card-ntfs.img", "verdict/ntfs.img", nullptr}, "verdict/ntfs-changed.img",
     {"B.TXT", "C.TXT"}},
};

// B.TXT deleted on the same card after the scan (and C.TXT renamed on NTFS):
// those rows are refused with ENGINE_ERR_ENTRY_CHANGED through both roads,
// announced under their listed names and nothing written; the other files,
// alone or in their folder, are written whole, and the folder ends with the
// verdict of its refused files. The volume itself is still the one scanned.
TEST(RecoverVerdict, AnEntryChangedOnTheSameCardIsRefusedAloneAndTheRestIsWritten) {
    for (const Card& c : kCards) {
        const swaptest::Kind& k = c.kind;
        for (bool deep : {false, true}) {
            SCOPED_TRACE(std::string(k.name) + (deep ? " deep" : " quick"));
            swaptest::PutIn(k, k.first);
            ASSERT_TRUE(swaptest::Scan(k, deep));
            const std::vector<Row> rows = Rows(k, k.first);
            const uint64_t dir = RecordOf(rows, "", "DIR");
            std::map<std::string, uint64_t> files;
            for (const char* name : {"A.TXT", "B.TXT", "C.TXT", "D.TXT"}) files[name] = RecordOf(rows, "DIR", name);

            swaptest::PutIn(k, c.changed);
            SetLastErrorCode(0);
            ASSERT_TRUE(CheckScannedVolume(k.drive, k.ntfs));

            std::map<std::string, std::string> expected;
            for (const auto& f : files) {
                SCOPED_TRACE(f.first);
                const bool refused = std::count(c.refused.begin(), c.refused.end(), f.first) != 0;
                const std::string truth = Truth("DIR/" + f.first);
                // Into memory.
                std::unique_ptr<char[]> memory(new char[truth.size() + 1]);
                void* p = memory.get();
                SetLastErrorCode(0);
                const uint32_t got = ReadEntryData(k.drive, k.ntfs, uint32_t(f.second), uint32_t(f.second >> 32), &p);
                EXPECT_EQ(std::string(memory.get(), got), refused ? std::string() : truth);
                EXPECT_EQ(GetEngineError(), refused ? ENGINE_ERR_ENTRY_CHANGED : 0);
                // Into a folder.
                const std::wstring out = recovertest::OutputFolder("verdict-file");
                SetLastErrorCode(0);
                const recovertest::Recording r = recovertest::Recover(f.second, out, recovertest::Recording(), true,
                                                                      k.drive, k.ntfs);
                EXPECT_EQ(r.result, !refused);
                EXPECT_EQ(GetEngineError(), refused ? ENGINE_ERR_ENTRY_CHANGED : 0);
                if (refused) {
                    EXPECT_EQ(r.events, (std::vector<std::string>{"start 1", "file " + f.first, "done"}));
                    EXPECT_TRUE(recovertest::NamesIn(out).empty());
                    continue;
                }
                EXPECT_EQ(FilesBelow(out), (std::map<std::string, std::string>{{f.first, truth}}));
                expected["DIR/" + f.first] = truth;
            }
            // The folder goes on past its refused files.
            const std::wstring out = recovertest::OutputFolder("verdict-folder");
            SetLastErrorCode(0);
            const recovertest::Recording r =
                recovertest::Recover(dir, out, recovertest::Recording(), true, k.drive, k.ntfs);
            EXPECT_FALSE(r.result);
            EXPECT_EQ(GetEngineError(), ENGINE_ERR_ENTRY_CHANGED);
            EXPECT_EQ(FilesBelow(out), expected);
            for (const std::string& name : c.refused)
                EXPECT_NE(std::find(r.events.begin(), r.events.end(), "file " + name), r.events.end()) << name;
        }
    }
}

// The folder's verdict ranks a changed entry above any other failure, not by
// which came first: DIR/A.TXT and DIR/D.TXT cannot be created (a folder of
// that name stands in the destination: ENGINE_ERR_CREATE_FILE), B.TXT is
// refused as changed since the scan, between them. The folder ends with
// ENGINE_ERR_ENTRY_CHANGED; C.TXT (on FAT32) is written all the same.
TEST(RecoverVerdict, AChangedEntryOutranksAFileThatCouldNotBeCreatedBeforeIt) {
    for (const Card& c : kCards) {
        const swaptest::Kind& k = c.kind;
        SCOPED_TRACE(k.name);
        swaptest::PutIn(k, k.first);
        ASSERT_TRUE(swaptest::Scan(k, false));
        const uint64_t dir = RecordOf(Rows(k, k.first), "", "DIR");
        swaptest::PutIn(k, c.changed);
        ASSERT_TRUE(CheckScannedVolume(k.drive, k.ntfs));
        const std::wstring out = recovertest::OutputFolder("verdict-order");
        const std::wstring folder = recovertest::Join(out, L"DIR");
        ASSERT_TRUE(platform::CreateFolder(folder));
        for (const wchar_t* blocked : {L"A.TXT", L"D.TXT"})
            ASSERT_TRUE(platform::CreateFolder(recovertest::Join(folder, blocked)));
        SetLastErrorCode(0);
        const recovertest::Recording r =
            recovertest::Recover(dir, out, recovertest::Recording(), true, k.drive, k.ntfs);
        EXPECT_FALSE(r.result);
        EXPECT_EQ(GetEngineError(), ENGINE_ERR_ENTRY_CHANGED);
        const auto announced = [&](const std::string& name) {
            return std::find(r.events.begin(), r.events.end(), "file " + name) != r.events.end();
        };
        for (const char* name : {"A.TXT", "B.TXT", "D.TXT"}) EXPECT_TRUE(announced(name)) << name;
        const std::map<std::string, std::string> written = FilesBelow(out);
        if (std::count(c.refused.begin(), c.refused.end(), "C.TXT") == 0)
            EXPECT_EQ(written, (std::map<std::string, std::string>{{"DIR/C.TXT", Truth("DIR/C.TXT")}}));
        else
            EXPECT_TRUE(written.empty());
    }
}

#ifndef _WIN32
// A destination of 128 KiB (a tmpfs mounted for the test: it needs root) takes
// BIG/small.bin (20,000 bytes) whole but has no room for BIG/big.bin
// (300,000): the big file, alone or in its folder, is announced, not begun
// (no empty file is left under its name) and fails with
// ENGINE_ERR_WRITE_FILE, and the folder with it.
class FullDestination {
public:
    explicit FullDestination(const std::string& test, const char* size = "size=128k")
        : m_folder(recovertest::OutputFolder(test)) {
        m_mounted = ::mount("tmpfs", Narrow(m_folder).c_str(), "tmpfs", 0, size) == 0;
    }
    ~FullDestination() {
        if (m_mounted) ::umount2(Narrow(m_folder).c_str(), MNT_DETACH);
    }
    bool Mounted() const { return m_mounted; }
    const std::wstring& Folder() const { return m_folder; }

private:
    std::wstring m_folder;
    bool m_mounted = false;
};

TEST(RecoverVerdict, AFileTheDestinationCannotTakeWholeFailsWithItsOwnErrorNumber) {
    const swaptest::Kind k{"FAT32", 'R', false, "verdict/fat32.img", "verdict/fat32.img", nullptr};
    ASSERT_TRUE(swaptest::Scan(k, false));
    const std::vector<Row> rows = Rows(k, k.first);
    const uint64_t folder = RecordOf(rows, "", "BIG"), big = RecordOf(rows, "BIG", "big.bin");
    const std::string small = Truth("BIG/small.bin");
    const size_t bigSize = Truth("BIG/big.bin").size();
    struct Case {
        const char* what;
        uint64_t record;
        std::string smallAt;  // where small.bin lands; empty: not recovered
        std::string bigAt;
    } cases[] = {{"the folder", folder, "BIG/small.bin", "BIG/big.bin"}, {"the big file alone", big, "", "big.bin"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FullDestination full(std::string("verdict-full-") + (c.record == big ? "file" : "folder"));
        if (!full.Mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (not root)";
        SetLastErrorCode(0);
        const recovertest::Recording r =
            recovertest::Recover(c.record, full.Folder(), recovertest::Recording(), true, k.drive, k.ntfs);
        EXPECT_FALSE(r.result);
        EXPECT_EQ(GetEngineError(), ENGINE_ERR_WRITE_FILE);
        const std::map<std::string, std::string> written = FilesBelow(full.Folder());
        if (!c.smallAt.empty()) {
            ASSERT_TRUE(written.count(c.smallAt));
            EXPECT_EQ(written.at(c.smallAt), small);
        }
        EXPECT_FALSE(written.count(c.bigAt));
        EXPECT_NE(std::find(r.events.begin(), r.events.end(), "file big.bin"), r.events.end());
        EXPECT_GT(bigSize, 128u << 10);
    }
}

// The system refuses the first byte of a file though its room was found (a
// limit on the size of the files this process may write, RLIMIT_FSIZE at 0:
// every write fails with EFBIG): the file fails with ENGINE_ERR_WRITE_FILE,
// announced, and no empty file is left under its name, alone or in its
// folder.
TEST(RecoverVerdict, AFileWhoseFirstWriteFailsLeavesNoEmptyFile) {
    const swaptest::Kind k{"FAT32", 'R', false, "verdict/fat32.img", "verdict/fat32.img", nullptr};
    ASSERT_TRUE(swaptest::Scan(k, false));
    const std::vector<Row> rows = Rows(k, k.first);
    const uint64_t folder = RecordOf(rows, "", "BIG"), small = RecordOf(rows, "BIG", "small.bin");
    for (const uint64_t record : {small, folder}) {
        SCOPED_TRACE(record == small ? "small.bin alone" : "its folder");
        const std::wstring out = recovertest::OutputFolder("verdict-first-write");
        recovertest::Recording r;
        {
            struct Limit {
                rlimit before{};
                void (*handler)(int) = SIG_DFL;
                Limit() {
                    getrlimit(RLIMIT_FSIZE, &before);
                    handler = std::signal(SIGXFSZ, SIG_IGN);
                    rlimit none = before;
                    none.rlim_cur = 0;
                    setrlimit(RLIMIT_FSIZE, &none);
                }
                ~Limit() {
                    setrlimit(RLIMIT_FSIZE, &before);
                    std::signal(SIGXFSZ, handler);
                }
            } limit;
            SetLastErrorCode(0);
            r = recovertest::Recover(record, out, recovertest::Recording(), true, k.drive, k.ntfs);
        }
        EXPECT_FALSE(r.result);
        EXPECT_EQ(GetEngineError(), ENGINE_ERR_WRITE_FILE);
        EXPECT_NE(std::find(r.events.begin(), r.events.end(), "file small.bin"), r.events.end());
        const std::map<std::string, std::string> written = FilesBelow(out);
        EXPECT_TRUE(written.empty()) << written.begin()->first;
    }
}

// BIG/big.bin (300,000 bytes) recovered twice into a 512 KiB destination,
// "replace" answered the second time: the old copy's room is the new one's,
// so the question is asked and the file replaced, one exact copy after each
// pass; the same copy kept ("skip") is left as it was.
TEST(RecoverVerdict, AReplacedFileGivesItsRoomToItsNewCopy) {
    const swaptest::Kind k{"FAT32", 'R', false, "verdict/fat32.img", "verdict/fat32.img", nullptr};
    ASSERT_TRUE(swaptest::Scan(k, false));
    const uint64_t big = RecordOf(Rows(k, k.first), "BIG", "big.bin");
    const std::string truth = Truth("BIG/big.bin");
    ASSERT_EQ(truth.size(), 300000u);
    FullDestination small("verdict-replace", "size=512k");
    if (!small.Mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (not root)";
    const std::map<std::string, std::string> one{{"big.bin", truth}};
    for (int pass = 1; pass <= 3; ++pass) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        recovertest::Recording asked;
        asked.existsAnswer = pass == 3 ? 1 : 0;  // replace, then skip
        SetLastErrorCode(0);
        const recovertest::Recording r = recovertest::Recover(big, small.Folder(), asked, true, k.drive, k.ntfs);
        const bool askedReplace = std::any_of(r.events.begin(), r.events.end(),
                                              [](const std::string& e) { return e.rfind("exists", 0) == 0; });
        EXPECT_EQ(askedReplace, pass > 1);
        EXPECT_EQ(r.result, pass < 3);
        EXPECT_EQ(GetEngineError(), 0);
        EXPECT_EQ(FilesBelow(small.Folder()), one);
    }
}
#endif

// Names that differ only in case land in one file on a destination that
// ignores case (Windows'): each gets its own, the second numbered, and every
// file keeps its bytes. FAT32: the deleted 8.3 entry with the lower-case flags
// 0x18 lists as "_file.txt" beside the live "_FILE.TXT"; NTFS: the ntfs-3g
// driver's POSIX names Name.txt and NAME.TXT in one folder.
TEST(RecoverVerdict, NamesThatDifferOnlyInCaseAreWrittenApart) {
    const struct Case {
        swaptest::Kind kind;
        const char* folder;
        const char* truthFolder;
        std::map<std::string, std::string> truthOf;  // output name -> truth file
    } cases[] = {
        {{"FAT32", 'R', false, "verdict/fat32.img", "verdict/fat32.img", nullptr}, "CASE", "fat32-CASE",
         {{"_FILE.TXT", "_FILE.TXT"}, {"_file (2).txt", "xfile.txt"}}},
        {{"NTFS", 'S', true, "verdict/ntfs.img", "verdict/ntfs.img", nullptr}, "case", "ntfs-case",
         {{"Name.txt", "Name.txt"}, {"NAME (2).TXT", "NAME.TXT"}}},
    };
    for (const Case& c : cases) {
        for (bool deep : {false, true}) {
            SCOPED_TRACE(std::string(c.kind.name) + (deep ? " deep" : " quick"));
            ASSERT_TRUE(swaptest::Scan(c.kind, deep));
            const uint64_t folder = RecordOf(Rows(c.kind, c.kind.first), "", c.folder);
            const std::wstring out = recovertest::OutputFolder("verdict-case");
            SetLastErrorCode(0);
            const recovertest::Recording r =
                recovertest::Recover(folder, out, recovertest::Recording(), true, c.kind.drive, c.kind.ntfs);
            EXPECT_TRUE(r.result);
            EXPECT_EQ(GetEngineError(), 0);
            std::map<std::string, std::string> expected;
            for (const auto& t : c.truthOf)
                expected[std::string(c.folder) + "/" + t.first] = Truth(std::string(c.truthFolder) + "/" + t.second);
            EXPECT_EQ(FilesBelow(out), expected);
        }
    }
}

}  // namespace
