// Decoders over byte vectors: boot sectors, mapping pairs, attribute headers and
// values, LZNT1, and the joining of split attributes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "AttributeCollection.h"
#include "AttributeContent.h"
#include "DataRunList.h"
#include "Lznt1.h"
#include "NtfsAttribute.h"
#include "NtfsBootSector.h"
#include "NtfsBuffer.h"
#include "Watchdog.h"

namespace {

std::vector<uint8_t> BootSector(uint16_t bytesPerSector, uint8_t sectorsPerCluster, uint8_t perRecord) {
    std::vector<uint8_t> s(512, 0);
    std::memcpy(&s[3], "NTFS    ", 8);
    s[0x0B] = uint8_t(bytesPerSector);
    s[0x0C] = uint8_t(bytesPerSector >> 8);
    s[0x0D] = sectorsPerCluster;
    s[0x28] = 0x00;
    s[0x29] = 0x00;
    s[0x2A] = 0x10;  // 0x100000 sectors
    s[0x30] = 16;    // $MFT at LCN 16
    s[0x40] = perRecord;
    s[0x44] = perRecord;
    return s;
}

TEST(NtfsBootSector, Geometry) {
    struct Case {
        uint16_t bytesPerSector;
        uint8_t sectorsPerCluster, perRecord;
        bool ok;
        uint32_t cluster, record, perCluster, clusterShift, recordShift;
    } cases[] = {
        {512, 8, 0xF6, true, 4096, 1024, 4, 12, 10},
        {512, 8, 0x01, true, 4096, 4096, 1, 12, 12},
        {512, 1, 0xF6, true, 512, 1024, 0, 9, 10},
        {1024, 4, 0xF6, true, 4096, 1024, 4, 12, 10},
        {512, 1, 0x01, true, 512, 512, 1, 9, 9},
        {512, 128, 0xF6, true, 65536, 1024, 64, 16, 10},
        {4096, 1, 0xF6, false, 0, 0, 0, 0, 0},  // sector size
        {512, 3, 0xF6, false, 0, 0, 0, 0, 0},   // cluster factor
        {512, 0, 0xF6, false, 0, 0, 0, 0, 0},
        {512, 8, 0x00, false, 0, 0, 0, 0, 0},   // a record of 0 bytes
        {512, 8, 0x80, false, 0, 0, 0, 0, 0},   // 2^128
        {512, 8, 0xE0, false, 0, 0, 0, 0, 0},   // 2^32
        {512, 8, 0xF4, true, 4096, 4096, 1, 12, 12},  // -12: 4096-byte records
        {512, 8, 0x02, false, 0, 0, 0, 0, 0},                        // 8192-byte records
        {512, 8, 0xF7, true, 4096, 512, 8, 12, 9},    // -9: 512-byte records
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytesPerSector << "/" << int(c.sectorsPerCluster) << "/"
                                        << int(c.perRecord));
        CNtfsBootSector boot;
        ASSERT_EQ(c.ok, boot.Parse(BootSector(c.bytesPerSector, c.sectorsPerCluster, c.perRecord).data()));
        if (!c.ok) continue;
        EXPECT_EQ(c.cluster, boot.clusterSize);
        EXPECT_EQ(c.record, boot.recordSize);
        EXPECT_EQ(c.perCluster, boot.recordsPerCluster);
        EXPECT_EQ(c.clusterShift, boot.clusterShift);
        EXPECT_EQ(c.recordShift, boot.recordShift);
    }
}

TEST(NtfsBootSector, MftPositionAndOem) {
    CNtfsBootSector boot;
    ASSERT_TRUE(boot.Parse(BootSector(512, 8, 0xF6).data()));
    EXPECT_EQ(64u, boot.mftPosition);
    EXPECT_EQ(106u, boot.MftRecordPosition(uint64_t(5) << 48 | 42));
    EXPECT_EQ(0x100000u / 8, boot.totalClusters);
    std::vector<uint8_t> fat = BootSector(512, 8, 0xF6);
    std::memcpy(&fat[3], "MSDOS5.0", 8);
    CNtfsBootSector other;
    EXPECT_FALSE(other.Parse(fat.data()));
}

struct RunCase {
    const char* what;
    std::vector<uint8_t> bytes;
    bool ok;
    std::vector<DataRun> runs;  // lcn, length, sparse (vcn unused)
};

