// FAT32 files from damaged volumes through both entry points: volumes of 512-byte,
// 1 KiB and 4 KiB clusters made by mkfs.fat and mtools, copies of them with
// patched FATs and directory entries and copies cut short (see
// tests/fixtures/make-fatdata-volumes). Every file is the bytes the volume
// holds for it with error 0, or flagged (error 6) with the bytes the manifest
// expects; a volume taken out during a file stops it with error 8.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Engine.h"
#include "Fixtures.h"
#include "MediaSwap.h"
#include "RecoverSupport.h"
#include "ScanTable.h"
#include "platform/Platform.h"

using namespace recovertest;

namespace {

// The volumes, the letters they are mapped to, and the fixture folder that
// holds them with their manifest.
struct Image {
    const char* name;
    char drive;
    const char* folder = "fatdata";
};
constexpr Image kImages[] = {
    {"c512.img", 'D'},      {"c512-damaged.img", 'E'}, {"c512-cut.img", 'F'},
    {"c1k.img", 'G'},       {"c1k-damaged.img", 'H'},  {"c1k-cut.img", 'I'},
    {"c4k.img", 'J'},       {"c4k-damaged.img", 'K'},  {"c4k-cut.img", 'L'},
};
// Chains that ask who holds a cluster (see tests/fixtures/make-fatchain-volumes).
constexpr Image kChainImages[] = {
    {"wrap.img", 'N', "fatchain"},
    {"reuse.img", 'O', "fatchain"},
    {"cross.img", 'P', "fatchain"},
    {"active.img", 'Q', "fatchain"},
};

// One manifest line: a file and what its recovery must give.
struct Expected {
    std::string image, path, name, sha256, written, tsk;
    bool deleted = false;
    uint64_t size = 0;  // the entry's, as the scan lists it
    int verdict = 0;    // 0 exact, 6 damaged
    uint64_t length = 0;
};

std::vector<Expected> Manifest(const Image& image) {
    const fixtures::Table t = fixtures::ReadTable(std::string(image.folder) + "/manifest.tsv");
    std::map<std::string, size_t> at;
    for (size_t i = 0; i < t.columns.size(); ++i) at[t.columns[i]] = i;
    std::vector<Expected> out;
    for (const auto& row : t.rows) {
        if (row.size() < t.columns.size() || row[at["image"]] != image.name) continue;
        Expected e;
        e.image = image.name;
        e.path = row[at["path"]];
        e.name = row[at["name"]];
        e.deleted = row[at["deleted"]] == "1";
        e.size = std::stoull(row[at["size"]]);
        e.verdict = std::stoi(row[at["verdict"]]);
        e.length = std::stoull(row[at["length"]]);
        e.sha256 = row[at["sha256"]];
        e.written = row[at["written"]];
        e.tsk = row[at["tsk"]];
        out.push_back(e);
    }
    return out;
}

// The scanned row of a file: a deleted short name has lost its first character,
// and the rest of every name on these volumes tells it apart.
struct ScannedRow {
    uint64_t record = 0, size = 0;
    uint64_t modified = 0, accessed = 0;  // FILETIME, as the entry gives them
    std::string name;
};

std::map<std::string, ScannedRow> QuickScan(char drive) {
    std::map<std::string, ScannedRow> rows;
    if (!ScanFat32Quick(drive, [](const wchar_t*, void*) { return true; }, nullptr)) return rows;
    CScanTable table(drive);
    CSqliteQuery q = table.Database().ExecQuery(table.Sql("select record,size,fn,modified,accessed from [%c] where isDir=0"));
    for (; !q.Eof(); q.NextRow()) {
        ScannedRow r;
        r.record = q.GetUInt64Field(0);
        r.size = q.GetUInt64Field(1);
        r.name = q.GetStringField(2);
        r.modified = q.GetUInt64Field(3);
        r.accessed = q.GetUInt64Field(4);
        if (!r.name.empty()) rows[r.name.substr(1)] = r;
    }
    return rows;
}

// What one entry point gave for a file.
struct Outcome {
    bool result = false;
    int error = 0;
    uint64_t length = 0;
    std::string sha256;
    uint64_t modified = 0, accessed = 0;  // the output file's (RecoverEntry)
};

std::string Describe(const Outcome& o) {
    return "result " + std::to_string(o.result) + ", error " + std::to_string(o.error) + ", " +
           std::to_string(o.length) + " bytes";
}

Outcome ThroughRecoverEntry(char drive, const ScannedRow& row, const std::wstring& out) {
    Outcome o;
    SetLastErrorCode(0);
    Recording r;
    // However wrong a build is, no file here may write more than the largest volume.
    r.byteCap = 300ull << 20;
    r = Recover(row.record, out, r, true, drive);
    o.result = r.result;
    o.error = GetEngineError();
    std::string bytes;
    // Looked at before the read, which may set the access time.
    const OutputInfo info = r.announced.size() == 1 ? Inspect(r.announced[0]) : OutputInfo();
    if (r.announced.size() == 1 && ReadOutput(r.announced[0], &bytes)) {
        o.length = bytes.size();
        o.sha256 = Sha256Of(bytes);
        o.modified = info.modified;
        o.accessed = info.accessed;
    } else {
        o.sha256 = "no file";
    }
    return o;
}

// The caller's memory sized by the row, but never above the bytes expected and
// a margin: the copy must stay within what the volume gives.
Outcome ThroughReadEntryData(char drive, const ScannedRow& row, uint64_t expected) {
    Outcome o;
    const uint64_t room = std::min<uint64_t>(row.size, expected + (1u << 20));
    std::vector<uint8_t> memory(room ? room : 1, 0xEE);
    void* buffer = memory.data();
    SetLastErrorCode(0);
    const uint32_t copied = ReadEntryData(drive, false, static_cast<uint32_t>(row.record),
                                          static_cast<uint32_t>(row.record >> 32), &buffer);
    o.error = GetEngineError();
    o.length = copied;
    o.result = copied == row.size && o.error == 0;
    o.sha256 = Sha256Of(std::string(memory.begin(), memory.begin() + std::min<uint64_t>(copied, room)));
    return o;
}

// Every file of one volume through both entry points, against the manifest.
void ExpectEveryFile(const Image& image, size_t fewestFiles = 24) {
    SCOPED_TRACE(image.name);
    const std::vector<Expected> files = Manifest(image);
    ASSERT_GE(files.size(), fewestFiles);
    const std::map<std::string, ScannedRow> rows = QuickScan(image.drive);
    const std::wstring out = OutputFolder(std::string(image.folder) + "-" + image.name);
    int damaged = 0;
    for (const Expected& e : files) {
        SCOPED_TRACE(e.path);
        const auto found = rows.find(e.name.substr(1));
        ASSERT_NE(found, rows.end()) << "not listed";
        const ScannedRow& row = found->second;
        EXPECT_EQ(row.size, e.size);
        // A file of which nothing can be read (no first cluster, none on
        // the volume, or all past the end of an image cut short) is not
        // recovered: no file, not a damaged one.
        const bool nothing = e.verdict == ENGINE_ERR_DATA_LOST ||
                             (e.verdict == ENGINE_ERR_DAMAGED_DATA && e.length == 0 && e.size != 0);
        const int verdict = nothing ? ENGINE_ERR_DATA_LOST : e.verdict;
        const std::string want = "result " + std::to_string(verdict == 0) + ", error " + std::to_string(verdict) +
                                 ", " + std::to_string(e.length) + " bytes";
        const Outcome written = ThroughRecoverEntry(image.drive, row, out);
        EXPECT_EQ(Describe(written), want) << "RecoverEntry";
        EXPECT_EQ(written.sha256, nothing ? "no file" : e.sha256) << "RecoverEntry";
        // Damaged or not, a file written keeps its entry's times.
        if (!nothing) {
            EXPECT_EQ(written.modified, row.modified) << "RecoverEntry: modified";
            if (row.accessed != 0) {
                EXPECT_EQ(written.accessed, row.accessed) << "RecoverEntry: accessed";
            }
        }
        const Outcome copied = ThroughReadEntryData(image.drive, row, e.length);
        EXPECT_EQ(copied.error, verdict) << "ReadEntryData";
        EXPECT_EQ(copied.length, e.length) << "ReadEntryData";
        EXPECT_EQ(copied.sha256, e.sha256) << "ReadEntryData";
        damaged += e.verdict != 0;
    }
    // The damaged copies damage a file of every kind; the sound ones none.
    if (std::string(image.folder) == "fatdata" && std::string(image.name).find('-') == std::string::npos) {
        EXPECT_EQ(damaged, 0);
    }
}

}  // namespace

