// A card swapped for another between the scan and the reading of its rows is
// never read as if it were the first: every read of a row's data (RecoverEntry,
// ReadEntryData) first checks that the letter still holds the volume the
// drive's catalogue was read from, and refuses with ENGINE_ERR_VOLUME_CHANGED,
// reading and writing nothing, when it does not. The first card put back reads
// as before. Each letter maps an image in the fixture folder that the test
// swaps itself (see MediaSwap.h):
//   X: identity/ntfs.img   copies of ntfs/road.img, then of ntfs/fragmented.img
//                          (made by mkntfs with the same size and options: only
//                          the serial number and the data differ)
//   Y: identity/fat32.img  copies of recover/fat32.img, then of fat32/fragmented.img
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine.h"
#include "MediaSwap.h"
#include "RecoverSupport.h"

namespace {

using swaptest::Kind;
using swaptest::PutIn;

const Kind kKinds[] = {
    {"NTFS", 'X', true, "identity/ntfs.img", "ntfs/road.img", "ntfs/fragmented.img"},
    {"FAT32", 'Y', false, "identity/fat32.img", "recover/fat32.img", "fat32/fragmented.img"},
};

// Files larger than this are read by neither road (none of the volumes has one).
constexpr uint64_t kLargestRead = 64u << 20;

std::string ReadIn(const Kind& k, const swaptest::FileRowRef& f) {
    std::unique_ptr<char[]> memory(new char[f.size + 1]);
    void* p = memory.get();
    const uint32_t got = ReadEntryData(k.drive, k.ntfs, uint32_t(f.record), uint32_t(f.record >> 32), &p);
    return std::string(memory.get(), got);
}

// What RecoverEntry writes for the row: every output file's bytes, in name order.
std::string Recovered(const Kind& k, const swaptest::FileRowRef& f, bool* result) {
    const std::wstring out = recovertest::OutputFolder("identity");
    const recovertest::Recording r =
        recovertest::Recover(f.record, out, recovertest::Recording(), true, k.drive, k.ntfs);
    *result = r.result;
    std::string all;
    for (const std::wstring& name : recovertest::NamesIn(out)) {
        std::string bytes;
        if (!recovertest::ReadOutput(recovertest::Join(out, name), &bytes)) return "(unreadable)";
        all += recovertest::Narrow(name) + ":" + bytes;
    }
    return all;
}

// No row of the listing reads while the letter holds another volume: both
// roads refuse with the error of their own, and nothing is announced or written.
void ExpectNoRowReads(const Kind& k, const std::vector<swaptest::FileRowRef>& files) {
    SetLastErrorCode(0);
    EXPECT_FALSE(CheckScannedVolume(k.drive, k.ntfs));
    EXPECT_EQ(GetEngineError(), ENGINE_ERR_VOLUME_CHANGED);
    for (const swaptest::FileRowRef& f : files) {
        SCOPED_TRACE(f.text);
        SetLastErrorCode(0);
        EXPECT_EQ(ReadIn(k, f).size(), 0u);
        EXPECT_EQ(GetEngineError(), ENGINE_ERR_VOLUME_CHANGED);
        SetLastErrorCode(0);
        const std::wstring out = recovertest::OutputFolder("identity-refused");
        const recovertest::Recording r =
            recovertest::Recover(f.record, out, recovertest::Recording(), true, k.drive, k.ntfs);
        EXPECT_FALSE(r.result);
        EXPECT_EQ(GetEngineError(), ENGINE_ERR_VOLUME_CHANGED);
        EXPECT_TRUE(r.events.empty()) << r.events.front();
        EXPECT_TRUE(recovertest::NamesIn(out).empty());
    }
}

TEST(VolumeIdentity, RowsOfASwappedCardNeverReadAndTheFirstCardPutBackReadsAsBefore) {
    for (const Kind& k : kKinds) {
        // The other file system's first volume, put in for the scan that fails.
        const Kind& otherKind = kKinds[&k == &kKinds[0] ? 1 : 0];
        for (bool deep : {false, true}) {
            SCOPED_TRACE(std::string(k.name) + (deep ? " deep" : " quick"));
            PutIn(k, k.first);
            ASSERT_TRUE(swaptest::Scan(k, deep));
            std::vector<swaptest::FileRowRef> files;
            for (const swaptest::FileRowRef& f : swaptest::ListAll(k, swaptest::RootId(k, k.first)).files)
                if (f.size <= kLargestRead) files.push_back(f);
            ASSERT_GT(files.size(), 3u);
            // Every file row's bytes through both roads, as the first card gives them.
            std::vector<std::string> read, written;
            std::vector<bool> recovered;
            size_t nonEmpty = 0;
            for (const swaptest::FileRowRef& f : files) {
                read.push_back(ReadIn(k, f));
                bool result = false;
                written.push_back(Recovered(k, f, &result));
                recovered.push_back(result);
                if (!read.back().empty()) ++nonEmpty;
            }
            ASSERT_GT(nonEmpty, 3u);

            {
                SCOPED_TRACE("another card of the same kind, formatted afresh");
                PutIn(k, k.other);
                ExpectNoRowReads(k, files);
            }
            {
                // The table is left as it was: its rows still describe the first card.
                SCOPED_TRACE("a scan that fails on a card of the other kind");
                PutIn(k, otherKind.first);
                EXPECT_FALSE(swaptest::Scan(k, deep));
                ExpectNoRowReads(k, files);
            }
            {
                SCOPED_TRACE("the first card put back");
                PutIn(k, k.first);
                EXPECT_TRUE(CheckScannedVolume(k.drive, k.ntfs));
                for (size_t i = 0; i < files.size(); ++i) {
                    SCOPED_TRACE(files[i].text);
                    EXPECT_EQ(ReadIn(k, files[i]), read[i]);
                    bool result = false;
                    EXPECT_EQ(Recovered(k, files[i], &result), written[i]);
                    EXPECT_EQ(result, recovered[i]);
                }
            }
        }
    }
}

}  // namespace
