// The NTFS reader on real volumes made by mkntfs and the ntfs-3g library (see
// tests/fixtures/ntfs): every file read back equals the manifest, and records
// patched with damage are refused or read soundly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "AttributeCollection.h"
#include "AttributeContent.h"
#include "Fixtures.h"
#include "MftIterator.h"
#include "MftRecord.h"
#include "NtfsAttribute.h"
#include "NtfsBuffer.h"
#include "NtfsVolume.h"
#include "Sha256.h"
#include "TextHelpers.h"
#include "Fat32Volume.h"

using fixtures::Sha256;

namespace {

struct Volume {
    char letter;
    const char* name;
};
const Volume kVolumes[] = {{'Q', "main"}, {'R', "fragmented"}, {'S', "c512"}, {'T', "c64k"}};

fixtures::Table Manifest(const std::string& name) {
#ifdef _WIN32
    return fixtures::ReadTable("ntfs\\" + name + ".tsv");
#else
    return fixtures::ReadTable("ntfs/" + name + ".tsv");
#endif
}

struct Row {
    std::map<std::string, std::string> cells;
    const std::string& operator[](const std::string& c) const { return cells.at(c); }
    uint64_t Number(const std::string& c) const { return std::stoull(cells.at(c), nullptr, 0); }
};

std::vector<Row> Rows(const std::string& name) {
    fixtures::Table t = Manifest(name);
    std::vector<Row> rows;
    for (const auto& r : t.rows) {
        Row row;
        for (size_t i = 0; i < t.columns.size() && i < r.size(); ++i) row.cells[t.columns[i]] = r[i];
        rows.push_back(row);
    }
    return rows;
}

bool Collect(const void* data, uint32_t length, void* context) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(context);
    bytes->insert(bytes->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
    return true;
}

bool Hash(const void* data, uint32_t length, void* context) {
    static_cast<fixtures::Sha256*>(context)->Update(data, length);
    return true;
}

std::unique_ptr<CNtfsVolume> Open(char letter) {
    std::unique_ptr<CNtfsVolume> v(new CNtfsVolume);
    if (!v->Open(letter, true)) v.reset();
    return v;
}

bool IsBulk(const std::string& path) {
    return path.size() > 8 && path.compare(path.size() - 4, 4, ".dat") == 0;
}

TEST(NtfsVolume, EveryFileReadsAsTheManifestSays) {
    for (const Volume& vol : kVolumes) {
        SCOPED_TRACE(vol.name);
        auto volume = Open(vol.letter);
        ASSERT_TRUE(volume);
        const std::vector<Row> rows = Rows(vol.name);
        ASSERT_FALSE(rows.empty());
        int checked = 0;
        for (const Row& row : rows) {
            if (row["deleted"] == "1" || (IsBulk(row["path"]) && row.Number("size") == 0)) continue;
            SCOPED_TRACE(row["path"]);
            std::unique_ptr<CMftRecord> record(volume->ReadRecordByNumber(row.Number("record")));
            ASSERT_TRUE(record);
            std::unique_ptr<NtfsFileInfo> info(record->GetFileInfo());
            if (!info) {
                // A big folder's names may all have moved to extension records.
                ASSERT_TRUE(record->attributes.Find(0x20));
                ASSERT_TRUE(record->attributes.LoadAttributeList(volume.get()));
                info.reset(record->GetFileInfo());
            }
            ASSERT_TRUE(info);
            EXPECT_EQ(row.Number("record"), info->recordNumber);
            EXPECT_EQ(row.Number("parent"), info->parentReference & 0xFFFFFFFFFFFFull);
            EXPECT_EQ(row.Number("created"), info->created);
            EXPECT_EQ(row.Number("modified"), info->modified);
            EXPECT_EQ(row.Number("accessed"), info->accessed);
            if (row["kind"] == "folder") {
                EXPECT_TRUE(record->flags & CMftRecord::kFlagDirectory);
                continue;
            }
            const int64_t lcn = std::stoll(row["lcn"]);
            const CNtfsBootSector& g = volume->BootSector();
            const int64_t recordSector = int64_t((record->position << g.recordShift) / g.bytesPerSector);
            EXPECT_EQ(lcn >= 0 ? lcn * g.sectorsPerCluster : recordSector, info->firstSector);
            ASSERT_TRUE(record->attributes.LoadAttributeList(volume.get()));
            if (row.Number("links") == 1) {
                EXPECT_EQ(AnsiToWide(row["name"]), std::wstring(info->name));
            }
            EXPECT_EQ(AnsiToWide(row["name"]), record->attributes.LongestFileNameText());
            EXPECT_EQ(row.Number("links"), record->attributes.SelectByType(0x30).Count());
            CNtfsAttribute* data = record->attributes.Find(0x80);
            ASSERT_TRUE(data);
            EXPECT_EQ(row.Number("size"), data->nonResident ? data->realSize : data->valueLength);
            fixtures::Sha256 sha;
            ASSERT_TRUE(record->StreamData(volume.get(), Hash, &sha));
            EXPECT_EQ(row["sha256"], sha.HexDigest());
            ++checked;
        }
        EXPECT_GE(checked, 8);
    }
}

// The files the tests rely on have the shape they are meant to have.
TEST(NtfsVolume, FixtureShapes) {
    auto q = Open('Q');
    ASSERT_TRUE(q);
    const std::vector<Row> main = Rows("main");
    auto find = [](const std::vector<Row>& rows, const std::string& path) {
        for (const Row& r : rows)
            if (r["path"] == path) return r;
        return Row();
    };
    // A resident value that spans the first stride's end (offset 510).
    std::unique_ptr<CMftRecord> r(q->ReadRecordByNumber(find(main, "docs/crosses510.bin").Number("record")));
    ASSERT_TRUE(r);
    CNtfsAttribute* data = r->attributes.Find(0x80);
    ASSERT_TRUE(data && !data->nonResident);
    CNtfsBuffer value;
    ASSERT_TRUE(data->ReadData(q.get(), &value));
    const uint64_t start = value.DiskOffset() - (r->position << q->BootSector().recordShift);
    EXPECT_LT(start, 510u);
    EXPECT_GT(start + value.Size(), 512u);
    // Compressed and sparse values.
    r.reset(q->ReadRecordByNumber(find(main, "packed/compressed.txt").Number("record")));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->attributes.Find(0x80)->IsCompressed());
    r.reset(q->ReadRecordByNumber(find(main, "sparse.bin").Number("record")));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->attributes.Find(0x80)->flags & CNtfsAttribute::kFlagSparse);
    // 150 links: the names live in extension records.
    r.reset(q->ReadRecordByNumber(find(main, "docs/hardlinked-original-name.bin").Number("record")));
    ASSERT_TRUE(r);
    EXPECT_LT(r->attributes.SelectByType(0x30).Count(), 20u);
    ASSERT_TRUE(r->attributes.Find(0x20));
    ASSERT_TRUE(r->attributes.LoadAttributeList(q.get()));
    EXPECT_EQ(151u, r->attributes.SelectByType(0x30).Count());
    EXPECT_EQ(nullptr, r->attributes.Find(0x20));

    // Hundreds of extents, $DATA split over extension records.
    auto v = Open('R');
    ASSERT_TRUE(v);
    const std::vector<Row> frag = Rows("fragmented");
    r.reset(v->ReadRecordByNumber(find(frag, "frag/fragmented.bin").Number("record")));
    ASSERT_TRUE(r);
    EXPECT_NE(0u, r->attributes.Find(0x80)->lastVcn + 1 - (r->attributes.Find(0x80)->allocatedSize >> 12));
    ASSERT_TRUE(r->attributes.LoadAttributeList(v.get()));
    EXPECT_GT(r->attributes.Find(0x80)->runs.Count(), 300u);
}

