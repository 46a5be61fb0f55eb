// A card swapped for another between the scan and the reading of its rows is
// never read as if it were the first: every read of a row's data (RecoverEntry,
// ReadEntryData) first checks that the letter still holds the volume the
// drive's catalogue was read from, and refuses with ENGINE_ERR_VOLUME_CHANGED,
// reading and writing nothing, when it does not. The first card put back reads
// as before. Each letter maps an image in the fixture folder that the test
// swaps itself (see MediaSwap.h):
//   X: identity/ntfs.img   copies of ntfs/road.img, then of ntfs/fragmented.img
//                          (made by mkntfs with the same size and options: only
//                          the serial number and the data differ)
//   Y: identity/fat32.img  copies of recover/fat32.img, then of fat32/fragmented.img
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine.h"
#include "Fixtures.h"
#include "MediaSwap.h"
#include "RecoverSupport.h"

namespace {

using recovertest::FilesBelow;
using swaptest::Kind;
using swaptest::PutIn;

const Kind kKinds[] = {
    {"NTFS", 'X', true, "identity/ntfs.img", "ntfs/road.img", "ntfs/fragmented.img"},
    {"FAT32", 'Y', false, "identity/fat32.img", "recover/fat32.img", "fat32/fragmented.img"},
};

// Files larger than this are read by neither road (none of the volumes has one).
constexpr uint64_t kLargestRead = 64u << 20;

std::string ReadIn(const Kind& k, const swaptest::FileRowRef& f) {
    std::unique_ptr<char[]> memory(new char[f.size + 1]);
    void* p = memory.get();
    const uint32_t got = ReadEntryData(k.drive, k.ntfs, uint32_t(f.record), uint32_t(f.record >> 32), &p);
    return std::string(memory.get(), got);
}

// What RecoverEntry writes for the row: every output file's bytes, in name order.
std::string Recovered(const Kind& k, const swaptest::FileRowRef& f, bool* result) {
    const std::wstring out = recovertest::OutputFolder("identity");
    const recovertest::Recording r =
        recovertest::Recover(f.record, out, recovertest::Recording(), true, k.drive, k.ntfs);
    *result = r.result;
    std::string all;
    for (const std::wstring& name : recovertest::NamesIn(out)) {
        std::string bytes;
        if (!recovertest::ReadOutput(recovertest::Join(out, name), &bytes)) return "(unreadable)";
        all += recovertest::Narrow(name) + ":" + bytes;
    }
    return all;
}

// One file row refused through both roads with the error (the card changed,
// or, on a card with the scanned boot sector, the row's own entry): nothing
// copied, nothing written into `folder`; the recovery's callbacks are handed
// back for what the caller expects of them.
recovertest::Recording ExpectRowRefused(const Kind& k, const swaptest::FileRowRef& f, const char* folder,
                                        int error = ENGINE_ERR_VOLUME_CHANGED) {
    SetLastErrorCode(0);
    EXPECT_EQ(ReadIn(k, f).size(), 0u);
    EXPECT_EQ(GetEngineError(), error);
    SetLastErrorCode(0);
    const std::wstring out = recovertest::OutputFolder(folder);
    const recovertest::Recording r =
        recovertest::Recover(f.record, out, recovertest::Recording(), true, k.drive, k.ntfs);
    EXPECT_FALSE(r.result);
    EXPECT_EQ(GetEngineError(), error);
    EXPECT_TRUE(recovertest::NamesIn(out).empty());
    return r;
}

// No row of the listing reads while the letter holds another volume: both
// roads refuse with the error of their own, and nothing is announced or written.
void ExpectNoRowReads(const Kind& k, const std::vector<swaptest::FileRowRef>& files) {
    SetLastErrorCode(0);
    EXPECT_FALSE(CheckScannedVolume(k.drive, k.ntfs));
    EXPECT_EQ(GetEngineError(), ENGINE_ERR_VOLUME_CHANGED);
    for (const swaptest::FileRowRef& f : files) {
        SCOPED_TRACE(f.text);
        const recovertest::Recording r = ExpectRowRefused(k, f, "identity-refused");
        EXPECT_TRUE(r.events.empty()) << r.events.front();
    }
}

TEST(VolumeIdentity, RowsOfASwappedCardNeverReadAndTheFirstCardPutBackReadsAsBefore) {
    for (const Kind& k : kKinds) {
        // The other file system's first volume, put in for the scan that fails.
        const Kind& otherKind = kKinds[&k == &kKinds[0] ? 1 : 0];
        for (bool deep : {false, true}) {
            SCOPED_TRACE(std::string(k.name) + (deep ? " deep" : " quick"));
            PutIn(k, k.first);
            ASSERT_TRUE(swaptest::Scan(k, deep));
            std::vector<swaptest::FileRowRef> files;
            for (const swaptest::FileRowRef& f : swaptest::ListAll(k, swaptest::RootId(k, k.first)).files)
                if (f.size <= kLargestRead) files.push_back(f);
            ASSERT_GT(files.size(), 3u);
            // Every file row's bytes through both roads, as the first card gives them.
            std::vector<std::string> read, written;
            std::vector<bool> recovered;
            size_t nonEmpty = 0;
            for (const swaptest::FileRowRef& f : files) {
                read.push_back(ReadIn(k, f));
                bool result = false;
                written.push_back(Recovered(k, f, &result));
                recovered.push_back(result);
                if (!read.back().empty()) ++nonEmpty;
            }
            ASSERT_GT(nonEmpty, 3u);

            {
                SCOPED_TRACE("another card of the same kind, formatted afresh");
                PutIn(k, k.other);
                ExpectNoRowReads(k, files);
            }
            {
                // The table is left as it was: its rows still describe the first card.
                SCOPED_TRACE("a scan that fails on a card of the other kind");
                PutIn(k, otherKind.first);
                EXPECT_FALSE(swaptest::Scan(k, deep));
                ExpectNoRowReads(k, files);
            }
            {
                SCOPED_TRACE("the first card put back");
                PutIn(k, k.first);
                EXPECT_TRUE(CheckScannedVolume(k.drive, k.ntfs));
                for (size_t i = 0; i < files.size(); ++i) {
                    SCOPED_TRACE(files[i].text);
                    EXPECT_EQ(ReadIn(k, files[i]), read[i]);
                    bool result = false;
                    EXPECT_EQ(Recovered(k, files[i], &result), written[i]);
                    EXPECT_EQ(result, recovered[i]);
                }
            }
        }
    }
}

// A folder of the listing with its files (not those of its sub-folders).
struct FolderOfFiles {
    uint64_t record = 0;
    std::wstring name;
    std::vector<swaptest::FileRowRef> files;
    std::vector<uint64_t> firstSectors;  // of each file
};

// The folder rows below the root (any depth) that hold `least` files or more,
// with their files; the one with most files first.
std::vector<FolderOfFiles> FoldersOfFiles(const Kind& k, size_t least = 3) {
    struct Row {
        uint64_t id, record, size, firSector;
        bool isDir;
        std::wstring name;
    };
    auto children = [&](uint64_t folder) {
        std::vector<Row> rows;
        ListFolder(
            k.drive, uint32_t(folder), uint32_t(folder >> 32), [](int, int, void*) {},
            [](const FileRow* r, int, bool, void* user) {
                static_cast<std::vector<Row>*>(user)->push_back(
                    Row{r->id, r->record, r->size, r->firSector, r->isDir != 0, r->fn});
                return true;
            },
            [](void*) {}, 0, nullptr, false, &rows);
        return rows;
    };
    std::vector<FolderOfFiles> found;
    std::vector<Row> pending = children(swaptest::RootId(k, k.first));
    for (size_t n = 0; n < pending.size() && n < 2000; ++n) {
        const Row folder = pending[n];
        if (!folder.isDir || folder.id == 0) continue;
        FolderOfFiles f{folder.record, folder.name, {}, {}};
        for (const Row& c : children(folder.id)) {
            if (c.isDir) {
                pending.push_back(c);
            } else {
                f.files.push_back(swaptest::FileRowRef{c.record, c.size, recovertest::Narrow(c.name)});
                f.firstSectors.push_back(c.firSector);
            }
        }
        if (f.files.size() >= least) found.push_back(f);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const FolderOfFiles& a, const FolderOfFiles& b) { return a.files.size() > b.files.size(); });
    return found;
}

