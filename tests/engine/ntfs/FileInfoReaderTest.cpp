// The scans' record reader (CFileInfoReader) against the full parse
// (CMftRecord::Parse and GetFileInfo) on the same bytes: every record of the
// fixture volumes as they are, records patched with damage, and records with
// random bytes changed. Where the reader answers, it must answer what the full
// parse gives; it may only say "unsure". Records whose names may lie in
// extension records are checked for what they hold themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <cwchar>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ExtensionNames.h"
#include "FileInfoReader.h"
#include "MftIterator.h"
#include "MftRecord.h"
#include "NtfsBuffer.h"
#include "NtfsVolume.h"

namespace {

const char kLetters[] = {'Q', 'R', 'S', 'T'};  // main, fragmented, c512, c64k

std::unique_ptr<CNtfsVolume> Open(char letter) {
    std::unique_ptr<CNtfsVolume> v(new CNtfsVolume);
    if (!v->Open(letter, true)) v.reset();
    return v;
}

// What the full parse gives for the bytes, as the quick scan reads a record.
bool FullRow(const std::vector<uint8_t>& bytes, uint64_t position, const CNtfsBootSector& g, NtfsScanRow* row) {
    CNtfsBuffer buffer;
    buffer.CopyFrom(bytes.data(), uint32_t(bytes.size()), position << g.recordShift);
    buffer.SetGeometry(&g);
    if (!HasFileMagic(&buffer)) return false;
    CMftRecord record;
    if (!record.Parse(&buffer)) return false;
    std::unique_ptr<NtfsFileInfo> info(record.GetFileInfo());
    if (!info) return false;
    row->info = *info;
    row->recordFlags = record.flags;
    return true;
}

// What the full parse says the record holds itself, for a record whose names
// may lie elsewhere (a base record with an attribute list, an extension record).
bool FullFacts(const std::vector<uint8_t>& bytes, uint64_t position, const CNtfsBootSector& g, NtfsScanRow* row) {
    CNtfsBuffer buffer;
    buffer.CopyFrom(bytes.data(), uint32_t(bytes.size()), position << g.recordShift);
    buffer.SetGeometry(&g);
    CMftRecord record;
    return HasFileMagic(&buffer) && record.Parse(&buffer) && record.GetScanFacts(row);
}

struct Tally {
    int rows = 0, noRows = 0, unsure = 0, listed = 0, extensions = 0;
};

// The reader's answer for a copy of the bytes, checked against the full parse.
CFileInfoReader::Result Check(const std::vector<uint8_t>& bytes, uint64_t position, const CNtfsBootSector& g,
                              Tally* tally) {
    std::vector<uint8_t> copy(bytes);
    NtfsScanRow fast{}, full{};
    const CFileInfoReader::Result result = CFileInfoReader::Read(copy.data(), uint32_t(copy.size()), position, g, &fast);
    const bool expected = FullRow(bytes, position, g, &full);
    switch (result) {
    case CFileInfoReader::kUnsure:
        ++tally->unsure;
        break;
    case CFileInfoReader::kListed:
    case CFileInfoReader::kExtension: {
        ++(result == CFileInfoReader::kListed ? tally->listed : tally->extensions);
        NtfsScanRow facts{};
        EXPECT_TRUE(FullFacts(bytes, position, g, &facts)) << "position " << position;
        EXPECT_EQ(result == CFileInfoReader::kExtension, facts.baseReference != 0) << "position " << position;
        EXPECT_EQ(fast.baseReference, facts.baseReference) << "position " << position;
        EXPECT_EQ(fast.sequenceNumber, facts.sequenceNumber) << "position " << position;
        EXPECT_EQ(fast.recordFlags, facts.recordFlags) << "position " << position;
        EXPECT_EQ(fast.hasName, facts.hasName) << "position " << position;
        EXPECT_EQ(std::wstring(fast.info.name), std::wstring(facts.info.name)) << "position " << position;
        EXPECT_EQ(fast.info.parentReference, facts.info.parentReference) << "position " << position;
        EXPECT_EQ(fast.hasData, facts.hasData) << "position " << position;
        EXPECT_EQ(fast.dataNamed, facts.dataNamed) << "position " << position;
        EXPECT_EQ(fast.info.size, facts.info.size) << "position " << position;
        EXPECT_EQ(fast.info.firstSector, facts.info.firstSector) << "position " << position;
        if (result == CFileInfoReader::kListed) {
            EXPECT_TRUE(facts.hasStandardInformation) << "position " << position;
            EXPECT_EQ(fast.info.created, facts.info.created) << "position " << position;
            EXPECT_EQ(fast.info.modified, facts.info.modified) << "position " << position;
        }
        break;
    }
    case CFileInfoReader::kNoRow:
        ++tally->noRows;
        EXPECT_FALSE(expected) << "position " << position;
        break;
    case CFileInfoReader::kRow:
        ++tally->rows;
        EXPECT_TRUE(expected) << "position " << position;
        if (!expected) break;
        EXPECT_EQ(std::wstring(fast.info.name), std::wstring(full.info.name)) << "position " << position;
        EXPECT_EQ(fast.info.size, full.info.size) << "position " << position;
        EXPECT_EQ(fast.info.created, full.info.created) << "position " << position;
        EXPECT_EQ(fast.info.modified, full.info.modified) << "position " << position;
        EXPECT_EQ(fast.info.accessed, full.info.accessed) << "position " << position;
        EXPECT_EQ(fast.info.flags, full.info.flags) << "position " << position;
        EXPECT_EQ(fast.info.parentReference, full.info.parentReference) << "position " << position;
        EXPECT_EQ(fast.info.recordNumber, full.info.recordNumber) << "position " << position;
        EXPECT_EQ(fast.info.firstSector, full.info.firstSector) << "position " << position;
        EXPECT_EQ(fast.recordFlags, full.recordFlags) << "position " << position;
        break;
    }
    return result;
}

// The records of the volume's table with their positions.
std::vector<std::pair<uint64_t, std::vector<uint8_t>>> TableRecords(CNtfsVolume& volume) {
    std::vector<std::pair<uint64_t, std::vector<uint8_t>>> records;
    const CNtfsBootSector& g = volume.BootSector();
    CMftIterator mft(&volume);
    uint64_t first = 0, count = 0;
    bool readable = false;
    for (bool more = mft.FirstRange(&first, &count, &readable); more; more = mft.NextRange(&first, &count, &readable)) {
        for (uint64_t i = 0; readable && i < count && records.size() < mft.RecordCount(); ++i) {
            const uint8_t* bytes = volume.MapRange((first + i) << g.recordShift, g.recordSize);
            if (bytes) records.emplace_back(first + i, std::vector<uint8_t>(bytes, bytes + g.recordSize));
            volume.TrimCache(CVolumeDevice::kCachedBlocks);
        }
    }
    return records;
}

// Offset of the first attribute of the type in a sound record, 0 when none.
uint32_t AttributeAt(const std::vector<uint8_t>& r, uint32_t type) {
    auto le16 = [&](uint32_t at) { return uint32_t(r[at] | r[at + 1] << 8); };
    auto le32 = [&](uint32_t at) { return le16(at) | le16(at + 2) << 16; };
    for (uint32_t at = le16(0x14); at + 8 <= r.size() && le32(at) != 0xFFFFFFFF && le32(at + 4) >= 24;
         at += le32(at + 4))
        if (le32(at) == type) return at;
    return 0;
}

TEST(FileInfoReader, AgreesWithTheFullParseOnEveryRecord) {
    for (const char letter : kLetters) {
        SCOPED_TRACE(letter);
        auto volume = Open(letter);
        ASSERT_TRUE(volume);
        Tally tally;
        for (const auto& record : TableRecords(*volume)) Check(record.second, record.first, volume->BootSector(), &tally);
        // The reader serves the sound records itself: the scans rely on it.
        EXPECT_GE(tally.rows, 20);
        EXPECT_EQ(tally.unsure, 0);
        // The fragmented volume's full folder and file keep their names in
        // extension records (and the table its later runs).
        if (letter == 'R') {
            EXPECT_GE(tally.listed, 2);
            EXPECT_GE(tally.extensions, 4);
        }
    }
}

// The reader is unsure exactly where the full parse reads the bytes in a way of
// its own, and agrees elsewhere.
TEST(FileInfoReader, PatchedRecords) {
    auto volume = Open('Q');
    ASSERT_TRUE(volume);
    const CNtfsBootSector& g = volume->BootSector();
    // An in-use file record with a resident name and a non-resident $DATA.
    std::pair<uint64_t, std::vector<uint8_t>> sample;
    for (auto& record : TableRecords(*volume)) {
        const uint32_t data = AttributeAt(record.second, 0x80);
        if (record.first > 24 && AttributeAt(record.second, 0x30) && data && record.second[data + 8] == 1 &&
            (record.second[0x16] & 1)) {
            sample = record;
            break;
        }
    }
    ASSERT_FALSE(sample.second.empty());
    const std::vector<uint8_t>& base = sample.second;
    const uint32_t si = AttributeAt(base, 0x10), name = AttributeAt(base, 0x30), data = AttributeAt(base, 0x80);
    const uint32_t nameValue = name + (base[name + 0x14] | base[name + 0x15] << 8);
    const uint32_t pairs = data + (base[data + 0x20] | base[data + 0x21] << 8);
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, uint8_t>> bytes;  // (offset, new byte)
        CFileInfoReader::Result result;
    };
    const Case cases[] = {
        {"sound", {}, CFileInfoReader::kRow},
        {"no magic", {{0, 'B'}}, CFileInfoReader::kNoRow},
        {"torn stride", {{510, uint8_t(base[510] ^ 0xFF)}}, CFileInfoReader::kUnsure},
        {"first attribute beyond the bytes in use", {{0x14, 0xFF}, {0x15, 0x0F}}, CFileInfoReader::kNoRow},
        {"update-sequence array beyond the bytes in use", {{0x04, 0xF0}, {0x05, 0x0F}}, CFileInfoReader::kNoRow},
        {"no $STANDARD_INFORMATION", {{si, 0x11}}, CFileInfoReader::kNoRow},
        {"$STANDARD_INFORMATION cut short", {{si + 0x10, 40}}, CFileInfoReader::kRow},
        {"$STANDARD_INFORMATION value outside", {{si + 0x11, 0x40}}, CFileInfoReader::kRow},
        {"name value cut short", {{name + 0x10, 0x30}}, CFileInfoReader::kUnsure},
        {"name value empty", {{name + 0x10, 0}}, CFileInfoReader::kNoRow},
        {"name with a zero unit", {{nameValue + 0x44, 0}, {nameValue + 0x45, 0}}, CFileInfoReader::kRow},
        {"name with a surrogate", {{nameValue + 0x43, 0xD8}}, CFileInfoReader::kUnsure},
        {"attribute length too small", {{si + 4, 16}}, CFileInfoReader::kNoRow},
        {"attribute past the bytes in use", {{si + 6, 0x10}}, CFileInfoReader::kNoRow},
        {"bad name offset", {{si + 0x0A, 0x20}}, CFileInfoReader::kNoRow},
        {"non-resident flag 2", {{si + 8, 2}}, CFileInfoReader::kNoRow},
        {"first run sparse", {{pairs, uint8_t(base[pairs] & 0x0F)}}, CFileInfoReader::kRow},
        {"first run of no clusters", {{pairs + 1, 0}, {pairs + 2, 0}, {pairs + 3, 0}}, CFileInfoReader::kRow},
        {"first run header too wide", {{pairs, 0x91}}, CFileInfoReader::kRow},
        {"no runs", {{pairs, 0}}, CFileInfoReader::kRow},
        {"run list offset beyond the attribute", {{data + 0x20, 0xFF}}, CFileInfoReader::kRow},
        {"resident $DATA", {{data + 8, 0}}, CFileInfoReader::kRow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes(base);
        for (const auto& patch : c.bytes) bytes[patch.first] = patch.second;
        Tally tally;
        EXPECT_EQ(Check(bytes, sample.first, g, &tally), c.result);
    }
}

// Random damage: bytes of the records in use changed at random, with a fixed
// seed; every answer the reader gives is checked.
TEST(FileInfoReader, RandomDamage) {
    auto volume = Open('Q');
    ASSERT_TRUE(volume);
    const CNtfsBootSector& g = volume->BootSector();
    std::mt19937 random(20261214);
    Tally tally;
    for (const auto& record : TableRecords(*volume)) {
        if (std::memcmp(record.second.data(), "FILE", 4) != 0) continue;
        const uint32_t inUse = record.second[0x18] | record.second[0x19] << 8;
        for (int round = 0; round < 200; ++round) {
            std::vector<uint8_t> bytes(record.second);
            const int changes = 1 + int(random() % 4);
            for (int k = 0; k < changes; ++k) {
                // Mostly where the headers and names are: the first bytes in use.
                const uint32_t limit = k == 0 && round % 2 ? inUse : 0x100;
                bytes[random() % std::min<uint32_t>(limit, uint32_t(bytes.size()))] = uint8_t(random());
            }
            Check(bytes, record.first, g, &tally);
        }
    }
    EXPECT_GT(tally.rows, 1000);
    EXPECT_GT(tally.noRows, 100);
}


// The deep scan's pairing of base records with the extension records that hold
// their names meets them in the order of the volume; fed the fragmented
// volume's records forwards and backwards (extension records before their
// bases), it gives the same rows, the full folder and the fragmented file
// among them with their names and sizes.
TEST(FileInfoReader, ExtensionRecordsLendTheirNamesInEitherOrder) {
    auto volume = Open('R');
    ASSERT_TRUE(volume);
    const CNtfsBootSector& g = volume->BootSector();
    auto records = TableRecords(*volume);
    using Row = std::tuple<std::wstring, uint64_t, uint64_t, uint64_t, uint64_t>;  // name, size, parent, position, id
    auto pair = [&](bool backwards) {
        CExtensionNames pairing;
        for (size_t i = 0; i < records.size(); ++i) {
            const auto& record = records[backwards ? records.size() - 1 - i : i];
            std::vector<uint8_t> copy(record.second);
            NtfsScanRow row{};
            const CFileInfoReader::Result result =
                CFileInfoReader::Read(copy.data(), uint32_t(copy.size()), record.first, g, &row);
            if (result == CFileInfoReader::kListed) pairing.AddBase(row, record.first, row.info.recordNumber);
            if (result == CFileInfoReader::kExtension) pairing.AddExtension(row, row.info.recordNumber);
        }
        std::set<Row> rows;
        pairing.Flush([&](const NtfsFileInfo& info, uint16_t, uint64_t position, uint64_t id) {
            rows.insert(Row(info.name, info.size, info.parentReference & 0xFFFFFFFFFFFFull, position, id));
        });
        return rows;
    };
    const std::set<Row> forwards = pair(false), backwards = pair(true);
    EXPECT_EQ(forwards, backwards);
    std::map<std::wstring, Row> byName;
    for (const Row& row : forwards) byName[std::get<0>(row)] = row;
    ASSERT_TRUE(byName.count(L"fill"));
    ASSERT_TRUE(byName.count(L"fragmented.bin"));
    EXPECT_EQ(std::get<4>(byName[L"fill"]), 64u);
    EXPECT_EQ(std::get<2>(byName[L"fill"]), 5u);
    EXPECT_EQ(std::get<1>(byName[L"fragmented.bin"]), 2457600u);
}

// Names of one length that extension records lend a base record: the pairing
// chooses one whatever order it meets the records in. The longest name; of
// one length the base record's own, then the one in the extension record of
// the lowest number (and of two copies of one record, the lower text).
TEST(FileInfoReader, NamesOfOneLengthArePairedByTheirRecordWhateverTheOrder) {
    struct Lent {
        uint64_t record;
        const wchar_t* name;
        uint64_t parent;
    };
    struct Case {
        const char* what;
        const wchar_t* own;  // the base record's own longest name
        std::vector<Lent> lent;
        const wchar_t* chosen;
        uint64_t parent;
    };
    const Case cases[] = {
        {"the lowest record", L"a.txt", {{71, L"cccc.txt", 40}, {67, L"bbbb.txt", 41}, {69, L"aaaa.txt", 42}},
         L"bbbb.txt", 41},
        {"the base record's own", L"base.txt", {{70, L"cccc.txt", 40}, {67, L"bbbb.txt", 41}}, L"base.txt", 5},
        {"a longer one in a higher record", L"a.txt",
         {{67, L"bbbb.txt", 41}, {90, L"longer.txt", 43}, {68, L"zzzz.txt", 44}}, L"longer.txt", 43},
        {"two copies of one record", L"a.txt", {{67, L"dddd.txt", 41}, {67, L"bbbb.txt", 42}, {80, L"aaaa.txt", 43}},
         L"bbbb.txt", 42},
    };
    constexpr uint64_t kBase = 66;
    constexpr uint16_t kSequence = 3;
    auto rowOf = [](const wchar_t* name, uint64_t parent) {
        NtfsScanRow row{};
        std::wcsncpy(row.info.name, name, 255);
        row.info.parentReference = parent;
        row.hasName = true;
        row.recordFlags = CMftRecord::kFlagInUse;
        return row;
    };
    for (const Case& c : cases) {
        // The base record is -1 among the extension records' indexes.
        std::vector<int> order{-1};
        for (int i = 0; i < int(c.lent.size()); ++i) order.push_back(i);
        int orders = 0;
        do {
            SCOPED_TRACE(std::string(c.what) + ", order " + std::to_string(++orders));
            CExtensionNames pairing;
            for (int i : order) {
                if (i < 0) {
                    NtfsScanRow base = rowOf(c.own, 5);
                    base.hasStandardInformation = true;
                    base.sequenceNumber = kSequence;
                    base.info.recordNumber = kBase;
                    pairing.AddBase(base, kBase, kBase);
                } else {
                    NtfsScanRow extension = rowOf(c.lent[i].name, c.lent[i].parent);
                    extension.baseReference = uint64_t(kSequence) << 48 | kBase;
                    extension.info.recordNumber = uint32_t(c.lent[i].record);
                    pairing.AddExtension(extension, c.lent[i].record);
                }
            }
            int rows = 0;
            pairing.Flush([&](const NtfsFileInfo& info, uint16_t, uint64_t, uint64_t id) {
                ++rows;
                EXPECT_EQ(id, kBase);
                EXPECT_EQ(std::wstring(info.name), std::wstring(c.chosen));
                EXPECT_EQ(info.parentReference, c.parent);
            });
            EXPECT_EQ(rows, 1);
        } while (std::next_permutation(order.begin(), order.end()));
        EXPECT_EQ(orders, c.lent.size() == 2 ? 6 : 24);
    }
}

}  // namespace
