// What tells one volume from another by its boot sector, on the boot sectors
// of volumes the real tools made: a card formatted afresh (same size, same
// options) is another volume; the same card stays itself when a system marks
// it mounted, it is relabelled, or its boot code changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "VolumeIdentity.h"

namespace {

std::vector<uint8_t> BootSector(const char* image) {
    std::vector<uint8_t> boot(512);
    std::ifstream(fixtures::Path(image), std::ios::binary).read(reinterpret_cast<char*>(boot.data()), 512);
    return boot;
}

std::vector<uint8_t> Patched(std::vector<uint8_t> boot, size_t offset, const std::string& bytes) {
    std::memcpy(boot.data() + offset, bytes.data(), bytes.size());
    return boot;
}

// The byte at the offset with its low bit turned over.
std::vector<uint8_t> Flipped(std::vector<uint8_t> boot, size_t offset) {
    boot[offset] ^= 1;
    return boot;
}

TEST(VolumeIdentity, TheSerialNumberAndGeometryTellVolumesApartAndNothingElse) {
    const std::vector<uint8_t> ntfs = BootSector("ntfs/road.img");
    // mkntfs of the same size and options: only the serial number differs.
    const std::vector<uint8_t> ntfsAfresh = BootSector("ntfs/fragmented.img");
    const std::vector<uint8_t> fat = BootSector("recover/fat32.img");
    VolumeKind kind = VolumeKind::Fat32;
    ASSERT_TRUE(BootSectorKind(ntfs.data(), &kind));
    EXPECT_EQ(kind, VolumeKind::Ntfs);
    ASSERT_TRUE(BootSectorKind(fat.data(), &kind));
    EXPECT_EQ(kind, VolumeKind::Fat32);
    ASSERT_EQ(std::memcmp(ntfs.data() + 0x0B, ntfsAfresh.data() + 0x0B, 0x48 - 0x0B), 0)
        << "the two NTFS volumes should share their geometry";

    struct Case {
        const char* what;
        std::vector<uint8_t> first, second;
        bool same;
    };
    const Case cases[] = {
        {"NTFS, itself", ntfs, ntfs, true},
        {"FAT32, itself", fat, fat, true},
        {"NTFS formatted afresh", ntfs, ntfsAfresh, false},
        {"NTFS serial number", ntfs, Flipped(ntfs, 0x48), false},
        {"NTFS total sectors", ntfs, Flipped(ntfs, 0x28), false},
        {"NTFS table cluster", ntfs, Flipped(ntfs, 0x30), false},
        {"NTFS boot code", ntfs, Patched(ntfs, 0x60, "changed"), true},
        {"FAT32 serial number", fat, Flipped(fat, 0x43), false},
        {"FAT32 cluster size", fat, Flipped(fat, 0x0D), false},
        {"FAT32 FAT size", fat, Flipped(fat, 0x24), false},
        {"FAT32 root cluster", fat, Flipped(fat, 0x2C), false},
        {"FAT32 marked mounted", fat, Flipped(fat, 0x41), true},
        {"FAT32 relabelled", fat, Patched(fat, 0x47, "NEWLABEL   "), true},
        {"FAT32 boot code", fat, Patched(fat, 0x70, "changed"), true},
        {"NTFS against FAT32", ntfs, fat, false},
        {"not a volume", std::vector<uint8_t>(512), std::vector<uint8_t>(512), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSameVolume(c.first.data(), c.second.data()), c.same) << c.what;
        EXPECT_EQ(IsSameVolume(c.second.data(), c.first.data()), c.same) << c.what;
    }
    EXPECT_FALSE(IsSameVolume(ntfs.data(), nullptr));
    EXPECT_FALSE(IsSameVolume(nullptr, nullptr));
}

}  // namespace
