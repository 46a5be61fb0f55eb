// One volume object per drive letter for the whole run, of the kind it was
// first opened as.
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
    EXPECT_EQ(GetVolumeRegistry().Get('M', VolumeKind::Ntfs, false, MakeFat32), nullptr);
    EXPECT_EQ(g_made, 0);
    EXPECT_NE(GetVolumeRegistry().Get('M', VolumeKind::Fat32, false, MakeFat32), nullptr);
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
        EXPECT_EQ(GetVolumeRegistry().Get(c.letter, VolumeKind::Fat32, true, MakeFat32), nullptr) << c.what;
        EXPECT_EQ(GetVolumeRegistry().Get(c.letter, VolumeKind::Fat32, true, MakeFat32), nullptr) << c.what;
        EXPECT_EQ(g_made, 2) << c.what;
        EXPECT_EQ(GetFat32Volume(c.letter, false), nullptr) << c.what;
    }
}

}  // namespace
