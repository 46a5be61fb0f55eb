// What a scan saw of its volume, kept per drive: the boot sector, the sequence
// numbers by record position and the directory entries' bytes by row record;
// sealed when the scan's rows are committed, forgotten with the table and
// with the catalogue.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CatalogueFixture.h"
#include "ScanDatabase.h"
#include "ScanTable.h"
#include "ScannedIdentity.h"

using namespace catalogue_test;

namespace {

constexpr char kDrive = 'W';

std::vector<uint8_t> Filled(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

// A scan of three rows that remembers the volume and what the rows were read
// from, in the order a scan adds them, through the table as a scan does.
void ScanRemembering(CScanTable& table, char drive, const std::vector<uint8_t>& boot,
                     const std::vector<std::pair<uint64_t, uint16_t>>& sequences) {
    table.SetDrive(drive);
    table.DropTable();
    table.RememberVolume(boot.data());
    table.BeginInsert();
    for (const auto& s : sequences) table.RememberSequence(s.first, s.second);
    const std::vector<uint8_t> entry = Filled(CScannedIdentity::kEntryBytes, 3);
    table.RememberDirEntry(2, 0x4000 + 32, entry.data());
    table.InsertRow(L"a", 1, 0, 0, 0, 0x20, 30, kNtfsRoot, false, false, 1, 0);
    table.InsertRow(L"b", 1, 0, 0, 0, 0x20, 31, kNtfsRoot, false, false, 2, 0);
    table.EndInsert(kNtfsRoot);
}

}  // namespace

TEST(ScannedIdentity, SequenceNumbersAreFoundByPositionWhateverTheOrderTheScanListedThem) {
    const std::vector<uint8_t> boot = Filled(CScannedIdentity::kBootSectorBytes, 1);
    CScannedIdentity identity(boot.data());
    // Listed out of order, one place twice (read twice: the same bytes), one
    // beyond any volume.
    const std::pair<uint64_t, uint16_t> listed[] = {
        {40, 7}, {16, 1}, {0xFFFFFFFFFFFFull, 0xFFFF}, {17, 0}, {16, 1}, {3, 0x8001}, {uint64_t(1) << 48, 5}};
    for (const auto& l : listed) identity.AddSequence(l.first, l.second);
    identity.Seal();
    EXPECT_TRUE(identity.Sealed());
    EXPECT_EQ(std::memcmp(identity.BootSector(), boot.data(), boot.size()), 0);
    struct Case {
        uint64_t position;
        bool found;
        uint16_t sequence;
    } cases[] = {{3, true, 0x8001}, {16, true, 1}, {17, true, 0}, {40, true, 7}, {0xFFFFFFFFFFFFull, true, 0xFFFF},
                 {0, false, 0},     {4, false, 0},  {41, false, 0}, {uint64_t(1) << 48, false, 0}};
    for (const Case& c : cases) {
        uint16_t sequence = 0xABCD;
        EXPECT_EQ(identity.SequenceAt(c.position, &sequence), c.found) << c.position;
        EXPECT_EQ(sequence, c.found ? c.sequence : 0xABCD) << c.position;
    }
    // Nothing is added once sealed.
    identity.AddSequence(4, 9);
    EXPECT_FALSE(identity.SequenceAt(4, nullptr));
}

TEST(ScannedIdentity, EntriesAreFoundByRecordAcrossTheStoresBlocks) {
    CScannedIdentity identity(Filled(CScannedIdentity::kBootSectorBytes, 1).data());
    const uint64_t block = CScannedIdentity::kEntriesPerBlock;
    // Records from 1, some without an entry, across a block's end; record 0
    // and place 0 name nothing.
    const uint64_t records[] = {1, 2, block - 1, block, block + 1, 3 * block + 5};
    for (uint64_t r : records)
        identity.AddEntry(r, r * 32 + 0x10000, Filled(CScannedIdentity::kEntryBytes, uint8_t(r)).data());
    identity.AddEntry(0, 0x20000, Filled(CScannedIdentity::kEntryBytes, 0).data());
    identity.AddEntry(5, 0, Filled(CScannedIdentity::kEntryBytes, 0).data());
    identity.Seal();
    for (uint64_t r : records) {
        uint64_t place = 0;
        const uint8_t* bytes = identity.EntryOf(r, &place);
        ASSERT_NE(bytes, nullptr) << r;
        EXPECT_EQ(place, r * 32 + 0x10000) << r;
        const std::vector<uint8_t> expected = Filled(CScannedIdentity::kEntryBytes, uint8_t(r));
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + CScannedIdentity::kEntryBytes), expected) << r;
    }
    for (uint64_t r : {uint64_t(0), uint64_t(3), uint64_t(5), block + 2, 3 * block + 4, 3 * block + 6, 9 * block})
        EXPECT_EQ(identity.EntryOf(r, nullptr), nullptr) << r;
}

