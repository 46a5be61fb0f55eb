// The block cache's arithmetic and life cycle, and the streaming of file data,
// read from a real image through a device that records its reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "AllocationCounter.h"
#include "DeviceFixture.h"
#include "FatBuffer.h"
#include "NtfsBuffer.h"

namespace {

constexpr uint32_t kUnit = 0x80000;

class VolumeDevice : public ::testing::Test {
protected:
    void SetUp() override {
        size = OffsetsImageSize();
        ASSERT_GT(size, 0u) << "fixture manifest missing: " << fixtures::Path("infra/offsets.tsv");
        ASSERT_TRUE(device.Open(kOffsetsDrive, true));
    }
    bool Holds(const uint8_t* p, uint64_t offset, uint32_t length) {
        return p && std::memcmp(p, Expected(offset, length).data(), length) == 0;
    }
    // The range maps to the image's bytes, or (maps false) to nothing.
    void ExpectMaps(CountingDevice& d, uint64_t offset, uint32_t length, bool maps) {
        const uint8_t* p = d.MapRange(offset, length);
        if (maps) {
            EXPECT_TRUE(Holds(p, offset, length)) << "range at " << offset;
        } else {
            EXPECT_EQ(p, nullptr) << "range at " << offset;
        }
    }
    CountingDevice device;
    uint64_t size = 0;
};

TEST_F(VolumeDevice, MapsRangesIntoWholeUnitsAndAnswersHitsWithoutReading) {
    struct Step {
        uint64_t offset;
        uint32_t length;
        bool reads;            // a new block is read
        uint64_t blockStart;   // where it starts
        uint32_t blockLength;  // how long it is
    };
    const Step steps[] = {
        {0, 512, true, 0, kUnit},
        {1000, 24, false, 0, 0},
        {kUnit - 8, 8, false, 0, 0},          // the last word of the first block
        {kUnit, kUnit, true, kUnit, 2 * kUnit},  // ends on a unit line: one unit more
        {kUnit - 288, 1000, true, 0, 2 * kUnit},  // straddles: read again as one block
        {3 * kUnit - 100, 100, false, 0, 0},  // inside the 1 MiB block at 512 KiB
        {3 * kUnit + 5, 3, true, 3 * kUnit, kUnit},
    };
    size_t reads = 0;
    for (const Step& s : steps) {
        const uint8_t* p = device.MapRange(s.offset, s.length);
        EXPECT_TRUE(Holds(p, s.offset, s.length)) << "range at " << s.offset;
        if (s.reads) {
            ASSERT_EQ(device.reads.size(), reads + 1) << "range at " << s.offset;
            EXPECT_EQ(device.reads.back(), (Read{s.blockStart, s.blockLength})) << "range at " << s.offset;
        } else {
            EXPECT_EQ(device.reads.size(), reads) << "range at " << s.offset << " should be a hit";
        }
        reads = device.reads.size();
    }
    EXPECT_EQ(device.CachedBlockCount(), 4u);
}

TEST_F(VolumeDevice, TheLastShortUnitMapsAndNothingPastTheEndDoes) {
    const uint64_t lastUnit = size & ~static_cast<uint64_t>(kUnit - 1);
    ASSERT_NE(lastUnit, size) << "the image must end inside a unit";
    struct Case {
        uint64_t offset;
        uint32_t length;
        bool maps;
    };
    const Case cases[] = {
        {size - 16, 16, true},
        {lastUnit, static_cast<uint32_t>(size - lastUnit), true},
        {size - 8, 16, false},  // runs past the end
        {size + 4096, 8, false},
        {~0ull - 4, 16, false},  // would wrap
    };
    for (const Case& c : cases) ExpectMaps(device, c.offset, c.length, c.maps);
    // The block holding the end keeps zeros, never stale memory, after the end:
    // a view of its last bytes reads them back exactly.
    CNtfsBuffer tail;
    const uint8_t* p = device.MapRange(size - 8, 8);
    ASSERT_NE(p, nullptr);
    tail.Attach(const_cast<uint8_t*>(p), 8, size - 8, &device);
    EXPECT_EQ(tail.ReadU64(), size - 8);
}

TEST_F(VolumeDevice, AFailedReadMapsNothingAndCachesNothing) {
    device.failReads = true;
    EXPECT_EQ(device.MapRange(4096, 512), nullptr);
    EXPECT_EQ(device.CachedBlockCount(), 0u);
    device.failReads = false;
    EXPECT_TRUE(Holds(device.MapRange(4096, 512), 4096, 512));
}

// A unit whose read fails for one bad sector is read again sector by sector
// (by the volume's sector size), once: ranges that meet the sector map
// nothing, the rest of the unit maps from the same block, and a reader that
// can use what is around the sector gets it with zeros in its place.
TEST_F(VolumeDevice, AnUnreadableSectorCostsOnlyTheRangesThatMeetIt) {
    struct Sector {
        uint32_t size;
        uint64_t bad;  // the sector that fails
    };
    for (const Sector& sector : {Sector{512, 3 * kUnit + 5 * 512}, Sector{4096, 3 * kUnit + 12 * 4096}}) {
        SCOPED_TRACE(sector.size);
        CountingDevice d;
        ASSERT_TRUE(d.Open(kOffsetsDrive, true));
        d.UseSectorSize(sector.size);
        const uint64_t bad = sector.bad;
        d.badRanges = {{bad + 100, 1}};  // one byte of it is enough to fail the sector's reads
        struct Case {
            uint64_t offset;
            uint32_t length;
            bool maps;
        } cases[] = {
            {bad - sector.size, sector.size, true},  // right before it
            {3 * kUnit, 4096 * 16, false},           // a range holding it
            {bad + 511, 2, false},
            {bad + sector.size, sector.size, true},  // right after it
            {3 * kUnit, static_cast<uint32_t>(bad - 3 * kUnit), true},  // the unit up to it
            {4 * kUnit - 8, 8, true},                // the unit's last word
        };
        for (const Case& c : cases) ExpectMaps(d, c.offset, c.length, c.maps);
        // One whole read that failed, then one read per sector; every later
        // range was answered by the block.
        ASSERT_EQ(d.reads.size(), 1u + kUnit / sector.size);
        EXPECT_EQ(d.reads.front(), (Read{3 * kUnit, kUnit}));
        EXPECT_EQ(d.reads.back(), (Read{4 * kUnit - sector.size, sector.size}));
        EXPECT_EQ(d.CachedBlockCount(), 1u);

        ByteRanges lost;
        const uint8_t* p = d.MapReadable(bad - 1000, 3 * sector.size, &lost);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(lost, (ByteRanges{{1000, 1000 + sector.size}}));
        std::vector<uint8_t> want = Expected(bad - 1000, 3 * sector.size);
        std::fill(want.begin() + 1000, want.begin() + 1000 + sector.size, 0);
        EXPECT_TRUE(std::equal(want.begin(), want.end(), p));
        EXPECT_EQ(d.MapReadable(bad + sector.size, 8, &lost), d.MapRange(bad + sector.size, 8));
        EXPECT_TRUE(lost.empty());
        EXPECT_EQ(d.reads.size(), 1u + kUnit / sector.size) << "all from the cached block";
    }
}

// The sectors of [first, first + count) of a range, as byte ranges of it.
ByteRanges SectorRanges(const std::vector<std::pair<uint32_t, uint32_t>>& runs, uint32_t sector) {
    ByteRanges ranges;
    for (const auto& run : runs) {
        const uint32_t from = run.first * sector, to = (run.first + run.second) * sector;
        if (!ranges.empty() && ranges.back().second == from)
            ranges.back().second = to;
        else
            ranges.emplace_back(from, to);
    }
    return ranges;
}

// A range that cannot be read whole, read again in pieces of 64 KiB: over
// 1 MiB, each layout of bad sectors (runs of sectors failing together) at
// sectors of 512, 1,024 and 4,096 bytes. Only the first byte of each bad
// sector fails, as the volume's sector is the least a disk fails. What is
// lost is the bad sectors and nothing else; every read is of whole sectors;
// the reads that fail are about one a scattered bad sector, and about two a
// piece inside a solid zone, whose sectors are not each asked.
TEST_F(VolumeDevice, ASalvagedRangeLosesItsBadSectorsAloneAndFailsAboutOnceEach) {
    constexpr uint32_t kPiece = 64 << 10, kRange = 1 << 20;
    for (const uint32_t sector : {512u, 1024u, 4096u}) {
        SCOPED_TRACE(sector);
        const uint32_t per = kPiece / sector;  // sectors a piece
        std::vector<std::pair<uint32_t, uint32_t>> eighth;
        for (uint32_t s = 3; s < kRange / sector; s += 8) eighth.emplace_back(s, 1);
        const struct Layout {
            const char* what;
            std::vector<std::pair<uint32_t, uint32_t>> bad;  // runs: first sector, count
            uint32_t mostFailedReads;
        } layouts[] = {
            // The range's read, its piece's and its own.
            {"a lone sector", {{5 * per + 3, 1}}, 3},
            {"two side by side", {{2 * per + per / 2, 2}}, 4},
            {"a piece's first and last", {{3 * per, 1}, {3 * per + per - 1, 1}}, 4},
            // No zone: every sector between them is read.
            {"two side by side and the piece's last", {{7 * per + 2, 2}, {7 * per + per - 1, 1}}, 5},
            {"every eighth sector", eighth, static_cast<uint32_t>(eighth.size()) + 2},
            {"five inside a piece", {{6 * per + per / 2, 5}}, 2 + 5 + 2},
            // From a third into a piece to the middle of the 8th after it:
            // two failed reads a piece, and a few where it begins and ends.
            {"a zone over pieces", {{4 * per + per / 3, 7 * per + per / 2 - per / 3}}, 2 * 8 + 12},
            {"a zone to a piece's end", {{8 * per + per / 2, per / 2 + per}}, 2 * 2 + 6},
            {"the whole range", {{0, kRange / sector}}, 2 * kRange / kPiece + 4},
        };
        const uint64_t offset = 2 * kUnit;
        for (const Layout& l : layouts) {
            SCOPED_TRACE(l.what);
            CountingDevice d;
            ASSERT_TRUE(d.Open(kOffsetsDrive, true));
            d.UseSectorSize(sector);
            for (const auto& run : l.bad)
                for (uint32_t s = run.first; s < run.first + run.second; ++s)
                    d.badRanges.push_back({offset + s * sector, 1});
            d.reads.clear();
            std::vector<uint8_t> bytes(kRange, 0xEE);
            uint32_t firstLost = 0;
            ByteRanges lost;
            ASSERT_TRUE(d.ReadSalvaged(offset, bytes.data(), kRange, kPiece, &firstLost, &lost));
            const ByteRanges want = SectorRanges(l.bad, sector);
            EXPECT_EQ(lost, want);
            EXPECT_EQ(firstLost, want.front().first);
            std::vector<uint8_t> expected = Expected(offset, kRange);
            for (const auto& range : want)
                std::fill(expected.begin() + range.first, expected.begin() + range.second, 0);
            EXPECT_TRUE(bytes == expected) << "bytes outside the bad sectors, or zeros inside them";
            uint32_t failed = 0, partial = 0;
            for (const Read& r : d.reads) {
                for (const Read& b : d.badRanges)
                    if (r.offset < b.offset + b.length && b.offset < r.offset + r.length) {
                        ++failed;
                        break;
                    }
                partial += r.offset % sector != 0 || r.length % sector != 0;
            }
            EXPECT_LE(failed, l.mostFailedReads);
            EXPECT_EQ(partial, 0u) << "reads of part of a sector";
        }
    }
}

// A file's last chunk of one and a half sectors of 1,024 bytes (a 3,548-byte
// file's second cluster of 2 KiB), its first sector bad: streamed, it is read
// in whole sectors, the bad one alone is lost, and the stream ends.
TEST_F(VolumeDevice, AStreamedChunkOfOneAndAHalfSectorsIsReadInWholeSectors) {
    CountingDevice d;
    ASSERT_TRUE(d.Open(kOffsetsDrive, true));
    d.UseSectorSize(1024);
    const uint64_t offset = 3 * kUnit + 2048;
    d.badRanges = {{offset, 512}};
    std::vector<uint8_t> got;
    const auto collect = [](const void* data, uint32_t length, void* context) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        out->insert(out->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
        return true;
    };
    uint64_t lostBytes = 0;
    bool gone = false;
    ASSERT_TRUE(d.StreamRangeSalvaged(offset, 1500, 2048, collect, &got, &lostBytes, &gone));
    EXPECT_FALSE(gone);
    EXPECT_EQ(lostBytes, 1024u);
    std::vector<uint8_t> expected = Expected(offset, 1500);
    std::fill(expected.begin(), expected.begin() + 1024, 0);
    EXPECT_TRUE(got == expected);
    for (const Read& r : d.reads)
        EXPECT_TRUE(r.offset % 1024 == 0 && r.length % 1024 == 0) << r.offset << "+" << r.length;
}

TEST_F(VolumeDevice, TrimDropsTheOldestBlockFirstAndItsViewsKeepTheirBytes) {
    // 33 one-unit blocks, the first of them viewed by four buffers.
    const uint8_t* first = device.MapRange(64, 64);
    ASSERT_NE(first, nullptr);
    CNtfsBuffer a, b, sub;
    CFatBuffer c;
    a.Attach(const_cast<uint8_t*>(first), 64, 64, &device);
    b.Attach(const_cast<uint8_t*>(first) + 32, 16, 96, &device);
    ASSERT_TRUE(a.SubBuffer(&sub, 8, 16));
    c.Attach(const_cast<uint8_t*>(first) + 64, 0, 128, &device);  // an empty view
    a.ReadU32();
    EXPECT_EQ(device.AttachedBufferCount(), 4u);
    EXPECT_TRUE(sub.IsView());
    // Hitting the first block again does not save it: the order is first in,
    // first out, not by use.
    for (int i = 1; i < 33; ++i) {
        ASSERT_NE(device.MapRange(kUnit * i + 8, 8), nullptr);
        ASSERT_EQ(device.MapRange(80, 8), first + 16);
    }
    EXPECT_EQ(device.CachedBlockCount(), 33u);
    device.TrimCache(32);
    EXPECT_EQ(device.CachedBlockCount(), 32u);
    EXPECT_EQ(device.AttachedBufferCount(), 0u);
    for (CByteBuffer* buffer : std::initializer_list<CByteBuffer*>{&a, &b, &sub, &c}) {
        EXPECT_FALSE(buffer->IsView());
        EXPECT_NE(buffer->Data(), first);
    }
    EXPECT_EQ(a.Position(), 4u);
    EXPECT_TRUE(Holds(a.Data(), 64, 64));
    EXPECT_TRUE(Holds(b.Data(), 96, 16));
    EXPECT_TRUE(Holds(sub.Data(), 72, 16));
    EXPECT_EQ(sub.DiskOffset(), 72u);
    EXPECT_EQ(c.Size(), 0u);
    const size_t reads = device.reads.size();
    EXPECT_NE(device.MapRange(64, 8), nullptr);
    EXPECT_EQ(device.reads.size(), reads + 1) << "the dropped block is read again";

    device.TrimCache(0);
    EXPECT_EQ(device.CachedBlockCount(), 0u);
    EXPECT_TRUE(device.IsOpen());
}

TEST_F(VolumeDevice, ReleasingAViewLeavesTheCacheAndLeavesItsBlock) {
    const uint8_t* p = device.MapRange(0, 4096);
    ASSERT_NE(p, nullptr);
    {
        CNtfsBuffer view;
        view.Attach(const_cast<uint8_t*>(p), 4096, 0, &device);
        EXPECT_EQ(device.AttachedBufferCount(), 1u);
        view.Release();
        EXPECT_EQ(device.AttachedBufferCount(), 0u);
        EXPECT_EQ(view.Data(), nullptr);
        view.Attach(const_cast<uint8_t*>(p), 4096, 0, &device);
    }  // destroyed while viewing: it must leave the block's list
    EXPECT_EQ(device.AttachedBufferCount(), 0u);
    EXPECT_TRUE(Holds(p, 0, 4096));
    device.TrimCache(0);
}

struct Chunks {
    std::vector<uint32_t> lengths;
    std::vector<uint8_t> bytes;
    int refuseAt = -1;  // answer false to this chunk
};

bool Collect(const void* data, uint32_t length, void* context) {
    Chunks* c = static_cast<Chunks*>(context);
    c->lengths.push_back(length);
    c->bytes.insert(c->bytes.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
    return static_cast<int>(c->lengths.size()) - 1 != c->refuseAt;
}

TEST_F(VolumeDevice, StreamsInChunksOfAtMostAUnitReadInWholeSectors) {
    struct Case {
        uint64_t offset;
        uint64_t length;
        std::vector<uint32_t> chunks;
        std::vector<uint32_t> readLengths;
    };
    const Case cases[] = {
        {4096, 1000, {1000}, {1024}},
        {kUnit, 2ull * kUnit + 1, {kUnit, kUnit, 1}, {kUnit, kUnit, 512}},
        {512, 0, {}, {}},
    };
    for (const Case& c : cases) {
        device.reads.clear();
        Chunks got;
        g_bStopRecovery = 0;
        EXPECT_TRUE(device.StreamRange(c.offset, c.length, Collect, &got));
        EXPECT_EQ(got.lengths, c.chunks);
        std::vector<uint32_t> readLengths;
        for (const Read& r : device.reads) readLengths.push_back(r.length);
        EXPECT_EQ(readLengths, c.readLengths);
        EXPECT_EQ(got.bytes, Expected(c.offset, static_cast<uint32_t>(c.length)));
        EXPECT_EQ(g_bStopRecovery, 0);
        EXPECT_EQ(device.CachedBlockCount(), 0u) << "streaming bypasses the cache";
    }
}

TEST_F(VolumeDevice, StreamingStopsOnARefusalAndFailsOnShortOrFailedReads) {
    Chunks refused;
    refused.refuseAt = 1;
    g_bStopRecovery = 0;
    EXPECT_FALSE(device.StreamRange(0, 3ull * kUnit, Collect, &refused));
    EXPECT_EQ(refused.lengths.size(), 2u);
    EXPECT_EQ(g_bStopRecovery, 1);

    // A range that runs past the end of the volume: its last chunk comes back
    // short and must not be handed on padded.
    g_bStopRecovery = 0;
    Chunks past;
    EXPECT_FALSE(device.StreamRange(size - kUnit / 2, kUnit, Collect, &past));
    EXPECT_TRUE(past.lengths.empty());
    EXPECT_EQ(g_bStopRecovery, 0);

    Chunks failed;
    device.failReads = true;
    EXPECT_FALSE(device.StreamRange(0, 4096, Collect, &failed));
    EXPECT_TRUE(failed.lengths.empty());
    EXPECT_EQ(g_bStopRecovery, 0);
}

// Running out of memory at any allocation of a block read leaves nothing behind:
// a whole device life, with the failed map in it, gives back every byte, and
// the device maps the same range again afterwards.
TEST(VolumeDeviceMemory, AFailedAllocationInMapRangeLeavesNothingBehind) {
    struct Case {
        const char* what;
        size_t size;
    } cases[] = {
        {"the block record", sizeof(CCacheBlock)},
        {"the block's memory", CVolumeDevice::kUnitSize},
        {"the cache's list node", sizeof(ListNode)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = allocationcounter::LiveBytes();
        bool opened = false, threw = false, failed = false, mapsAgain = false;
        uint32_t cached = 99;
        {
            CountingDevice device;
            opened = device.Open(kOffsetsDrive, true);
            {
                const allocationcounter::FailingAllocation failing(c.size, 1);
                try {
                    device.MapRange(4096, 512);
                } catch (const std::bad_alloc&) {
                    threw = true;
                }
                failed = allocationcounter::Failed();
            }
            cached = device.CachedBlockCount();
            const uint8_t* p = device.MapRange(4096, 512);
            mapsAgain = p && std::memcmp(p, Expected(4096, 512).data(), 512) == 0;
        }
        const size_t after = allocationcounter::LiveBytes();
        ASSERT_TRUE(opened);
        EXPECT_TRUE(failed);
        EXPECT_TRUE(threw);
        EXPECT_EQ(cached, 0u);
        EXPECT_TRUE(mapsAgain);
        EXPECT_EQ(after, before) << "bytes left behind";
    }
}

}  // namespace
