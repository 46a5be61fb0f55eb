// Files nothing of which lies on the volume are not written; files whose
// data lie there in any way are (tests/fixtures/make-ntfs-lost-volumes):
//   S: ntfs-lost/sound.img        as the ntfs-3g driver wrote it
//   T: ntfs-lost/terabyte.img     plain.bin declaring 1 TiB, not sparse, no run
//   H: ntfs-lost/sparse-huge.img  plain.bin sparse, 2^32 + 1 clusters of holes
//   K: ntfs-lost/cut.img          cut in the middle of big.bin, late.bin past the end
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/mount.h>
#include <sys/statvfs.h>
#endif

#include "Fixtures.h"
#include "NtfsVolume.h"
#include "RecoveryLookups.h"
#include "RecoverSupport.h"
#include "platform/Platform.h"

using namespace recovertest;

namespace {


struct LostFile {
    std::string path, sha256;
    uint64_t number = 0, size = 0, first = 0, clusters = 0;
};

std::vector<LostFile> Files() {
    const fixtures::Table t = fixtures::ReadTable("ntfs-lost/sound.tsv");
    std::map<std::string, size_t> at;
    for (size_t i = 0; i < t.columns.size(); ++i) at[t.columns[i]] = i;
    std::vector<LostFile> files;
    for (const auto& row : t.rows) {
        if (row.size() < t.columns.size()) continue;
        LostFile f;
        f.path = row[at["path"]];
        f.sha256 = row[at["sha256"]];
        f.number = std::stoull(row[at["record"]]);
        f.size = std::stoull(row[at["size"]]);
        f.first = std::stoull(row[at["first"]]);
        f.clusters = std::stoull(row[at["clusters"]]);
        files.push_back(f);
    }
    return files;
}

uint64_t CutAt() {
    std::string text;
    EXPECT_TRUE(ReadOutput(platform::Utf8ToWide(fixtures::Path("ntfs-lost/cut.at")), &text));
    return std::strtoull(text.c_str(), nullptr, 10);
}

// `length` bytes of the sound image at `offset`.
std::string ImageBytes(uint64_t offset, size_t length) {
    std::ifstream image(fixtures::Path("ntfs-lost/sound.img"), std::ios::binary);
    image.seekg(static_cast<std::streamoff>(offset));
    std::string bytes(length, '\0');
    image.read(&bytes[0], static_cast<std::streamsize>(length));
    return image ? bytes : std::string();
}

// What one recovery of a file gave.
struct Outcome {
    int error = 0;
    bool result = false, exists = false;
    std::string bytes;
    bool copyAsked = false;  // ReadEntryData is asked for sizes a test can hold
    uint64_t copied = 0;
    int copyError = 0;
};

Outcome RecoverFile(char drive, uint64_t position, uint64_t size, const std::wstring& out) {
    Outcome o;
    Recording r;
    // However wrong a build is, no file here may write more than 64 MiB.
    r.byteCap = 64ull << 20;
    SetLastErrorCode(0);
    r = Recover(position, out, r, true, drive, true);
    o.result = r.result;
    o.error = GetEngineError();
    EXPECT_EQ(r.announced.size(), 1u);
    if (r.announced.size() == 1) o.exists = ReadOutput(r.announced[0], &o.bytes);
    o.copyAsked = size <= (64u << 20);
    if (o.copyAsked) {
        std::vector<uint8_t> memory(size ? size : 1, 0xEE);
        void* buffer = memory.data();
        SetLastErrorCode(0);
        o.copied = ReadEntryData(drive, true, static_cast<uint32_t>(position), static_cast<uint32_t>(position >> 32),
                                 &buffer);
        o.copyError = GetEngineError();
    }
    return o;
}

// One copy of the volume and the file of it that lies nowhere any more.
struct Copy {
    char drive;
    const char* what;
    const char* lost;     // no byte of it on the volume: not written, error 11
    const char* cutThrough;  // the cut runs through it: written at its size, error 6
};

const Copy kCopies[] = {
    {'S', "sound", nullptr, nullptr},
    {'T', "1 TiB, no run", "plain.bin", nullptr},
    {'H', "sparse 2^32 + 1 clusters, none placed", "plain.bin", nullptr},
    {'K', "cut short", "late.bin", "big.bin"},
};

}  // namespace

