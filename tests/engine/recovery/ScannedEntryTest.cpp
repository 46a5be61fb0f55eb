// A FAT32 row's own directory entry read back before its data: the scan kept
// the short entry's 32 bytes and their place (CScannedIdentity), and a file
// whose entry no longer holds the name, first cluster, size, creation time or
// write time listed is refused by both roads with nothing written, while a
// change the same file goes through (its access date, its archive bit) reads
// as before. The card is fat32/clone-a.img put in Y (see MediaSwap.h), and a
// copy of it with one field of one entry patched at the place the scan read
// it from.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Engine.h"
#include "DataRun.h"
#include "Fat32Volume.h"
#include "Fixtures.h"
#include "ClusterOwnersOf.h"
#include "MediaSwap.h"
#include "MftRecord.h"
#include "NtfsAttribute.h"
#include "NtfsClusterBitmap.h"
#include "NtfsVolume.h"
#include "RecoverSupport.h"
#include "ScannedIdentity.h"
#include "platform/Platform.h"

namespace {

const swaptest::Kind kFat = {"FAT32", 'Y', false, "identity/fat32.img", "fat32/clone-a.img", "fat32/clone-b.img"};
const char* const kPatched = "identity/fat32-entry.img";

std::string ReadIn(const swaptest::FileRowRef& f) {
    std::unique_ptr<char[]> memory(new char[f.size + 1]);
    void* p = memory.get();
    const uint32_t got = ReadEntryData(kFat.drive, false, uint32_t(f.record), uint32_t(f.record >> 32), &p);
    return std::string(memory.get(), got);
}

std::map<std::string, std::string> Recover(uint64_t record, const char* folder, bool* result) {
    const std::wstring out = recovertest::OutputFolder(folder);
    *result = recovertest::Recover(record, out, recovertest::Recording(), true, kFat.drive, false).result;
    return recovertest::FilesBelow(out);
}

}  // namespace

