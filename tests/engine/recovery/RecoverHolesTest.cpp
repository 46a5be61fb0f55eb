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
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "MftRecord.h"
#include "NtfsVolume.h"
#include "RecoveryLookups.h"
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

// What one damaged copy's row of ntfs-holes.tsv says of its file, in bytes.
struct Damage {
    std::string manifest, path, truth;  // truth: icat's bytes of the sound file
    uint64_t damagedFirst = 0, damagedEnd = 0, holeFirst = 0, holeEnd = 0;
};

// The same of a row of such a table (whose truth files lie in `folder`).
Damage DamageOfRow(const fixtures::Table& table, const std::vector<std::string>& row, const std::string& folder,
                   char drive, std::map<std::string, std::string>* truths) {
    Damage d;
    auto field = [&](const char* column) {
        const size_t at = size_t(std::find(table.columns.begin(), table.columns.end(), column) - table.columns.begin());
        return at < row.size() ? row[at] : std::string();
    };
    d.manifest = field("manifest");
    d.path = field("path");
    EXPECT_FALSE(d.path.empty()) << field("image");
    std::string& bytes = (*truths)[field("truth")];
    if (bytes.empty()) bytes = ReadFixture(folder + field("truth"));
    d.truth = bytes;
    CNtfsVolume* volume = GetNtfsVolume(drive, false);
    EXPECT_NE(volume, nullptr);
    if (!volume) return d;
    const uint64_t cluster = volume->BootSector().clusterSize;
    auto clusters = [&](const char* column) { return std::strtoull(field(column).c_str(), nullptr, 10) * cluster; };
    d.damagedFirst = clusters("damagedFirst");
    d.damagedEnd = clusters("damagedEnd");
    d.holeFirst = clusters("holeFirst");
    d.holeEnd = clusters("holeEnd");
    EXPECT_LE(d.damagedFirst, d.damagedEnd);
    EXPECT_LE(d.damagedFirst, d.holeFirst);
    EXPECT_LE(d.holeFirst, d.holeEnd);
    EXPECT_LE(d.holeEnd, d.damagedEnd);
    EXPECT_LE(d.damagedFirst, d.truth.size());
    return d;
}

Damage DamageOf(const fixtures::Table& holes, const char* image, char drive,
                std::map<std::string, std::string>* truths) {
    for (const auto& row : holes.rows)
        if (!row.empty() && row[0] == image) return DamageOfRow(holes, row, "recover/", drive, truths);
    ADD_FAILURE() << image << " is not in the table";
    return Damage();
}