DataRun R(uint64_t lcn, uint64_t length, bool sparse = false) {
    DataRun r;
    r.lcn = lcn;
    r.length = length;
    r.sparse = sparse;
    return r;
}

TEST(DataRunList, Decode) {
    const RunCase cases[] = {
        {"one run", {0x31, 0x18, 0x00, 0x01, 0x00, 0x00}, true, {R(256, 24)}},
        {"negative offset", {0x21, 0x08, 0x00, 0x01, 0x11, 0x04, 0xF0, 0x00}, true, {R(256, 8), R(240, 4)}},
        {"sparse keeps the base", {0x21, 0x08, 0x00, 0x01, 0x01, 0x04, 0x21, 0x02, 0x00, 0x02, 0x00}, true,
         {R(256, 8), R(0, 4, true), R(768, 2)}},
        {"0x91 header", {0x21, 0x08, 0x00, 0x01, 0x91, 0x01, 0x00}, false, {R(256, 8)}},
        {"length nibble 9", {0x19, 0x01}, false, {}},
        {"zero length", {0x11, 0x00, 0x05, 0x00}, false, {}},
        {"truncated", {0x33, 0x01, 0x02}, false, {}},
        {"end of bytes ends", {0x11, 0x02, 0x10}, true, {R(16, 2)}},
        {"eight-byte negative", {0x81, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, true,
         {R(~uint64_t(0), 1)}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.what);
        CNtfsBuffer buffer;
        buffer.CopyFrom(c.bytes.data(), uint32_t(c.bytes.size()), 0);
        CDataRunList runs;
        EXPECT_EQ(c.ok, runs.Decode(&buffer));
        ASSERT_EQ(c.runs.size(), runs.Count());
        size_t i = 0;
        for (const DataRun* r = runs.FirstDataRun(); r; r = runs.NextDataRun(), ++i) {
            EXPECT_EQ(c.runs[i].lcn, r->lcn);
            EXPECT_EQ(c.runs[i].length, r->length);
            EXPECT_EQ(c.runs[i].sparse, r->sparse);
        }
    }
}

// A resident attribute: header, optional name at 0x18, value at 0x18 + name.
std::vector<uint8_t> Resident(uint32_t type, const std::vector<uint8_t>& value, const std::u16string& name = u"") {
    const uint32_t nameBytes = uint32_t(name.size() * 2);
    const uint32_t valueOffset = (0x18 + nameBytes + 7) & ~7u;
    const uint32_t length = (valueOffset + uint32_t(value.size()) + 7) & ~7u;
    std::vector<uint8_t> a(length, 0);
    auto put = [&](size_t at, uint64_t v, int width) {
        for (int i = 0; i < width; ++i) a[at + i] = uint8_t(v >> (8 * i));
    };
    put(0, type, 4);
    put(4, length, 4);
    a[9] = uint8_t(name.size());
    put(0x0A, name.empty() ? 0 : 0x18, 2);
    put(0x10, value.size(), 4);
    put(0x14, valueOffset, 2);
    for (size_t i = 0; i < name.size(); ++i) put(0x18 + 2 * i, name[i], 2);
    std::memcpy(&a[valueOffset], value.data(), value.size());
    return a;
}

std::unique_ptr<CNtfsAttribute> ParseAttribute(const std::vector<uint8_t>& bytes, bool* ok) {
    CNtfsBuffer buffer;
    buffer.CopyFrom(bytes.data(), uint32_t(bytes.size()), 0);
    std::unique_ptr<CNtfsAttribute> a(new CNtfsAttribute);
    *ok = a->Parse(&buffer);
    return a;
}

TEST(AttributeContent, StandardInformationLengths) {
    for (size_t length : {72u, 48u, 40u}) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> v(length);
        for (size_t i = 0; i < length; ++i) v[i] = uint8_t(i + 1);
        bool ok;
        auto a = ParseAttribute(Resident(0x10, v), &ok);
        ASSERT_TRUE(ok);
        auto* si = dynamic_cast<CStandardInformationContent*>(a->Content());
        ASSERT_NE(nullptr, si);
        EXPECT_EQ(length >= 48 ? 0x0807060504030201ull : 0, si->created);
        EXPECT_EQ(length >= 48 ? 0x201F1E1D1C1B1A19ull : 0, si->accessed);
        EXPECT_EQ(length >= 72 ? 0x34333231u : 0, si->ownerId);
        EXPECT_EQ(length >= 72 ? 0x4847464544434241ull : 0, si->updateSequenceNumber);
    }
}

