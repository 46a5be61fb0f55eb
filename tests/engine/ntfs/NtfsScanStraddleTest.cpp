// Volumes of 512-byte clusters whose master file table grew through holes of
// odd cluster counts: its runs begin and end in the middle of 1 KiB records, so
// records begin on odd clusters and some begin in one run and end in the next.
// The table is a stream of records mapped by its runs; both scans find every
// record, and a row's record leads recovery back to it.
//   X: ntfs-straddle/odd1536.img (files of 1,536 bytes filled, every other
//      deleted, small files grown through the holes)
//   Y: ntfs-straddle/odd2560.img (the same with files of 2,560 bytes)
//   V: ntfs-straddle/odd1536-v30.img, X with every record in the NTFS 3.0
//      layout (no record number in the header)
//   U: ntfs-straddle/full1536.img (as X on 8 MiB, small files written until
//      the volume is full: the table's later runs lie in an extension record)
//   W: ntfs-straddle/odd1536-mft0.img, X whose table record lost its magic:
//      the table is mapped from the mirror's copy, on an odd cluster
//   T: ntfs-straddle/full1536-v30.img, U in the NTFS 3.0 layout
// Sleuth Kit's listing (fls -r -p) is the truth for the paths and deleted
// marks, the driver's manifest for sizes and contents.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "Fixtures.h"
#include "NtfsBootSector.h"
#include "RecoverSupport.h"
#include "ScanSupport.h"
#include "platform/Platform.h"

using namespace scantest;

namespace {

struct Volume {
    char drive;
    const char* image;
    const char* fls;
    const char* manifest;
};
const Volume kOdd1536{'X', "ntfs-straddle/odd1536.img", "ntfs-straddle/odd1536.fls.tsv", "ntfs-straddle/odd1536.tsv"};
const Volume kOdd2560{'Y', "ntfs-straddle/odd2560.img", "ntfs-straddle/odd2560.fls.tsv", "ntfs-straddle/odd2560.tsv"};
const Volume kOdd1536V30{'V', "ntfs-straddle/odd1536-v30.img", "ntfs-straddle/odd1536-v30.fls.tsv",
                         "ntfs-straddle/odd1536.tsv"};
const Volume kFull1536{'U', "ntfs-straddle/full1536.img", "ntfs-straddle/full1536.fls.tsv",
                       "ntfs-straddle/full1536.tsv"};
const Volume kOdd1536Mft0{'W', "ntfs-straddle/odd1536-mft0.img", "ntfs-straddle/odd1536.fls.tsv",
                          "ntfs-straddle/odd1536.tsv"};

struct Case {
    const Volume* volume;
    bool deep;
};
const Case kCases[] = {{&kOdd1536, false},    {&kOdd1536, true},     {&kOdd2560, false},
                       {&kOdd2560, true},     {&kOdd1536V30, false}, {&kOdd1536V30, true},
                       {&kFull1536, false},   {&kFull1536, true},
                       {&kOdd1536Mft0, false}, {&kOdd1536Mft0, true}};

std::string Describe(const Case& c) { return std::string(1, c.volume->drive) + (c.deep ? " deep" : " quick"); }
std::string Narrow(const std::wstring& text) { return platform::WideToUtf8(text); }

std::string LostRowsOf(char drive) {
    return "isDeleted=0 and pid in (select id from [" + std::string(1, drive) + "] where fn='" +
           std::string("$已删除和丢失的文件") + "')";
}

// The volume's image, whole (a few MiB).
std::string ImageBytes(const Volume& v) {
    std::ifstream image(fixtures::Path(v.image), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(image), std::istreambuf_iterator<char>());
}

// Both scans list every entry Sleuth Kit lists at its path with its id and
// deleted mark. A row's record is where its FILE record begins, also off a
// record-size boundary; the first sector of a file whose data live in its
// record is the sector where the record begins.
TEST(NtfsScanStraddle, EverySleuthKitPathWithItsDeletedMarkAndRecord) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(Describe(c));
        const Volume& v = *c.volume;
        Recorder r;
        ASSERT_TRUE(r.Scan(v.drive, c.deep));
        const auto tree = ListTree(v.drive);
        const auto fls = FlsEntries(v.fls, v.drive);
        ASSERT_GT(fls.size(), 900u);
        const FlsComparison seen = CompareWithFls(tree, fls);
        EXPECT_EQ(seen.checked, fls.size());
        EXPECT_EQ(seen.missing, 0u) << seen.examples;
        EXPECT_EQ(seen.wrong, 0u) << seen.examples;
        // Nothing live was thrown out of its folder.
        EXPECT_EQ(CountRows(v.drive, LostRowsOf(v.drive)), 0);
        // The sizes of the live files, whichever record holds them.
        size_t sized = 0;
        for (const auto& [path, truth] : LiveManifestEntries(v.manifest, v.drive)) {
            const auto found = tree.find(path);
            if (truth.folder || found == tree.end()) continue;
            EXPECT_EQ(found->second.size, truth.size) << Narrow(path);
            ++sized;
        }
        EXPECT_GT(sized, 900u);
        const std::string image = ImageBytes(v);
        ASSERT_GT(image.size(), 4u << 20);
        size_t unaligned = 0, resident = 0;
        for (const auto& [path, row] : tree) {
            if (row.isDir || row.size == 0 || row.size > 600) continue;  // the small files: data in their records
            ++resident;
            uint64_t offset = 0;
            ASSERT_TRUE(RecordOffsetOfPosition(row.record, 10, &offset)) << Narrow(path);
            unaligned += (row.record & kUnalignedRecordPosition) != 0;
            EXPECT_EQ(row.firstSector * 512, offset) << Narrow(path);
            ASSERT_LT(row.firstSector, image.size() / 512) << Narrow(path);
            EXPECT_EQ(image.compare(size_t(row.firstSector * 512), 4, "FILE"), 0) << Narrow(path);
        }
        EXPECT_GT(resident, 700u);
        // The point of the volumes: many records begin on an odd cluster.
        EXPECT_GT(unaligned, 100u);
    }
}