TEST(ScannedEntry, AFat32EntryChangedSinceTheScanIsRefusedAndAChangeOfTheSameFileIsNot) {
    // Offsets in the 32-byte short entry.
    struct Case {
        const char* what;
        uint32_t offset;
        uint8_t flip;  // XORed into the byte
        bool refused;
    } cases[] = {
        {"name", 0x01, 0x01, true},
        {"deleted since the scan", 0x00, 0x00, true},  // the first byte set to 0xE5 below
        {"creation tenths", 0x0D, 0x01, true},
        {"creation time", 0x0E, 0x20, true},
        {"creation date", 0x10, 0x01, true},
        {"first cluster, high half", 0x14, 0x01, true},
        {"write time", 0x16, 0x20, true},
        {"write date", 0x18, 0x01, true},
        {"first cluster, low half", 0x1A, 0x01, true},
        {"size", 0x1C, 0x01, true},
        {"access date", 0x12, 0x01, false},
        {"archive bit", 0x0B, 0x20, false},
        {"case flags", 0x0C, 0x08, false},
    };
    for (bool deep : {false, true}) {
        SCOPED_TRACE(deep ? "deep" : "quick");
        swaptest::PutIn(kFat, kFat.first);
        ASSERT_TRUE(swaptest::Scan(kFat, deep));
        const swaptest::Listing listing = swaptest::ListAll(kFat, swaptest::RootId(kFat, kFat.first));
        const swaptest::FileRowRef* target = nullptr;
        for (const swaptest::FileRowRef& f : listing.files)
            if (f.text.find("a-2.jpg") != std::string::npos) target = &f;
        ASSERT_NE(target, nullptr);
        // The folder holding it: the one folder row of the card.
        const std::vector<uint64_t> folders = swaptest::FolderRecords(listing);
        ASSERT_EQ(folders.size(), 1u);
        const uint64_t folder = folders[0];

        const CScannedIdentity* identity = ScannedIdentityOf(kFat.drive);
        ASSERT_NE(identity, nullptr);
        uint64_t place = 0;
        const uint8_t* scanned = identity->EntryOf(target->record, &place);
        ASSERT_NE(scanned, nullptr);
        // The place is where the card holds those bytes.
        std::string onCard(CScannedIdentity::kEntryBytes, '\0');
        {
            std::ifstream image(fixtures::Path(kFat.first), std::ios::binary);
            image.seekg(std::streamoff(place));
            image.read(&onCard[0], CScannedIdentity::kEntryBytes);
            ASSERT_TRUE(image.good());
        }
        ASSERT_EQ(onCard, std::string(reinterpret_cast<const char*>(scanned), CScannedIdentity::kEntryBytes));
        ASSERT_EQ(onCard.substr(0, 11), "A-2     JPG");

        const std::string sound = ReadIn(*target);
        ASSERT_EQ(sound.size(), target->size);
        bool result = false;
        const std::map<std::string, std::string> soundFile = Recover(target->record, "entry-sound", &result);
        ASSERT_TRUE(result);
        const std::map<std::string, std::string> soundFolder = Recover(folder, "entry-sound-folder", &result);
        ASSERT_TRUE(result);
        ASSERT_EQ(soundFolder.count("DCIM/a-2.jpg"), 1u);

        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const std::string patched = fixtures::Path(kPatched);
            ASSERT_TRUE(swaptest::CopyBytes(fixtures::Path(kFat.first), patched));
            {
                std::fstream image(patched, std::ios::binary | std::ios::in | std::ios::out);
                char byte = onCard[c.offset];
                byte = c.offset == 0 && c.flip == 0 ? char(0xE5) : char(byte ^ c.flip);
                image.seekp(std::streamoff(place + c.offset));
                image.write(&byte, 1);
                ASSERT_TRUE(image.good());
            }
            swaptest::PutIn(kFat, kPatched);
            // The boot sector is the one scanned.
            ASSERT_TRUE(CheckScannedVolume(kFat.drive, false));

            SetLastErrorCode(0);
            const std::string read = ReadIn(*target);
            const int readError = GetEngineError();
            SetLastErrorCode(0);
            const std::map<std::string, std::string> file = Recover(target->record, "entry-file", &result);
            const int fileError = GetEngineError();
            SetLastErrorCode(0);
            bool folderResult = false;
            std::map<std::string, std::string> inFolder = Recover(folder, "entry-folder", &folderResult);
            const int folderError = GetEngineError();
            if (c.refused) {
                EXPECT_EQ(read.size(), 0u);
                EXPECT_EQ(readError, ENGINE_ERR_ENTRY_CHANGED);
                EXPECT_FALSE(result);
                EXPECT_EQ(fileError, ENGINE_ERR_ENTRY_CHANGED);
                EXPECT_TRUE(file.empty());
                // The folder goes on with its other files, written as from the sound card.
                EXPECT_FALSE(folderResult);
                EXPECT_EQ(folderError, ENGINE_ERR_ENTRY_CHANGED);
                std::map<std::string, std::string> others = soundFolder;
                others.erase("DCIM/a-2.jpg");
                EXPECT_EQ(inFolder, others);
            } else {
                EXPECT_EQ(read, sound);
                EXPECT_TRUE(result);
                EXPECT_EQ(fileError, 0);
                EXPECT_EQ(file, soundFile);
                EXPECT_TRUE(folderResult);
                EXPECT_EQ(inFolder, soundFolder);
            }
        }
    }
    swaptest::PutIn(kFat, kFat.first);
}