// What the test's own callbacks do during one folder's recovery: after the
// `swapAfter`-th file is done, or at the first chunk of a file of more than
// `cutAbove` bytes, put the other card in (or empty the image).
struct Swap {
    const Kind* k = nullptr;
    int swapAfter = 0;       // 0: never
    uint64_t cutAbove = 0;   // 0: never
    bool empty = false;      // the card taken out rather than another put in
    bool done = false;
    int filesDone = 0;
    uint64_t size = 0;
    std::vector<std::wstring> announced;
    void Act() {
        if (done) return;
        done = true;
        if (empty)
            swaptest::EmptyIt(*k);
        else
            PutIn(*k, k->other);
    }
};

bool SwapOnFile(const wchar_t*, const wchar_t* name, uint32_t low, uint32_t high, void* user) {
    Swap& s = *static_cast<Swap*>(user);
    s.announced.push_back(name);
    s.size = uint64_t(high) << 32 | low;
    return true;
}
bool SwapOnProgress(uint32_t low, uint32_t high, void* user) {
    Swap& s = *static_cast<Swap*>(user);
    const uint64_t written = uint64_t(high) << 32 | low;
    if (s.cutAbove && s.size > s.cutAbove && written < s.size) s.Act();
    return true;
}
void SwapOnFileDone(void* user) {
    Swap& s = *static_cast<Swap*>(user);
    if (++s.filesDone == s.swapAfter) s.Act();
}
void SwapOnExists(const wchar_t*, int, int* answer, void*) { *answer = 0; }