TEST(NtfsVolume, FragmentedMftIsFollowed) {
    auto v = Open('R');
    ASSERT_TRUE(v);
    const CNtfsBootSector& g = v->BootSector();
    uint64_t late = 0;
    for (const Row& r : Rows("fragmented"))
        if (r["path"] == "late/after-mft.bin") late = r.Number("record");
    ASSERT_GT(late, 0u);
    // The table is not contiguous: taking it as such reads another place.
    EXPECT_NE(g.MftRecordPosition(late), v->RecordPosition(late));
    std::unique_ptr<CMftRecord> byNumber(v->ReadRecordByNumber(late));
    ASSERT_TRUE(byNumber);
    EXPECT_EQ(late, byNumber->recordNumber);

    CMftIterator it(v.get());
    ASSERT_GT(it.RecordCount(), late);
    EXPECT_EQ(v->MftRecordCount(), it.RecordCount());
    uint64_t first, count, total = 0, ranges = 0;
    bool seen = false;
    bool readable = false;
    for (bool ok = it.FirstRange(&first, &count, &readable); ok; ok = it.NextRange(&first, &count, &readable)) {
        EXPECT_TRUE(readable);
        ++ranges;
        total += count;
        const uint64_t at = v->RecordPosition(late);
        if (at >= first && at < first + count) seen = true;
    }
    EXPECT_GT(ranges, 100u);
    EXPECT_GE(total, it.RecordCount());  // the table's last clusters may hold spare records
    EXPECT_TRUE(seen);
}

