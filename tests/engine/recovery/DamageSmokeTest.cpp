// Damaged volumes end to end: seeded mutations of the metadata of real images
// (the NTFS boot sector and first FILE records, also of an image already holding
// a record of damaged split $DATA; the FAT32 boot sector, FAT and first
// directory clusters) run through both scans of their file system and
// through the recovery of every file found, under the sanitizers. Every run must
// end, and no file may come out larger than the image it came from.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Engine.h"
#include "Fixtures.h"
#include "ScanTable.h"
#include "platform/Platform.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSeeds = 4;
constexpr size_t kMaxRecovered = 300;  // files recovered per image

struct Region {
    uint64_t offset, length;
    size_t flips;  // bytes replaced in it
};

std::vector<uint8_t> ReadImage(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint32_t(b[at + i]) << (8 * i);
    return v;
}

// Where each file system keeps what the scans parse.
std::vector<Region> NtfsRegions(const std::vector<uint8_t>& image) {
    const uint64_t cluster = uint64_t(Le(image, 0x0B, 2)) * image[0x0D];
    const uint64_t mft = Le(image, 0x30, 4) * cluster;
    return {{0x0B, 0x50 - 0x0B, 1}, {mft, 96 * 1024, 23}};
}

std::vector<Region> Fat32Regions(const std::vector<uint8_t>& image) {
    const uint64_t sector = Le(image, 0x0B, 2), reserved = Le(image, 0x0E, 2);
    const uint64_t data = (reserved + uint64_t(image[0x10]) * Le(image, 0x24, 4)) * sector;
    return {{0x0B, 0x30 - 0x0B, 1}, {reserved * sector, 4096, 8}, {data, 32 * sector * image[0x0D], 15}};
}

// The image with bytes of its regions replaced, chosen by the seed; the boot
// sector (the first region) is damaged for odd seeds only, so that the others
// show what the scans make of damaged tables behind a sound geometry.
std::string Mutate(const std::string& source, const std::vector<Region>& regions, int seed, const std::string& name) {
    std::vector<uint8_t> image = ReadImage(source);
    std::mt19937 random(static_cast<uint32_t>(seed));
    for (size_t k = seed % 2 ? 0 : 1; k < regions.size(); ++k) {
        const Region& r = regions[k];
        for (size_t i = 0; i < r.flips; ++i) {
            const uint64_t at = r.offset + random() % r.length;
            if (at < image.size()) image[at] = static_cast<uint8_t>(random());
        }
    }
    const std::string path = fixtures::Path("damage-smoke/" + name);
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
    return path;
}

struct SmokeRun {
    uint64_t cap = 0;
    uint64_t steps = 0;
    uint64_t fileBytes = 0;
    bool overCap = false;
    size_t filesOut = 0;
};

void OnStart(uint32_t, uint32_t, uint32_t, void*) {}
bool OnStep(uint32_t, uint32_t, void* user) {
    ++static_cast<SmokeRun*>(user)->steps;
    return true;
}
void OnDone(void*) {}
bool OnFolder(const wchar_t*, void*) { return true; }
bool OnFile(const wchar_t*, const wchar_t*, uint32_t, uint32_t, void*) { return true; }
bool OnProgress(uint32_t low, uint32_t high, void* user) {
    SmokeRun* run = static_cast<SmokeRun*>(user);
    run->fileBytes = (uint64_t(high) << 32) | low;
    // The guard that keeps the run bounded whatever the engine does.
    if (run->fileBytes > run->cap) run->overCap = true;
    return !run->overCap;
}
void OnExists(const wchar_t*, int, int* answer, void*) { *answer = 0; }