// Recovers the file through RecoverEntry and ReadEntryData. Sound (no damage
// given): the manifest's bytes and success. Damaged: outside the damaged
// clusters the sound file's bytes at their own places, zeros where no piece
// maps any more, the declared size, and ENGINE_ERR_DAMAGED_DATA; where zeros
// stand for all of it, no file and ENGINE_ERR_DATA_LOST.
void ExpectRecovered(const std::string& test, char drive, const std::string& manifest, const std::string& path,
                     const Damage* damage) {
    SCOPED_TRACE(path);
    const bool damaged = damage != nullptr;
    const Truth t = Catalogue(drive, manifest, path);
    // icat, the manifest and our recovery of the sound file agree.
    if (damaged) {
        ASSERT_EQ(Sha256Of(damage->truth), t.sha256);
    }

    SetLastErrorCode(0);
    std::string bytes;
    const Recording r = RecoverFile(drive, t, test, &bytes);
    EXPECT_EQ(r.result, !damaged);
    EXPECT_EQ(r.events.empty() ? "" : r.events.back(), "done");
    // Where only zeros could stand for every byte (nothing of the file lies
    // on the volume any more) nothing is written or copied.
    if (damaged && t.size != 0 && damage->holeFirst == 0 && damage->holeEnd >= t.size) {
        EXPECT_EQ(GetEngineError(), ENGINE_ERR_DATA_LOST);
        EXPECT_EQ(bytes, "missing") << "a file of " << bytes.size() << " bytes written";
        SetLastErrorCode(0);
        std::vector<char> memory(t.size);
        void* p = memory.data();
        EXPECT_EQ(ReadEntryData(drive, true, uint32_t(t.position), uint32_t(t.position >> 32), &p), 0u);
        EXPECT_EQ(GetEngineError(), ENGINE_ERR_DATA_LOST);
        return;
    }
    EXPECT_EQ(GetEngineError(), damaged ? ENGINE_ERR_DAMAGED_DATA : 0);
    // The declared size, whatever was lost.
    ASSERT_EQ(bytes.size(), t.size);
    if (damaged) {
        const std::string& truth = damage->truth;
        ASSERT_EQ(bytes.size(), truth.size());
        const size_t end = std::min<size_t>(damage->damagedEnd, bytes.size());
        EXPECT_EQ(bytes.compare(0, damage->damagedFirst, truth, 0, damage->damagedFirst), 0);
        EXPECT_EQ(bytes.compare(end, std::string::npos, truth, end, std::string::npos), 0);
        const size_t zerosEnd = std::min<size_t>(damage->holeEnd, bytes.size());
        if (damage->holeFirst < zerosEnd) {
            EXPECT_GE(bytes.find_first_not_of('\0', damage->holeFirst), zerosEnd);
        }
    } else {
        EXPECT_EQ(Sha256Of(bytes), t.sha256);
    }

    // Into memory: the same bytes, the same verdict.
    SetLastErrorCode(0);
    std::vector<char> memory(t.size);
    void* p = memory.data();
    EXPECT_EQ(ReadEntryData(drive, true, uint32_t(t.position), uint32_t(t.position >> 32), &p), t.size);
    EXPECT_EQ(GetEngineError(), damaged ? ENGINE_ERR_DAMAGED_DATA : 0);
    EXPECT_EQ(std::string(memory.begin(), memory.end()), bytes);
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
        if (!c.image) {
            ExpectRecovered("ntfs-holes", c.drive, c.manifest, c.path, nullptr);
            continue;
        }
        const Damage d = DamageOf(holes, c.image, c.drive, &truths);
        ExpectRecovered("ntfs-holes", c.drive, d.manifest, d.path, &d);
    }
}

// Files the ntfs-3g library split over many records with a non-resident
// attribute list: multi/eight.bin of ntfs/pieces.img (nine pieces, 4 KiB
// clusters) and the compressed multi/packed.txt of ntfs/packed.img (three
// pieces, 1 KiB clusters, 16 KiB units), in copies whose pieces, list entries,
// runs, list or data are damaged (make-recover-volumes). A piece whose header
// disagrees with the list never takes a sound piece's clusters, a run or unit
// that cannot be read costs only its own clusters, and the file ends damaged
// at its declared size; the volume's other split file, a sparse one, stays
// exact and recovers with success.
TEST(NtfsListedPieces, DamagedPiecesCostOnlyTheirOwnClusters) {
    const fixtures::Table holes = fixtures::ReadTable("recover/ntfs-holes.tsv");
    struct Case {
        const char* what;
        char drive;
        const char* image;  // none: the sound volume
    } cases[] = {
        {"sound file in nine pieces", 'D', nullptr},
        {"sound compressed file in three pieces", 'E', nullptr},
        {"middle piece starting one earlier", 'F', "ntfs-pieces-down.img"},
        {"middle piece starting 100 clusters into the one before", 'G', "ntfs-pieces-into.img"},
        {"middle piece given the range of the one before", 'H', "ntfs-pieces-same.img"},
        {"two pieces with their ranges swapped", 'I', "ntfs-pieces-swapped.img"},
        {"list entry one lower than its piece", 'J', "ntfs-pieces-list-down.img"},
        {"first piece starting at VCN 1", 'K', "ntfs-pieces-first-up.img"},
        {"first piece's VCNs raised by 2^40", 'L', "ntfs-pieces-first-2p40.img"},
        {"first piece's VCNs raised by 2^62", 'M', "ntfs-pieces-first-2p62.img"},
        {"a run of the last piece outside the volume", 'N', "ntfs-pieces-outside.img"},
        {"attribute list zeroed", 'O', "ntfs-pieces-list-zeroed.img"},
        {"compressed: middle piece one later", 'P', "ntfs-packed-up.img"},
        {"compressed: middle piece one earlier", 'Q', "ntfs-packed-down.img"},
        {"compressed: last piece a unit early", 'R', "ntfs-packed-early.img"},
        {"compressed: a unit that does not decompress", 'S', "ntfs-packed-garbled.img"},
        {"compressed: a unit outside the volume", 'T', "ntfs-packed-outside.img"},
        {"compressed: middle piece lost", 'U', "ntfs-packed-lost.img"},
    };
    std::map<std::string, std::string> truths;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool compressed = c.image ? std::string(c.image).find("packed") != std::string::npos : c.drive == 'E';
        const std::string manifest = compressed ? "ntfs/packed.tsv" : "ntfs/pieces.tsv";
        if (!c.image) {
            ExpectRecovered("ntfs-listed-pieces", c.drive, manifest, compressed ? "multi/packed.txt" : "multi/eight.bin", nullptr);
        } else {
            const Damage d = DamageOf(holes, c.image, c.drive, &truths);
            EXPECT_EQ(d.manifest, manifest);
            ExpectRecovered("ntfs-listed-pieces", c.drive, d.manifest, d.path, &d);
        }
        ExpectRecovered("ntfs-listed-pieces", c.drive, manifest, "multi/strided.bin", nullptr);
    }
}

