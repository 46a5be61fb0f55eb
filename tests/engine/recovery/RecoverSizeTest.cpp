// What a recovery writes for sizes the runs or no volume can back, and for a
// destination without room, through RecoverEntry (tests/fixtures/make-ntfs-size-volumes):
//   S: ntfs-size/sound.img      as the ntfs-3g driver wrote it
//   P: ntfs-size/past-runs.img  sparse/past-runs.bin declared 40 MiB, its runs mapping 30 MiB
//   T: ntfs-size/after-end.img  0xA5 after each compressed unit's stream of packed/text.txt
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/mount.h>
#endif

#include "Fixtures.h"
#include "NtfsVolume.h"
#include "RecoveryLookups.h"
#include "RecoverSupport.h"
#include "platform/Platform.h"

using namespace recovertest;

namespace {


struct SizeFile {
    uint64_t number = 0, size = 0, offset = 0, length = 0;
    std::string sha256, data;
};

SizeFile FileOf(const std::string& path) {
    const fixtures::Table table = fixtures::ReadTable("ntfs-size/sound.tsv");
    SizeFile f;
    f.number = std::strtoull(table.Find("path", path, "record").c_str(), nullptr, 10);
    f.size = std::strtoull(table.Find("path", path, "size").c_str(), nullptr, 10);
    f.offset = std::strtoull(table.Find("path", path, "offset").c_str(), nullptr, 10);
    f.length = std::strtoull(table.Find("path", path, "length").c_str(), nullptr, 10);
    f.sha256 = table.Find("path", path, "sha256");
    f.data = table.Find("path", path, "data");
    return f;
}

// The row's position after a quick scan of the drive.
uint64_t ScannedPosition(char drive, uint64_t number) {
    EXPECT_TRUE(ScanNtfsQuietly(drive, false));
    CNtfsVolume* volume = GetNtfsVolume(drive, false);
    EXPECT_NE(volume, nullptr);
    if (!volume) return 0;
    const uint64_t position = volume->RecordPosition(number);
    FatEntryInfo row;
    EXPECT_TRUE(QueryRowByRecord(drive, position, &row));
    return position;
}

struct Written {
    Recording r;
    int error = 0;
    bool exists = false;
    std::string bytes;
    OutputInfo info;
};

Written RecoverInto(char drive, uint64_t position, const std::wstring& out) {
    Written w;
    Recording r;
    // However wrong a build is, no file here may write more than 64 MiB.
    r.byteCap = 64ull << 20;
    SetLastErrorCode(0);
    w.r = Recover(position, out, r, true, drive, true);
    w.error = GetEngineError();
    if (w.r.announced.size() == 1) {
        w.info = Inspect(w.r.announced[0]);
        w.exists = w.info.exists && ReadOutput(w.r.announced[0], &w.bytes);
    }
    return w;
}

// The random bytes at their place and zeros everywhere else.
void ExpectDataAndZeros(const std::string& bytes, const SizeFile& f) {
    ASSERT_GE(bytes.size(), f.offset + f.length);
    EXPECT_EQ(Sha256Of(bytes.substr(size_t(f.offset), size_t(f.length))), f.data);
    EXPECT_EQ(bytes.find_first_not_of('\0'), bytes.empty() || f.offset > 0 ? size_t(f.offset) : size_t(0));
    const size_t after = bytes.find_first_not_of('\0', size_t(f.offset + f.length));
    EXPECT_EQ(after, std::string::npos) << "non-zero byte at " << after;
}

}  // namespace

// sparse/past-runs.bin declared 40 MiB on a 16 MiB volume while its runs map
// 30 MiB: written to its declared size, the 70,000 bytes its runs place at
// 29 MiB at their place, zeros for the holes and the unmapped rest; damage,
// with the times of the same file recovered whole from the sound volume.
TEST(NtfsSize, SizePastItsRunsKeepsWhatTheRunsMapAndItsTimes) {
    const SizeFile f = FileOf("sparse/past-runs.bin");
    const Written sound = RecoverInto('S', ScannedPosition('S', f.number), OutputFolder("ntfs-size-sound"));
    EXPECT_TRUE(sound.r.result);
    EXPECT_EQ(sound.error, 0);
    ASSERT_TRUE(sound.exists);
    EXPECT_EQ(sound.bytes.size(), f.size);
    ExpectDataAndZeros(sound.bytes, f);

    const Written damaged = RecoverInto('P', ScannedPosition('P', f.number), OutputFolder("ntfs-size-past"));
    EXPECT_FALSE(damaged.r.result);
    EXPECT_FALSE(damaged.r.capped);
    EXPECT_EQ(damaged.error, ENGINE_ERR_DAMAGED_DATA);
    ASSERT_TRUE(damaged.exists);
    EXPECT_EQ(damaged.bytes.size(), uint64_t(40) << 20);
    ExpectDataAndZeros(damaged.bytes, f);
    // A damaged file keeps its own times.
    EXPECT_NE(sound.info.modified, 0u);
    EXPECT_EQ(damaged.info.modified, sound.info.modified);
    EXPECT_EQ(damaged.info.accessed, sound.info.accessed);
}

