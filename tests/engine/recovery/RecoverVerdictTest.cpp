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
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#endif

#include "Engine.h"
#include "Fixtures.h"
#include "MediaSwap.h"
#include "RecoverSupport.h"
#include "platform/Platform.h"

#ifndef _WIN32
// Every statvfs of this test program, the engine's question for the room left
// among them: counted here, then answered by the system's own.
static int g_statvfsCalls = 0;
extern "C" int statvfs(const char* path, struct statvfs* buf) {
    ++g_statvfsCalls;
    using Real = int (*)(const char*, struct statvfs*);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "statvfs"));
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(path, buf);
}
#endif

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
// A loop-mounted ext4 of 128 KiB clusters of 4 KiB blocks (bigalloc, as
// exFAT's clusters are on large cards; statvfs tells only the block), no
// blocks reserved, a file filling it up to about `room` bytes free. Needs root
// and loop devices.
class ClusteredDestination {
public:
    ClusteredDestination(const std::string& test, uint64_t room) : m_folder(recovertest::OutputFolder(test)) {
        const std::string folder = Narrow(m_folder);
        m_image = folder + ".img";
        m_mount = folder;
        ::unlink(m_image.c_str());
        const int fd = ::open(m_image.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        if (fd < 0) return;
        const bool sized = ::ftruncate(fd, 32 << 20) == 0;
        ::close(fd);
        const std::string mkfs = "PATH=$PATH:/usr/sbin:/sbin mkfs.ext4 -q -F -O bigalloc -C 131072 -b 4096 -m 0 '" +
                                 m_image + "' > /dev/null 2>&1";
        if (!sized || std::system(mkfs.c_str()) != 0) return;
        const std::string mount = "mount -o loop '" + m_image + "' '" + m_mount + "' > /dev/null 2>&1";
        m_mounted = std::system(mount.c_str()) == 0;
        if (!m_mounted) return;
        struct statvfs st {};
        if (::statvfs(m_mount.c_str(), &st) != 0) return;
        const uint64_t free = uint64_t(st.f_bavail) * st.f_frsize;
        const std::string filler = m_mount + "/filler";
        const int ff = ::open(filler.c_str(), O_CREAT | O_WRONLY, 0644);
        m_filled = ff >= 0 && free > room && ::posix_fallocate(ff, 0, static_cast<off_t>(free - room)) == 0;
        if (ff >= 0) ::close(ff);
        m_out = platform::Utf8ToWide(m_mount + "/out");
        m_filled = m_filled && platform::CreateFolder(m_out);
    }
    ~ClusteredDestination() {
        if (m_mounted) ::umount2(m_mount.c_str(), MNT_DETACH);
        ::unlink(m_image.c_str());
    }
    bool Ready() const { return m_mounted && m_filled; }
    const std::wstring& Folder() const { return m_out; }

private:
    std::wstring m_folder, m_out;
    std::string m_image, m_mount;
    bool m_mounted = false, m_filled = false;
};

// room/folder.img's /D (61 small files, BIG.BIN of 4 MiB, 8 small files) into
// about 10 MiB free on a destination of 128 KiB clusters: each small file
// takes a whole cluster, so the 69 take about 8.6 MiB and BIG.BIN no longer
// fits when it comes. It is refused before its first byte is written
// (ENGINE_ERR_WRITE_FILE, announced and ended, nothing of it left: no
// progress), and the 8 files after it are
// written whole: the 69 exact, no file short. The room is asked of the system
// when the first file comes and again when the files charged since could have
// used up what it told (at BIG.BIN), not once a file.
TEST(RecoverRoom, ADestinationOfLargeClustersTakesEverySmallFileWholeAndNoFileShort) {
    const swaptest::Kind k{"FAT32", 'T', false, "room/folder.img", "room/folder.img", nullptr};
    ASSERT_TRUE(swaptest::Scan(k, false));
    const uint64_t folder = RecordOf(Rows(k, k.first), "", "D");
    const fixtures::Table manifest = fixtures::ReadTable("room/manifest.tsv");
    ASSERT_EQ(manifest.rows.size(), 70u);
    ClusteredDestination destination("room-clusters", 10u << 20);
    if (!destination.Ready()) GTEST_SKIP() << "an ext4 with bigalloc cannot be made and loop-mounted here (needs root)";
    SetLastErrorCode(0);
    g_statvfsCalls = 0;
    const recovertest::Recording r = recovertest::Recover(folder, destination.Folder(), recovertest::Recording(), true,
                                                          k.drive, k.ntfs);
    const int asked = g_statvfsCalls;
    EXPECT_FALSE(r.result);
    EXPECT_EQ(GetEngineError(), ENGINE_ERR_WRITE_FILE);
    const std::map<std::string, std::string> written = FilesBelow(destination.Folder());
    for (const std::vector<std::string>& row : manifest.rows) {
        const std::string path = "D/" + row[0];
        if (row[0] == "BIG.BIN") {
            EXPECT_EQ(written.count(path), 0u) << "a file the destination could not take is left";
            continue;
        }
        ASSERT_EQ(written.count(path), 1u) << path;
        EXPECT_EQ(written.at(path).size(), std::stoull(row[1])) << path;
        EXPECT_EQ(recovertest::Sha256Of(written.at(path)), row[2]) << path;
    }
    EXPECT_EQ(written.size(), 69u);
    // BIG.BIN is announced and ended, so that a caller names it, and never
    // begun: the room charged for the files before it tells it does not fit.
    const auto big = std::find(r.events.begin(), r.events.end(), "file BIG.BIN");
    ASSERT_NE(big, r.events.end());
    const auto next = std::find_if(big + 1, r.events.end(), [](const std::string& e) { return e.rfind("file ", 0) == 0; });
    EXPECT_EQ(std::vector<std::string>(big + 1, next), std::vector<std::string>{"done"});
    EXPECT_GE(asked, 2) << "the room told at the first file was never asked again";
    EXPECT_LE(asked, 6) << "the room asked of the system for many small files";
}

// fatcut/whole.img's /D (120 files) into a folder with room enough: the
// system is asked for the room once or twice, not once a file.
TEST(RecoverRoom, ManySmallFilesAskForTheRoomOnce) {
    const swaptest::Kind k{"FAT32", 'U', false, "fatcut/whole.img", "fatcut/whole.img", nullptr};
    ASSERT_TRUE(swaptest::Scan(k, false));
    const uint64_t folder = RecordOf(Rows(k, k.first), "", "D");
    const std::wstring out = recovertest::OutputFolder("room-many");
    g_statvfsCalls = 0;
    const recovertest::Recording r = recovertest::Recover(folder, out, recovertest::Recording(), true, k.drive, k.ntfs);
    EXPECT_TRUE(r.result);
    EXPECT_EQ(FilesBelow(out).size(), 120u);
    EXPECT_GE(g_statvfsCalls, 1);
    EXPECT_LE(g_statvfsCalls, 2);
}

// One manifest row of fatcut/ by image and path.
struct CutFile {
    std::string name;
    int verdict = 0;
    std::string sha256;  // the bytes the recovery gives; empty for no file
};
std::map<std::string, CutFile> CutFiles(const std::string& image) {
    const fixtures::Table t = fixtures::ReadTable("fatcut/manifest.tsv");
    std::map<std::string, size_t> at;
    for (size_t i = 0; i < t.columns.size(); ++i) at[t.columns[i]] = i;
    std::map<std::string, CutFile> files;
    for (const std::vector<std::string>& row : t.rows)
        if (row[at["image"]] == image && row[at["deleted"]] == "0")
            files[row[at["name"]]] = {row[at["name"]], std::stoi(row[at["verdict"]]), row[at["sha256"]]};
    return files;
}

// /D recovered from fatcut/whole.img, then from its copy cut short
// (cut.img) into the same folder with "replace" answered: each file the cut
// passes (nothing of it on the image) keeps its first copy, byte for byte;
// the files the cut leaves whole, and the one it cuts through, are replaced.
TEST(RecoverRoom, ACopyAlreadyThereIsReplacedOnlyByAFileWithBytesOfItsOwn) {
    const swaptest::Kind whole{"FAT32", 'U', false, "fatcut/whole.img", "fatcut/whole.img", nullptr};
    const swaptest::Kind cut{"FAT32", 'V', false, "fatcut/cut.img", "fatcut/cut.img", nullptr};
    const std::map<std::string, CutFile> first = CutFiles("whole.img"), second = CutFiles("cut.img");
    ASSERT_EQ(first.size(), 117u);
    ASSERT_EQ(second.size(), 117u);
    const std::wstring out = recovertest::OutputFolder("room-replace");
    for (const swaptest::Kind* k : {&whole, &cut}) {
        SCOPED_TRACE(k->image);
        ASSERT_TRUE(swaptest::Scan(*k, false));
        recovertest::Recording replace;
        replace.existsAnswer = 0;
        recovertest::Recover(RecordOf(Rows(*k, k->first), "", "D"), out, replace, true, k->drive, k->ntfs);
    }
    const std::map<std::string, std::string> written = FilesBelow(out);
    size_t kept = 0;
    for (const auto& f : second) {
        const std::string path = "D/" + f.first;
        ASSERT_EQ(written.count(path), 1u) << path;
        const bool nothing = f.second.verdict == ENGINE_ERR_DATA_LOST;
        kept += nothing;
        EXPECT_EQ(recovertest::Sha256Of(written.at(path)), nothing ? first.at(f.first).sha256 : f.second.sha256)
            << path << (nothing ? ": its first copy was not kept" : ": not replaced");
    }
    EXPECT_GT(kept, 90u);
}

// A file nothing of which lies on the image (fatcut/cut.img's F119.BIN,
// 14,543 bytes, wholly past the cut) ends as lost (ENGINE_ERR_DATA_LOST),
// whatever the room of its destination: a folder of room enough and a tmpfs
// of 8 KiB, too small to take it. Nothing is written in either.
TEST(RecoverRoom, AFileNothingOfWhichCanBeReadIsLostWhateverTheRoom) {
    const swaptest::Kind cut{"FAT32", 'V', false, "fatcut/cut.img", "fatcut/cut.img", nullptr};
    ASSERT_EQ(CutFiles("cut.img").at("F119.BIN").verdict, ENGINE_ERR_DATA_LOST);
    ASSERT_TRUE(swaptest::Scan(cut, false));
    const uint64_t file = RecordOf(Rows(cut, cut.first), "D", "F119.BIN");
    for (const char* room : {"", "size=8k"}) {
        SCOPED_TRACE(*room ? room : "room enough");
        std::unique_ptr<FullDestination> small;
        std::wstring out = recovertest::OutputFolder("room-lost");
        if (*room) {
            small.reset(new FullDestination("room-lost-small", room));
            if (!small->Mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (not root)";
            out = small->Folder();
        }
        SetLastErrorCode(0);
        const recovertest::Recording r = recovertest::Recover(file, out, recovertest::Recording(), true, cut.drive, cut.ntfs);
        EXPECT_FALSE(r.result);
        EXPECT_EQ(GetEngineError(), ENGINE_ERR_DATA_LOST);
        EXPECT_TRUE(FilesBelow(out).empty());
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