bool RecoverWithSwap(const Kind& k, uint64_t record, const std::wstring& out, Swap* swap) {
    return RecoverEntry(k.drive, k.ntfs, uint32_t(record), uint32_t(record >> 32), out.c_str(), nullptr, SwapOnFile,
                        SwapOnProgress, SwapOnFileDone, SwapOnExists, swap);
}

// A card swapped while a folder is recovered: no file of the other card is
// written under the first card's names. The check runs before each file of
// the folder as before each entry; a file cut by the change is removed; the
// folder's recovery ends refused, with ENGINE_ERR_VOLUME_CHANGED.
TEST(VolumeIdentity, ACardSwappedDuringAFoldersRecoveryEndsItRefusedWithTheFilesWrittenBeforeExact) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        PutIn(k, k.first);
        ASSERT_TRUE(swaptest::Scan(k, false));
        const std::vector<FolderOfFiles> folders = FoldersOfFiles(k);
        ASSERT_FALSE(folders.empty());
        const FolderOfFiles& folder = folders.front();
        SCOPED_TRACE(recovertest::Narrow(folder.name));
        // The folder as the first card gives it.
        const std::wstring whole = recovertest::OutputFolder("identity-whole");
        Swap none;
        none.k = &k;
        SetLastErrorCode(0);
        ASSERT_TRUE(RecoverWithSwap(k, folder.record, whole, &none));
        const std::map<std::string, std::string> truth = FilesBelow(whole);
        ASSERT_GE(truth.size(), 3u);

        for (int after : {1, 2}) {
            SCOPED_TRACE("swapped after file " + std::to_string(after));
            PutIn(k, k.first);
            const std::wstring out = recovertest::OutputFolder("identity-swapped");
            Swap swap;
            swap.k = &k;
            swap.swapAfter = after;
            SetLastErrorCode(0);
            EXPECT_FALSE(RecoverWithSwap(k, folder.record, out, &swap));
            EXPECT_EQ(GetEngineError(), ENGINE_ERR_VOLUME_CHANGED);
            EXPECT_EQ(swap.announced.size(), size_t(after));
            const std::map<std::string, std::string> written = FilesBelow(out);
            EXPECT_EQ(written.size(), size_t(after));
            for (const auto& f : written) {
                SCOPED_TRACE(f.first);
                ASSERT_TRUE(truth.count(f.first));
                EXPECT_EQ(f.second, truth.at(f.first));
            }
        }
    }
}