// Copies of ntfs-data/sound.img (written through the ntfs-3g driver) and of
// ntfs-listed/holed.img whose file data the medium, the record or its
// attribute list cannot vouch for (make-ntfs-data-volumes): an image cut
// short inside a file and inside a compressed unit, a compressed unit whose
// stream ends before its last cluster, a compression unit NTFS never writes,
// the list entry of a file's only later piece dropped, and the list of that
// file unreadable four ways. Clusters that cannot be read or trusted are
// zeros, the rest the sound file's at its place, the declared size, and
// ENGINE_ERR_DAMAGED_DATA through both readers; every other file of the copy
// stays exact and recovers with success.
TEST(NtfsData, UnreadableAndUntrustedDataCostOnlyTheirOwnClusters) {
    const fixtures::Table table = fixtures::ReadTable("ntfs-data/ntfs-data.tsv");
    const std::string sound = "ntfs-data/sound.tsv", holed = "ntfs-listed/holed.tsv";
    const std::string longName = "docs/" + std::string(131, 'a') + ".bin";
    struct Case {
        const char* what;
        char drive;
        const char* image;  // none: the sound volume
        std::string manifest;
        std::vector<std::string> exact;  // files of the copy that stay sound
    } cases[] = {
        {"sound volume", 'D', nullptr, sound,
         {"docs/plain.bin", "packed/cut.txt", "tail/cut.bin", longName}},
        {"image cut 8 clusters into a file", 'E', "cut-plain.img", sound,
         {"docs/plain.bin", "packed/cut.txt", longName}},
        {"image cut inside a compressed unit", 'F', "cut-packed.img", sound, {"docs/plain.bin", longName}},
        {"compressed unit whose stream ends early", 'G', "early-end.img", sound, {"docs/plain.bin", "tail/cut.bin"}},
        {"compression unit of 2^12 clusters", 'H', "unit12.img", sound, {"docs/plain.bin", "tail/cut.bin"}},
        {"list entry of the only later piece dropped", 'I', "list-dropped.img", holed, {"logs/deep/split.bin"}},
        {"list zeroed", 'J', "list-zeroed.img", holed, {"logs/deep/split.bin"}},
        {"list random", 'K', "list-random.img", holed, {"logs/deep/split.bin"}},
        {"list outside the volume", 'L', "list-outside.img", holed, {"logs/deep/split.bin"}},
        {"list size 2^40", 'M', "list-2p40.img", holed, {"logs/deep/split.bin"}},
    };
    std::map<std::string, std::string> truths;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int damaged = 0;
        for (const auto& row : table.rows) {
            if (!c.image || row.empty() || row[0] != c.image) continue;
            const Damage d = DamageOfRow(table, row, "ntfs-data/", c.drive, &truths);
            EXPECT_EQ(d.manifest, c.manifest);
            ExpectRecovered("ntfs-data", c.drive, d.manifest, d.path, &d);
            ++damaged;
        }
        EXPECT_EQ(damaged > 0, c.image != nullptr);
        for (const std::string& path : c.exact) ExpectRecovered("ntfs-data", c.drive, c.manifest, path, nullptr);
    }
}

