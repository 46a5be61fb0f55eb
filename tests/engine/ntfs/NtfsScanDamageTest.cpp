// Volumes the scans cannot have, and a boot sector that claims more clusters
// than the device holds.
//   V: no volume   W: tree-overcount.img (tree.img claiming 2^56 sectors)
//   X: tree-mft0.img (tree.img whose record 0, the table's own, lost its magic)
#include <gtest/gtest.h>

#include "ScanSupport.h"

using namespace scantest;

namespace {

TEST(NtfsScanDamage, NoVolumeNoCallback) {
    for (bool deep : {false, true}) {
        Recorder r;
        EXPECT_FALSE(r.Scan('V', deep));
        EXPECT_EQ(r.starts + r.dones, 0);
        EXPECT_TRUE(r.steps.empty());
    }
}

// The deep scan walks the clusters the device holds, not the 2^53 the boot
// sector claims, and finds the same tree as on the sound volume.
TEST(NtfsScanDamage, DeepScanEndsWhereTheDeviceEnds) {
    Recorder r;
    ASSERT_TRUE(r.Scan('W', true));
    EXPECT_EQ(r.total, (16u << 20) / 4096);
    EXPECT_EQ(r.dones, 1);
    const auto tree = ListTree('W');
    for (const Expected& e : ExpectedEntries("ntfs-scan/tree.tsv", 'W')) {
        const auto found = tree.find(e.path);
        ASSERT_NE(found, tree.end()) << e.manifestPath;
        EXPECT_EQ(found->second.id, e.record);
    }
}

// The table is mapped through the mirror's copy of its record: the quick scan
// finds the whole tree, and says where it read the record.
TEST(NtfsScanDamage, QuickScanReadsTheTablesOwnRecordFromTheMirror) {
    for (bool deep : {false, true}) {
        SCOPED_TRACE(deep ? "deep" : "quick");
#ifndef _WIN32
        ::testing::internal::CaptureStderr();
#endif
        Recorder r;
        const bool scanned = r.Scan('X', deep);
#ifndef _WIN32
        const std::string debug = ::testing::internal::GetCapturedStderr();
        if (!deep) {
            EXPECT_NE(debug.find("mirror"), std::string::npos) << debug;
        }
#endif
        ASSERT_TRUE(scanned);
        EXPECT_EQ(r.dones, 1);
        const auto tree = ListTree('X');
        const auto expected = ExpectedEntries("ntfs-scan/tree.tsv", 'X');
        ASSERT_GT(expected.size(), 10u);
        for (const Expected& e : expected) {
            const auto found = tree.find(e.path);
            ASSERT_NE(found, tree.end()) << e.manifestPath;
            EXPECT_EQ(found->second.id, e.record);
        }
    }
}

}  // namespace