TEST(Fat32DamagedData, SoundVolumesGiveEveryFileExactlyAsWrittenAndAsSleuthKitReadsIt) {
    for (const Image& image : kImages) {
        if (std::string(image.name).find('-') != std::string::npos) continue;
        for (const Expected& e : Manifest(image)) {
            EXPECT_EQ(e.sha256, e.written) << image.name << e.path;
            if (!e.tsk.empty()) {
                EXPECT_EQ(e.tsk, e.written) << image.name << e.path << ": Sleuth Kit reads other bytes";
            }
        }
        ExpectEveryFile(image);
    }
}

// FAT1 ending, linking to a free cluster, past the volume, to the bad mark or
// back into the chain, or cleared; FAT2 differing; sizes raised and cut; an
// entry without a first cluster; deleted entries past or at the volume's end,
// of size 0xFFFFFFFF or larger than the volume. The other files of the copy
// are exact.
TEST(Fat32DamagedData, PatchedChainsAndEntriesAreFlaggedWithTheBytesTheVolumeHolds) {
    for (const Image& image : kImages)
        if (std::string(image.name).find("-damaged") != std::string::npos) ExpectEveryFile(image);
}

// The image ends 4,796 bytes into a deleted file: its bytes before the cut,
// zeros after, to its size, flagged; a live file wholly past the cut has
// nothing on the image: no file, ENGINE_ERR_DATA_LOST.
TEST(Fat32DamagedData, ACutImageGivesZerosWhereItEndsAndEveryFileItsSize) {
    for (const Image& image : kImages)
        if (std::string(image.name).find("-cut") != std::string::npos) ExpectEveryFile(image);
}