// The image cut 4 clusters into packed/cut.txt's third unit (F): the unit's
// chunks that lie whole in those clusters are the sound file's at their
// places, the others zeros; nothing else stands for them.
TEST(NtfsData, CutCompressedUnitKeepsTheChunksItHolds) {
    const Truth t = Catalogue('F', "ntfs-data/sound.tsv", "packed/cut.txt");
    const std::string truth = ReadFixture("ntfs-data/sound-packed_cut.txt.truth.bin");
    ASSERT_EQ(truth.size(), t.size);
    std::string bytes;
    SetLastErrorCode(0);
    const Recording r = RecoverFile('F', t, "ntfs-data-cut", &bytes);
    EXPECT_FALSE(r.result);
    EXPECT_EQ(GetEngineError(), ENGINE_ERR_DAMAGED_DATA);
    ASSERT_EQ(bytes.size(), t.size);
    const size_t unit = 16 * 4096, chunk = 4096;
    int kept = 0;
    for (size_t at = 2 * unit; at < 3 * unit; at += chunk) {
        const std::string got = bytes.substr(at, chunk);
        if (got == truth.substr(at, chunk))
            ++kept;
        else
            EXPECT_EQ(got.find_first_not_of('\0'), std::string::npos) << "chunk at " << at;
    }
    EXPECT_GT(kept, 0);
}

namespace {


// The drive's catalogue row of the record with this number, after a scan.
bool ScannedRow(char drive, bool deep, uint64_t number, FatEntryInfo* row, uint64_t* position) {
    if (!ScanNtfsQuietly(drive, deep)) return false;
    CNtfsVolume* volume = GetNtfsVolume(drive, false);
    if (!volume) return false;
    *position = volume->RecordPosition(number);
    return QueryRowByRecord(drive, *position, row);
}

// RecoverEntry and ReadEntryData of the row: nothing of it can be read, so
// it is not recovered (not a file of zeros passed off as damaged): announced
// under its name, no file left, nothing copied, ENGINE_ERR_DATA_LOST.
void ExpectNotRecovered(char drive, uint64_t position, uint64_t size, const std::string& test) {
    SetLastErrorCode(0);
    const std::wstring out = OutputFolder(test);
    const Recording r = Recover(position, out, Recording(), true, drive, true);
    EXPECT_FALSE(r.result);
    EXPECT_EQ(GetEngineError(), ENGINE_ERR_DATA_LOST);
    EXPECT_EQ(r.announced.size(), 1u);
    EXPECT_TRUE(NamesIn(out).empty());

    SetLastErrorCode(0);
    std::vector<char> memory(size + 1, 'x');
    void* p = memory.data();
    EXPECT_EQ(ReadEntryData(drive, true, uint32_t(position), uint32_t(position >> 32), &p), 0u);
    EXPECT_EQ(GetEngineError(), size > 0xFFFFFFFFull ? 0 : ENGINE_ERR_DATA_LOST);
}

}  // namespace

// Records whose second stride fails the update sequence (N): their names
// lie in the first stride, their $DATA (64 KiB non-resident, 100 bytes
// resident) in the torn one. Whether the catalogue holds the manifest's size
// or a scan's (which sees no $DATA), nothing from the torn stride is handed
// back and neither reader recovers them; the volume's other file stays exact.
TEST(NtfsData, FilesWhoseDataLayInATornStrideAreNotRecovered) {
    const std::string sound = "ntfs-data/sound.tsv";
    const std::string paths[] = {"docs/" + std::string(131, 'a') + ".bin", "docs/" + std::string(131, 'b') + ".txt"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const Truth t = Catalogue('N', sound, path);
        ExpectNotRecovered('N', t.position, t.size, "ntfs-data-torn");
        for (bool deep : {false, true}) {
            SCOPED_TRACE(deep ? "deep scan" : "quick scan");
            FatEntryInfo row;
            uint64_t position = 0;
            ASSERT_TRUE(ScannedRow('N', deep, t.number, &row, &position));
            ExpectNotRecovered('N', position, row.size, "ntfs-data-torn");
        }
    }
    ExpectRecovered("ntfs-data", 'N', sound, "docs/plain.bin", nullptr);
}