namespace {

const char* const kCrossed = "identity/fat32-crossed.img";

// The first card scanned (quick), and a clone of it with the same boot
// sector and entries whose FATs run a-3.jpg's chain (4 clusters) from its
// first cluster into top-a.bin's last 3 clusters, ended there.
struct Crossed {
    swaptest::Listing listing;
    const swaptest::FileRowRef* photo = nullptr;
    const swaptest::FileRowRef* top = nullptr;
};

void ScanAndMakeCrossedClone(Crossed* c) {
    swaptest::PutIn(kFat, kFat.first);
    ASSERT_TRUE(swaptest::Scan(kFat, false));
    c->listing = swaptest::ListAll(kFat, swaptest::RootId(kFat, kFat.first));
    for (const swaptest::FileRowRef& f : c->listing.files) {
        if (f.text.find("|a-3.jpg|") != std::string::npos) c->photo = &f;
        if (f.text.find("|top-a.bin|") != std::string::npos) c->top = &f;
    }
    ASSERT_NE(c->photo, nullptr);
    ASSERT_NE(c->top, nullptr);
    ASSERT_EQ(c->photo->size, 1600u);
    // "path|name|size|deleted|isDir|id|...": the first clusters.
    auto idOf = [](const swaptest::FileRowRef& f) {
        size_t at = 0;
        for (int i = 0; i < 5; ++i) at = f.text.find('|', at) + 1;
        return uint32_t(std::stoul(f.text.substr(at)));
    };
    const uint32_t photoFirst = idOf(*c->photo), topFirst = idOf(*c->top);
    ASSERT_TRUE(swaptest::CopyBytes(fixtures::Path(kFat.first), fixtures::Path(kCrossed)));
    std::fstream image(fixtures::Path(kCrossed), std::ios::binary | std::ios::in | std::ios::out);
    unsigned char boot[48] = {};
    image.read(reinterpret_cast<char*>(boot), sizeof boot);
    const uint32_t bps = boot[11] | boot[12] << 8, reserved = boot[14] | boot[15] << 8, fats = boot[16];
    const uint32_t fatSectors = boot[36] | boot[37] << 8 | boot[38] << 16 | uint32_t(boot[39]) << 24;
    ASSERT_EQ(fats, 2u);
    for (uint32_t fat = 0; fat < fats; ++fat) {
        const uint64_t fatAt = uint64_t(reserved + fat * fatSectors) * bps;
        unsigned char link[4] = {};
        image.seekg(std::streamoff(fatAt + topFirst * 4ull));
        image.read(reinterpret_cast<char*>(link), 4);
        const uint32_t second = link[0] | link[1] << 8 | link[2] << 16 | uint32_t(link[3]) << 24;
        ASSERT_EQ(second, topFirst + 1);  // top-a.bin's 4 clusters lie in a row
        image.seekp(std::streamoff(fatAt + photoFirst * 4ull));
        image.write(reinterpret_cast<const char*>(link), 4);
    }
    ASSERT_TRUE(image.good());
}

}  // namespace