// A file being written when the card goes (its image emptied under the open
// handle) is removed, not left short or empty; the recovery is refused.
TEST(VolumeIdentity, AFileCutByTheCardGoingIsRemoved) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        PutIn(k, k.first);
        ASSERT_TRUE(swaptest::Scan(k, false));
        const swaptest::Listing l = swaptest::ListAll(k, swaptest::RootId(k, k.first));
        // More than a block of the cache, so that reads follow the first chunk.
        ASSERT_GT(l.biggestSize, 1u << 20);
        const std::wstring out = recovertest::OutputFolder("identity-cut");
        Swap swap;
        swap.k = &k;
        swap.cutAbove = 1;
        swap.empty = true;
        SetLastErrorCode(0);
        EXPECT_FALSE(RecoverWithSwap(k, l.biggestRecord, out, &swap));
        EXPECT_TRUE(swap.done);
        EXPECT_EQ(GetEngineError(), ENGINE_ERR_VOLUME_CHANGED);
        EXPECT_TRUE(recovertest::NamesIn(out).empty());
    }
}

// The card's files cut short (an image cut inside a file, the boot sector
// whole): the folder holding the file reports its worst file, damaged data,
// and not success; the files before the cut stay exact.
TEST(VolumeIdentity, AFoldersResultCarriesItsFilesWorstVerdict) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        PutIn(k, k.first);
        ASSERT_TRUE(swaptest::Scan(k, false));
        const std::vector<FolderOfFiles> folders = FoldersOfFiles(k, 2);
        ASSERT_FALSE(folders.empty());
        // The folder whose file lies last on the volume.
        const FolderOfFiles* folder = nullptr;
        uint64_t cutAt = 0;
        for (const FolderOfFiles& f : folders) {
            if (f.name[0] == L'$') continue;  // the system's own
            for (size_t i = 0; i < f.files.size(); ++i) {
                // Non-resident data, in sectors of their own.
                if (f.files[i].size < 2048) continue;
                const uint64_t sector = f.firstSectors[i];
                if (sector * 512 + 1024 > cutAt) {
                    cutAt = sector * 512 + 1024;
                    folder = &f;
                }
            }
        }
        ASSERT_NE(folder, nullptr);
        const std::wstring whole = recovertest::OutputFolder("identity-verdict-whole");
        Swap none;
        none.k = &k;
        ASSERT_TRUE(RecoverWithSwap(k, folder->record, whole, &none));
        const std::map<std::string, std::string> truth = FilesBelow(whole);

        // The image cut in place: the same volume, its end gone.
        std::filesystem::resize_file(fixtures::Path(k.image), cutAt);
        const std::wstring out = recovertest::OutputFolder("identity-verdict");
        SetLastErrorCode(0);
        EXPECT_FALSE(RecoverWithSwap(k, folder->record, out, &none));
        EXPECT_EQ(GetEngineError(), ENGINE_ERR_DAMAGED_DATA);
        size_t exact = 0;
        for (const auto& f : FilesBelow(out)) exact += truth.count(f.first) && truth.at(f.first) == f.second;
        EXPECT_LT(exact, truth.size());
    }
}