// docs/split.bin of holed.img with its base record's $DATA removed, its
// extension record's piece made the whole value and its list zeroed (O): the
// deep scan lists the file with the size that piece declares; the list that
// named it is lost, so neither reader can reach the data: not recovered.
TEST(NtfsData, DataTheListNamedButCannotBeFoundAreNotRecovered) {
    const fixtures::Table holed = fixtures::ReadTable("ntfs-listed/holed.tsv");
    const uint64_t number = std::strtoull(holed.Find("path", "docs/split.bin", "record").c_str(), nullptr, 10);
    const uint64_t size = std::strtoull(ReadFixture("ntfs-data/data-away.size").c_str(), nullptr, 10);
    ASSERT_GT(size, 0u);
    FatEntryInfo row;
    uint64_t position = 0;
    ASSERT_TRUE(ScannedRow('O', true, number, &row, &position));
    EXPECT_EQ(row.name, L"split.bin");
    EXPECT_EQ(row.size, size);
    ExpectNotRecovered('O', position, size, "ntfs-data-away");
}

// The quick scan lists a file whose attribute list cannot be read (J to M:
// zeroed, random, outside the volume, 2^40 bytes) from its base record, with
// the names its extension records hold, as the deep scan does; its recovery
// is damaged at its declared size.
TEST(NtfsData, QuickScanListsFilesWhoseListCannotBeRead) {
    const fixtures::Table holed = fixtures::ReadTable("ntfs-listed/holed.tsv");
    const uint64_t number = std::strtoull(holed.Find("path", "docs/split.bin", "record").c_str(), nullptr, 10);
    const uint64_t size = std::strtoull(holed.Find("path", "docs/split.bin", "size").c_str(), nullptr, 10);
    for (char drive : {'J', 'K', 'L', 'M'}) {
        SCOPED_TRACE(drive);
        for (bool deep : {false, true}) {
            SCOPED_TRACE(deep ? "deep scan" : "quick scan");
            FatEntryInfo row;
            uint64_t position = 0;
            ASSERT_TRUE(ScannedRow(drive, deep, number, &row, &position));
            EXPECT_EQ(row.name, L"split.bin");
            EXPECT_EQ(row.size, size);
            SetLastErrorCode(0);
            const Recording r = Recover(position, OutputFolder("ntfs-data-listed"), Recording(), true, drive, true);
            EXPECT_FALSE(r.result);
            EXPECT_EQ(GetEngineError(), ENGINE_ERR_DAMAGED_DATA);
        }
    }
}

// ntfs-writer/sound.img (D), written through the ntfs-3g driver: its habits
// are no damage. packed/habit.bin and packed/big.bin were written a
// compression unit at a time with one-cluster files between, so that some
// units whose stream fills 5 clusters (or all but a byte) end in a zeroed
// sixth, which the driver allocates for the stream's end mark;
// sparse/*.bin are larger than the volume, their runs (holes and data on the
// volume) covering their sizes. Each recovers byte for byte with success;
// through the quick scan's row as well.
TEST(NtfsWriter, WhatTheDriverWritesIsNoDamage) {
    const std::string sound = "ntfs-writer/sound.tsv";
    for (const char* path : {"packed/habit.bin", "packed/big.bin", "packed/small.txt", "docs/plain.bin",
                             "docs/small.txt", "sparse/beyond.bin"})
        ExpectRecovered("ntfs-writer", 'D', sound, path, nullptr);
    const fixtures::Table manifest = fixtures::ReadTable(sound);
    for (const char* path : {"packed/big.bin", "sparse/beyond.bin"}) {
        SCOPED_TRACE(path);
        const uint64_t number = std::strtoull(manifest.Find("path", path, "record").c_str(), nullptr, 10);
        FatEntryInfo row;
        uint64_t position = 0;
        ASSERT_TRUE(ScannedRow('D', false, number, &row, &position));
        EXPECT_EQ(std::to_string(row.size), manifest.Find("path", path, "size"));
        SetLastErrorCode(0);
        std::string bytes;
        const Recording r = Recover(position, OutputFolder("ntfs-writer-row"), Recording(), true, 'D', true);
        EXPECT_TRUE(r.result);
        EXPECT_EQ(GetEngineError(), 0);
        ASSERT_EQ(r.announced.size(), 1u);
        ASSERT_TRUE(ReadOutput(r.announced[0], &bytes));
        EXPECT_EQ(Sha256Of(bytes), manifest.Find("path", path, "sha256"));
    }
}