// U is the copy of fragmented.img whose records of $MFT and of
// frag/fragmented.bin are in the NTFS 3.0 layout (recover/ntfs-v30.img): the
// update-sequence array at 0x2A covers the header's record number, so each
// record's number is where it was read. Both have attribute lists; every
// extension attribute must still be taken in.
TEST(NtfsVolume, OldLayoutRecordsKeepTheirExtensionAttributes) {
    auto old = Open('U');
    auto sound = Open('R');  // the same volume in the 3.1 layout
    ASSERT_TRUE(old);
    ASSERT_TRUE(sound);
    const std::vector<Row> rows = Rows("fragmented");
    auto find = [&rows](const std::string& path) {
        for (const Row& r : rows)
            if (r["path"] == path && r["deleted"] == "0") return r;
        ADD_FAILURE() << path;
        return Row();
    };

    // The table's own record: its later runs, kept in an extension record, are
    // followed, so records that lie in them are found by number.
    std::unique_ptr<CMftRecord> table(old->ReadTableRecord());
    ASSERT_TRUE(table);
    EXPECT_EQ(0x2A, table->updateSequenceOffset);  // the 3.0 layout
    EXPECT_EQ(sound->MftRecordCount(), old->MftRecordCount());
    const Row late = find("late/after-mft.bin");
    ASSERT_FALSE(late.cells.empty());
    EXPECT_EQ(sound->RecordPosition(late.Number("record")), old->RecordPosition(late.Number("record")));
    uint64_t lastRecord = 0;
    for (const Row& r : rows) lastRecord = std::max(lastRecord, r.Number("record"));
    EXPECT_EQ(sound->RecordPosition(lastRecord), old->RecordPosition(lastRecord));
    std::unique_ptr<CMftRecord> byNumber(old->ReadRecordByNumber(late.Number("record")));
    EXPECT_TRUE(byNumber);
    if (byNumber) {
        EXPECT_EQ(L"after-mft.bin", byNumber->attributes.LongestFileNameText());
    }
    EXPECT_EQ(old->RecordNumberAt(old->RecordPosition(late.Number("record"))), late.Number("record"));

    // A file of hundreds of extents: its $DATA pieces in extension records are
    // joined, and it reads whole.
    const Row frag = find("frag/fragmented.bin");
    ASSERT_FALSE(frag.cells.empty());
    std::unique_ptr<CMftRecord> record(old->ReadRecordByNumber(frag.Number("record")));
    ASSERT_TRUE(record);
    EXPECT_EQ(0x2A, record->updateSequenceOffset);
    ASSERT_TRUE(record->attributes.LoadAttributeList(old.get()));
    CNtfsAttribute* data = record->attributes.Find(0x80);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->lastVcn + 1, data->allocatedSize >> old->BootSector().clusterShift);
    EXPECT_GT(data->runs.Count(), 300u);
    fixtures::Sha256 sha;
    EXPECT_TRUE(record->StreamData(old.get(), Hash, &sha));
    EXPECT_EQ(frag["sha256"], sha.HexDigest());
}