// What the recovery keeps per scanned volume is kept for the card it was
// worked out on: the crossed clone is read with its own chains (a-3.jpg
// flagged, with the bytes found there), not the first card's; the first card
// put back reads as before, and so does the clone once scanned itself.
TEST(ScannedEntry, ACloneWhoseChainsDifferIsWeighedByItsOwnChains) {
    Crossed c;
    ASSERT_NO_FATAL_FAILURE(ScanAndMakeCrossedClone(&c));
    const swaptest::FileRowRef* photo = c.photo;
    SetLastErrorCode(0);
    const std::string sound = ReadIn(*photo);
    ASSERT_EQ(GetEngineError(), 0);
    ASSERT_EQ(sound.size(), photo->size);

    struct Step {
        const char* what;
        const char* card;
        bool rescan;
        bool flagged;
    } steps[] = {
        {"the clone put in", kCrossed, false, true},
        {"the first card put back", kFat.first, false, false},
        {"the clone again", kCrossed, false, true},
        {"the clone scanned", kCrossed, true, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
#ifdef _WIN32
        // Windows takes the volume away from its open handles when a card is
        // pulled; Wine's drive is a file rewritten under the same handle, so
        // the card goes out (the letter empty, the check failing) before the
        // next goes in, as it does in a reader.
        swaptest::EmptyIt(kFat);
        EXPECT_FALSE(CheckScannedVolume(kFat.drive, false));
#endif
        swaptest::PutIn(kFat, s.card);
        ASSERT_TRUE(CheckScannedVolume(kFat.drive, false));
        if (s.rescan) {
            ASSERT_TRUE(swaptest::Scan(kFat, false));
        }
        SetLastErrorCode(0);
        const std::string read = ReadIn(*photo);
        EXPECT_EQ(GetEngineError(), s.flagged ? ENGINE_ERR_DAMAGED_DATA : 0);
        EXPECT_EQ(read.size(), photo->size);
        EXPECT_EQ(read == sound, !s.flagged);
        bool result = false;
        const std::map<std::string, std::string> file = Recover(photo->record, "entry-crossed", &result);
        EXPECT_EQ(result, !s.flagged);
        ASSERT_EQ(file.size(), 1u);
        EXPECT_EQ(file.begin()->second == sound, !s.flagged);
    }
    swaptest::PutIn(kFat, kFat.first);
}

// The live chains kept for the drive belong to the opening of the device they
// were walked on, not to its address: a device opened on the crossed clone
// where the first card's device lay (as the allocator may well place it once
// the first is gone) walks the clone's chains; the scanned identity dropped,
// nothing is kept.
TEST(ScannedEntry, TheLiveChainsKeptAreThoseOfTheDeviceOpenedNow) {
    Crossed c;
    ASSERT_NO_FATAL_FAILURE(ScanAndMakeCrossedClone(&c));
    alignas(CFat32Volume) unsigned char storage[sizeof(CFat32Volume)];
    CFat32Volume* first = new (storage) CFat32Volume;
    ASSERT_TRUE(first->Open(kFat.drive, true));
    const CClusterOwners* owners = ClusterOwnersOf(kFat.drive, first, nullptr);
    ASSERT_NE(owners, nullptr);
    EXPECT_FALSE(owners->LiveChains().AnyShared());
    first->~CFat32Volume();

    swaptest::PutIn(kFat, kCrossed);
    CFat32Volume* clone = new (storage) CFat32Volume;
    ASSERT_EQ(static_cast<void*>(clone), static_cast<void*>(first));
    ASSERT_TRUE(clone->Open(kFat.drive, true));
    owners = ClusterOwnersOf(kFat.drive, clone, nullptr);
    ASSERT_NE(owners, nullptr);
    EXPECT_TRUE(owners->LiveChains().AnyShared());
    // Forgotten with the identity: no map is kept where none is remembered.
    BeginScannedIdentity(kFat.drive, nullptr);
    EXPECT_EQ(ClusterOwnersOf(kFat.drive, clone, nullptr), nullptr);
    clone->~CFat32Volume();
    swaptest::PutIn(kFat, kFat.first);
}

// The $Bitmap runs kept for the drive belong to the opening of the device
// they were read on: a clone of ntfs-reuse/reuse.img whose boot sector is the
// same but whose $Bitmap lies elsewhere (record 6's run moved to clusters
// filled with set bits, its old bitmap left in place) is asked about a
// deleted file whose clusters the scanned card shows free, on a device opened
// where the first card's device lay: the clone's own bitmap answers (in use).
TEST(ScannedEntry, TheBitmapRunsKeptAreThoseOfTheDeviceOpenedNow) {
    const swaptest::Kind ntfs = {"NTFS", 'X', true, "identity/ntfs.img", "ntfs-reuse/reuse.img", nullptr};
    const char* const clonePath = "identity/ntfs-bitmap-clone.img";
    swaptest::PutIn(ntfs, ntfs.first);
    ASSERT_TRUE(swaptest::Scan(ntfs, false));
    alignas(CNtfsVolume) unsigned char storage[sizeof(CNtfsVolume)];
    CNtfsVolume* first = new (storage) CNtfsVolume;
    ASSERT_TRUE(first->Open(ntfs.drive, true));
    const CNtfsBootSector boot = first->BootSector();
    // A deleted file with clusters of its own that the bitmap shows free.
    uint64_t deleted = 0, deletedLcn = 0;
    for (uint64_t n = 64; n < 80 && deleted == 0; ++n) {
        std::unique_ptr<CMftRecord> record(first->ReadRecordByNumber(n));
        if (!record || (record->flags & CMftRecord::kFlagInUse) != 0) continue;
        const CNtfsAttribute* data = record->attributes.Find(0x80);
        if (!data || !data->nonResident || !data->runs.HeadNode()) continue;
        const DataRun* run = static_cast<const DataRun*>(data->runs.HeadNode()->element);
        if (run->sparse || DataClustersMarkedInUse(ntfs.drive, first, *record)) continue;
        deleted = n;
        deletedLcn = run->lcn;
    }
    ASSERT_NE(deleted, 0u) << "no deleted file with free clusters";
    first->~CNtfsVolume();

    // The clone: record 6's first run pointed at the deleted file's first
    // clusters, which are filled with set bits.
    std::string bytes;
    ASSERT_TRUE(recovertest::ReadOutput(platform::Utf8ToWide(fixtures::Path(ntfs.first)), &bytes));
    const uint64_t record6 = boot.mftLcn * boot.clusterSize + 6ull * boot.recordSize;
    ASSERT_LT(record6 + boot.recordSize, bytes.size());
    const auto u16 = [&](uint64_t at) { return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8; };
    const auto u32 = [&](uint64_t at) { return u16(at) | u16(at + 2) << 16; };
    ASSERT_EQ(bytes.compare(record6, 4, "FILE"), 0);
    uint64_t attribute = record6 + u16(record6 + 0x14);  // 0x14: first attribute offset (2 bytes)
    while (u32(attribute) != 0x80 && u32(attribute) != 0xFFFFFFFF && u32(attribute + 4) != 0)
        attribute += u32(attribute + 4);  // +4: the attribute's length (4 bytes)
    ASSERT_EQ(u32(attribute), 0x80u);
    ASSERT_EQ(bytes[attribute + 8], 1) << "non-resident";
    const uint64_t pairs = attribute + u16(attribute + 0x20);  // 0x20: mapping pairs offset (2 bytes)
    const uint8_t header = uint8_t(bytes[pairs]);
    const unsigned lengthBytes = header & 0x0F, offsetBytes = header >> 4;
    uint64_t runLength = 0;
    for (unsigned i = 0; i < lengthBytes; ++i) runLength |= uint64_t(uint8_t(bytes[pairs + 1 + i])) << (8 * i);
    // The run's bytes lie before the first sector's update-sequence slot.
    ASSERT_LT(pairs + 1 + lengthBytes + offsetBytes - record6, 510u);
    ASSERT_GT(offsetBytes, 0u);
    ASSERT_LT(deletedLcn, uint64_t(1) << (8 * offsetBytes - 1)) << "the new place fits the run's offset bytes";
    for (unsigned i = 0; i < offsetBytes; ++i) bytes[pairs + 1 + lengthBytes + i] = char(deletedLcn >> (8 * i));
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(deletedLcn * boot.clusterSize),
                static_cast<std::ptrdiff_t>(runLength * boot.clusterSize), char(0xFF));
    recovertest::WriteOutput(platform::Utf8ToWide(fixtures::Path(clonePath)), bytes);

    swaptest::PutIn(ntfs, clonePath);
    CNtfsVolume* clone = new (storage) CNtfsVolume;
    ASSERT_EQ(static_cast<void*>(clone), static_cast<void*>(first));
    ASSERT_TRUE(clone->Open(ntfs.drive, true));
    std::unique_ptr<CMftRecord> record(clone->ReadRecordByNumber(deleted));
    ASSERT_TRUE(record);
    EXPECT_TRUE(DataClustersMarkedInUse(ntfs.drive, clone, *record));
    clone->~CNtfsVolume();
    swaptest::PutIn(ntfs, ntfs.first);
}