namespace {

// Checks a value streamed in pieces against the regions written into it
// (sound.regions): their bytes, and zeros everywhere else.
struct RegionCheck {
    std::vector<std::pair<uint64_t, std::string>> regions;  // offset, sha256
    std::vector<std::string> got;                          // the bytes of each region as streamed
    uint64_t at = 0;
    uint64_t strayBytes = 0;  // non-zero bytes outside the regions

    static bool Take(const void* data, uint32_t length, void* context) {
        auto* self = static_cast<RegionCheck*>(context);
        const auto* bytes = static_cast<const uint8_t*>(data);
        static const std::vector<uint8_t> zeros(1 << 20, 0);
        uint32_t done = 0;
        while (done < length) {
            const uint64_t here = self->at + done;
            uint32_t piece = length - done;
            bool inside = false;
            for (size_t k = 0; k < self->regions.size(); ++k) {
                const uint64_t from = self->regions[k].first, to = from + kRegion;
                if (here >= from && here < to) {
                    piece = uint32_t(std::min<uint64_t>(piece, to - here));
                    self->got[k].append(reinterpret_cast<const char*>(bytes + done), piece);
                    inside = true;
                } else if (here < from) {
                    piece = uint32_t(std::min<uint64_t>(piece, from - here));
                }
            }
            if (!inside) {
                piece = std::min<uint32_t>(piece, uint32_t(zeros.size()));
                if (std::memcmp(bytes + done, zeros.data(), piece) != 0)
                    self->strayBytes += piece - uint64_t(std::count(bytes + done, bytes + done + piece, 0));
            }
            done += piece;
        }
        self->at += length;
        return true;
    }
    static constexpr uint64_t kRegion = 65536;
};

}  // namespace

// sparse/past4g.bin (D): 64 KiB at 0 and at 4,600 MiB of a 64 MiB volume. Its
// value streams to its declared 4.8 GB with both regions' bytes (as the driver
// wrote them) at their places and zeros between, with success; the quick scan
// lists its size.
TEST(NtfsWriter, SparseFileLargerThanTheVolumeStreamsWhole) {
    const fixtures::Table manifest = fixtures::ReadTable("ntfs-writer/sound.tsv");
    const fixtures::Table regions = fixtures::ReadTable("ntfs-writer/sound.regions");
    const std::string path = "sparse/past4g.bin";
    const uint64_t number = std::strtoull(manifest.Find("path", path, "record").c_str(), nullptr, 10);
    const uint64_t size = std::strtoull(manifest.Find("path", path, "size").c_str(), nullptr, 10);
    ASSERT_GT(size, uint64_t(4) << 30);
    RegionCheck check;
    for (const auto& row : regions.rows)
        if (row.size() == 4 && row[0] == path) check.regions.push_back({std::strtoull(row[1].c_str(), nullptr, 10), row[3]});
    ASSERT_EQ(check.regions.size(), 2u);
    check.got.resize(check.regions.size());

    FatEntryInfo row;
    uint64_t position = 0;
    ASSERT_TRUE(ScannedRow('D', false, number, &row, &position));
    EXPECT_EQ(row.size, size);
    CNtfsVolume* volume = GetNtfsVolume('D', false);
    ASSERT_NE(volume, nullptr);
    std::unique_ptr<CMftRecord> record(volume->ReadRecord(position));
    ASSERT_NE(record, nullptr);
    SetLastErrorCode(0);
    EXPECT_TRUE(record->StreamData(volume, RegionCheck::Take, &check));
    EXPECT_EQ(GetEngineError(), 0);
    EXPECT_EQ(check.at, size);
    EXPECT_EQ(check.strayBytes, 0u);
    for (size_t k = 0; k < check.regions.size(); ++k) {
        SCOPED_TRACE(check.regions[k].first);
        EXPECT_EQ(Sha256Of(check.got[k]), check.regions[k].second);
    }
}