TEST(ScannedIdentity, KeptPerDriveUntilTheTableIsDroppedOrTheCatalogueOpenedAnew) {
    const std::vector<uint8_t> boot = Filled(CScannedIdentity::kBootSectorBytes, 9);
    for (int forget = 0; forget < 3; ++forget) {
        SCOPED_TRACE(forget);
        CScanTable table;
        ScanRemembering(table, kDrive, boot, {{20, 2}, {18, 1}});
        // The scan's rows are committed: sealed, and the letter's case names one drive.
        for (char letter : {kDrive, char(kDrive - 'A' + 'a')}) {
            const CScannedIdentity* identity = ScannedIdentityOf(letter);
            ASSERT_NE(identity, nullptr);
            EXPECT_TRUE(identity->Sealed());
            uint16_t sequence = 0;
            EXPECT_TRUE(identity->SequenceAt(18, &sequence));
            EXPECT_EQ(sequence, 1);
            EXPECT_NE(identity->EntryOf(2, nullptr), nullptr);
            EXPECT_EQ(std::memcmp(ScannedVolumeOf(letter), boot.data(), boot.size()), 0);
        }
        EXPECT_EQ(ScannedIdentityOf('Q'), nullptr);
        if (forget == 0) {
            table.DropTable();
        } else if (forget == 1) {
            ASSERT_TRUE(OpenScanDatabase());
        } else {
            // Another scan of the drive begins: nothing of the one before is kept.
            table.DropTable();
            table.RememberVolume(boot.data());
            ASSERT_NE(ScannedIdentityOf(kDrive), nullptr);
            EXPECT_FALSE(ScannedIdentityOf(kDrive)->SequenceAt(18, nullptr));
            EXPECT_EQ(ScannedIdentityOf(kDrive)->EntryOf(2, nullptr), nullptr);
            table.RememberVolume(nullptr);
        }
        EXPECT_EQ(ScannedIdentityOf(kDrive), nullptr);
        EXPECT_EQ(ScannedVolumeOf(kDrive), nullptr);
    }
}

// A scan that fails between BeginInsert and EndInsert leaves its record
// sealed all the same: no reader ever meets a record still being written.
TEST(ScannedIdentity, AScanThatFailsSealsWhatItSaw) {
    const std::vector<uint8_t> boot = Filled(CScannedIdentity::kBootSectorBytes, 4);
    {
        CScanTable table;
        table.SetDrive(kDrive);
        table.DropTable();
        table.RememberVolume(boot.data());
        table.BeginInsert();
        table.RememberSequence(30, 3);
        table.RememberSequence(12, 4);
        ASSERT_FALSE(ScannedIdentityOf(kDrive)->Sealed());
    }  // destroyed mid-scan: rolled back
    const CScannedIdentity* identity = ScannedIdentityOf(kDrive);
    ASSERT_NE(identity, nullptr);
    EXPECT_TRUE(identity->Sealed());
    EXPECT_TRUE(identity->SequenceAt(12, nullptr));
    EXPECT_TRUE(identity->SequenceAt(30, nullptr));
}
