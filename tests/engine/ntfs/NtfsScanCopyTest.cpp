// Copies of NTFS volumes whose map of the table is damaged where record 0's
// own records and the mirror's copy disagree (tests/fixtures/ntfs/mft-damage,
// built by make-ntfs-map-volumes):
//   E: ntfs-map/stored.img       1 KiB clusters, grown in rounds, holding an NTFS
//                                image and an exported table as files
//   F: ntfs-map/stored-long.img  a run's length two clusters too long (both
//                                copies), its tail over another run
//   D: ntfs-map/stored-run.img   a run pointed at the stored image (both copies)
//   M: ntfs-map/odd-stale.img    the mirror's copy an older record 0, sound; record
//                                0's second sector from a state between the two
//   T: ntfs-map/stored-tail.img  stored-long.img with a stale copy of a record in
//                                use in the cluster after a run the proof moves on
//   K: ntfs-map/odd-short.img    record 0's first run of at most three clusters
//                                that holds a record whole two clusters off, the
//                                mirror's copy with another run on file data
// Sleuth Kit's listing of the sound volume (fls -r -p) is the truth.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "ScanSupport.h"
#include "ScanTable.h"
#include "platform/Platform.h"

using namespace scantest;

namespace {

std::string Narrow(const std::wstring& text) { return platform::WideToUtf8(text); }

struct Volume {
    char drive;
    const char* fls;  // the sound volume's listing
};
const Volume kStored{'E', "ntfs-map/stored.fls.tsv"}, kStoredLong{'F', "ntfs-map/stored.fls.tsv"},
    kStoredRun{'D', "ntfs-map/stored.fls.tsv"}, kOddStale{'M', "ntfs-map/odd.fls.tsv"},
    kOddShort{'K', "ntfs-map/odd.fls.tsv"}, kStoredTail{'T', "ntfs-map/stored.fls.tsv"};

// The quick scan lists no row under a number that is not its record's: a
// record in a run's tail that covers another run goes under its own number,
// a record of the stored image (no host record) under none.
TEST(NtfsScanCopy, NoRowUnderAnotherRecordsNumber) {
    for (const Volume* v : {&kStored, &kStoredLong, &kStoredRun}) {
        SCOPED_TRACE(std::string(1, v->drive));
        Recorder r;
        ASSERT_TRUE(r.Scan(v->drive, false));
        EXPECT_GT(CountRows(v->drive, "1"), 1000);
        std::string examples;
        EXPECT_EQ(RowsUnderWrongNumber(v->drive, v->fls, &examples), 0u) << examples;
    }
}
// A run whose length is too long (its tail over the start of another run), or
// one pointed at an NTFS image stored as a file: the deep scan lists what it
// lists on the sound volume, every row at its path with its id, size and
// place. A record in the tail is not listed under the number the long run
// gives it (its own number stands where the map places one cluster at two
// numbers), and the stored image's records, in a run no record of the table
// bears out, keep their own numbers and take no host's row.
TEST(NtfsScanCopy, DeepScanAsOnTheSoundVolumeWhereARunIsTooLongOrMapsAStoredImage) {
    Recorder sound;
    ASSERT_TRUE(sound.Scan(kStored.drive, true));
    const auto truth = ListTree(kStored.drive);
    ASSERT_GT(truth.size(), 1500u);
    for (const Volume* v : {&kStoredLong, &kStoredRun}) {
        SCOPED_TRACE(std::string(1, v->drive));
        Recorder r;
        ASSERT_TRUE(r.Scan(v->drive, true));
        const auto tree = ListTree(v->drive);
        size_t differ = 0;
        std::string examples;
        for (const auto& [path, row] : truth) {
            const auto at = tree.find(std::wstring(1, wchar_t(v->drive)) + path.substr(1));
            if (at != tree.end() && at->second.id == row.id && at->second.size == row.size &&
                at->second.record == row.record)
                continue;
            if (++differ <= 3) examples += "\n  " + Narrow(path);
        }
        EXPECT_EQ(differ, 0u) << examples;
        EXPECT_EQ(tree.size(), truth.size());
    }
}

// A run too long shifts the runs after it in the table; the proof moves each
// of them on, which brings into a run the cluster past its end. A stale copy
// of a record there is not borne out by the run's records: it is no record of
// the number the moved run gives it. Both scans list it under no number fls
// does not give its name; the quick scan lists its number's row once.
TEST(NtfsScanCopy, AStaleCopyInTheBytesAMoveBringsInKeepsItsNumber) {
    std::ifstream in(fixtures::Path("ntfs-map/stored-tail.count"));
    uint64_t named = 0;
    ASSERT_TRUE(in >> named);
    for (const bool deep : {false, true}) {
        SCOPED_TRACE(deep ? "deep scan" : "quick scan");
        Recorder r;
        ASSERT_TRUE(r.Scan(kStoredTail.drive, deep));
        EXPECT_GT(CountRows(kStoredTail.drive, "1"), 1000);
        std::string examples;
        EXPECT_EQ(RowsUnderWrongNumber(kStoredTail.drive, kStoredTail.fls, &examples), 0u) << examples;
        // The quick scan lists no copy: the number's row is its record's.
        if (!deep) {
            EXPECT_LE(CountRows(kStoredTail.drive, "id=" + std::to_string(named)), 1);
        }
    }
}

// Row 0 is the record at the table's first cluster: a record naming 0 in the
// image or the table stored as files is no row of the host's table, in the
// deep scan of the sound volume and of copies whose map of the table is
// damaged; no host row other than row 0 is named $MFT.
TEST(NtfsScanCopy, TableRowIsTheHostsOwn) {
    Recorder quick;
    ASSERT_TRUE(quick.Scan(kStored.drive, false));
    const auto tree = ListTree(kStored.drive);
    const auto mft = tree.find(L"E:\\$MFT");
    ASSERT_NE(mft, tree.end());
    ASSERT_GT(mft->second.size, 1u << 20);
    for (const Volume* v : {&kStored, &kStoredLong, &kStoredRun}) {
        SCOPED_TRACE(std::string(1, v->drive));
        Recorder r;
        ASSERT_TRUE(r.Scan(v->drive, true));
        EXPECT_GE(CountRows(v->drive, "fn='$MFT' and id=0 and pid=5"), 1);
        EXPECT_EQ(CountRows(v->drive, "fn='$MFT' and id<" + std::to_string(uint64_t(1) << 48) +
                                          " and not (id=0 and pid=5 and size=" +
                                          std::to_string(mft->second.size) + ")"),
                  0);
    }
}

// Record 0 torn, its second sector from an older state (runs that end
// halfway), the mirror's copy older still and sound: the quick scan lists at
// its path every entry whose record the runs of record 0 as written reach,
// not only those the mirror's copy maps.
TEST(NtfsScanCopy, RecordZerosProvenRunsBeatAnOlderMirror) {
    std::ifstream in(fixtures::Path("ntfs-map/odd-stale.count"));
    uint64_t older = 0, current = 0, written = 0;
    ASSERT_TRUE(in >> older >> current >> written);
    ASSERT_GT(written, older + 200);
    std::vector<FlsEntry> fls;
    for (const FlsEntry& e : FlsEntries(kOddStale.fls, kOddStale.drive))
        if (e.record < written) fls.push_back(e);
    Recorder r;
    ASSERT_TRUE(r.Scan(kOddStale.drive, false));
    const FlsComparison seen = CompareWithFls(ListTree(kOddStale.drive), fls);
    EXPECT_EQ(seen.missing, 0u) << seen.examples;
    EXPECT_EQ(seen.wrong, 0u) << seen.examples;
    std::string examples;
    EXPECT_EQ(RowsUnderWrongNumber(kOddStale.drive, kOddStale.fls, &examples), 0u) << examples;
}

// Record 0's run two clusters off where its first record is no FILE record
// there (so its records neither bear it out nor contradict it), the mirror's
// copy worse elsewhere: the run is the copy's, which its records bear out,
// and the quick scan lists every entry at its path.
TEST(NtfsScanCopy, ARunRecordZeroCannotProveIsTheMirrorCopys) {
    std::ifstream in(fixtures::Path("ntfs-map/odd-short.count"));
    uint64_t mirrorRecords = 0, whole = 0;
    ASSERT_TRUE(in >> mirrorRecords >> whole);
    const auto fls = FlsEntries(kOddShort.fls, kOddShort.drive);
    ASSERT_GT(fls.size(), 1500u);
    Recorder r;
    ASSERT_TRUE(r.Scan(kOddShort.drive, false));
    EXPECT_EQ(CountRows(kOddShort.drive, "id=" + std::to_string(whole)), 1);
    const FlsComparison seen = CompareWithFls(ListTree(kOddShort.drive), fls);
    EXPECT_EQ(seen.missing, 0u) << seen.examples;
    EXPECT_EQ(seen.wrong, 0u) << seen.examples;
}

}  // namespace