// Recovers every file row of the drive's table (up to a limit) into a fresh folder.
void RecoverAll(char drive, bool ntfs, SmokeRun* run, const std::string& what) {
    std::vector<std::pair<uint64_t, uint64_t>> files;  // record, size
    {
        CScanTable table(drive);
        CSqliteQuery q = table.Database().ExecQuery(table.Sql("select record,size from [%c] where isDir=0"));
        for (; !q.Eof() && files.size() < kMaxRecovered; q.NextRow())
            files.emplace_back(q.GetUInt64Field(0), q.GetUInt64Field(1));
    }
    const fs::path out = fs::path(fixtures::Path("damage-smoke")) / (what + "-out");
    std::error_code ec;
    fs::remove_all(out, ec);
    fs::create_directories(out);
    const std::wstring destination = platform::Utf8ToWide(out.string());
    for (const auto& file : files) {
        RecoverEntry(drive, ntfs, uint32_t(file.first), uint32_t(file.first >> 32), destination.c_str(), nullptr,
                     OnFile, OnProgress, nullptr, OnExists, run);
        EXPECT_FALSE(run->overCap) << what << ": record " << file.first << " wrote more than the image holds";
        run->overCap = false;
        if (file.second <= (16u << 20)) {
            std::vector<uint8_t> memory(file.second ? file.second : 1);
            void* p = memory.data();
            EXPECT_LE(ReadEntryData(drive, ntfs, uint32_t(file.first), uint32_t(file.first >> 32), &p), file.second);
        }
    }
    for (const auto& e : fs::recursive_directory_iterator(out, ec)) {
        if (!e.is_regular_file()) continue;
        EXPECT_LE(e.file_size(), run->cap) << e.path();
        ++run->filesOut;
    }
    fs::remove_all(out, ec);
}

struct Image {
    const char* name;
    const char* source;
    bool ntfs;
    char firstLetter;
};

class DamageSmoke : public ::testing::TestWithParam<Image> {};

TEST_P(DamageSmoke, ScansAndRecoveriesEndWithinTheImage) {
    const Image& image = GetParam();
    const std::string source = fixtures::Path(image.source);
    const std::vector<uint8_t> original = ReadImage(source);
    ASSERT_GT(original.size(), 1u << 20);
    const std::vector<Region> regions = image.ntfs ? NtfsRegions(original) : Fat32Regions(original);
    size_t filesOut = 0;
    for (int seed = 1; seed <= kSeeds; ++seed) {
        const std::string what = std::string(image.name) + "-" + std::to_string(seed);
        SCOPED_TRACE(what);
        const char drive = static_cast<char>(image.firstLetter + seed - 1);
        const std::string path = Mutate(source, regions, seed, what + ".img");
        setenv((std::string("YOL_DRIVE_") + drive).c_str(), path.c_str(), 1);
        for (bool deep : {false, true}) {
            SmokeRun run;
            run.cap = original.size();
            if (image.ntfs)
                ScanNtfsVolume(drive, OnStart, OnStep, OnDone, &run, deep);
            else if (deep)
                ScanFat32Deep(drive, OnStart, OnStep, OnDone, &run);
            else
                ScanFat32Quick(drive, OnFolder, &run);
            RecoverAll(drive, image.ntfs, &run, what + (deep ? "-deep" : "-quick"));
            filesOut += run.filesOut;
        }
        std::error_code ec;
        fs::remove(path, ec);
    }
    // The damage leaves most of each volume readable: the runs did recover files.
    EXPECT_GT(filesOut, 10u);
    std::printf("%s: %zu files recovered from %d damaged copies\n", image.name, filesOut, kSeeds);
}

INSTANTIATE_TEST_SUITE_P(Images, DamageSmoke,
                         ::testing::Values(Image{"ntfs", "ntfs/main.img", true, 'G'},
                                           Image{"fat32", "recover/fat32.img", false, 'K'},
                                           // A record whose $DATA comes in two pieces of damaged VCNs.
                                           Image{"ntfspieces", "recover/ntfs-pieces.img", true, 'O'}),
                         [](const ::testing::TestParamInfo<Image>& info) { return std::string(info.param.name); });

}  // namespace