// Every live file recovered from its folder's row, and the files whose
// records begin off a record-size boundary also from their own rows, with the
// driver's bytes: each volume once or twice (writing the files is what costs).
const Case kRecoverCases[] = {{&kOdd1536, false},    {&kOdd1536, true},    {&kOdd2560, false},
                              {&kFull1536, true},    {&kOdd1536V30, false}, {&kOdd1536Mft0, true}};

TEST(NtfsScanStraddle, FilesRecoveredFromTheirRows) {
    for (const Case& c : kRecoverCases) {
        SCOPED_TRACE(Describe(c));
        const Volume& v = *c.volume;
        Recorder r;
        ASSERT_TRUE(r.Scan(v.drive, c.deep));
        const auto tree = ListTree(v.drive);
        const auto live = LiveManifestEntries(v.manifest, v.drive);
        const std::string test = std::string("straddle-") + v.drive + (c.deep ? "-deep" : "-quick");
        const std::wstring out = recovertest::OutputFolder(test);
        const std::wstring root = std::wstring(1, wchar_t(v.drive)) + L":\\";
        for (const wchar_t* folder : {L"fill", L"grow"}) {
            const auto row = tree.find(root + folder);
            ASSERT_NE(row, tree.end()) << Narrow(folder);
            EXPECT_TRUE(recovertest::Recover(row->second.record, out, recovertest::Recording(), true, v.drive, true).result);
        }
        size_t files = 0, single = 0;
        for (const auto& [path, truth] : live) {
            if (truth.folder) continue;
            const std::wstring relative = path.substr(root.size());
            const size_t slash = relative.find(L'\\');
            ASSERT_NE(slash, std::wstring::npos);
            std::string bytes;
            const std::wstring target =
                recovertest::Join(recovertest::Join(out, relative.substr(0, slash)), relative.substr(slash + 1));
            ASSERT_TRUE(recovertest::ReadOutput(target, &bytes)) << Narrow(target);
            EXPECT_EQ(recovertest::Sha256Of(bytes), truth.sha256) << Narrow(path);
            ++files;
            // One file in 16 of those off a boundary, alone from its own row.
            const auto found = tree.find(path);
            if (found == tree.end() || !(found->second.record & kUnalignedRecordPosition) || files % 16) continue;
            const std::wstring alone = recovertest::OutputFolder(test + "-alone");
            EXPECT_TRUE(recovertest::Recover(found->second.record, alone, recovertest::Recording(), true, v.drive, true).result);
            ASSERT_TRUE(recovertest::ReadOutput(recovertest::Join(alone, relative.substr(slash + 1)), &bytes));
            EXPECT_EQ(recovertest::Sha256Of(bytes), truth.sha256) << Narrow(path);
            ++single;
        }
        EXPECT_GT(files, 1200u);
        EXPECT_GT(single, 5u);
    }
}