TEST(AttributeContent, FileNameAndVolumeInformation) {
    std::vector<uint8_t> fn(0x42 + 24, 0);
    fn[0] = 5;        // parent record 5
    fn[0x38] = 0x20;  // archive
    fn[0x40] = 12;
    for (int i = 0; i < 12; ++i) fn[0x42 + 2 * i] = uint8_t('a' + i);
    bool ok;
    auto a = ParseAttribute(Resident(0x30, fn), &ok);
    ASSERT_TRUE(ok);
    auto* name = dynamic_cast<CFileNameContent*>(a->Content());
    ASSERT_NE(nullptr, name);
    EXPECT_EQ(std::wstring(L"abcdefghijkl"), name->name);
    EXPECT_EQ(5u, name->parentReference);
    EXPECT_EQ(0x20u, name->flags);

    std::vector<uint8_t> vi(12, 0);
    vi[8] = 3;
    vi[9] = 1;
    a = ParseAttribute(Resident(0x70, vi), &ok);
    auto* info = dynamic_cast<CVolumeInformationContent*>(a->Content());
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(3, info->majorVersion);
    EXPECT_EQ(1, info->minorVersion);

    EXPECT_EQ(nullptr, CreateAttributeContent(0x100));
    EXPECT_EQ(nullptr, CreateAttributeContent(0x18));
    EXPECT_EQ("(Unknown)", GetAttributeTypeName(0x100));
    EXPECT_EQ("$DATA", GetAttributeTypeName(0x80));
}

TEST(NtfsAttribute, HeaderChecks) {
    std::vector<uint8_t> data = Resident(0x80, {1, 2, 3, 4, 5}, u"ads");
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
        bool ok;
    } cases[] = {
        {"sound", 0, 0x80, true},
        {"length below 24", 4, 0x10, false},
        {"non-resident flag 2", 8, 2, false},
        {"name offset 0x20", 0x0A, 0x20, false},
        {"length beyond the bytes", 5, 0x10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = data;
        bytes[c.at] = c.value;
        bool ok;
        auto a = ParseAttribute(bytes, &ok);
        EXPECT_EQ(c.ok, ok);
        if (c.ok) {
            EXPECT_EQ(std::wstring(L"ads"), a->name);
            CNtfsBuffer out;
            ASSERT_TRUE(a->ReadData(nullptr, &out));
            ASSERT_EQ(5u, out.Size());
            EXPECT_EQ(0, std::memcmp(out.Data(), "\1\2\3\4\5", 5));
        }
    }
    // A value offset past the attribute gives an empty value, not a read outside.
    std::vector<uint8_t> bytes = data;
    bytes[0x14] = 0xF0;
    bool ok;
    auto a = ParseAttribute(bytes, &ok);
    ASSERT_TRUE(ok);
    CNtfsBuffer out;
    a->ReadData(nullptr, &out);
    EXPECT_EQ(0u, out.Size());
}