// The bytes of a real record, to be patched.
std::vector<uint8_t> RecordBytes(CNtfsVolume& v, uint64_t number) {
    CNtfsBuffer b;
    const uint64_t position = v.RecordPosition(number);
    if (!v.ReadBuffer(&b, position << v.BootSector().recordShift, v.BootSector().recordSize)) return {};
    return std::vector<uint8_t>(b.Data(), b.Data() + b.Size());
}

TEST(MftRecord, PatchedRecords) {
    auto q = Open('Q');
    ASSERT_TRUE(q);
    uint64_t number = 0;
    std::string sha;
    for (const Row& r : Rows("main"))
        if (r["path"] == "docs/crosses510.bin") {
            number = r.Number("record");
            sha = r["sha256"];
        }
    const std::vector<uint8_t> original = RecordBytes(*q, number);
    ASSERT_EQ(1024u, original.size());
    auto put16 = [](std::vector<uint8_t>& b, size_t at, uint16_t v) {
        b[at] = uint8_t(v);
        b[at + 1] = uint8_t(v >> 8);
    };
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        int width;
        bool ok;
        uint32_t torn;
        uint32_t kept;  // the record's bytes read: up to its first torn stride
    } cases[] = {
        {"sound", 0, 0x454C4946, 4, true, 0, 0},
        // The strides past the bytes in use were written with the record
        // too: the second one's bytes in use are not the record's, and the
        // value that reaches into them is not read.
        {"torn second stride, its end past the bytes in use", 1022, 0xBEEF, 2, true, 1, 512},
        // Nothing is read from a torn first stride: the record has no attributes.
        {"torn first stride", 510, 0x1234, 2, true, 1, 0},
        {"array count out of range", 6, 0x100, 2, false, 0, 0},
        {"array count too small for the bytes", 6, 2, 2, false, 0, 0},
        {"array offset out of range", 4, 0x3FF, 2, false, 0, 0},
        {"bytes in use 41", 0x18, 41, 4, false, 0, 0},
        {"bytes allocated 4097", 0x1C, 4097, 4, false, 0, 0},
        {"BAAD magic", 0, 0x44414142, 4, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = original;
        if (c.width == 2) {
            put16(bytes, c.at, uint16_t(c.value));
        } else {
            for (int i = 0; i < 4; ++i) bytes[c.at + i] = uint8_t(c.value >> (8 * i));
        }
        CNtfsBuffer buffer;
        buffer.CopyFrom(bytes.data(), uint32_t(bytes.size()), 0);
        buffer.SetGeometry(&q->BootSector());
        CMftRecord record;
        ASSERT_EQ(c.ok, record.Parse(&buffer));
        if (!c.ok) continue;
        EXPECT_EQ(c.torn, record.TornStrides());
        fixtures::Sha256 h;
        if (c.torn) {
            ASSERT_TRUE(record.RecordBytes());
            EXPECT_EQ(c.kept, record.RecordBytes()->Size());
            if (c.kept == 0) {
                EXPECT_EQ(0u, record.attributes.Count());
            }
            EXPECT_FALSE(record.StreamData(q.get(), Hash, &h));
            continue;
        }
        // The stride ends come back from the array: the value is whole.
        ASSERT_TRUE(record.StreamData(q.get(), Hash, &h));
        EXPECT_EQ(sha, h.HexDigest());
    }
}

TEST(MftRecord, FixupLeavesTheCacheAlone) {
    auto q = Open('Q');
    ASSERT_TRUE(q);
    const uint64_t position = q->RecordPosition(5);
    CNtfsBuffer view;
    ASSERT_TRUE(q->ReadBuffer(&view, position << q->BootSector().recordShift, 1024));
    const std::vector<uint8_t> before(view.Data(), view.Data() + 1024);
    for (int i = 0; i < 2; ++i) {
        view.SetPosition(0);
        CMftRecord record;
        ASSERT_TRUE(record.Parse(&view));
        EXPECT_EQ(0u, record.TornStrides());
        EXPECT_EQ(0, std::memcmp(before.data(), view.Data(), 1024));
        EXPECT_EQ(std::wstring(L"."), record.attributes.LongestFileNameText());
    }
}