// A drive letter names one drive whatever its case: the volume scanned as
// 'x' is checked as 'X', and the other way round.
TEST(VolumeIdentity, TheLettersCaseNamesOneDrive) {
    for (const Kind& k : kKinds) {
        const char lower = char(k.drive - 'A' + 'a');
        for (bool scanLower : {true, false}) {
            SCOPED_TRACE(std::string(k.name) + (scanLower ? " scanned lower" : " scanned upper"));
            Kind scanned = k;
            scanned.drive = scanLower ? lower : k.drive;
            const char other = scanLower ? k.drive : lower;
            // The other card scanned first through the letter in the other case:
            // the scan after it replaces what it remembered.
            Kind inOtherCase = k;
            inOtherCase.drive = other;
            PutIn(k, k.other);
            ASSERT_TRUE(swaptest::Scan(inOtherCase, false));
            PutIn(k, k.first);
            ASSERT_TRUE(swaptest::Scan(scanned, false));
            const swaptest::Listing l = swaptest::ListAll(scanned, swaptest::RootId(k, k.first));
            ASSERT_GT(l.biggestSize, 0u);
            EXPECT_TRUE(CheckScannedVolume(other, k.ntfs));
            PutIn(k, k.other);
            SetLastErrorCode(0);
            EXPECT_FALSE(CheckScannedVolume(other, k.ntfs));
            EXPECT_EQ(GetEngineError(), ENGINE_ERR_VOLUME_CHANGED);
            const std::wstring out = recovertest::OutputFolder("identity-case");
            Swap none;
            none.k = &k;
            Kind asOther = k;
            asOther.drive = other;
            SetLastErrorCode(0);
            EXPECT_FALSE(RecoverWithSwap(asOther, l.biggestRecord, out, &none));
            EXPECT_EQ(GetEngineError(), ENGINE_ERR_VOLUME_CHANGED);
            EXPECT_TRUE(recovertest::NamesIn(out).empty());
        }
    }
}