TEST(Lznt1, Chunks) {
    // An uncompressed chunk, then a compressed one: "abc" and a back reference
    // of offset 3, length 6 -> "abcabcabc".
    const std::vector<uint8_t> stored = {
        0x03, 0x30, 'x', 'y', 'z', 'w',            // raw chunk of 4 bytes (header 0x3003)
        0x05, 0xB0, 0x08, 'a', 'b', 'c', 0x03, 0x20,  // compressed: flags 0b1000, token (2<<12)|3
    };
    std::vector<uint8_t> out(8192, 0);
    ASSERT_TRUE(Lznt1Decompress(stored.data(), stored.size(), out.data(), out.size()));
    EXPECT_EQ(0, std::memcmp(out.data(), "xyzw", 4));
    EXPECT_EQ(0, out[4]);
    EXPECT_EQ(0, std::memcmp(out.data() + 4096, "abcabcabc", 9));
    // A back reference before the start of the chunk is refused.
    const std::vector<uint8_t> bad = {0x02, 0xB0, 0x01, 0x00, 0x10};
    EXPECT_FALSE(Lznt1Decompress(bad.data(), bad.size(), out.data(), out.size()));
    // A back reference that reaches before the start of the output: one literal,
    // then offset 2 (token 0x1000). Refused, in the first chunk of the unit and
    // in a later one; offset 1 (token 0x0000, length 3) reaches the start and
    // repeats it.
    struct Reference {
        const char* what;
        std::vector<uint8_t> stored;
        bool ok;
    } references[] = {
        {"offset 2 after 1 byte", {0x03, 0xB0, 0x02, 'a', 0x00, 0x10}, false},
        {"offset 2 after 1 byte, second chunk", {0x00, 0x30, 'r', 0x03, 0xB0, 0x02, 'a', 0x00, 0x10}, false},
        {"offset 1 after 1 byte", {0x03, 0xB0, 0x02, 'a', 0x00, 0x00}, true},
    };
    for (const Reference& r : references) {
        SCOPED_TRACE(r.what);
        // The output exactly as long as the unit, so that a read before it is
        // outside the allocation.
        std::vector<uint8_t> unit(8192, 0);
        EXPECT_EQ(Lznt1Decompress(r.stored.data(), r.stored.size(), unit.data(), unit.size()), r.ok);
        if (r.ok) {
            EXPECT_EQ(0, std::memcmp(unit.data(), "aaaa", 4));
        }
    }
    // A chunk longer than the input is refused.
    const std::vector<uint8_t> cut = {0xFF, 0xBF, 0x00, 'a'};
    EXPECT_FALSE(Lznt1Decompress(cut.data(), cut.size(), out.data(), out.size()));
}

