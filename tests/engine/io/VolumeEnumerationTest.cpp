// EnumerateVolumes against real images mapped to drive letters (see
// tests/engine/CMakeLists.txt for which letter holds which volume).
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "Engine.h"
#include "Fixtures.h"
#include "VolumeEnumeration.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// The label the system reports for a letter. Natively the tests set it (YOL_LABEL_<L>,
// see tests/engine/CMakeLists.txt) and it must be the manifest's. Wine's mount manager
// reports no label for a letter whose volume is an image, so there the record must
// carry what GetVolumeInformationA answers.
std::string ExpectedLabel(const fixtures::Table& volumes, const char* image, char letter) {
#ifdef _WIN32
    char root[] = "C:\\";
    root[0] = letter;
    char label[256] = {};
    GetVolumeInformationA(root, label, sizeof(label), nullptr, nullptr, nullptr, nullptr, 0);
    (void)volumes;
    (void)image;
    return label;
#else
    (void)letter;
    return volumes.Find("image", image, "label");
#endif
}

std::map<char, VolumeRecord> Enumerate() {
    VolumeRecord records[26];
    int count = -1;
    EXPECT_TRUE(EnumerateVolumes(records, &count));
    EXPECT_GE(count, 0);
    EXPECT_LE(count, 24);
    std::map<char, VolumeRecord> byLetter;
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(byLetter.count(records[i].driveLetter), 0u) << "two records for one letter";
        if (i > 0) {
            EXPECT_LT(records[i - 1].driveLetter, records[i].driveLetter) << "records in letter order";
        }
        byLetter[records[i].driveLetter] = records[i];
    }
    return byLetter;
}

TEST(EnumerateVolumes, ReportsNtfsAndFat32ImagesWithTheirLabelsAndRoots) {
    const fixtures::Table volumes = fixtures::ReadTable("volumes.tsv");
    ASSERT_FALSE(volumes.rows.empty()) << "fixture manifest missing: " << fixtures::Path("volumes.tsv");
    const auto byLetter = Enumerate();

    struct Case { char letter; const char* image; uint8_t isNtfs; };
    const Case cases[] = {{'D', "fat32.img", 0}, {'E', "ntfs.img", 1}, {'K', "both.img", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        auto it = byLetter.find(c.letter);
        ASSERT_NE(it, byLetter.end());
        const VolumeRecord& r = it->second;
        EXPECT_EQ(r.valid, 1);
        EXPECT_EQ(r.isNTFS, c.isNtfs);
        EXPECT_EQ(r.itemSlot, 0);
        EXPECT_EQ(std::string(r.label), ExpectedLabel(volumes, c.image, c.letter));
        EXPECT_EQ(std::to_string(r.rootId), volumes.Find("image", c.image, "rootId"));
    }
    // The boot sector is handed out exactly as read.
    const VolumeRecord& fat = byLetter.at('D');
    EXPECT_EQ(std::memcmp(fat.bootSector + 0x52, "FAT32   ", 8), 0);
    EXPECT_EQ(fat.bootSector[510], 0x55);
    EXPECT_EQ(fat.bootSector[511], 0xAA);
    EXPECT_EQ(std::memcmp(byLetter.at('E').bootSector + 3, "NTFS    ", 8), 0);
}

TEST(EnumerateVolumes, SkipsVolumesThatAreNeitherNtfsNorFat32AndBadInput) {
    const auto byLetter = Enumerate();
    // F ext4, G all zero, H shorter than a sector, I a directory, J unreadable,
    // L not mapped at all.
    for (char letter : {'F', 'G', 'H', 'I', 'J', 'L'}) {
        SCOPED_TRACE(std::string(1, letter));
        EXPECT_EQ(byLetter.count(letter), 0u);
    }
}

TEST(EnumerateVolumes, RefusesNullArgumentsAndLeavesTheCountAlone) {
    VolumeRecord records[26];
    int count = 77;
    EXPECT_FALSE(EnumerateVolumes(nullptr, &count));
    EXPECT_EQ(count, 77);
    EXPECT_FALSE(EnumerateVolumes(records, nullptr));
}

TEST(BuildVolumeRecord, ClassifiesBootSectors) {
    struct Case { const char* what; size_t offset; const char* text; uint8_t valid; uint8_t isNtfs; uint32_t root; };
    const Case cases[] = {
        {"ntfs", 3, "NTFS    ", 1, 1, 5},
        {"fat32", 0x52, "FAT32   ", 1, 0, 0x11223344},
        {"fat16", 0x36, "FAT16   ", 0, 0, 0},
        {"ntfs without blanks", 3, "NTFS\0\0\0\0", 0, 0, 0},
        {"exfat", 3, "EXFAT   ", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t boot[512] = {};
        std::memcpy(boot + c.offset, c.text, 8);
        const uint8_t root[4] = {0x44, 0x33, 0x22, 0x11};
        std::memcpy(boot + 0x2C, root, 4);
        VolumeRecord r;
        std::memset(&r, 0xCC, sizeof(r));
        BuildVolumeRecord(boot, 'L', &r);
        EXPECT_EQ(r.valid, c.valid);
        EXPECT_EQ(r.driveLetter, 'L');
        EXPECT_EQ(r.itemSlot, 0);
        if (c.valid) {
            EXPECT_EQ(r.isNTFS, c.isNtfs);
            EXPECT_EQ(r.rootId, c.root);
        }
        // Label fetched for every record: unmapped L has none, so all zero.
        for (uint8_t b : std::string(r.label, sizeof(r.label))) ASSERT_EQ(b, 0);
        EXPECT_EQ(std::memcmp(r.bootSector, boot, 512), 0);
    }
}

TEST(EngineErrors, LastErrorIsKeptUntilTheNextError) {
    EXPECT_EQ(GetEngineError(), 0);
    SetLastErrorCode(ENGINE_ERR_READ_RECORD);
    EXPECT_EQ(GetEngineError(), 5);
    EXPECT_EQ(GetLastErrorCode(), 5);
    SetLastErrorCode(ENGINE_ERR_CREATE_FILE);
    EXPECT_EQ(GetEngineError(), 2);
}

TEST(FileRowCopies, OwnTheirTexts) {
    std::wstring name = L"文件 \u0416 name";
    std::wstring path = L"D:\\folder\\";
    FileRow row{};
    row.fn = name.c_str();
    row.path = path.c_str();
    row.size = 0x1234567890ULL;
    row.isDir = 2;
    FileRow* copy = CopyFileRow(&row);
    ASSERT_NE(copy, nullptr);
    name.assign(L"changed");
    EXPECT_STREQ(copy->fn, L"文件 \u0416 name");
    EXPECT_STREQ(copy->path, L"D:\\folder\\");
    EXPECT_EQ(copy->size, 0x1234567890ULL);
    EXPECT_EQ(copy->isDir, 2);
    FreeFileRow(copy);
    FreeFileRow(nullptr);
}

}  // namespace