// Each file of each copy, after a quick and a deep scan: empty, all-hole,
// compressed all-zero, resident, named-stream and plain files come out exact
// and sound wherever their data lie on the volume; a file nothing of which
// lies on it (a size no volume holds and no cluster placed; clusters wholly
// past the end of a cut image) is announced, not written, and fails with
// ENGINE_ERR_DATA_LOST, through ReadEntryData too; the file the cut runs
// through keeps its size, the bytes before the cut exact, zeros after,
// flagged.
TEST(NtfsLost, NothingOnTheVolumeIsNoFileAndEverythingElseIsWritten) {
    const std::vector<LostFile> files = Files();
    ASSERT_EQ(files.size(), 8u);
    const uint64_t cut = CutAt();
    for (const Copy& copy : kCopies) {
        for (const bool deep : {false, true}) {
            SCOPED_TRACE(std::string(copy.what) + (deep ? ", deep scan" : ", quick scan"));
            ASSERT_TRUE(ScanNtfsQuietly(copy.drive, deep));
            CNtfsVolume* volume = GetNtfsVolume(copy.drive, false);
            ASSERT_NE(volume, nullptr);
            const std::wstring out =
                OutputFolder(std::string("ntfs-lost-") + copy.drive + (deep ? "-deep" : "-quick"));
            int sound = 0;
            for (const LostFile& f : files) {
                SCOPED_TRACE(f.path);
                const uint64_t position = volume->RecordPosition(f.number);
                FatEntryInfo row;
                ASSERT_TRUE(QueryRowByRecord(copy.drive, position, &row)) << "not listed";
                // ReadEntryData is asked by the listed size, as its callers size their memory.
                const Outcome o = RecoverFile(copy.drive, position, row.size, out);
                sound += o.result;
                if (copy.lost && f.path == copy.lost) {
                    EXPECT_FALSE(o.result);
                    EXPECT_EQ(o.error, ENGINE_ERR_DATA_LOST);
                    EXPECT_FALSE(o.exists) << "a file of " << o.bytes.size() << " bytes written";
                    if (o.copyAsked) {
                        EXPECT_EQ(o.copied, 0u);
                        EXPECT_EQ(o.copyError, ENGINE_ERR_DATA_LOST);
                    }
                } else if (copy.cutThrough && f.path == copy.cutThrough) {
                    EXPECT_FALSE(o.result);
                    EXPECT_EQ(o.error, ENGINE_ERR_DAMAGED_DATA);
                    ASSERT_TRUE(o.exists);
                    ASSERT_EQ(o.bytes.size(), f.size);
                    // The bytes before the cut are those of the sound image (in one run).
                    const size_t kept = static_cast<size_t>(cut - f.first * 4096);
                    ASSERT_LT(kept, o.bytes.size());
                    EXPECT_EQ(o.bytes.substr(0, kept), ImageBytes(f.first * 4096, kept)) << "bytes before the cut";
                    EXPECT_EQ(o.bytes.find_first_not_of('\0', kept), std::string::npos) << "bytes past the cut";
                    EXPECT_EQ(o.copied, f.size);
                    EXPECT_EQ(o.copyError, ENGINE_ERR_DAMAGED_DATA);
                } else {
                    EXPECT_TRUE(o.result) << "error " << o.error;
                    EXPECT_EQ(o.error, 0);
                    ASSERT_TRUE(o.exists);
                    EXPECT_EQ(Sha256Of(o.bytes), f.sha256);
                    EXPECT_TRUE(o.copyAsked);
                    EXPECT_EQ(o.copied, f.size);
                    EXPECT_EQ(o.copyError, 0);
                }
            }
            EXPECT_EQ(sound, 8 - (copy.lost ? 1 : 0) - (copy.cutThrough ? 1 : 0)) << "files written whole and sound";
        }
    }
}

#ifndef _WIN32
// Each copy whose plain.bin declares a size no volume holds, recovered file
// by file into a 256 MiB destination (a tmpfs mounted for the test: it needs
// root): one sound file fewer than the sound volume, and the room taken is
// the sound volume's but for plain.bin's 64 KiB.
TEST(NtfsLost, ASizeNoVolumeHoldsTakesNoRoom) {
    const std::vector<LostFile> files = Files();
    std::map<char, uint64_t> used;
    std::map<char, int> soundFiles;
    for (const char drive : {'S', 'T', 'H'}) {
        SCOPED_TRACE(drive);
        const std::wstring out = OutputFolder(std::string("ntfs-lost-room-") + drive);
        const std::string where = Narrow(out);
        if (::mount("tmpfs", where.c_str(), "tmpfs", 0, "size=256m") != 0)
            GTEST_SKIP() << "a tmpfs cannot be mounted here";
        struct Unmount {
            std::string where;
            ~Unmount() { ::umount2(where.c_str(), MNT_DETACH); }
        } unmount{where};
        ASSERT_TRUE(ScanNtfsQuietly(drive, false));
        CNtfsVolume* volume = GetNtfsVolume(drive, false);
        ASSERT_NE(volume, nullptr);
        for (const LostFile& f : files) {
            SetLastErrorCode(0);
            Recording r;
            r.byteCap = 64ull << 20;
            r = Recover(volume->RecordPosition(f.number), out, r, true, drive, true);
            soundFiles[drive] += r.result;
        }
        struct statvfs room {};
        ASSERT_EQ(::statvfs(where.c_str(), &room), 0);
        used[drive] = (uint64_t(room.f_blocks) - room.f_bfree) * room.f_frsize;
    }
    EXPECT_EQ(soundFiles['S'], 8);
    for (const char drive : {'T', 'H'}) {
        SCOPED_TRACE(drive);
        EXPECT_EQ(soundFiles[drive], soundFiles['S'] - 1);
        EXPECT_EQ(used[drive], used['S'] - (64u << 10));
    }
}
#endif
