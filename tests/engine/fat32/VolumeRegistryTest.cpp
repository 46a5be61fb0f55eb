// One volume object per drive letter while its volume answers, of the kind it
// was first opened as.
#include <gtest/gtest.h>

#include "Fat32Volume.h"
#include "VolumeRegistry.h"

namespace {

int g_made = 0;
CVolumeDevice* MakeFat32() {
    ++g_made;
    return new CFat32Volume;
}

TEST(VolumeRegistry, KeepsOneVolumePerLetterAndDropsItsCacheOnRequest) {
    CFat32Volume* first = GetFat32Volume('M', false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->MapRange(0, 4096), nullptr);
    EXPECT_EQ(GetFat32Volume('M', false), first);
    EXPECT_EQ(first->CachedBlockCount(), 1u);
    EXPECT_EQ(GetFat32Volume('m', true), first);
    EXPECT_EQ(first->CachedBlockCount(), 0u);
    EXPECT_TRUE(first->IsOpen());
}

TEST(VolumeRegistry, ALetterOpenedAsOneKindIsNotHandedOutAsTheOther) {
    ASSERT_NE(GetFat32Volume('M', false), nullptr);
    g_made = 0;
    EXPECT_EQ(GetVolumeRegistry().Get('M', VolumeKind::Ntfs, VolumeRequest::kKeep, MakeFat32), nullptr);
    EXPECT_EQ(g_made, 0);
    EXPECT_NE(GetVolumeRegistry().Get('M', VolumeKind::Fat32, VolumeRequest::kKeep, MakeFat32), nullptr);
    EXPECT_EQ(g_made, 0);
}

TEST(VolumeRegistry, AVolumeThatCannotBeOpenedIsTriedAgainEachTime) {
    struct Case {
        char letter;
        const char* what;
    };
    const Case cases[] = {{'P', "no device"}, {'O', "boot sector refused"}};
    for (const Case& c : cases) {
        g_made = 0;
        for (int ask = 0; ask < 2; ++ask)
            EXPECT_EQ(GetVolumeRegistry().Get(c.letter, VolumeKind::Fat32, VolumeRequest::kDropCache, MakeFat32),
                      nullptr)
                << c.what;
        EXPECT_EQ(g_made, 2) << c.what;
        EXPECT_EQ(GetFat32Volume(c.letter, false), nullptr) << c.what;
    }
}

// A FAT32 volume whose reads can be made to fail, and that counts its reads of
// sector 0 past the cache.
class CFlakyFat32 : public CFat32Volume {
public:
    bool ReadVolume(uint64_t offset, void* destination, uint32_t length, uint32_t* got) override {
        if (offset == 0 && length == 512) ++bootReads;
        if (failing || (failOnce && offset == failOnce)) {
            failOnce = 0;
            if (got) *got = 0;
            NoteFailedRead();
            return false;
        }
        return CFat32Volume::ReadVolume(offset, destination, length, got);
    }
    bool failing = false;
    uint64_t failOnce = 0;  // the offset of one read that fails
    int bootReads = 0;
};
CVolumeDevice* MakeFlaky() {
    ++g_made;
    return new CFlakyFat32;
}

// The device is kept while it answers; a request reads sector 0 back when it
// starts an operation or a read has failed since the last one, and a device
// that fails that is replaced by a new one.
TEST(VolumeRegistry, ADeviceIsKeptWhileItAnswersAndReplacedWhenItDoesNot) {
    struct Case {
        const char* what;
        bool dropCache;
        uint64_t failOnce;  // a read elsewhere failed during the last operation
        bool failing;       // every read fails now
        int bootReads;      // reads of sector 0 the request makes
        bool kept;
    };
    const Case cases[] = {
        {"answering, no operation started", false, 0, false, 0, true},
        {"answering, an operation starts", true, 0, false, 1, true},
        {"a damaged sector failed a read", false, 0x100000, false, 1, true},
        {"a damaged sector failed, an operation starts", true, 0x100000, false, 1, true},
        {"the medium is gone", true, 0, true, 1, false},
        {"the medium is gone after a failed read", false, 0x100000, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* device = static_cast<CFlakyFat32*>(
            GetVolumeRegistry().Get('N', VolumeKind::Fat32, VolumeRequest::kDropCache, MakeFlaky));
        ASSERT_NE(device, nullptr);
        if (c.failOnce) {
            device->failOnce = c.failOnce;
            uint8_t bytes[512];
            uint32_t got = 0;
            EXPECT_FALSE(device->ReadVolume(c.failOnce, bytes, sizeof bytes, &got));
        }
        device->failing = c.failing;
        device->bootReads = 0;
        g_made = 0;
        CVolumeDevice* again = GetVolumeRegistry().Get(
            'N', VolumeKind::Fat32, c.dropCache ? VolumeRequest::kDropCache : VolumeRequest::kKeep, MakeFlaky);
        ASSERT_NE(again, nullptr);
        if (c.kept) {
            EXPECT_EQ(again, device);
            EXPECT_EQ(device->bootReads, c.bootReads);
            EXPECT_EQ(g_made, 0);
        } else {
            // The dead device is gone (the sanitizers see a use after its
            // destruction); the new one reads.
            EXPECT_EQ(g_made, 1);
            EXPECT_FALSE(static_cast<CFlakyFat32*>(again)->failing);
        }
        // A further plain request finds nothing to check.
        auto* kept = static_cast<CFlakyFat32*>(again);
        kept->bootReads = 0;
        EXPECT_EQ(GetVolumeRegistry().Get('N', VolumeKind::Fat32, VolumeRequest::kKeep, MakeFlaky), again);
        EXPECT_EQ(kept->bootReads, 0);
    }
}

}  // namespace