// Who holds a cluster, on volumes of mkfs.fat and mtools: a live chain that
// takes the volume's last clusters and goes on at its first ones is exact
// (fsck.fat and Sleuth Kit agree); deleted files whose clusters later files
// took, wholly or from their second cluster on, are flagged with the bytes
// found (another deleted file whose clusters are free stays exact); two live
// files whose chains meet are both flagged; with mirroring off and FAT2 in
// use, fragmented files are read through FAT2, not the stale FAT1.
TEST(Fat32DamagedData, ClustersAreJudgedByWhoHoldsThem) {
    for (const Image& image : kChainImages) {
        for (const Expected& e : Manifest(image)) {
            if (e.verdict != 0) continue;
            EXPECT_EQ(e.sha256, e.written) << image.name << e.path;
            if (!e.tsk.empty()) {
                EXPECT_EQ(e.tsk, e.written) << image.name << e.path;
            }
        }
        ExpectEveryFile(image, 3);
    }
    int flagged = 0;
    for (const Image& image : kChainImages)
        for (const Expected& e : Manifest(image)) flagged += e.verdict != 0;
    EXPECT_EQ(flagged, 4);  // OLDFILE.BIN and PARTLY.BIN; LEFT.BIN and RIGHT.BIN
}

// fatcut/cut.img ends 1,000 bytes into the second cluster of F020.BIN; its
// folder /D lies whole before the cut, the data of its last files more than
// 1 MB past it. Both scans list every entry of /D, as they do on the whole
// image; the file the cut crosses comes out at its size with zeros where the
// image ends, flagged (error 6), the 99 it passes are not written (error 11),
// the others exact and sound.
TEST(Fat32DamagedData, ACutImageListsEveryEntryOfAWholeFolderWhereverItsDataLie) {
    const Image whole = {"whole.img", 'U', "fatcut"};
    const Image cut = {"cut.img", 'V', "fatcut"};
    for (const Expected& e : Manifest(whole)) {
        EXPECT_EQ(e.sha256, e.written) << e.path;
        if (!e.tsk.empty()) {
            EXPECT_EQ(e.tsk, e.written) << e.path << ": Sleuth Kit reads other bytes";
        }
    }
    for (const Image& image : {whole, cut}) {
        for (const bool deep : {false, true}) {
            SCOPED_TRACE(std::string(image.name) + (deep ? " deep" : " quick"));
            ASSERT_TRUE(deep ? ScanFat32Deep(image.drive, [](uint32_t, uint32_t, uint32_t, void*) {},
                                             [](uint32_t, uint32_t, void*) { return true; }, [](void*) {}, nullptr)
                             : ScanFat32Quick(image.drive, [](const wchar_t*, void*) { return true; }, nullptr));
            CScanTable table(image.drive);
            CSqliteQuery q = table.Database().ExecQuery(table.Sql("select count(*) from [%c] where isDir=0"));
            EXPECT_EQ(q.GetUInt64Field(0), 120u);
        }
    }
    ExpectEveryFile(whole, 120);
    ExpectEveryFile(cut, 120);
    int flagged = 0, lost = 0;
    for (const Expected& e : Manifest(cut)) {
        flagged += e.verdict == ENGINE_ERR_DAMAGED_DATA;
        lost += e.verdict == ENGINE_ERR_DATA_LOST;
    }
    EXPECT_EQ(flagged, 1);
    EXPECT_EQ(lost, 99);
}

