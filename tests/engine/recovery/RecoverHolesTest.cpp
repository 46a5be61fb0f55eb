// NTFS recovery of a split $DATA whose pieces have damaged VCNs or lost
// records: copies of ntfs/fragmented.img (frag/fragmented.bin in three pieces,
// written by the ntfs-3g library) and of ntfs-listed/holed.img (docs/split.bin
// in two, written through the ntfs-3g driver) patched by recipe;
// recover/ntfs-holes.tsv names each copy, the clusters that may differ from the
// sound file and those only zeros stand for. Every other cluster is Sleuth
// Kit's byte for byte (a damaged piece never moves a sound one), the file
// reaches its declared size, and the recovery ends as damaged, through
// RecoverEntry and ReadEntryData alike. The sound split files and a sparse file
// of the tools' making recover with success.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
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

struct Truth {
    uint64_t number = 0, position = 0, size = 0;
    std::string sha256;
};

// The manifest's live entry at `path`, made the one row of the drive's table.
Truth Catalogue(char drive, const std::string& manifest, const std::string& path) {
    Truth t;
    const fixtures::Table table = fixtures::ReadTable(manifest);
    auto column = [&table](const char* name) {
        return size_t(std::find(table.columns.begin(), table.columns.end(), name) - table.columns.begin());
    };
    const size_t record = column("record"), size = column("size"), sha = column("sha256"),
                 deleted = column("deleted");
    EXPECT_LT(std::max({record, size, sha, deleted}), table.columns.size()) << manifest;
    for (const auto& row : table.rows) {
        if (row.size() != table.columns.size() || row[0] != path || row[deleted] != "0") continue;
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

std::string ReadFixture(const std::string& name) {
    std::ifstream in(fixtures::Path(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(NtfsHoles, DamagedPiecesCostOnlyTheirOwnClusters) {
    // A file split over extension records by the ntfs-3g library (F) and by
    // the ntfs-3g driver (T); the sparse file of main.img (Y).
    const fixtures::Table holes = fixtures::ReadTable("recover/ntfs-holes.tsv");
    struct Case {
        const char* what;
        char drive;
        const char* image;  // a patched copy (described in ntfs-holes.tsv), or none
        const char* manifest;
        const char* path;
    } cases[] = {
        {"sound split file", 'F', nullptr, "ntfs/fragmented.tsv", "frag/fragmented.bin"},
        {"sound split file of the driver", 'T', nullptr, "ntfs-listed/holed.tsv", "docs/split.bin"},
        {"sound sparse file", 'Y', nullptr, "ntfs/main.tsv", "sparse.bin"},
        {"last piece starting inside the one before", 'G', "ntfs-holes-start.img", nullptr, nullptr},
        {"last piece starting one later", 'K', "ntfs-holes-start-up.img", nullptr, nullptr},
        {"last piece starting one earlier", 'L', "ntfs-holes-start-down.img", nullptr, nullptr},
        {"middle piece starting one later", 'M', "ntfs-holes-middle-up.img", nullptr, nullptr},
        {"middle piece starting one earlier", 'N', "ntfs-holes-middle-down.img", nullptr, nullptr},
        {"middle piece's last VCN one lower", 'O', "ntfs-holes-last-down.img", nullptr, nullptr},
        {"middle piece's last VCN one higher", 'P', "ntfs-holes-last-up.img", nullptr, nullptr},
        {"middle piece ending before it starts", 'H', "ntfs-holes-back.img", nullptr, nullptr},
        {"middle piece lost", 'I', "ntfs-holes-lost.img", nullptr, nullptr},
        {"last piece lost", 'J', "ntfs-holes-short.img", nullptr, nullptr},
        {"every later piece lost", 'Q', "ntfs-holes-base-only.img", nullptr, nullptr},
        {"driver's file: its only later piece lost", 'R', "ntfs-holes-driver-lost.img", nullptr, nullptr},
        {"driver's file: base piece's last VCN one lower", 'S', "ntfs-holes-driver-last-down.img", nullptr, nullptr},
    };
    std::map<std::string, std::string> truths;  // icat's bytes of each sound file
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool damaged = c.image != nullptr;
        uint64_t damagedFirst = 0, damagedEnd = 0, holeFirst = 0, holeEnd = 0;
        std::string manifest = c.manifest ? c.manifest : "";
        std::string path = c.path ? c.path : "";
        std::string truth;
        if (damaged) {
            auto field = [&](const char* column) { return holes.Find("image", c.image, column); };
            manifest = field("manifest");
            path = field("path");
            ASSERT_FALSE(path.empty()) << c.image;
            std::string& bytes = truths[field("truth")];
            if (bytes.empty()) bytes = ReadFixture("recover/" + field("truth"));
            truth = bytes;
            CNtfsVolume* volume = GetNtfsVolume(c.drive, false);
            ASSERT_NE(volume, nullptr);
            const uint64_t cluster = volume->BootSector().clusterSize;
            auto clusters = [&](const char* column) {
                return std::strtoull(field(column).c_str(), nullptr, 10) * cluster;
            };
            damagedFirst = clusters("damagedFirst");
            damagedEnd = clusters("damagedEnd");
            holeFirst = clusters("holeFirst");
            holeEnd = clusters("holeEnd");
            ASSERT_LE(damagedFirst, damagedEnd);
            ASSERT_LE(damagedFirst, holeFirst);
            ASSERT_LE(holeFirst, holeEnd);
            ASSERT_LE(holeEnd, damagedEnd);
            ASSERT_LE(damagedFirst, truth.size());
        }
        const Truth t = Catalogue(c.drive, manifest, path);
        // icat, the manifest and our recovery of the sound file agree.
        if (damaged) {
            ASSERT_EQ(Sha256Of(truth), t.sha256);
        }

        SetLastErrorCode(0);
        std::string bytes;
        const Recording r = RecoverFile(c.drive, t, "ntfs-holes", &bytes);
        EXPECT_EQ(r.result, !damaged);
        EXPECT_EQ(GetEngineError(), damaged ? ENGINE_ERR_DAMAGED_DATA : 0);
        EXPECT_EQ(r.events.empty() ? "" : r.events.back(), "done");
        // The declared size, whatever was lost.
        ASSERT_EQ(bytes.size(), t.size);
        if (damaged) {
            ASSERT_EQ(bytes.size(), truth.size());
            // Outside the damaged piece's clusters, the sound file's bytes at
            // their own places; zeros where no piece maps any more.
            const size_t end = std::min<size_t>(damagedEnd, bytes.size());
            EXPECT_EQ(bytes.compare(0, damagedFirst, truth, 0, damagedFirst), 0);
            EXPECT_EQ(bytes.compare(end, std::string::npos, truth, end, std::string::npos), 0);
            const size_t zerosEnd = std::min<size_t>(holeEnd, bytes.size());
            if (holeFirst < zerosEnd) {
                EXPECT_GE(bytes.find_first_not_of('\0', holeFirst), zerosEnd);
            }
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