// What a unit's stream tells besides its bytes: the input its chunks took,
// the output they stand for (4096 bytes a chunk, up to the unit's end) and
// where the first raw chunk short of 4096 bytes ends.
TEST(Lznt1, StreamExtent) {
    const std::vector<uint8_t> compressed = {0x05, 0xB0, 0x08, 'a', 'b', 'c', 0x03, 0x20};  // "abcabcabc"
    std::vector<uint8_t> fullRaw = {0xFF, 0x3F};
    fullRaw.resize(2 + 4096, 'r');
    auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> all;
        for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const std::vector<uint8_t> zeros(6, 0);
    const std::vector<uint8_t> shortRaw = {0x03, 0x30, 'x', 'y', 'z', 'w'};
    struct Case {
        const char* what;
        std::vector<uint8_t> stored;
        size_t unit;
        size_t consumed, covered, shortRawEnd;
    } cases[] = {
        {"one compressed chunk, end mark, zeros", join({compressed, zeros}), 16384, 8, 4096, 16384},
        {"whole raw chunk then a compressed one", join({fullRaw, compressed}), 16384, 4098 + 8, 8192, 16384},
        {"short raw chunk first", join({shortRaw, compressed}), 16384, 6 + 8, 8192, 4},
        {"short raw chunk second", join({compressed, shortRaw}), 16384, 8 + 6, 8192, 4096 + 4},
        {"short raw chunk at the end of a short unit", shortRaw, 4, 6, 4, 4},
        {"nothing", zeros, 16384, 0, 0, 16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> out(c.unit, 0);
        Lznt1Stream stream;
        EXPECT_TRUE(Lznt1Decompress(c.stored.data(), c.stored.size(), out.data(), out.size(), &stream));
        EXPECT_EQ(stream.consumed, c.consumed);
        EXPECT_EQ(stream.covered, c.covered);
        EXPECT_EQ(stream.shortRawEnd, c.shortRawEnd);
    }
}

// Non-resident pieces of one value for MergeSplit, 4096-byte clusters; the
// runs map `mapped` clusters, as many as the VCNs claim unless given; `listed`
// is the starting VCN an attribute list gives the piece (the first piece, at
// VCN 0, holds the sizes).
CNtfsAttribute* Piece(uint64_t first, uint64_t last, uint64_t lcn, uint64_t allocatedClusters,
                      const wchar_t* name = L"", uint64_t mapped = ~uint64_t(0),
                      uint64_t listed = CNtfsAttribute::kNotListed) {
    CNtfsAttribute* a = new CNtfsAttribute;
    a->type = 0x80;
    a->nonResident = 1;
    a->startingVcn = first;
    a->lastVcn = last;
    a->listedVcn = listed;
    a->allocatedSize = first == 0 || listed == 0 ? allocatedClusters * 4096 : 0;
    a->name = name;
    DataRun* r = new DataRun;
    r->lcn = lcn;
    r->length = mapped != ~uint64_t(0) ? mapped : last - first + 1;
    r->sparse = lcn == 0;  // a sparse run the piece declares
    a->runs.AddTail(r);
    return a;
}

TEST(AttributeCollection, MergeSplit) {
    CNtfsBootSector g;  // 4096-byte clusters
    const uint64_t kNoHole = CNtfsAttribute::kNoHole;
    struct Case {
        const char* what;
        std::vector<std::vector<uint64_t>> pieces;  // first, last, lcn[, clusters the runs map[, listed VCN]]
        std::vector<DataRun> runs;
        uint32_t attributes;
        uint64_t hole;   // the first VCN only zeros stand for
        uint64_t doubt;  // the first VCN placed by a piece whose runs disagree with its VCNs
        uint64_t lastVcn = 29;
    } cases[] = {
        {"three pieces out of order", {{0, 9, 100}, {20, 29, 300}, {10, 19, 200}},
         {R(100, 10), R(200, 10), R(300, 10)}, 1, kNoHole, kNoHole},
        {"missing middle piece", {{0, 9, 100}, {20, 29, 300}}, {R(100, 10), R(0, 10, true), R(300, 10)}, 1, 10,
         kNoHole},
        // The same runs, declared sparse by a piece: no hole.
        {"sparse middle piece", {{0, 9, 100}, {10, 19, 0}, {20, 29, 300}},
         {R(100, 10), R(0, 10, true), R(300, 10)}, 1, kNoHole, kNoHole},
        // A size beyond the runs of a value that came whole is damage: nothing is invented.
        {"alone", {{0, 9, 100}}, {R(100, 10)}, 1, kNoHole, kNoHole, 9},
        {"last piece lost", {{0, 9, 100}, {10, 19, 200}}, {R(100, 10), R(200, 10), R(0, 10, true)}, 1, 20,
         kNoHole},
        // Every piece stands at its own starting VCN: one whose runs fall short
        // leaves a hole, one whose runs reach past the next piece is cut there,
        // and the pieces after either keep their places.
        {"piece shorter than its VCNs", {{0, 9, 100}, {10, 19, 200, 9}, {20, 29, 300}},
         {R(100, 10), R(200, 9), R(0, 1, true), R(300, 10)}, 1, 19, 10},
        {"piece longer than its VCNs, cut at the next piece", {{0, 9, 100}, {10, 19, 200, 12}, {20, 29, 300}},
         {R(100, 10), R(200, 10), R(300, 10)}, 1, kNoHole, 10},
        {"piece longer than its VCNs, short of the next piece", {{0, 9, 100}, {10, 14, 200, 7}, {20, 29, 300}},
         {R(100, 10), R(200, 7), R(0, 3, true), R(300, 10)}, 1, 17, 10},
        {"piece starting one late", {{0, 9, 100}, {11, 19, 200, 10}, {20, 29, 300}},
         {R(100, 10), R(0, 1, true), R(200, 9), R(300, 10)}, 1, 10, 11},
        {"last piece running past the allocation", {{0, 9, 100}, {10, 19, 200}, {20, 29, 300, 12}},
         {R(100, 10), R(200, 10), R(300, 10)}, 1, kNoHole, 20},
        // Of overlapping pieces the first keeps its clusters: nothing tells
        // which one is damaged, and a later one never overwrites an earlier.
        {"overlapping pieces, the first keeps its clusters", {{0, 9, 100}, {5, 14, 500}, {10, 29, 200}},
         {R(100, 10), R(200, 20)}, 1, kNoHole, 5},
        {"overlapping piece, nothing behind it", {{0, 9, 100}, {5, 29, 500}}, {R(100, 10), R(505, 20)}, 1,
         kNoHole, 5},
        {"piece ending before it starts", {{0, 9, 100}, {10, 9, 500}, {20, 29, 300}},
         {R(100, 10), R(0, 10, true), R(300, 10)}, 1, 10, 10},
        // With an attribute list: a piece whose header disagrees with its
        // entry goes where the list puts it when its runs fill the list's
        // range, else where its header does; never onto a sound piece.
        {"header one early, the list places it", {{0, 9, 100, 10, 0}, {9, 19, 200, 10, 10}, {20, 29, 300, 10, 20}},
         {R(100, 10), R(200, 10), R(300, 10)}, 1, kNoHole, 10},
        {"header inside the piece before", {{0, 9, 100, 10, 0}, {5, 14, 200, 10, 10}, {20, 29, 300, 10, 20}},
         {R(100, 10), R(200, 10), R(300, 10)}, 1, kNoHole, 10},
        {"two ranges swapped", {{0, 9, 100, 10, 0}, {20, 29, 200, 10, 10}, {10, 19, 300, 10, 20}},
         {R(100, 10), R(200, 10), R(300, 10)}, 1, kNoHole, 10},
        {"list entry one early, the header stands", {{0, 9, 100, 10, 0}, {10, 19, 200, 10, 9}, {20, 29, 300, 10, 20}},
         {R(100, 10), R(200, 10), R(300, 10)}, 1, kNoHole, 10},
        {"first piece's start raised", {{1, 10, 100, 10, 0}, {10, 19, 200, 10, 10}, {20, 29, 300, 10, 20}},
         {R(100, 10), R(200, 10), R(300, 10)}, 1, kNoHole, 0},
        // Header and runs agree, the list's range is not filled: the header
        // stands, but not over the sound piece before.
        {"header one early, runs short of the list's range", {{0, 9, 100, 10, 0}, {9, 17, 200, 9, 10},
         {20, 29, 300, 10, 20}}, {R(100, 10), R(201, 8), R(0, 2, true), R(300, 10)}, 1, 18, 9},
        // The later pieces stand behind a hole as long as the lost first piece.
        {"first piece lost", {{20, 29, 300}, {10, 19, 200}}, {R(0, 10, true), R(200, 10), R(300, 10)}, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAttributeCollection list;
        for (const auto& p : c.pieces)
            list.AddTail(Piece(p[0], p[1], p[2], 30, L"", p.size() > 3 ? p[3] : ~0ull,
                               p.size() > 4 ? p[4] : CNtfsAttribute::kNotListed));
        EXPECT_TRUE(list.MergeSplit(&g));
        ASSERT_EQ(c.attributes, list.Count());
        CNtfsAttribute* a = list.Find(0x80);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(c.lastVcn, a->lastVcn);
        EXPECT_EQ(c.hole, a->firstHoleVcn);
        EXPECT_EQ(c.doubt, a->firstDoubtVcn);
        EXPECT_EQ(30u * 4096, a->allocatedSize);
        // A row that fails leaves the rows after it to be checked.
        EXPECT_EQ(c.runs.size(), a->runs.Count());
        if (c.runs.size() != a->runs.Count()) continue;
        size_t i = 0;
        for (const DataRun* r = a->runs.FirstDataRun(); r; r = a->runs.NextDataRun(), ++i) {
            EXPECT_EQ(c.runs[i].lcn, r->lcn);
            EXPECT_EQ(c.runs[i].length, r->length);
            EXPECT_EQ(c.runs[i].sparse, r->sparse);
        }
    }
    // Pieces of another stream (a different name) are not joined to $DATA, nor
    // do they make it a split value whose hole may be filled.
    CAttributeCollection list;
    list.AddTail(Piece(0, 9, 100, 20));
    list.AddTail(Piece(10, 19, 700, 20, L"other"));
    list.MergeSplit(&g);
    CNtfsAttribute* a = list.Find(0x80);
    ASSERT_EQ(1u, a->runs.Count());
    EXPECT_EQ(100u, a->runs.FirstDataRun()->lcn);
    EXPECT_EQ(9u, a->lastVcn);
}

#if GTEST_HAS_DEATH_TEST && defined(__linux__)
CNtfsAttribute* RawPiece(uint64_t first, uint64_t last, uint64_t allocatedBytes, std::vector<DataRun> runs) {
    CNtfsAttribute* a = new CNtfsAttribute;
    a->type = 0x80;
    a->nonResident = 1;
    a->startingVcn = first;
    a->lastVcn = last;
    a->allocatedSize = allocatedBytes;
    a->realSize = allocatedBytes;
    for (const DataRun& r : runs) a->runs.AddTail(new DataRun(r));
    return a;
}

// Pieces whose VCNs no sound volume writes: each merge step must move the end
// of the mapped clusters forward or stop. The merge runs first in a child
// process under a time and memory bound, then, once it is known to end, here.
TEST(AttributeCollection, MergeSplitOfDamagedVcnsEnds) {
    const uint64_t kAllOnes = ~uint64_t(0);
    struct Piece {
        uint64_t first, last, allocatedBytes;
        std::vector<DataRun> runs;
    };
    struct Case {
        const char* what;
        std::vector<Piece> pieces;
        uint64_t lastVcn;
        std::vector<DataRun> runs;  // of the merged $DATA
        bool sound;                 // whether its runs back its sizes
        uint64_t hole;              // the first VCN only zeros stand for
        uint64_t doubt;             // the first VCN placed by a piece whose runs disagree with its VCNs
    } cases[] = {
        // The first piece maps nothing and allocates less than a cluster; the
        // second starts at VCN 5.
        {"empty first piece under one cluster", {{0, kAllOnes, 100, {}}, {5, 9, 0, {R(700, 5)}}}, kAllOnes, {}, false,
         kAllOnes, kAllOnes},
        {"empty first piece allocating nothing", {{0, kAllOnes, 0, {}}, {5, 9, 0, {R(700, 5)}}}, kAllOnes, {}, true,
         kAllOnes, kAllOnes},
        // A follower whose last VCN is all ones would wrap the end to nothing;
        // its runs still stand at its starting VCN, in doubt.
        {"follower ending at all ones", {{0, 9, 30 * 4096, {R(100, 10)}}, {10, kAllOnes, 0, {R(200, 20)}}}, 29,
         {R(100, 10), R(200, 20)}, true, kAllOnes, 10},
        // A sound split after the damaged follower is still joined; the
        // clusters the empty first piece should have mapped are a hole.
        {"empty first piece then a sound piece", {{0, kAllOnes, 10 * 4096, {}}, {3, 9, 0, {R(700, 7)}}}, 9,
         {R(0, 3, true), R(700, 7)}, true, 0, 0},
        // A piece claiming the clusters up to the end of the VCN space.
        {"follower claiming every VCN", {{0, 9, 30 * 4096, {R(100, 10)}}, {10, kAllOnes - 1, 0, {R(200, 20)}}},
         29, {R(100, 10), R(200, 20)}, true, kAllOnes, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto build = [&c](CAttributeCollection& list) {
            for (const Piece& p : c.pieces) list.AddTail(RawPiece(p.first, p.last, p.allocatedBytes, p.runs));
        };
        CNtfsBootSector g;  // 4096-byte clusters
        g.totalSectors = 1 << 20;
        g.Derive();
        const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
        const int parts = result->total_part_count();
        EXPECT_EXIT(
            {
                CAttributeCollection list;
                build(list);
                fixtures::StartWatchdog(std::chrono::seconds(5), 64u << 20);
                list.MergeSplit(&g);
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "")
            << "the merge did not end";
        if (result->total_part_count() != parts) continue;  // it did not end: not again here
        CAttributeCollection list;
        build(list);
        EXPECT_TRUE(list.MergeSplit(&g));
        ASSERT_EQ(1u, list.Count());
        CNtfsAttribute* a = list.Find(0x80);
        EXPECT_EQ(c.lastVcn, a->lastVcn);
        ASSERT_EQ(c.runs.size(), a->runs.Count());
        size_t i = 0;
        for (const DataRun* r = a->runs.FirstDataRun(); r; r = a->runs.NextDataRun(), ++i) {
            EXPECT_EQ(c.runs[i].lcn, r->lcn);
            EXPECT_EQ(c.runs[i].length, r->length);
            EXPECT_EQ(c.runs[i].sparse, r->sparse);
        }
        // What the runs do not back is damage: only the mapped bytes are read.
        EXPECT_EQ(c.sound, a->SizesAgreeWithRuns(g, nullptr));
        EXPECT_EQ(c.hole, a->firstHoleVcn);
        EXPECT_EQ(c.doubt, a->firstDoubtVcn);
    }
}
#endif

}  // namespace