// A clone of the NTFS card (another volume made with the same boot sector):
// the check of the boot sector passes, but a row whose record on the clone no
// longer bears the listed name is refused as an entry changed since the scan,
// and nothing is written under a name the listing does not show.
TEST(VolumeIdentity, ACloneWithTheSameBootSectorHasItsOtherFilesRefused) {
    const Kind& k = kKinds[0];
    // The other volume with the first one's serial number: mkntfs made both
    // with the same size and options, so their boot sectors are now alike.
    const std::string clone = fixtures::Path("identity/ntfs-clone.img");
    ASSERT_TRUE(swaptest::CopyBytes(fixtures::Path(k.other), clone));
    {
        char serial[8];
        std::ifstream(fixtures::Path(k.first), std::ios::binary).seekg(0x48).read(serial, sizeof serial);
        std::fstream f(clone, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(0x48);
        f.write(serial, sizeof serial);
    }
    PutIn(k, k.first);
    ASSERT_TRUE(swaptest::Scan(k, false));
    std::vector<swaptest::FileRowRef> files;
    for (const swaptest::FileRowRef& f : swaptest::ListAll(k, 5).files)
        if (f.size <= kLargestRead && f.text.find("|$") == std::string::npos) files.push_back(f);
    ASSERT_GT(files.size(), 3u);
    PutIn(k, "identity/ntfs-clone.img");
    ASSERT_TRUE(CheckScannedVolume(k.drive, k.ntfs));
    size_t refused = 0;
    for (const swaptest::FileRowRef& f : files) {
        SCOPED_TRACE(f.text);
        const std::wstring out = recovertest::OutputFolder("identity-clone");
        SetLastErrorCode(0);
        Swap none;
        none.k = &k;
        const bool result = RecoverWithSwap(k, f.record, out, &none);
        const std::vector<std::wstring> names = recovertest::NamesIn(out);
        EXPECT_NE(GetEngineError(), ENGINE_ERR_VOLUME_CHANGED);
        if (!result && GetEngineError() == ENGINE_ERR_ENTRY_CHANGED) {
            ++refused;
            EXPECT_TRUE(names.empty());
            SetLastErrorCode(0);
            EXPECT_EQ(ReadIn(k, f).size(), 0u);
            EXPECT_EQ(GetEngineError(), ENGINE_ERR_ENTRY_CHANGED);
            continue;
        }
        // Written only under the name listed.
        for (const std::wstring& name : names)
            EXPECT_NE(f.text.find("|" + recovertest::Narrow(name) + "|"), std::string::npos)
                << recovertest::Narrow(name);
    }
    EXPECT_GT(refused, 0u);
}

// A clone of the FAT32 card: mkfs.fat made both volumes with the same geometry
// and the same serial number, mtools a folder first on each (the same entry at
// the same place) and other files in and beside it. Every file row of the
// first, quick and deep, is refused on the clone by both roads as an entry
// changed since the scan, announced under its listed name with nothing
// written, and so is each file of the folder, whose own entry the clone
// shares; the first card put back reads every row as before.
TEST(VolumeIdentity, AFat32CloneWithTheSameBootSectorHasEveryRowRefused) {
    const Kind& k = kKinds[1];
    const char* first = "fat32/clone-a.img";
    const char* clone = "fat32/clone-b.img";
    for (bool deep : {false, true}) {
        SCOPED_TRACE(deep ? "deep" : "quick");
        PutIn(k, first);
        ASSERT_TRUE(swaptest::Scan(k, deep));
        const swaptest::Listing listing = swaptest::ListAll(k, swaptest::RootId(k, first));
        const std::vector<swaptest::FileRowRef>& files = listing.files;
        ASSERT_GE(files.size(), 5u);
        const std::vector<uint64_t> folders = swaptest::FolderRecords(listing);
        ASSERT_EQ(folders.size(), 1u);
        std::vector<std::string> read, written;
        for (const swaptest::FileRowRef& f : files) {
            read.push_back(ReadIn(k, f));
            bool result = false;
            written.push_back(Recovered(k, f, &result));
            EXPECT_TRUE(result) << f.text;
        }
        const std::wstring folderOut = recovertest::OutputFolder("identity-fat-clone-folder");
        ASSERT_TRUE(recovertest::Recover(folders[0], folderOut, recovertest::Recording(), true, k.drive, k.ntfs).result);
        const std::map<std::string, std::string> folderFiles = FilesBelow(folderOut);
        ASSERT_EQ(folderFiles.size(), 4u);

        PutIn(k, clone);
        // The boot sectors cannot tell the two apart.
        ASSERT_TRUE(CheckScannedVolume(k.drive, k.ntfs));
        for (const swaptest::FileRowRef& f : files) {
            SCOPED_TRACE(f.text);
            const recovertest::Recording r =
                ExpectRowRefused(k, f, "identity-fat-clone", ENGINE_ERR_ENTRY_CHANGED);
            // The recovery starts (the boot sector is the one scanned); the
            // file is announced under its listed name and refused unwritten.
            ASSERT_EQ(r.events.size(), 3u);
            EXPECT_EQ(r.events[0], "start 1");
            EXPECT_EQ(r.events[1].rfind("file ", 0), 0u);
            EXPECT_NE(f.text.find("|" + r.events[1].substr(5) + "|"), std::string::npos) << r.events[1];
            EXPECT_EQ(r.events[2], "done");
        }
        {
            SCOPED_TRACE("the folder");
            SetLastErrorCode(0);
            const std::wstring out = recovertest::OutputFolder("identity-fat-clone-folder");
            const recovertest::Recording r =
                recovertest::Recover(folders[0], out, recovertest::Recording(), true, k.drive, k.ntfs);
            EXPECT_FALSE(r.result);
            EXPECT_EQ(GetEngineError(), ENGINE_ERR_ENTRY_CHANGED);
            for (const std::string& e : r.events)
                EXPECT_TRUE(e.rfind("progress ", 0) == std::string::npos && e.rfind("exists ", 0) == std::string::npos)
                    << e;
            EXPECT_TRUE(FilesBelow(out).empty());
        }

        PutIn(k, first);
        for (size_t i = 0; i < files.size(); ++i) {
            SCOPED_TRACE(files[i].text);
            SetLastErrorCode(0);
            EXPECT_EQ(ReadIn(k, files[i]), read[i]);
            bool result = false;
            EXPECT_EQ(Recovered(k, files[i], &result), written[i]);
            EXPECT_TRUE(result);
            EXPECT_EQ(GetEngineError(), 0);
        }
        SetLastErrorCode(0);
        EXPECT_TRUE(recovertest::Recover(folders[0], folderOut, recovertest::Recording(), true, k.drive, k.ntfs).result);
        EXPECT_EQ(FilesBelow(folderOut), folderFiles);
    }
}

// A record at the listed place that was freed and used again since bears
// another sequence number, though it may bear the listed name: a copy of the
// NTFS card (the same boot sector) with the sequence number of every other
// file row's record changed. Those rows are refused by both roads as entries
// changed since the scan, with nothing written, quick and deep; the others
// read as on the first card.
TEST(VolumeIdentity, ARecordBearingAnotherSequenceNumberIsRefused) {
    const Kind& k = kKinds[0];
    const std::string copy = fixtures::Path("identity/ntfs-sequence.img");
    for (bool deep : {false, true}) {
        SCOPED_TRACE(deep ? "deep" : "quick");
        PutIn(k, k.first);
        ASSERT_TRUE(swaptest::Scan(k, deep));
        std::vector<swaptest::FileRowRef> files;
        for (const swaptest::FileRowRef& f : swaptest::ListAll(k, 5).files)
            if (f.size <= kLargestRead && f.text.find("|$") == std::string::npos) files.push_back(f);
        ASSERT_GT(files.size(), 3u);
        std::vector<std::string> read, written;
        std::vector<bool> recovered;
        for (const swaptest::FileRowRef& f : files) {
            read.push_back(ReadIn(k, f));
            bool result = false;
            written.push_back(Recovered(k, f, &result));
            recovered.push_back(result);
        }
        // 0x10: the record's sequence number; the records are 1024 bytes
        // (mkntfs's default), so a row's record position is its offset / 1024.
        ASSERT_TRUE(swaptest::CopyBytes(fixtures::Path(k.first), copy));
        {
            std::fstream image(copy, std::ios::binary | std::ios::in | std::ios::out);
            for (size_t i = 0; i < files.size(); i += 2) {
                const uint64_t at = (files[i].record << 10) + 0x10;
                unsigned char sequence[2] = {};
                image.seekg(std::streamoff(at));
                image.read(reinterpret_cast<char*>(sequence), 2);
                ASSERT_TRUE(image.good());
                sequence[0] = static_cast<unsigned char>(sequence[0] + 7);
                image.seekp(std::streamoff(at));
                image.write(reinterpret_cast<const char*>(sequence), 2);
            }
        }
        PutIn(k, "identity/ntfs-sequence.img");
        ASSERT_TRUE(CheckScannedVolume(k.drive, k.ntfs));
        for (size_t i = 0; i < files.size(); ++i) {
            SCOPED_TRACE(files[i].text);
            if (i % 2 != 0) {
                EXPECT_EQ(ReadIn(k, files[i]), read[i]);
                bool result = false;
                EXPECT_EQ(Recovered(k, files[i], &result), written[i]);
                EXPECT_EQ(result, recovered[i]);
                continue;
            }
            ExpectRowRefused(k, files[i], "identity-sequence", ENGINE_ERR_ENTRY_CHANGED);
        }
    }
}

}  // namespace
