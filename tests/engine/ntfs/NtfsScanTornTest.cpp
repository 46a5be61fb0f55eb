// A volume of 512-byte clusters whose table grew through holes, written by the
// ntfs-3g driver (files of mixed sizes with names of up to 200 characters in a
// tree of folders; records that begin in one run of the table and end in the
// next), and copies of it damaged where the table is mapped from.
//   X: ntfs-torn/sound.img   the volume as the driver left it
//   Y: ntfs-torn/nomap.img   record 0 and the mirror's copy lost their magic:
//      nothing maps the table, a record that ends in another run is read as
//      contiguous clusters and its later strides fail the update sequence
//   W: ntfs-torn/torn0.img   record 0's second sector zeroed
//   V: ntfs-torn/runs0.img   record 0's first run moved two clusters on
//   U: ntfs-torn/sound-v30.img  every record in the NTFS 3.0 layout
// Sleuth Kit's listing (fls -r -p) is the truth for paths, names and deleted
// marks.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "Fixtures.h"
#include "ScanSupport.h"
#include "ScanTable.h"
#include "platform/Platform.h"

using namespace scantest;

namespace {

const char* const kFls = "ntfs-torn/sound.fls.tsv";
std::string Narrow(const std::wstring& text) { return platform::WideToUtf8(text); }

// The names of every row of the drive's table (UTF-8, as the catalogue keeps them).
std::vector<std::string> RowNames(char drive) {
    CScanTable table(drive);
    std::vector<std::string> names;
    for (CSqliteQuery q = table.Database().ExecQuery(table.Sql("select fn from [%c]")); !q.Eof(); q.NextRow())
        names.push_back(q.GetStringField(0));
    return names;
}

// Every name Sleuth Kit lists on the volume, deleted and reallocated ones included.
std::set<std::string> VolumeNames() {
    std::ifstream in(fixtures::Path("ntfs-torn/sound.names"));
    std::set<std::string> names;
    for (std::string line; std::getline(in, line);) names.insert(line);
    return names;
}

// Without a map of the table, the deep scan reads a record that ends in
// another run as the clusters after its first: its later strides are another
// record's and fail the update sequence. Nothing is read from them: every
// name it lists is a name the volume holds, and the records whose attributes
// lie in their sound first stride are found at their paths.
TEST(NtfsScanTorn, DeepScanWithoutAMapListsOnlyNamesOnTheVolume) {
    const std::set<std::string> truth = VolumeNames();
    ASSERT_GT(truth.size(), 1500u);
    Recorder r;
    ASSERT_TRUE(r.Scan('Y', true));
    const std::vector<std::string> names = RowNames('Y');
    size_t foreign = 0;
    std::string examples;
    for (const std::string& name : names) {
        if (truth.count(name) || name == Narrow(kLostFolder)) continue;
        if (++foreign <= 5) examples += "\n  " + name;
    }
    EXPECT_EQ(foreign, 0u) << examples;
    // Only the records whose names lie past their first stride (some of
    // those that end in another run) are missing; none is at a wrong place.
    const auto fls = FlsEntries(kFls, 'Y');
    ASSERT_GT(fls.size(), 1500u);
    const FlsComparison seen = CompareWithFls(ListTree('Y'), fls);
    EXPECT_EQ(seen.checked, fls.size());
    EXPECT_LT(seen.missing, fls.size() / 20) << seen.examples;
    EXPECT_EQ(seen.wrong, 0u) << seen.examples;
    // The mirror's copies of records 1 to 3 lie where the boot sector names the
    // mirror: copies of those records, under their numbers, never files of
    // their own in the lost-files folder.
    EXPECT_GE(CountRows('Y', "fn='$MFTMirr' and id=1"), 1);
    EXPECT_GE(CountRows('Y', "fn='$LogFile' and id=2"), 1);
    EXPECT_EQ(CountRows('Y', "(fn='$MFTMirr' and id<>1) or (fn='$LogFile' and id<>2) or (fn='$Volume' and id<>3)"), 0);
}

// Record 0 whose update sequence fails, or whose runs do not begin at the
// table's first cluster, gives way to the mirror's copy: both scans list every
// entry at its path, as on the sound volume.
TEST(NtfsScanTorn, DamagedTableRecordGivesWayToTheMirror) {
    const auto fls = FlsEntries(kFls, 'X');
    ASSERT_GT(fls.size(), 1500u);
    for (char drive : {'X', 'W', 'V'}) {
        for (bool deep : {false, true}) {
            SCOPED_TRACE(std::string(1, drive) + (deep ? " deep" : " quick"));
            Recorder r;
            ASSERT_TRUE(r.Scan(drive, deep));
            const FlsComparison seen = CompareWithFls(ListTree(drive), FlsEntries(kFls, drive));
            EXPECT_EQ(seen.checked, fls.size());
            EXPECT_EQ(seen.missing, 0u) << seen.examples;
            EXPECT_EQ(seen.wrong, 0u) << seen.examples;
        }
    }
}

// The 3.0-layout copy: the mirror's copies (on an odd cluster, each record
// beginning mid-way through a record-size unit) were rewritten too, and the
// copy lists as the volume copied.
TEST(NtfsScanTorn, OldLayoutCopyHasItsMirrorRewrittenAndListsAsItsOriginal) {
    std::ifstream image(fixtures::Path("ntfs-torn/sound-v30.img"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(image)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 4u << 20);
    // 0x38: the mirror's first cluster (8 bytes); 0x04 of a record: where its
    // update-sequence array lies (0x2A in the 3.0 layout, 0x30 in 3.1).
    uint64_t mirror = 0;
    for (int i = 7; i >= 0; --i) mirror = mirror << 8 | uint8_t(bytes[0x38 + i]);
    ASSERT_EQ(mirror % 2, 1u);
    ASSERT_LT(mirror * 512 + 4096, bytes.size());
    for (uint64_t k = 0; k < 4; ++k) {
        const size_t at = size_t(mirror * 512 + k * 1024);
        SCOPED_TRACE(k);
        EXPECT_EQ(bytes.compare(at, 4, "FILE"), 0);
        EXPECT_EQ(uint8_t(bytes[at + 4]) | uint8_t(bytes[at + 5]) << 8, 0x2A);
    }
    for (bool deep : {false, true}) {
        SCOPED_TRACE(deep ? "deep" : "quick");
        Recorder original, copy;
        ASSERT_TRUE(original.Scan('X', deep));
        ASSERT_TRUE(copy.Scan('U', deep));
        const auto a = ListTree('X'), b = ListTree('U');
        ASSERT_GT(a.size(), 1500u);
        EXPECT_EQ(a.size(), b.size());
        size_t differ = 0;
        for (const auto& [path, row] : a) {
            const auto other = b.find(L"U" + path.substr(1));
            const bool same = other != b.end() && other->second.id == row.id && other->second.pid == row.pid &&
                              other->second.size == row.size && other->second.isDeleted == row.isDeleted &&
                              other->second.record == row.record;
            if (!same && ++differ <= 5) ADD_FAILURE() << Narrow(path);
        }
        EXPECT_EQ(differ, 0u);
    }
}

}  // namespace