// 183 TB files the driver made sparse on a 16 MiB volume: more than NTFS
// maps in one file (2^32 clusters), so the size is no file's. front.bin is
// written as far as its runs place clusters (its 70,000 bytes and the rest of
// their last cluster), announced at that size, as damage; back.bin, whose
// clusters lie at its end, would still need 183 TB: no destination has that
// room, so it is not begun and leaves no file (ENGINE_ERR_WRITE_FILE).
TEST(NtfsSize, ASizeNoVolumeHoldsNeverFillsTheDestination) {
    const SizeFile front = FileOf("huge/front.bin");
    const Written w = RecoverInto('S', ScannedPosition('S', front.number), OutputFolder("ntfs-size-front"));
    EXPECT_FALSE(w.r.result);
    EXPECT_FALSE(w.r.capped);
    EXPECT_EQ(w.error, ENGINE_ERR_DAMAGED_DATA);
    ASSERT_TRUE(w.exists);
    EXPECT_EQ(w.bytes.size(), (front.length + 4095) / 4096 * 4096);
    ExpectDataAndZeros(w.bytes, front);
    EXPECT_NE(std::find(w.r.events.begin(), w.r.events.end(), "done"), w.r.events.end());

    const SizeFile back = FileOf("huge/back.bin");
    const std::wstring out = OutputFolder("ntfs-size-back");
    const Written b = RecoverInto('S', ScannedPosition('S', back.number), out);
    EXPECT_FALSE(b.r.result);
    EXPECT_FALSE(b.r.capped);
    EXPECT_EQ(b.error, ENGINE_ERR_WRITE_FILE);
    EXPECT_EQ(b.r.announced.size(), 1u);
    EXPECT_TRUE(NamesIn(out).empty());
}

// A compressed file whose units hold 0xA5 after their streams' end marks
// (bytes no decompressor reads) recovers exact, with success.
TEST(NtfsSize, BytesAfterACompressedStreamAreNoDamage) {
    const SizeFile f = FileOf("packed/text.txt");
    std::string count;
    ASSERT_TRUE(ReadOutput(platform::Utf8ToWide(fixtures::Path("ntfs-size/after-end.count")), &count));
    ASSERT_GT(std::atoi(count.c_str()), 0);
    const Written w = RecoverInto('T', ScannedPosition('T', f.number), OutputFolder("ntfs-size-after"));
    EXPECT_TRUE(w.r.result);
    EXPECT_EQ(w.error, 0);
    ASSERT_TRUE(w.exists);
    EXPECT_EQ(Sha256Of(w.bytes), f.sha256);
}

#ifndef _WIN32
// An 8 MiB destination (a tmpfs mounted for the test: it needs root): the
// 30 MiB sparse file is refused before its first byte (ENGINE_ERR_WRITE_FILE,
// no file left, announced), and a file that fits is written whole after it.
TEST(NtfsSize, AFileLargerThanTheRoomLeftIsNotBegun) {
    const std::wstring out = OutputFolder("ntfs-size-full");
    const std::string where = Narrow(out);
    if (::mount("tmpfs", where.c_str(), "tmpfs", 0, "size=8m") != 0) GTEST_SKIP() << "a tmpfs cannot be mounted here";
    struct Unmount {
        std::string where;
        ~Unmount() { ::umount2(where.c_str(), MNT_DETACH); }
    } unmount{where};
    const SizeFile sparse = FileOf("sparse/past-runs.bin"), plain = FileOf("docs/plain.bin");
    const Written refused = RecoverInto('S', ScannedPosition('S', sparse.number), out);
    EXPECT_FALSE(refused.r.result);
    EXPECT_EQ(refused.error, ENGINE_ERR_WRITE_FILE);
    EXPECT_EQ(refused.r.announced.size(), 1u);
    EXPECT_TRUE(NamesIn(out).empty());
    const Written whole = RecoverInto('S', ScannedPosition('S', plain.number), out);
    EXPECT_TRUE(whole.r.result);
    EXPECT_EQ(whole.error, 0);
    EXPECT_EQ(Sha256Of(whole.bytes), plain.sha256);
}
#endif