TEST(DataRunList, RunsOutsideTheVolumeFail) {
    auto q = Open('Q');
    ASSERT_TRUE(q);
    const uint64_t clusters = q->BootSector().totalClusters;
    struct Case {
        const char* what;
        uint64_t lcn, length;
        bool ok;
    } cases[] = {
        {"last cluster", clusters - 1, 1, true},
        {"one past the end", clusters - 1, 2, false},
        {"far past", clusters * 4, 1, false},
        {"wrapping", ~uint64_t(0) - 1, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDataRunList runs;
        DataRun* r = new DataRun;
        r->lcn = c.lcn;
        r->length = c.length;
        runs.AddTail(r);
        fixtures::Sha256 h;
        EXPECT_EQ(c.ok, runs.Stream(q.get(), 4096, Hash, &h));
        CNtfsBuffer out;
        EXPECT_EQ(c.ok, runs.ReadAll(q.get(), &out, 4096, 0));
    }
}

// Several runs read whole give the bytes the stream gives: normal runs, a
// sparse one between them, an end inside a sector, and runs that cover less.
TEST(DataRunList, ReadAllOfSeveralRunsEqualsTheStream) {
    auto q = Open('Q');
    ASSERT_TRUE(q);
    const uint64_t cluster = q->BootSector().clusterSize;
    struct Case {
        const char* what;
        uint64_t size;
        bool whole;
        uint64_t kept;
    } cases[] = {
        {"five and a half clusters", cluster * 11 / 2, true, cluster * 11 / 2},
        {"every cluster", cluster * 6, true, cluster * 6},
        {"100 bytes into the third run", cluster * 4 + 100, true, cluster * 4 + 100},
        {"ends in the sparse run", cluster * 3 + 1, true, cluster * 3 + 1},
        {"more than the runs hold", cluster * 7, false, cluster * 6},
        {"nothing", 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDataRunList runs;
        for (const auto& shape : {std::make_pair(uint64_t(1), false), std::make_pair(uint64_t(0), true),
                                  std::make_pair(uint64_t(12), false)}) {
            DataRun* run = new DataRun;
            run->lcn = shape.first;
            run->length = 2;
            run->sparse = shape.second;
            runs.AddTail(run);
        }
        std::vector<uint8_t> streamed;
        runs.Stream(q.get(), c.kept, Collect, &streamed);
        ASSERT_EQ(streamed.size(), c.kept);
        CNtfsBuffer out;
        EXPECT_EQ(runs.ReadAll(q.get(), &out, c.size, 0), c.whole);
        ASSERT_EQ(out.Size(), c.kept);
        EXPECT_TRUE(std::equal(streamed.begin(), streamed.end(), out.Data()));
        EXPECT_EQ(out.Position(), 0u);
    }
}

// A value of hundreds of runs is held once while it is read whole: the most
// the program holds at once grows by the value and at most one 512 KiB block.
TEST(DataRunList, ReadAllHoldsOneCopyOfAManyRunValue) {
    auto v = Open('R');
    ASSERT_TRUE(v);
    Row row;
    for (const Row& r : Rows("fragmented"))
        if (r["path"] == "frag/fragmented.bin") row = r;
    std::unique_ptr<CMftRecord> record(v->ReadRecordByNumber(row.Number("record")));
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->attributes.LoadAttributeList(v.get()));
    CNtfsAttribute* data = record->attributes.Find(0x80);
    ASSERT_TRUE(data && data->nonResident);
    ASSERT_GT(data->runs.Count(), 300u);
    const uint64_t size = row.Number("size");
    ASSERT_GT(size, 0x200000u);

    CNtfsBuffer value;
    allocationcounter::ResetPeak();
    const size_t before = allocationcounter::LiveBytes();
    const bool read = data->ReadData(v.get(), &value);
    const size_t held = allocationcounter::PeakBytes() - before;
    ASSERT_TRUE(read);
    ASSERT_EQ(value.Size(), size);
    fixtures::Sha256 sha;
    sha.Update(value.Data(), value.Size());
    EXPECT_EQ(sha.HexDigest(), row["sha256"]);
    RecordProperty("valueBytes", std::to_string(size));
    RecordProperty("mostHeldBytes", std::to_string(held));
    EXPECT_LE(held, size + 0x80000) << "the most held at once while reading " << size << " bytes";
}

TEST(DataRunList, ReadAllRefusesHugeSizes) {
    auto q = Open('Q');
    ASSERT_TRUE(q);
    CDataRunList three;
    for (int i = 0; i < 3; ++i) three.Add(0, 1);
    CNtfsBuffer out;
    EXPECT_FALSE(three.ReadAll(q.get(), &out, 0x60000001, 0));
    // A single sparse run claiming 4 GiB and more.
    CDataRunList huge;
    huge.Add(0, uint64_t(1) << 20);
    EXPECT_FALSE(huge.ReadAll(q.get(), &out, uint64_t(1) << 32, 0));
    // A real size above the allocated size is refused.
    CNtfsAttribute a;
    a.type = 0x80;
    a.nonResident = 1;
    a.allocatedSize = 4096;
    a.realSize = 8192;
    a.lastVcn = 0;
    a.runs.Add(0, 1);
    EXPECT_FALSE(a.ReadData(q.get(), &out));
    fixtures::Sha256 h;
    EXPECT_FALSE(a.StreamData(q.get(), Hash, &h));
    a.realSize = 4096;
    EXPECT_TRUE(a.StreamData(q.get(), Hash, &h));
}

TEST(VolumeRegistry, NtfsVolumes) {
    CNtfsVolume* first = GetNtfsVolume('Q', false);
    ASSERT_NE(nullptr, first);
    std::unique_ptr<CMftRecord> root(first->ReadRecordByNumber(5));
    ASSERT_TRUE(root);
    EXPECT_GT(first->CachedBlockCount(), 0u);
    EXPECT_EQ(first, GetNtfsVolume('Q', true));
    EXPECT_EQ(0u, first->CachedBlockCount());
    // The letter is an NTFS volume: it is never handed out as FAT32.
    EXPECT_EQ(nullptr, GetFat32Volume('Q', false));
    EXPECT_EQ(first, GetNtfsVolume('Q', false));
}

// A damaged list: an entry naming a record that is not an extension of this
// one (the root folder), then an entry of length 0, then a sound-looking entry
// that must not be reached.
TEST(AttributeCollection, DamagedAttributeListEntries) {
    auto q = Open('Q');
    ASSERT_TRUE(q);
    std::unique_ptr<CMftRecord> root(q->ReadRecordByNumber(5));
    ASSERT_TRUE(root);
    const uint16_t rootNameId = root->attributes.Find(0x30)->attributeId;
    std::vector<uint8_t> value;
    auto entry = [&](uint32_t type, uint16_t length, uint64_t record, uint16_t id) {
        std::vector<uint8_t> e(0x20, 0);
        for (int i = 0; i < 4; ++i) e[i] = uint8_t(type >> (8 * i));
        e[4] = uint8_t(length);
        e[5] = uint8_t(length >> 8);
        for (int i = 0; i < 8; ++i) e[0x10 + i] = uint8_t(record >> (8 * i));
        e[0x18] = uint8_t(id);
        value.insert(value.end(), e.begin(), e.end());
    };
    entry(0x30, 0x20, 5, rootNameId);
    entry(0x30, 0, 5, rootNameId);
    entry(0x30, 0x20, 5, rootNameId);
    // A resident $ATTRIBUTE_LIST followed by the end marker.
    std::vector<uint8_t> bytes(0x18, 0);
    bytes[0] = 0x20;
    const uint32_t length = 0x18 + uint32_t(value.size());
    bytes[4] = uint8_t(length);
    bytes[0x10] = uint8_t(value.size());
    bytes[0x14] = 0x18;
    bytes.insert(bytes.end(), value.begin(), value.end());
    bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0});
    CNtfsBuffer buffer;
    buffer.CopyFrom(bytes.data(), uint32_t(bytes.size()), 0);
    CAttributeCollection list;
    list.SetRecordNumber(1000);
    ASSERT_TRUE(list.ParseAll(&buffer));
    ASSERT_EQ(1u, list.Count());
    EXPECT_TRUE(list.LoadAttributeList(q.get()));
    EXPECT_EQ(0u, list.Count());  // the list is consumed, the root's name not taken
}

}  // namespace