namespace {

// Volumes whose rows lie outside the live tree (see tests/fixtures/make-fatchain-volumes):
// a card formatted again, with and without files written after, and entries
// marked deleted with their chains left.
constexpr Image kTreeImages[] = {
    {"formatted.img", 'R', "fatchain"},
    {"reformat.img", 'S', "fatchain"},
    {"leftover.img", 'T', "fatchain"},
};

// A file of the truth: its first cluster and size name it, whatever row lists it.
struct TreeFile {
    int verdict = 0;
    std::string sha256;
};

std::map<std::pair<uint64_t, uint64_t>, TreeFile> TreeTruth(const Image& image) {
    const fixtures::Table t = fixtures::ReadTable("fatchain/livetree.tsv");
    std::map<std::pair<uint64_t, uint64_t>, TreeFile> out;
    for (const auto& row : t.rows)
        if (row.size() >= 5 && row[0] == image.name)
            out[{std::stoull(row[1]), std::stoull(row[2])}] = TreeFile{std::stoi(row[3]), row[4]};
    return out;
}

}  // namespace

// Rows outside the live tree, quick scan or deep, judged by the bytes the
// volume holds for them (the fixture's verdicts come from the bytes written):
// the files written after a format are exact though the deep scan finds the
// old photos' folders; the photos the format left (their chains cleared) are
// exact but where a new file holds their clusters; a file marked deleted with
// its chain left, a rename's old short entry and the files of a folder marked
// deleted alone are exact; the file of that folder whose clusters a live file
// took is flagged, and the live file is not. Every row of a file is judged
// alike (the rows of one entry found twice, in the lost-files folder too).
TEST(Fat32DamagedData, RowsOutsideTheLiveTreeAreSoundWhereTheirClustersHoldTheirBytes) {
    for (const Image& image : kTreeImages) {
        const auto truth = TreeTruth(image);
        ASSERT_GE(truth.size(), 6u) << image.name;
        for (const bool deep : {false, true}) {
            SCOPED_TRACE(std::string(image.name) + (deep ? ", deep" : ", quick"));
            ASSERT_TRUE(deep ? ScanFat32Deep(image.drive, [](uint32_t, uint32_t, uint32_t, void*) {},
                                             [](uint32_t, uint32_t, void*) { return true; }, [](void*) {}, nullptr)
                             : ScanFat32Quick(image.drive, [](const wchar_t*, void*) { return true; }, nullptr));
            std::vector<std::pair<ScannedRow, uint64_t>> rows;
            {
                CScanTable table(image.drive);
                CSqliteQuery q = table.Database().ExecQuery(table.Sql("select record,size,fn,id from [%c] where isDir=0"));
                for (; !q.Eof(); q.NextRow()) {
                    ScannedRow r;
                    r.record = q.GetUInt64Field(0);
                    r.size = q.GetUInt64Field(1);
                    r.name = q.GetStringField(2);
                    rows.push_back({r, q.GetUInt64Field(3)});
                }
            }
            const std::wstring out = OutputFolder(std::string("livetree-") + image.name);
            std::set<std::pair<uint64_t, uint64_t>> met;
            int flagged = 0;
            for (const auto& row : rows) {
                const auto found = truth.find({row.second, row.first.size});
                if (found == truth.end()) continue;
                SCOPED_TRACE(row.first.name);
                met.insert(found->first);
                const TreeFile& want = found->second;
                const Outcome written = ThroughRecoverEntry(image.drive, row.first, out);
                EXPECT_EQ(written.error, want.verdict) << "RecoverEntry";
                EXPECT_EQ(written.result, want.verdict == 0) << "RecoverEntry";
                EXPECT_EQ(written.sha256, want.sha256) << "RecoverEntry";
                const Outcome copied = ThroughReadEntryData(image.drive, row.first, row.first.size);
                EXPECT_EQ(copied.error, want.verdict) << "ReadEntryData";
                EXPECT_EQ(copied.sha256, want.sha256) << "ReadEntryData";
                flagged += want.verdict != 0;
            }
            // The deep scan finds every file of the truth; the quick one at
            // least the live tree's.
            if (deep) {
                EXPECT_EQ(met.size(), truth.size());
            }
            if (std::string(image.name) == "reformat.img") {
                EXPECT_GE(met.size(), deep ? 38u : 8u);
            }
            if (std::string(image.name) == "formatted.img") {
                EXPECT_EQ(flagged, 0);
            }
        }
    }
}

