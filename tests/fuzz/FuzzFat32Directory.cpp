// A FAT32 directory cluster with long names: the input is the root directory
// of a small volume (512-byte clusters) behind a boot sector and FAT the
// harness writes. Its entries are parsed as the scans parse them: long names
// gathered, plausibility tested, names built, folders tested for being real.
#include <cstddef>
#include <cstdint>

#include "FatScanner.h"
#include "Fat32Volume.h"
#include "MemoryVolume.h"

namespace {

constexpr uint32_t kReserved = 32;
constexpr uint32_t kSectorsPerFat = 8;
constexpr uint32_t kTotalSectors = 4096;

class DirectoryParser : public CFatScanner {
public:
    explicit DirectoryParser(CFat32Volume* volume) : CFatScanner('F') {
        m_volume = volume;
        m_entriesPerCluster = volume->BootSector().bytesPerCluster / FatDirEntry::kSize;
        m_clusterCount = volume->BootSector().clusterCount;
    }
    void Parse(const uint8_t* bytes, uint32_t size) {
        CLfnAccumulator accumulator;
        for (uint32_t at = 0; at < size; at += 512) {
            const uint32_t n = size - at < 512 ? size - at : 512;
            if (ParseEntries(bytes + at, n, 0, accumulator, 2) != ClusterEnd::Exhausted) accumulator.Clear();
        }
    }
    void CheckDates(bool check) { m_checkDates = check; }

private:
    bool HandleEntry(const FatEntryInfo& entry, const FatDirEntry& shortEntry) override {
        volatile size_t length = entry.name.size();
        (void)length;
        IsRealDirectory(shortEntry);
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16 * 512) return 0;
    std::vector<uint8_t> image(kTotalSectors * 512, 0);
    std::memcpy(image.data(), "\xEB\x58\x90mkfs.fat", 11);
    Put16(image, 0x0B, 512);
    image[0x0D] = 1;
    Put16(image, 0x0E, kReserved);
    image[0x10] = 2;
    Put32(image, 0x20, kTotalSectors);
    Put32(image, 0x24, kSectorsPerFat);
    Put32(image, 0x2C, 2);
    std::memcpy(image.data() + 0x52, "FAT32   ", 8);
    Put16(image, 0x1FE, 0xAA55);
    const size_t dataStart = (kReserved + 2 * kSectorsPerFat) * 512;
    std::memcpy(image.data() + dataStart, data, size);
    MemoryVolume<CFat32Volume> volume(std::move(image));
    if (!volume.ReadBootSector(0)) return 0;
    for (bool dates : {false, true}) {
        DirectoryParser parser(&volume);
        parser.CheckDates(dates);
        parser.Parse(data, static_cast<uint32_t>(size));
    }
    return 0;
}