// short-raw.img (F): packed/small.txt's first chunk says it is stored
// uncompressed with fewer than 4096 bytes (its compressed bytes taken as
// plain): damage, at the declared size; the volume's other files stay exact.
TEST(NtfsWriter, ShortUncompressedChunkIsDamage) {
    const std::string sound = "ntfs-writer/sound.tsv";
    const Truth t = Catalogue('F', sound, "packed/small.txt");
    SetLastErrorCode(0);
    std::string bytes;
    const Recording r = RecoverFile('F', t, "ntfs-writer-short", &bytes);
    EXPECT_FALSE(r.result);
    EXPECT_EQ(GetEngineError(), ENGINE_ERR_DAMAGED_DATA);
    EXPECT_EQ(bytes.size(), t.size);
    EXPECT_NE(Sha256Of(bytes), t.sha256);
    for (const char* path : {"packed/big.bin", "docs/plain.bin"}) ExpectRecovered("ntfs-writer", 'F', sound, path, nullptr);
}

// torn.img (E): records whose first sector lost its update-sequence number
// in its last two bytes while every byte in use lies before them (torn.records:
// a plain, a resident, a compressed and a deleted file, and a base record
// whose names and data runs' list lie in sound extension records). Each is
// listed by both scans under its number and name, with its size and deleted
// mark, and recovers with its bytes at its size as damaged; its folder
// recovered whole holds it.
TEST(NtfsWriter, RecordWithTornFirstSectorIsListedAndRecoveredAsDamaged) {
    const fixtures::Table manifest = fixtures::ReadTable("ntfs-writer/sound.tsv");
    const std::string torn = ReadFixture("ntfs-writer/torn.records");
    std::vector<uint64_t> numbers;
    for (size_t at = 0; at < torn.size();) {
        const size_t end = torn.find('\n', at);
        numbers.push_back(std::strtoull(torn.substr(at, end - at).c_str(), nullptr, 10));
        at = end == std::string::npos ? torn.size() : end + 1;
    }
    ASSERT_EQ(numbers.size(), 5u);
    for (uint64_t number : numbers) {
        SCOPED_TRACE(number);
        const auto truth = std::find_if(manifest.rows.begin(), manifest.rows.end(), [&](const auto& row) {
            return row.size() == 6 && row[1] == std::to_string(number);
        });
        ASSERT_NE(truth, manifest.rows.end());
        const std::string& path = (*truth)[0];
        for (bool deep : {false, true}) {
            SCOPED_TRACE(deep ? "deep scan" : "quick scan");
            FatEntryInfo row;
            uint64_t position = 0;
            ASSERT_TRUE(ScannedRow('E', deep, number, &row, &position));
            // A hard-linked file is listed under one of its names.
            const bool named = std::any_of(manifest.rows.begin(), manifest.rows.end(), [&](const auto& r) {
                return r.size() == 6 && r[1] == (*truth)[1] &&
                       platform::Utf8ToWide(r[0].substr(r[0].rfind('/') + 1)) == row.name;
            });
            EXPECT_TRUE(named) << Narrow(row.name) << " for " << path;
            EXPECT_EQ(std::to_string(row.size), (*truth)[3]);
            EXPECT_EQ(row.isDeleted, (*truth)[5] == "1");
            SetLastErrorCode(0);
            std::string bytes;
            const Recording r = Recover(position, OutputFolder("ntfs-writer-torn"), Recording(), true, 'E', true);
            EXPECT_FALSE(r.result);
            EXPECT_EQ(GetEngineError(), ENGINE_ERR_DAMAGED_DATA);
            ASSERT_EQ(r.announced.size(), 1u);
            ASSERT_TRUE(ReadOutput(r.announced[0], &bytes));
            EXPECT_EQ(Sha256Of(bytes), (*truth)[4]);
            if ((*truth)[5] == "1") continue;
            // The live file's folder, recovered whole, holds it.
            const uint64_t folder = std::strtoull(
                manifest.Find("path", path.substr(0, path.rfind('/')), "record").c_str(), nullptr, 10);
            const std::wstring out = OutputFolder("ntfs-writer-torn-folder");
            SetLastErrorCode(0);
            Recover(GetNtfsVolume('E', false)->RecordPosition(folder), out, Recording(), true, 'E', true);
            const std::vector<std::wstring> names = NamesIn(Join(out, platform::Utf8ToWide(path.substr(0, path.rfind('/')))));
            EXPECT_NE(std::find(names.begin(), names.end(), row.name), names.end()) << path;
        }
    }
}