namespace {

// The card the swap test takes out: a copy of the cut 512-byte volume.
const swaptest::Kind kCard = {"fat32", 'M', false, "fatdata-swap/card.img", "fatdata/c512-cut.img",
                              "fatdata/c512-cut.img"};

struct TakeOut {
    int chunks = 0;
};

bool TakeOutAfterFirstChunk(uint32_t, uint32_t, void* user) {
    if (++static_cast<TakeOut*>(user)->chunks == 1) swaptest::EmptyIt(kCard);
    return true;
}
void OnStart(int, void*) {}
bool OnFile(const wchar_t*, const wchar_t*, uint32_t, uint32_t, void*) { return true; }
void OnDone(void*) {}
void OnExists(const wchar_t*, int, int* answer, void*) { *answer = 0; }

}  // namespace

// The card taken out after the first of a fragmented file's two runs: the rest
// cannot be read, and sector 0 no longer reads back, so the file stops with
// error 8 rather than going on as zeros.
TEST(Fat32DamagedData, AVolumeTakenOutDuringAFileStopsItWithVolumeChanged) {
    swaptest::PutIn(kCard, kCard.first);
    const std::map<std::string, ScannedRow> rows = QuickScan(kCard.drive);
    const auto found = rows.find(std::string("SOUND.BIN").substr(1));
    ASSERT_NE(found, rows.end());
    const std::wstring out = OutputFolder("fatdata-taken-out");
    TakeOut state;
    SetLastErrorCode(0);
    const bool result = RecoverEntry(kCard.drive, false, static_cast<uint32_t>(found->second.record), 0, out.c_str(),
                                     OnStart, OnFile, TakeOutAfterFirstChunk, OnDone, OnExists, &state);
    EXPECT_FALSE(result);
    EXPECT_EQ(GetEngineError(), ENGINE_ERR_VOLUME_CHANGED);
    EXPECT_EQ(state.chunks, 1);
    swaptest::PutIn(kCard, kCard.first);
}
