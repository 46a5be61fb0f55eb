// The raw volume reader on mapped images: X is a 40 MiB FAT32 image, Y a 16 MiB
// NTFS image (see tests/fixtures/make-volumes), F the FAT32 "files" volume.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include <vector>

#include "Fixtures.h"
#include "ImageBytes.h"
#include "RawVolumeReader.h"

namespace {

const uint32_t MiB = 1024 * 1024;

// Records every chunk it is asked for; the chunk numbered failAt is refused.
class RecordingReader : public CRawVolumeReader {
public:
    std::vector<uint32_t> counts;
    int failAt = -1;
    bool ReadBlock(void* buffer, uint32_t count, uint32_t& bytesRead) override
    {
        counts.push_back(count);
        if ((int)counts.size() - 1 == failAt) {
            // What a refused read leaves behind: garbage in the buffer and the
            // file position where it was.
            memset(buffer, 0xCC, count);
            bytesRead = 0;
            return false;
        }
        return CRawVolumeReader::ReadBlock(buffer, count, bytesRead);
    }
};

TEST(RawVolumeReader, NineMebibytesGoAsFourFourAndOne)
{
    RecordingReader reader;
    ASSERT_TRUE(reader.Open('X'));
    std::vector<BYTE> buffer(9 * MiB);
    EXPECT_EQ(reader.Read(buffer.data(), 0, 9 * MiB), 9 * MiB);
    EXPECT_EQ(reader.counts, (std::vector<uint32_t>{4 * MiB, 4 * MiB, 1 * MiB}));
    EXPECT_EQ(reader.FailedChunks(), 0u);
    EXPECT_EQ(reader.ReadEnd(), 9 * MiB);
    EXPECT_TRUE(buffer == ImageBytes("fat32.img", 0, 9 * MiB));
}

TEST(RawVolumeReader, AFailedChunkIsZeroAndTheChunksAfterItLandAtTheirAddresses)
{
    // F holds files of random bytes: its chunks differ, so a chunk read into
    // another's place shows.
    RecordingReader reader;
    reader.failAt = 1;
    ASSERT_TRUE(reader.Open('F'));
    const uint64_t offset = 512 * 3;
    std::vector<BYTE> image = ImageBytes("fat32/files.img", offset, 14 * MiB);
    ASSERT_EQ(image.size(), 14 * MiB);
    ASSERT_FALSE(std::equal(image.begin() + 4 * MiB, image.begin() + 8 * MiB, image.begin() + 8 * MiB));
    std::vector<BYTE> buffer(14 * MiB, 0x55);
    EXPECT_EQ(reader.Read(buffer.data(), offset, 14 * MiB), 10 * MiB);
    EXPECT_EQ(reader.counts, (std::vector<uint32_t>{4 * MiB, 4 * MiB, 4 * MiB, 2 * MiB}));
    EXPECT_EQ(reader.FailedChunks(), 1u);
    EXPECT_EQ(reader.ReadEnd(), 14 * MiB);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 4 * MiB, image.begin()));
    EXPECT_TRUE(std::all_of(buffer.begin() + 4 * MiB, buffer.begin() + 8 * MiB, [](BYTE b) { return b == 0; }));
    EXPECT_TRUE(std::equal(buffer.begin() + 8 * MiB, buffer.end(), image.begin() + 8 * MiB));
}

TEST(RawVolumeReader, AVolumeSmallerThanTheReadEndsWhereItsBytesEnd)
{
    CRawVolumeReader reader;
    ASSERT_TRUE(reader.Open('Y'));
    std::vector<BYTE> buffer(32 * MiB, 0x77);
    EXPECT_EQ(reader.Read(buffer.data(), 0, 32 * MiB), 16 * MiB);
    EXPECT_EQ(reader.ReadEnd(), 16 * MiB);
    EXPECT_TRUE(std::all_of(buffer.begin() + 16 * MiB, buffer.end(), [](BYTE b) { return b == 0; }));
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 4096, ImageBytes("ntfs.img", 0, 4096).begin()));
}

TEST(RawVolumeReader, NothingToReadOrNoVolumeAnswersMinusOne)
{
    CRawVolumeReader reader;
    BYTE buffer[512];
    EXPECT_EQ(reader.Read(buffer, 0, 512), -1);  // never opened
    EXPECT_FALSE(reader.Open('Q'));               // no such volume
    EXPECT_FALSE(reader.IsOpen());
    ASSERT_TRUE(reader.Open('X'));
    EXPECT_EQ(reader.Read(buffer, 0, 0), -1);
    reader.Close();
    EXPECT_FALSE(reader.IsOpen());
}

}  // namespace
