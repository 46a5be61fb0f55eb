// NTFS recovery of a split $DATA whose pieces no longer map every cluster its
// sizes claim: copies of ntfs/fragmented.img whose pieces of
// frag/fragmented.bin were patched by recipe (recover/ntfs-holes.tsv names each
// copy and the clusters only zeros stand for). Every mapped byte lands at its
// place, zeros where the lost clusters belong, and the recovery ends as damaged,
// through RecoverEntry and ReadEntryData alike. A sound split file and a sparse
// file of the tools' making recover with success.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "NtfsVolume.h"
#include "RecoverSupport.h"
#include "ScanTable.h"
#include "platform/Platform.h"

using namespace recovertest;

namespace {

constexpr uint64_t kRoot = 5;
constexpr char kSound = 'F';  // ntfs/fragmented.img as the tools wrote it

struct Truth {
    uint64_t number = 0, position = 0, size = 0;
    std::string sha256;
};

// The manifest's live entry at `path`, made the one row of the drive's table.
Truth Catalogue(char drive, const std::string& manifest, const std::string& path) {
    Truth t;
    const fixtures::Table table = fixtures::ReadTable(manifest);
    const size_t record = 2, size = 6, sha = 7, deleted = 13;
    for (const auto& row : table.rows) {
        if (row[0] != path || row[deleted] != "0") continue;
        t.number = std::strtoull(row[record].c_str(), nullptr, 10);
        t.size = std::strtoull(row[size].c_str(), nullptr, 10);
        t.sha256 = row[sha];
    }
    EXPECT_FALSE(t.sha256.empty()) << path << " is not in " << manifest;
    CNtfsVolume* volume = GetNtfsVolume(drive, false);
    EXPECT_NE(volume, nullptr) << drive;
    if (!volume) return t;
    t.position = volume->RecordPosition(t.number);
    CScanTable scan;
    scan.SetDrive(drive);
    scan.DropTable();
    scan.BeginInsert();
    const std::wstring name = platform::Utf8ToWide(path.substr(path.rfind('/') + 1));
    scan.InsertRow(name.c_str(), t.size, 0, 0, 0, 0x20, t.number, kRoot, false, false, t.position, 0);
    scan.CommitInsert();
    return t;
}

// The bytes RecoverEntry writes for the entry, with the outcome.
Recording RecoverFile(char drive, const Truth& t, const std::string& test, std::string* bytes) {
    const std::wstring out = OutputFolder(test);
    Recording r = Recover(t.position, out, Recording(), true, drive, true);
    if (r.announced.size() != 1 || !ReadOutput(r.announced[0], bytes)) bytes->assign("missing");
    return r;
}

}  // namespace

TEST(NtfsHoles, ZerosForLostClustersEndAsDamagedData) {
    // The truth of every patched copy: the sound volume's file, byte for byte.
    const Truth sound = Catalogue(kSound, "ntfs/fragmented.tsv", "frag/fragmented.bin");
    std::string truth;
    SetLastErrorCode(0);
    ASSERT_TRUE(RecoverFile(kSound, sound, "ntfs-holes-truth", &truth).result);
    ASSERT_EQ(Sha256Of(truth), sound.sha256);
    CNtfsVolume* volume = GetNtfsVolume(kSound, false);
    ASSERT_NE(volume, nullptr);
    const uint64_t cluster = volume->BootSector().clusterSize;
    const fixtures::Table holes = fixtures::ReadTable("recover/ntfs-holes.tsv");

    struct Case {
        const char* what;
        char drive;
        const char* image;  // a patched copy (its hole in ntfs-holes.tsv), or none
        const char* manifest;
        const char* path;
    } cases[] = {
        {"sound split file", kSound, nullptr, "ntfs/fragmented.tsv", "frag/fragmented.bin"},
        {"sound sparse file", 'Y', nullptr, "ntfs/main.tsv", "sparse.bin"},
        {"last piece starting inside the one before", 'G', "ntfs-holes-start.img", nullptr, nullptr},
        {"middle piece ending before it starts", 'H', "ntfs-holes-back.img", nullptr, nullptr},
        {"middle piece lost", 'I', "ntfs-holes-lost.img", nullptr, nullptr},
        {"last piece lost", 'J', "ntfs-holes-short.img", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool damaged = c.image != nullptr;
        uint64_t holeFirst = 0, holeEnd = 0;
        std::string manifest = c.manifest ? c.manifest : "ntfs/fragmented.tsv";
        std::string path = c.path ? c.path : "";
        if (damaged) {
            path = holes.Find("image", c.image, "path");
            ASSERT_FALSE(path.empty()) << c.image;
            holeFirst = std::strtoull(holes.Find("image", c.image, "holeFirst").c_str(), nullptr, 10) * cluster;
            holeEnd = std::strtoull(holes.Find("image", c.image, "holeEnd").c_str(), nullptr, 10) * cluster;
            ASSERT_LT(holeFirst, holeEnd);
            ASSERT_LT(holeFirst, truth.size());
        }
        const Truth t = Catalogue(c.drive, manifest, path);

        SetLastErrorCode(0);
        std::string bytes;
        const Recording r = RecoverFile(c.drive, t, "ntfs-holes", &bytes);
        EXPECT_EQ(r.result, !damaged);
        EXPECT_EQ(GetEngineError(), damaged ? ENGINE_ERR_DAMAGED_DATA : 0);
        EXPECT_EQ(r.events.empty() ? "" : r.events.back(), "done");
        ASSERT_EQ(bytes.size(), t.size);
        if (damaged) {
            // The bytes the pieces still map at their own places, zeros between.
            const size_t end = std::min<size_t>(holeEnd, bytes.size());
            EXPECT_EQ(bytes.compare(0, holeFirst, truth, 0, holeFirst), 0);
            EXPECT_GE(bytes.find_first_not_of('\0', holeFirst), end);
            EXPECT_EQ(bytes.compare(end, std::string::npos, truth, end, std::string::npos), 0);
        } else {
            EXPECT_EQ(Sha256Of(bytes), t.sha256);
        }

        // Into memory: the same bytes, the same verdict.
        SetLastErrorCode(0);
        std::vector<char> memory(t.size);
        void* p = memory.data();
        EXPECT_EQ(ReadEntryData(c.drive, true, uint32_t(t.position), uint32_t(t.position >> 32), &p), t.size);
        EXPECT_EQ(GetEngineError(), damaged ? ENGINE_ERR_DAMAGED_DATA : 0);
        EXPECT_EQ(std::string(memory.begin(), memory.end()), bytes);
    }
}