// The 3.0-layout copies list as the volumes copied: the same paths with the
// same ids, sizes, kinds and deleted marks. The fullest volume's table keeps
// its later runs in extension records, and holds records that end in those runs.
TEST(NtfsScanStraddle, OldLayoutCopyListsAsItsOriginal) {
    struct Pair {
        char from, to;
        bool deep;
    };
    const Pair pairs[] = {{'X', 'V', false}, {'X', 'V', true}, {'U', 'T', false}, {'U', 'T', true}};
    for (const auto& [from, to, deep] : pairs) {
        SCOPED_TRACE(std::string(1, to) + (deep ? " deep" : " quick"));
        Recorder original, copy;
        ASSERT_TRUE(original.Scan(from, deep));
        ASSERT_TRUE(copy.Scan(to, deep));
        const auto a = ListTree(from), b = ListTree(to);
        ASSERT_GT(a.size(), 1500u);
        EXPECT_EQ(a.size(), b.size());
        size_t differ = 0;
        for (const auto& [path, row] : a) {
            const auto other = b.find(std::wstring(1, wchar_t(to)) + path.substr(1));
            const bool same = other != b.end() && other->second.id == row.id && other->second.pid == row.pid &&
                              other->second.size == row.size && other->second.isDir == row.isDir &&
                              other->second.isDeleted == row.isDeleted && other->second.record == row.record;
            if (!same && ++differ <= 5) ADD_FAILURE() << Narrow(path);
        }
        EXPECT_EQ(differ, 0u);
    }
}

// Positions and byte offsets, both ways.
TEST(NtfsScanStraddle, RecordPositionOfAnOffset) {
    struct Row {
        uint64_t offset;
        uint32_t shift;
        uint64_t position;
    };
    const Row rows[] = {
        {0, 10, 0},
        {0x400, 10, 1},
        {0x600, 10, kUnalignedRecordPosition | 0x600},
        {0x1000, 12, 1},
        {0x1200, 12, kUnalignedRecordPosition | 0x1200},
        {(uint64_t(1) << 61) - 0x200, 10, kUnalignedRecordPosition | ((uint64_t(1) << 61) - 0x200)},
        {(uint64_t(1) << 61) + 0x200, 10, ~uint64_t(0)},
        {(uint64_t(1) << 62) + 0x400, 10, (uint64_t(1) << 52) + 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.offset);
        EXPECT_EQ(RecordPositionOfOffset(row.offset, row.shift), row.position);
        uint64_t back = 0;
        const bool has = RecordOffsetOfPosition(row.position, row.shift, &back);
        EXPECT_EQ(has, row.position != ~uint64_t(0));
        if (has) {
            EXPECT_EQ(back, row.offset);
        }
    }
    uint64_t offset = 0;
    EXPECT_FALSE(RecordOffsetOfPosition(uint64_t(1) << 63, 10, &offset));
    EXPECT_FALSE(RecordOffsetOfPosition(uint64_t(1) << 55, 10, &offset));
}

}  // namespace
