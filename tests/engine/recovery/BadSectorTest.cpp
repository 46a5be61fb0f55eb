// A disk with unreadable sectors: every read of them fails with EIO (the
// failing-reads preload, tests/common/FailingReads.cpp), as a failing disk's
// do. Only what lies in those sectors may be lost: one FILE record of the
// table in both NTFS scans, and on FAT32 nothing while the other FAT gives
// the sector's entries (a bad sector of the second FAT costs nothing but its
// comparison), the entries of that sector alone where both FATs fail. The
// volumes are those of other builders: ntfs-scan/many.img (about 10,000
// records of 1 KiB in 4 KiB clusters), fatdata/c512.img and c4k.img and their
// damaged copies.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Engine.h"
#include "DataRun.h"
#include "Fat32Volume.h"
#include "MftRecord.h"
#include "NtfsAttribute.h"
#include "Fixtures.h"
#include "NtfsVolume.h"
#include "RecoverSupport.h"
#include "ScanTable.h"
#include "ScanTableLines.h"

using namespace recovertest;

namespace {

constexpr char kNtfsDrive = 'V';  // ntfs-scan/many.img
constexpr uint32_t kSector = 512;

// Makes the given byte ranges of an image fail from now on (none: a sound disk).
class FailingSectors {
public:
    // A zone of `length` bytes from `offset`.
    FailingSectors(const std::string& image, uint64_t offset, uint64_t length) {
        setenv("YOL_FAIL_READS",
               (fixtures::Path(image) + ":" + std::to_string(offset) + "+" + std::to_string(length)).c_str(), 1);
    }
    FailingSectors(const std::string& image, const std::vector<uint64_t>& offsets) {
        std::string spec = fixtures::Path(image) + ":";
        for (size_t i = 0; i < offsets.size(); ++i)
            spec += (i ? "," : "") + std::to_string(offsets[i]) + "+" + std::to_string(kSector);
        setenv("YOL_FAIL_READS", spec.c_str(), 1);
    }
    ~FailingSectors() { unsetenv("YOL_FAIL_READS"); }
};

// The reads the preload has failed so far (its yol_failed_reads).
uint64_t FailedReads() {
    using Count = unsigned long long (*)();
    static const Count count = reinterpret_cast<Count>(dlsym(RTLD_DEFAULT, "yol_failed_reads"));
    return count ? count() : 0;
}

// The preload itself: a read fails when it meets the range at all, wherever
// it begins; one that ends where the range begins, or begins where it ends,
// is read. Through pread and through read at the file's position alike.
TEST(FailingReads, AReadFailsWhereItMeetsARange) {
    const std::string path = testing::TempDir() + "failing-reads.bin";
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        const std::vector<char> bytes(4 << 20, 'x');
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ASSERT_NE(dlsym(RTLD_DEFAULT, "yol_failed_reads"), nullptr) << "the test runs over the preload";
    setenv("YOL_FAIL_READS", (path + ":1048576+1048576").c_str(), 1);
    struct Case {
        const char* what;
        uint64_t offset;
        uint32_t length;
        bool fails;
    } cases[] = {
        {"before, ending where it begins", 1047552, 1024, false},
        {"across its beginning", 1048064, 1024, true},
        {"at its beginning", 1048576, 512, true},
        {"inside, a sector in", 1049088, 512, true},
        {"inside, at its middle", 1572864, 4096, true},
        {"its last byte", 2097151, 1, true},
        {"across its end", 2096640, 1024, true},
        {"after, beginning where it ends", 2097152, 512, false},
        {"around it", 0, 4 << 20, true},
        {"far after", 3 << 20, 65536, false},
    };
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::vector<char> buffer(4 << 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t before = FailedReads();
        const ssize_t got = pread(fd, buffer.data(), c.length, static_cast<off_t>(c.offset));
        EXPECT_EQ(got < 0, c.fails) << "pread";
        if (got < 0) {
            EXPECT_EQ(errno, EIO);
        }
        ASSERT_EQ(lseek(fd, static_cast<off_t>(c.offset), SEEK_SET), static_cast<off_t>(c.offset));
        EXPECT_EQ(read(fd, buffer.data(), c.length) < 0, c.fails) << "read";
        EXPECT_EQ(FailedReads() - before, c.fails ? 2u : 0u) << "failed reads counted";
    }
    close(fd);
    unsetenv("YOL_FAIL_READS");
    std::remove(path.c_str());
}

void IgnoreStart(uint32_t, uint32_t, uint32_t, void*) {}
void IgnoreDone(void*) {}
bool Step(uint32_t, uint32_t, void*) { return true; }

// The drive's table as text, one line per row: what a scan listed and where.
std::multiset<std::string> Rows(char drive) {
    return scantable::Lines(drive, "record,id,pid,fn,size,isDeleted,isDir,firSector,path");
}

std::multiset<std::string> NtfsScan(bool deep) {
    EXPECT_TRUE(ScanNtfsVolume(kNtfsDrive, IgnoreStart, Step, IgnoreDone, nullptr, deep));
    return Rows(kNtfsDrive);
}

std::multiset<std::string> Minus(const std::multiset<std::string>& a, const std::multiset<std::string>& b) {
    std::multiset<std::string> out = a;
    for (const std::string& line : b) {
        auto it = out.find(line);
        if (it != out.end()) out.erase(it);
    }
    return out;
}

// The rows of a table whose record (the first field) is `record`.
std::multiset<std::string> RowsAt(const std::multiset<std::string>& rows, uint64_t record) {
    std::multiset<std::string> out;
    for (const std::string& line : rows)
        if (line.compare(0, line.find('|'), std::to_string(record)) == 0) out.insert(line);
    return out;
}

// The first sector of record 5000 of the table fails: its record alone is
// lost to both scans, every other row stays as the sound disk lists it, and
// the records beside it in the same cache unit are still recovered.
TEST(BadSectors, AnNtfsTableSectorCostsItsRecordAloneInBothScans) {
    CNtfsVolume* volume = GetNtfsVolume(kNtfsDrive, true);
    ASSERT_NE(volume, nullptr);
    const CNtfsBootSector& g = volume->BootSector();
    ASSERT_EQ(g.recordSize, 1024u);
    ASSERT_GT(g.clusterSize, g.recordSize) << "several records per cluster, as the deep scan reads them";
    const uint64_t position = volume->RecordPosition(5000);
    ASSERT_NE(position, CNtfsVolume::kNoPosition);
    const uint64_t bad = position << g.recordShift;

    for (const bool deep : {false, true}) {
        SCOPED_TRACE(deep ? "deep scan" : "quick scan");
        const std::multiset<std::string> sound = NtfsScan(deep);
        ASSERT_GT(sound.size(), 9000u);
        const std::multiset<std::string> lost = RowsAt(sound, position);
        ASSERT_EQ(lost.size(), 1u) << "record 5000 is one row of the sound scan";
        std::multiset<std::string> damaged;
        {
            const FailingSectors failing("ntfs-scan/many.img", {bad});
            damaged = NtfsScan(deep);
        }
        EXPECT_EQ(Minus(sound, damaged), lost) << "rows lost besides record 5000's";
        EXPECT_TRUE(Minus(damaged, sound).empty()) << "rows changed or added";
    }

    // Recovery reads each record again: its neighbours in the unit come out,
    // the lost one's row is gone with it.
    const std::multiset<std::string> listed = NtfsScan(false);
    const FailingSectors failing("ntfs-scan/many.img", {bad});
    const std::wstring out = OutputFolder("bad-sector-ntfs");
    int recovered = 0;
    for (uint64_t number = 4990; number <= 5010; ++number) {
        if (number == 5000) continue;
        const uint64_t record = volume->RecordPosition(number);
        ASSERT_EQ(RowsAt(listed, record).size(), 1u) << "record " << number;
        SetLastErrorCode(0);
        const Recording r = Recover(record, out, Recording(), true, kNtfsDrive, true);
        EXPECT_TRUE(r.result) << "record " << number << ", error " << GetEngineError();
        recovered += r.result;
    }
    EXPECT_EQ(recovered, 20);

    // The record in the bad sector, asked for by itself: its lone read fails
    // and the read again through the cache fails it too; nothing is written.
    const uint64_t lostRecord = volume->RecordPosition(5000);
    ASSERT_EQ(RowsAt(listed, lostRecord).size(), 1u) << "record 5000";
    SetLastErrorCode(0);
    const Recording r = Recover(lostRecord, out, Recording(), true, kNtfsDrive, true);
    EXPECT_FALSE(r.result);
    EXPECT_EQ(GetEngineError(), static_cast<uint32_t>(ENGINE_ERR_READ_RECORD));
    EXPECT_EQ(r.files, 0);
}

// One FAT32 volume of the fatdata builder: its letter and the files its
// manifest holds.
struct FatVolume {
    const char* image;  // under fatdata/
    char drive;
};
constexpr FatVolume kFatVolumes[] = {{"c512.img", 'D'}, {"c4k.img", 'J'}};

struct LiveFile {
    std::string name;  // as the scan lists it
    std::string sha256;
    uint64_t record = 0, firstSector = 0;
};

std::vector<LiveFile> LiveFiles(const FatVolume& v) {
    const fixtures::Table t = fixtures::ReadTable("fatdata/manifest.tsv");
    std::map<std::string, size_t> at;
    for (size_t i = 0; i < t.columns.size(); ++i) at[t.columns[i]] = i;
    std::map<std::string, std::string> sha;
    for (const auto& row : t.rows)
        if (row[at["image"]] == v.image && row[at["deleted"]] == "0") sha[row[at["name"]]] = row[at["sha256"]];
    std::vector<LiveFile> files;
    CScanTable table(v.drive);
    CSqliteQuery q = table.Database().ExecQuery(
        table.Sql("select fn,record,firSector from [%c] where isDir=0 and isDeleted=0"));
    for (; !q.Eof(); q.NextRow()) {
        LiveFile f;
        f.name = q.GetStringField(0);
        f.record = q.GetUInt64Field(1);
        f.firstSector = q.GetUInt64Field(2);
        const auto it = sha.find(f.name);
        if (it == sha.end()) continue;
        f.sha256 = it->second;
        files.push_back(f);
    }
    return files;
}

// The clusters of a chain from its first, read from the first FAT of the image.
std::vector<uint32_t> ChainFrom(const std::string& path, const CFat32BootSector& boot, uint32_t cluster) {
    std::ifstream image(fixtures::Path(path), std::ios::binary);
    std::vector<uint32_t> chain;
    while (cluster >= 2 && cluster < 0x0FFFFFF8 && chain.size() < 100000) {
        chain.push_back(cluster);
        image.seekg(static_cast<std::streamoff>(boot.FatEntryOffset(cluster)));
        uint8_t b[4] = {};
        image.read(reinterpret_cast<char*>(b), 4);
        cluster = (uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24) & 0x0FFFFFFF;
    }
    return chain;
}

// The clusters of a live file's chain.
std::vector<uint32_t> Chain(const FatVolume& v, const CFat32BootSector& boot, uint64_t firstSector) {
    return ChainFrom(std::string("fatdata/") + v.image, boot,
                     uint32_t((firstSector - boot.firstDataSector) / boot.sectorsPerCluster + 2));
}

std::multiset<std::string> FatScan(char drive, bool deep = false) {
    if (deep)
        EXPECT_TRUE(ScanFat32Deep(drive, IgnoreStart, Step, IgnoreDone, nullptr));
    else
        EXPECT_TRUE(ScanFat32Quick(drive, [](const wchar_t*, void*) { return true; }, nullptr));
    return Rows(drive);
}

// The first cluster of a folder of the volume, from its row.
uint32_t FolderCluster(char drive, const char* name) {
    CScanTable table(drive);
    CSqliteQuery q = table.Database().ExecQuery(
        table.Sql(("select id from [%c] where isDir<>0 and isDeleted<>1 and fn='" + std::string(name) + "'").c_str()));
    return q.Eof() ? 0 : static_cast<uint32_t>(q.GetUInt64Field(0));
}

// Unreadable sectors of the FATs: one that a file's walk reads with its own
// entries though its chain has none there while another file's has, the one
// that holds the entry where the fragmented CHAIN/SOUND.BIN leaves its first
// piece, and the one with the entry of /PAD's first cluster (a folder of two
// clusters at 512 bytes). In the second FAT they cost nothing; in the first,
// mirrored, they are read from the second: both scans list every row of the
// sound disk and every live file comes out exact and sound. Only where the
// same sectors of both FATs fail are the entries lost: the files whose chains
// have an entry there are flagged damaged, the others stay exact.
TEST(BadSectors, AnUnreadableFatSectorIsReadFromTheOtherFat) {
    for (const FatVolume& v : kFatVolumes) {
        SCOPED_TRACE(v.image);
        CFat32Volume* volume = GetFat32Volume(v.drive, true);
        ASSERT_NE(volume, nullptr);
        const CFat32BootSector boot = volume->BootSector();
        ASSERT_EQ(boot.fatCount, 2u);
        ASSERT_TRUE(boot.fatsMirrored);
        const std::multiset<std::string> soundDeep = FatScan(v.drive, true);
        const std::multiset<std::string> sound = FatScan(v.drive);
        const std::vector<LiveFile> files = LiveFiles(v);
        ASSERT_GE(files.size(), 10u);
        std::map<uint64_t, std::vector<uint32_t>> chains;
        for (const LiveFile& f : files) chains[f.record] = Chain(v, boot, f.firstSector);

        const auto sectorOf = [&](uint32_t cluster) { return boot.FatEntryOffset(cluster) & ~uint64_t(kSector - 1); };
        std::set<uint64_t> bad;
        for (const LiveFile& f : files) {
            const uint64_t window = boot.FatEntryOffset(chains[f.record].front());
            for (uint64_t s = sectorOf(chains[f.record].front()); bad.empty() && s < window + boot.bytesPerCluster;
                 s += kSector) {
                bool own = false;
                for (uint32_t cluster : chains[f.record]) own = own || sectorOf(cluster) == s;
                for (const LiveFile& other : files)
                    for (uint32_t cluster : chains[other.record])
                        if (!own && sectorOf(cluster) == s) bad.insert(s);
            }
        }
        ASSERT_EQ(bad.size(), 1u) << "no sector a window reads beside a file's chain";
        const LiveFile* fragmented = nullptr;
        for (const LiveFile& f : files)
            if (f.name == "SOUND.BIN") fragmented = &f;
        ASSERT_NE(fragmented, nullptr);
        const std::vector<uint32_t>& pieces = chains[fragmented->record];
        ASSERT_EQ(pieces.size(), 14u);
        ASSERT_NE(pieces[4], pieces[3] + 1) << "SOUND.BIN is in two pieces";
        bad.insert(sectorOf(pieces[3]));
        const uint32_t pad = FolderCluster(v.drive, "PAD");
        ASSERT_GE(pad, 2u);
        bad.insert(sectorOf(pad));

        const auto touches = [&](const LiveFile& f) {
            for (uint32_t cluster : chains[f.record])
                if (bad.count(sectorOf(cluster))) return true;
            return false;
        };
        const uint64_t fatBytes = uint64_t(boot.sectorsPerFat) << boot.sectorShift;
        struct Case {
            const char* what;
            std::vector<uint64_t> fats;
        } cases[] = {{"second FAT", {1}}, {"first FAT", {0}}, {"both FATs", {0, 1}}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            std::vector<uint64_t> offsets;
            for (uint64_t fat : c.fats)
                for (uint64_t s : bad) offsets.push_back(s + fat * fatBytes);
            const FailingSectors failing(std::string("fatdata/") + v.image, offsets);
            const bool lost = c.fats.size() == 2;
            if (!lost) {
                EXPECT_EQ(FatScan(v.drive, true), soundDeep);
                EXPECT_EQ(FatScan(v.drive), sound);
            }
            const std::wstring out = OutputFolder(std::string("bad-fat-") + v.image + "-" + std::to_string(c.fats[0]) +
                                                  std::to_string(c.fats.size()));
            int flagged = 0;
            for (const LiveFile& f : files) {
                SCOPED_TRACE(f.name);
                SetLastErrorCode(0);
                const Recording r = Recover(f.record, out, Recording(), true, v.drive, false);
                const int error = GetEngineError();
                std::string bytes;
                ASSERT_EQ(r.announced.size(), 1u);
                ASSERT_TRUE(ReadOutput(r.announced[0], &bytes));
                if (lost && touches(f)) {
                    ++flagged;
                    EXPECT_FALSE(r.result);
                    EXPECT_EQ(error, ENGINE_ERR_DAMAGED_DATA) << "an entry of its chain cannot be read";
                } else {
                    EXPECT_TRUE(r.result) << "error " << error;
                    EXPECT_EQ(error, 0);
                    EXPECT_EQ(Sha256Of(bytes), f.sha256);
                }
            }
            if (lost) {
                EXPECT_GE(flagged, 2);
            }
        }
    }
}

// fatscan.img's folder "big" (40 long names, 8 clusters of 512 bytes between
// its files' clusters): the sectors of the first FAT that hold its chain's
// entries are unreadable. Read from the second FAT, the chain leads both
// scans through every cluster of it; where both FATs fail, the quick scan
// loses what lies beyond its first cluster.
TEST(BadSectors, AFolderWhoseChainIsInAnUnreadableFatSectorIsReadWhole) {
    constexpr char kDrive = 'U';
    CFat32Volume* volume = GetFat32Volume(kDrive, true);
    ASSERT_NE(volume, nullptr);
    const CFat32BootSector boot = volume->BootSector();
    const std::multiset<std::string> soundDeep = FatScan(kDrive, true);
    const std::multiset<std::string> sound = FatScan(kDrive);
    const std::vector<uint32_t> chain = ChainFrom("fatscan.img", boot, FolderCluster(kDrive, "big"));
    ASSERT_GE(chain.size(), 4u);
    std::set<uint64_t> sectors;
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        sectors.insert(boot.FatEntryOffset(chain[i]) & ~uint64_t(kSector - 1));
    const uint64_t fatBytes = uint64_t(boot.sectorsPerFat) << boot.sectorShift;
    std::vector<uint64_t> first(sectors.begin(), sectors.end()), both = first;
    for (uint64_t s : sectors) both.push_back(s + fatBytes);
    {
        const FailingSectors failing("fatscan.img", first);
        EXPECT_EQ(FatScan(kDrive, true), soundDeep);
        EXPECT_EQ(FatScan(kDrive), sound);
    }
    const FailingSectors failing("fatscan.img", both);
    EXPECT_GE(Minus(sound, FatScan(kDrive)).size(), 30u) << "the folder's later clusters are lost";
}

// The damaged copies' MIRROR.BIN: its chain whole in the first FAT, one entry
// of it an end mark in the second. A bad sector of the second FAT that its
// walk reads with its entries, though none of them lies there, leaves the
// comparison of the others: the file is still flagged.
TEST(BadSectors, ABadSectorOfTheSecondFatSparesTheComparisonOfTheOtherEntries) {
    constexpr FatVolume kDamaged[] = {{"c512-damaged.img", 'E'}, {"c4k-damaged.img", 'K'}};
    int checked = 0;
    for (const FatVolume& v : kDamaged) {
        SCOPED_TRACE(v.image);
        CFat32Volume* volume = GetFat32Volume(v.drive, true);
        ASSERT_NE(volume, nullptr);
        const CFat32BootSector boot = volume->BootSector();
        FatScan(v.drive);
        CScanTable table(v.drive);
        CSqliteQuery q = table.Database().ExecQuery(
            table.Sql("select record,firSector from [%c] where fn='MIRROR.BIN' and isDeleted=0"));
        ASSERT_FALSE(q.Eof());
        const uint64_t record = q.GetUInt64Field(0);
        const std::vector<uint32_t> chain = Chain(v, boot, q.GetUInt64Field(1));
        ASSERT_GE(chain.size(), 14u);
        const uint64_t window = boot.FatEntryOffset(chain.front());
        const uint64_t last = boot.FatEntryOffset(chain.back()) & ~uint64_t(kSector - 1);
        // The chain's entries lie in [window, last + a sector): the next sector
        // is read with them when the window reaches it.
        const uint64_t bad = last + kSector;
        if (bad >= window + boot.bytesPerCluster) continue;
        ++checked;
        const uint64_t fatBytes = uint64_t(boot.sectorsPerFat) << boot.sectorShift;
        const FailingSectors failing(std::string("fatdata/") + v.image, {bad + fatBytes});
        SetLastErrorCode(0);
        const Recording r = Recover(record, OutputFolder(std::string("bad-sector-mirror-") + v.image), Recording(),
                                    true, v.drive, false);
        EXPECT_FALSE(r.result);
        EXPECT_EQ(GetEngineError(), ENGINE_ERR_DAMAGED_DATA) << "the second FAT's other entries still count";
    }
    EXPECT_GE(checked, 1);
}

// 1 MiB of the table unreadable from record 5000 on: a quick scan tries each
// of its sectors once (and a few longer reads that meet them), the recovery
// of the records around it asks none of them again, and a new scan tries
// them again, once.
TEST(BadSectors, ABadZoneIsTriedOncePerScanNotAtEveryRequest) {
    CNtfsVolume* volume = GetNtfsVolume(kNtfsDrive, true);
    ASSERT_NE(volume, nullptr);
    const CNtfsBootSector& g = volume->BootSector();
    const uint64_t first = volume->RecordPosition(5000);
    ASSERT_NE(first, CNtfsVolume::kNoPosition);
    constexpr uint64_t kZone = 1 << 20;
    constexpr uint64_t kZoneSectors = kZone / kSector;
    const uint64_t zoneRecords = kZone >> g.recordShift;
    ASSERT_EQ(volume->RecordPosition(5000 + zoneRecords), first + zoneRecords) << "the zone lies in one run";
    const std::multiset<std::string> sound = NtfsScan(false);
    const FailingSectors failing("ntfs-scan/many.img", first << g.recordShift, kZone);
    for (const char* scan : {"first scan", "a new scan"}) {
        SCOPED_TRACE(scan);
        const uint64_t before = FailedReads();
        const std::multiset<std::string> damaged = NtfsScan(false);
        const uint64_t failed = FailedReads() - before;
        EXPECT_GE(failed, kZoneSectors) << "every sector of the zone is tried";
        EXPECT_LE(failed, kZoneSectors + 16) << "a sector of the zone tried more than once";
        EXPECT_EQ(Minus(sound, damaged).size(), zoneRecords) << "the rows of the zone alone are lost";
        EXPECT_TRUE(Minus(damaged, sound).empty());
    }
    // The records beside the zone, each recovered alone (the cache emptied
    // before each): the zone's sectors in their units are not asked again.
    const std::wstring out = OutputFolder("bad-zone-ntfs");
    const uint64_t before = FailedReads();
    int recovered = 0;
    for (uint64_t number : {4990u, 4995u, 4999u}) {
        SetLastErrorCode(0);
        const Recording r = Recover(volume->RecordPosition(number), out, Recording(), true, kNtfsDrive, true);
        EXPECT_TRUE(r.result) << "record " << number << ", error " << GetEngineError();
        recovered += r.result;
    }
    EXPECT_EQ(recovered, 3);
    EXPECT_EQ(FailedReads() - before, 0u) << "failed sectors read again by the recovery";
}

// One bad sector in the middle of a folder's first directory cluster (4 KiB
// clusters, 16 slots a sector): both scans lose the 16 files whose entries
// lie in it, and list every other row as the sound disk does. Where the bad
// sector is the folder's first, the quick scan still walks the live folder.
TEST(BadSectors, ABadSectorOfADirectoryClusterCostsItsSixteenEntriesAlone) {
    constexpr char kDrive = 'W';  // badzone/folder.img
    CFat32Volume* volume = GetFat32Volume(kDrive, true);
    ASSERT_NE(volume, nullptr);
    ASSERT_EQ(volume->BootSector().bytesPerCluster, 4096u);
    for (const bool deep : {false, true}) {
        SCOPED_TRACE(deep ? "deep scan" : "quick scan");
        const auto scan = [&] {
            if (deep) {
                EXPECT_TRUE(ScanFat32Deep(kDrive, IgnoreStart, Step, IgnoreDone, nullptr));
            } else {
                EXPECT_TRUE(ScanFat32Quick(kDrive, [](const wchar_t*, void*) { return true; }, nullptr));
            }
            // Without the record, which counts the entries in the order the scan met them.
            std::multiset<std::string> rows;
            for (const std::string& line : Rows(kDrive)) rows.insert(line.substr(line.find('|') + 1));
            return rows;
        };
        const std::multiset<std::string> sound = scan();
        uint64_t folder = 0;
        {
            CScanTable table(kDrive);
            CSqliteQuery q = table.Database().ExecQuery(table.Sql("select id from [%c] where fn='D' and isDir=1"));
            ASSERT_FALSE(q.Eof());
            folder = q.GetUInt64Field(0);
        }
        ASSERT_GE(sound.size(), 200u);
        // Slots 48 to 63 of the folder's first cluster: files 46 to 61 (the
        // first two slots hold . and ..).
        const uint64_t bad = uint64_t(volume->BootSector().ClusterToOffset(static_cast<uint32_t>(folder))) + 3 * kSector;
        std::multiset<std::string> damaged;
        {
            const FailingSectors failing("badzone/folder.img", {bad});
            damaged = scan();
        }
        const std::multiset<std::string> lost = Minus(sound, damaged);
        EXPECT_EQ(lost.size(), 16u);
        if (!deep) {
            // The folder recovered after the scan, its directory read back
            // with the sector still failing: the 184 files it lists.
            const FailingSectors failing("badzone/folder.img", {bad});
            CScanTable table(kDrive);
            CSqliteQuery q = table.Database().ExecQuery(table.Sql("select record from [%c] where fn='D' and isDir=1"));
            ASSERT_FALSE(q.Eof());
            const Recording r = Recover(q.GetUInt64Field(0), OutputFolder("bad-sector-folder"), Recording(), true,
                                        kDrive, false);
            EXPECT_TRUE(r.result) << "error " << GetEngineError();
            EXPECT_EQ(r.files, 184);
        }
        const std::string inFolder = "|" + std::to_string(folder) + "|F";  // id|pid|name
        for (const std::string& line : lost) EXPECT_NE(line.find(inFolder), std::string::npos) << line;
        EXPECT_TRUE(Minus(damaged, sound).empty()) << "rows changed or added";
    }
}

// The first sector of a live folder's directory fails, with . and .. and 14
// files: at 4 KiB clusters a part of its first cluster, at 512 bytes all of
// it. Both scans still take it for the folder its entry says it is and read
// its later clusters, which the FAT leads to: only those 14 files are lost,
// and every other row is listed as the sound disk lists it.
TEST(BadSectors, ALiveFolderWhoseFirstDirectorySectorFailsKeepsItsOtherEntries) {
    const struct Case {
        const char* image;
        char drive;
        uint32_t clusterBytes;
    } cases[] = {{"badzone/folder.img", 'W', 4096}, {"badzone/folder-c512.img", 'X', 512}};
    for (const Case& c : cases) {
        CFat32Volume* volume = GetFat32Volume(c.drive, true);
        ASSERT_NE(volume, nullptr);
        ASSERT_EQ(volume->BootSector().bytesPerCluster, c.clusterBytes);
        for (const bool deep : {false, true}) {
            SCOPED_TRACE(std::string(c.image) + (deep ? " deep scan" : " quick scan"));
            // Without the record, which counts the entries in the order the scan met them.
            const auto scan = [&] {
                std::multiset<std::string> rows;
                for (const std::string& line : FatScan(c.drive, deep)) rows.insert(line.substr(line.find('|') + 1));
                return rows;
            };
            const std::multiset<std::string> sound = scan();
            ASSERT_GE(sound.size(), 200u);
            const uint32_t folder = FolderCluster(c.drive, "D");
            ASSERT_NE(folder, 0u);
            std::multiset<std::string> damaged;
            {
                const FailingSectors failing(c.image, {uint64_t(volume->BootSector().ClusterToOffset(folder))});
                damaged = scan();
            }
            const std::multiset<std::string> lost = Minus(sound, damaged);
            EXPECT_EQ(lost.size(), 14u);
            const std::string inFolder = "|" + std::to_string(folder) + "|F";  // id|pid|name
            for (const std::string& line : lost) EXPECT_NE(line.find(inFolder), std::string::npos) << line;
            EXPECT_TRUE(Minus(damaged, sound).empty()) << "rows changed or added";
        }
    }
}

// A deleted file whose clusters a later file took, the sector of the bitmap
// that holds their bits unreadable: nothing shows the clusters free, so the
// file is flagged, and so is the one deleted later whose bits lie there too;
// the live file is exact. A bad sector of the same bitmap cluster that holds
// none of their bits (the bitmap is read by sector where its cluster fails)
// costs no flag: the file deleted later, whose clusters are free, is exact.
TEST(BadSectors, ADeletedFileWhoseBitmapBitsCannotBeReadIsFlagged) {
    constexpr char kDrive = 'Y';  // ntfs-reuse/reuse.img
    CNtfsVolume* volume = GetNtfsVolume(kDrive, true);
    ASSERT_NE(volume, nullptr);
    ASSERT_TRUE(ScanNtfsVolume(kDrive, IgnoreStart, Step, IgnoreDone, nullptr, false));
    const auto recordOf = [&](const char* name) {
        CScanTable table(kDrive);
        CSqliteQuery q = table.Database().ExecQuery(table.Sql("select record from [%c] where fn=?"),
                                                    {SqlValue::Str(name)});
        return q.Eof() ? uint64_t(0) : q.GetUInt64Field(0);
    };
    // Where a record's data begins on the volume, in clusters.
    const auto firstCluster = [](CMftRecord* record) {
        const CNtfsAttribute* data = record ? record->attributes.Find(0x80) : nullptr;
        const ListNode* run = data && data->nonResident ? data->runs.HeadNode() : nullptr;
        return run ? static_cast<const DataRun*>(run->element)->lcn : uint64_t(0);
    };
    std::unique_ptr<CMftRecord> bitmap(volume->ReadRecordByNumber(6));
    std::unique_ptr<CMftRecord> old(volume->ReadRecord(recordOf("old.bin")));
    std::unique_ptr<CMftRecord> gone(volume->ReadRecord(recordOf("gone.bin")));
    const uint64_t bitmapAt = firstCluster(bitmap.get()) * volume->BootSector().clusterSize;
    const uint64_t oldCluster = firstCluster(old.get());
    ASSERT_NE(bitmapAt, 0u);
    ASSERT_NE(oldCluster, 0u);
    ASSERT_NE(firstCluster(gone.get()), 0u);
    const uint64_t bitsSector = (bitmapAt + oldCluster / 8) & ~uint64_t(kSector - 1);
    ASSERT_EQ(bitsSector, (bitmapAt + firstCluster(gone.get()) / 8) & ~uint64_t(kSector - 1));
    ASSERT_GT(volume->BootSector().clusterSize, 2 * kSector);
    struct Case {
        const char* name;
        uint64_t bad;
        int verdict;
    } cases[] = {
        {"old.bin", bitsSector, ENGINE_ERR_DAMAGED_DATA},
        {"gone.bin", bitsSector, ENGINE_ERR_DAMAGED_DATA},
        {"keep.bin", bitsSector, 0},
        {"old.bin", bitsSector + kSector, ENGINE_ERR_DAMAGED_DATA},
        {"gone.bin", bitsSector + kSector, 0},
        {"keep.bin", bitsSector + kSector, 0},
    };
    const std::wstring out = OutputFolder("bad-sector-bitmap");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.bad == bitsSector ? ", its bits unreadable" : ", another sector"));
        // A new scan forgets the sectors that failed before.
        ASSERT_TRUE(ScanNtfsVolume(kDrive, IgnoreStart, Step, IgnoreDone, nullptr, false));
        const FailingSectors failing("ntfs-reuse/reuse.img", {c.bad});
        const uint64_t record = recordOf(c.name);
        ASSERT_NE(record, 0u);
        SetLastErrorCode(0);
        const Recording r = Recover(record, out, Recording(), true, kDrive, true);
        EXPECT_EQ(GetEngineError(), static_cast<uint32_t>(c.verdict));
        EXPECT_EQ(r.result, c.verdict == 0);
    }
}

// One bad sector inside a file's cluster of 4 KiB: the file comes out
// flagged, with zeros for that sector's 512 bytes alone.
TEST(BadSectors, ABadSectorOfFileDataCostsItsOwnBytes) {
    constexpr char kDrive = 'Y';  // ntfs-reuse/reuse.img
    CNtfsVolume* volume = GetNtfsVolume(kDrive, true);
    ASSERT_NE(volume, nullptr);
    ASSERT_EQ(volume->BootSector().clusterSize, 4096u);
    ASSERT_TRUE(ScanNtfsVolume(kDrive, IgnoreStart, Step, IgnoreDone, nullptr, false));
    uint64_t record = 0;
    {
        CScanTable table(kDrive);
        CSqliteQuery q = table.Database().ExecQuery(table.Sql("select record from [%c] where fn='keep.bin'"));
        ASSERT_FALSE(q.Eof());
        record = q.GetUInt64Field(0);
    }
    std::unique_ptr<CMftRecord> keep(volume->ReadRecord(record));
    const CNtfsAttribute* data = keep ? keep->attributes.Find(0x80) : nullptr;
    ASSERT_TRUE(data && data->nonResident && data->runs.HeadNode());
    const uint64_t lcn = static_cast<const DataRun*>(data->runs.HeadNode()->element)->lcn;
    const auto recover = [&](const char* folder, std::string* bytes) {
        SetLastErrorCode(0);
        const Recording r = Recover(record, OutputFolder(folder), Recording(), true, kDrive, true);
        EXPECT_EQ(r.announced.size(), 1u);
        if (r.announced.size() == 1) {
            EXPECT_TRUE(ReadOutput(r.announced[0], bytes));
        }
        return GetEngineError();
    };
    std::string sound, damaged;
    EXPECT_EQ(recover("bad-sector-data-sound", &sound), 0);
    ASSERT_EQ(sound.size(), 20u * 1024);
    // The second sector of its second cluster.
    const uint64_t inFile = 4096 + kSector;
    {
        const FailingSectors failing("ntfs-reuse/reuse.img", {lcn * 4096 + inFile});
        EXPECT_EQ(recover("bad-sector-data-damaged", &damaged), ENGINE_ERR_DAMAGED_DATA);
    }
    ASSERT_EQ(damaged.size(), sound.size());
    size_t differing = 0, zeros = 0;
    for (size_t i = 0; i < sound.size(); ++i) {
        const bool inSector = i >= inFile && i < inFile + kSector;
        if (inSector) zeros += damaged[i] == 0;
        else differing += damaged[i] != sound[i];
    }
    EXPECT_EQ(differing, 0u) << "bytes outside the bad sector lost";
    EXPECT_EQ(zeros, size_t(kSector));
}

// Files of ntfs-unread/unread.img whose data a failing disk takes away
// whole, or in part, while their map still gives them a size: sparse.bin (a
// hole, one cluster of data, a hole) and packed/one.txt (one compressed unit
// stored in two clusters). Each is first recovered sound into a folder, then
// again over that copy ("replace") with sectors of its data failing. Nothing
// of it readable (the data cluster of sparse.bin; the first stored sector of
// the unit, before which no chunk lies whole): lost (ENGINE_ERR_DATA_LOST),
// and the copy already there stays as it was. Some of it readable: replaced,
// flagged (ENGINE_ERR_DAMAGED_DATA), its first bytes (the hole; the first
// chunk) those of the sound file.
TEST(BadSectors, AFileNothingOfWhichCanBeReadIsLostAndTheCopyThereStays) {
    constexpr char kDrive = 'N';  // ntfs-unread/unread.img
    const std::string image = "ntfs-unread/unread.img";
    CNtfsVolume* volume = GetNtfsVolume(kDrive, true);
    ASSERT_NE(volume, nullptr);
    ASSERT_EQ(volume->BootSector().clusterSize, 4096u);
    const fixtures::Table truth = fixtures::ReadTable("ntfs-unread/unread.tsv");
    const struct Case {
        const char* path;
        const char* name;
        uint64_t failFrom;  // from the first cluster the file's map places
        uint64_t failLength;
        int verdict;
    } cases[] = {
        {"sparse.bin", "sparse.bin", 0, 4096, ENGINE_ERR_DATA_LOST},
        {"sparse.bin", "sparse.bin", 0, kSector, ENGINE_ERR_DAMAGED_DATA},
        {"packed/one.txt", "one.txt", 0, kSector, ENGINE_ERR_DATA_LOST},
        {"packed/one.txt", "one.txt", 4096 + 3 * kSector, kSector, ENGINE_ERR_DAMAGED_DATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " failing " + std::to_string(c.failLength) + " bytes at +" +
                     std::to_string(c.failFrom));
        ASSERT_TRUE(ScanNtfsVolume(kDrive, IgnoreStart, Step, IgnoreDone, nullptr, false));
        uint64_t record = 0;
        {
            CScanTable table(kDrive);
            CSqliteQuery q = table.Database().ExecQuery(table.Sql("select record from [%c] where fn=?"),
                                                        {SqlValue::Str(c.name)});
            ASSERT_FALSE(q.Eof());
            record = q.GetUInt64Field(0);
        }
        std::unique_ptr<CMftRecord> file(volume->ReadRecord(record));
        const CNtfsAttribute* data = file ? file->attributes.Find(0x80) : nullptr;
        ASSERT_TRUE(data && data->nonResident);
        uint64_t lcn = 0;
        for (ListNode* n = data->runs.HeadNode(); n && lcn == 0; n = n->next)
            if (!static_cast<const DataRun*>(n->element)->sparse) lcn = static_cast<const DataRun*>(n->element)->lcn;
        ASSERT_NE(lcn, 0u);
        const std::string sha = truth.Find("path", c.path, "sha256");
        ASSERT_FALSE(sha.empty());

        const std::wstring out = OutputFolder("bad-sector-unread");
        SetLastErrorCode(0);
        const Recording first = Recover(record, out, Recording(), true, kDrive, true);
        ASSERT_EQ(GetEngineError(), 0);
        ASSERT_EQ(first.announced.size(), 1u);
        std::string sound;
        ASSERT_TRUE(ReadOutput(first.announced[0], &sound));
        ASSERT_EQ(Sha256Of(sound), sha);

        Recording again;
        again.existsAnswer = 0;  // replace
        {
            const FailingSectors failing(image, lcn * 4096 + c.failFrom, c.failLength);
            SetLastErrorCode(0);
            again = Recover(record, out, again, true, kDrive, true);
            EXPECT_EQ(GetEngineError(), c.verdict);
        }
        EXPECT_FALSE(again.result);
        std::string now;
        ASSERT_TRUE(ReadOutput(first.announced[0], &now));
        if (c.verdict == ENGINE_ERR_DATA_LOST) {
            EXPECT_EQ(Sha256Of(now), sha) << "the copy there was touched";
        } else {
            ASSERT_EQ(now.size(), sound.size());
            EXPECT_NE(now, sound);
            EXPECT_EQ(now.substr(0, 4096), sound.substr(0, 4096));
        }
    }
}

}  // namespace

namespace {

// A file of ntfs-lost/zone.img (32 MiB, 4 KiB clusters): big.bin of 3 MiB in
// one run, one.bin of one cluster.
struct ZoneFile {
    uint64_t number = 0, first = 0, size = 0;
};

ZoneFile ZoneFileOf(const std::string& path) {
    const fixtures::Table t = fixtures::ReadTable("ntfs-lost/zone.tsv");
    ZoneFile f;
    f.number = std::stoull(t.Find("path", path, "record"));
    f.first = std::stoull(t.Find("path", path, "first"));
    f.size = std::stoull(t.Find("path", path, "size"));
    return f;
}

// `length` bytes of an image at `offset`, as the tool wrote them.
std::string ImageBytes(const std::string& image, uint64_t offset, size_t length) {
    std::ifstream in(fixtures::Path(image), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::string bytes(length, '\0');
    in.read(&bytes[0], static_cast<std::streamsize>(length));
    return in ? bytes : std::string();
}

// What a recovery of a file left at `path`, where the file's bytes [lostFrom,
// lostTo) could not be read: with ENGINE_ERR_DATA_LOST no file at all, else the
// file at its full size, exact outside that range. *zeros counts the zero
// bytes inside it.
void ExpectZoneOutput(const std::wstring& path, int verdict, const std::string& truth, uint64_t lostFrom,
                      uint64_t lostTo, uint64_t* zeros) {
    *zeros = 0;
    std::string bytes;
    const bool written = ReadOutput(path, &bytes);
    if (verdict == ENGINE_ERR_DATA_LOST) {
        EXPECT_FALSE(written) << "a file of " << bytes.size() << " bytes written";
        return;
    }
    ASSERT_TRUE(written);
    ASSERT_EQ(bytes.size(), truth.size());
    size_t differing = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i >= lostFrom && i < lostTo)
            *zeros += bytes[i] == 0;
        else
            differing += bytes[i] != truth[i];
    }
    EXPECT_EQ(differing, 0u) << "bytes outside the unreadable range";
}

}  // namespace

// Unreadable ranges of NTFS file data (4 KiB clusters): a failed read is
// read again sector by sector, so a lone bad sector costs its 512 bytes and
// three failed reads (the chunk's, its cluster's and its own), and a solid
// zone about two failed reads a cluster, not one per sector. The bytes
// outside the unreadable ranges are exact; a file some of whose bytes were
// read is written at its size, flagged; a file none of whose bytes could be
// read is not written (ENGINE_ERR_DATA_LOST).
TEST(BadSectors, AnUnreadableZoneOfFileDataCostsItsOwnBytesAndAboutTwoFailedReadsACluster) {
    constexpr char kDrive = 'Z';  // ntfs-lost/zone.img
    const std::string image = "ntfs-lost/zone.img";
    ASSERT_TRUE(ScanNtfsVolume(kDrive, IgnoreStart, Step, IgnoreDone, nullptr, false));
    CNtfsVolume* volume = GetNtfsVolume(kDrive, true);
    ASSERT_NE(volume, nullptr);
    ASSERT_EQ(volume->BootSector().clusterSize, 4096u);
    const ZoneFile big = ZoneFileOf("big.bin"), one = ZoneFileOf("one.bin");
    ASSERT_EQ(big.size, 3u << 20);
    ASSERT_EQ(one.size, 4096u);
    constexpr uint64_t kZone = 2 << 20;
    constexpr uint64_t kZoneClusters = kZone / 4096;
    struct Case {
        const char* what;
        const ZoneFile* file;
        uint64_t offset, length;  // of the unreadable range, in the file
        int verdict;
        uint64_t mostFailedReads;
    } cases[] = {
        // Not on a 512 KiB boundary: the zone begins and ends inside reads.
        {"a solid zone of 2 MiB", &big, (512 << 10) + 3 * 4096, kZone, ENGINE_ERR_DAMAGED_DATA,
         2 * kZoneClusters + 64},
        {"one sector", &big, 5 * 4096 + 3 * kSector, kSector, ENGINE_ERR_DAMAGED_DATA, 3},
        {"every sector of a one-cluster file", &one, 0, 4096, ENGINE_ERR_DATA_LOST, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t at = c.file->first * 4096;
        // Read before the sectors fail: the preload fails the test's reads too.
        const std::string truth = ImageBytes(image, at, static_cast<size_t>(c.file->size));
        ASSERT_EQ(truth.size(), c.file->size);
        // A new scan forgets the sectors that failed before: each case is a disk of its own.
        ASSERT_TRUE(ScanNtfsVolume(kDrive, IgnoreStart, Step, IgnoreDone, nullptr, false));
        const FailingSectors failing(image, at + c.offset, c.length);
        // The cache holds nothing of the file's data: each case reads its own.
        volume->TrimCache(0);
        const uint64_t before = FailedReads();
        SetLastErrorCode(0);
        const Recording r =
            Recover(volume->RecordPosition(c.file->number), OutputFolder("bad-zone-data"), Recording(), true, kDrive, true);
        const uint64_t failed = FailedReads() - before;
        EXPECT_FALSE(r.result);
        EXPECT_EQ(GetEngineError(), static_cast<uint32_t>(c.verdict));
        EXPECT_LE(failed, c.mostFailedReads) << "failed reads";
        ASSERT_EQ(r.announced.size(), 1u);
        uint64_t zeros = 0;
        ExpectZoneOutput(r.announced[0], c.verdict, truth, c.offset, c.offset + c.length, &zeros);
        if (c.verdict != ENGINE_ERR_DATA_LOST) {
            EXPECT_EQ(zeros, c.length);
        }
    }
}

// The same on FAT32 (fatcut/whole.img: 4 KiB clusters, F000.BIN .. F119.BIN
// of 3,000 + 97 i bytes one after the other): an unreadable zone from the
// first cluster of F030.BIN to 1 KiB into F034.BIN's second. F030.BIN to
// F033.BIN have no byte left: not written, ENGINE_ERR_DATA_LOST; F034.BIN
// keeps its bytes after the zone, flagged; F029.BIN and F035.BIN, on either
// side, are exact and sound. The reads that fail are a few a file and two a
// cluster, not one per sector.
TEST(BadSectors, AnUnreadableZoneOfFat32FilesCostsTheirOwnBytesAndAboutTwoFailedReadsACluster) {
    constexpr char kDrive = 'F';  // fatcut/whole.img
    const std::string image = "fatcut/whole.img";
    CFat32Volume* volume = GetFat32Volume(kDrive, true);
    ASSERT_NE(volume, nullptr);
    const CFat32BootSector boot = volume->BootSector();
    ASSERT_EQ(boot.bytesPerCluster, 4096u);
    ASSERT_TRUE(ScanFat32Quick(kDrive, [](const wchar_t*, void*) { return true; }, nullptr));
    struct Row {
        uint64_t record = 0, offset = 0, size = 0;
    };
    std::map<std::string, Row> rows;
    {
        CScanTable table(kDrive);
        CSqliteQuery q = table.Database().ExecQuery(
            table.Sql("select fn,record,firSector,size from [%c] where isDir=0 and isDeleted=0"));
        for (; !q.Eof(); q.NextRow())
            rows[q.GetStringField(0)] = {q.GetUInt64Field(1), q.GetUInt64Field(2) << boot.sectorShift,
                                         q.GetUInt64Field(3)};
    }
    for (const char* name : {"F029.BIN", "F030.BIN", "F034.BIN", "F035.BIN"}) ASSERT_EQ(rows.count(name), 1u) << name;
    const uint64_t zoneStart = rows["F030.BIN"].offset;
    const uint64_t zoneEnd = rows["F034.BIN"].offset + 4096 + 1024;
    ASSERT_GT(rows["F034.BIN"].size, 4096u + 1024u);
    std::map<std::string, std::string> truth;
    for (const auto& row : rows)
        truth[row.first] = ImageBytes(image, row.second.offset, static_cast<size_t>(row.second.size));
    struct Case {
        const char* name;
        int verdict;
    } cases[] = {
        {"F029.BIN", 0},
        {"F030.BIN", ENGINE_ERR_DATA_LOST},
        {"F031.BIN", ENGINE_ERR_DATA_LOST},
        {"F032.BIN", ENGINE_ERR_DATA_LOST},
        {"F033.BIN", ENGINE_ERR_DATA_LOST},
        {"F034.BIN", ENGINE_ERR_DAMAGED_DATA},
        {"F035.BIN", 0},
    };
    const FailingSectors failing(image, zoneStart, zoneEnd - zoneStart);
    const std::wstring out = OutputFolder("bad-zone-fat32");
    const uint64_t before = FailedReads();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Row& row = rows[c.name];
        SetLastErrorCode(0);
        const Recording r = Recover(row.record, out, Recording(), true, kDrive, false);
        EXPECT_EQ(r.result, c.verdict == 0);
        EXPECT_EQ(GetEngineError(), static_cast<uint32_t>(c.verdict));
        ASSERT_EQ(r.announced.size(), 1u);
        // The zone as it falls in the file (empty for a file after it).
        const uint64_t lostFrom = zoneStart > row.offset ? zoneStart - row.offset : 0;
        const uint64_t lostTo = zoneEnd > row.offset ? zoneEnd - row.offset : 0;
        uint64_t zeros = 0;
        ExpectZoneOutput(r.announced[0], c.verdict, truth[c.name], lostFrom, lostTo, &zeros);
        if (c.verdict != 0 && c.verdict != ENGINE_ERR_DATA_LOST) {
            EXPECT_EQ(zeros, zoneEnd - row.offset);
        }
    }
    const uint64_t zoneClusters = (zoneEnd - zoneStart + 4095) / 4096;
    EXPECT_LE(FailedReads() - before, 2 * zoneClusters + 4 * 5) << "failed reads";
}

namespace {

// One volume of tests/fixtures/make-badsector-volumes: its file, where its
// data begin on the image, and the volume's sector and cluster sizes, all
// from the manifest.
struct LayoutFile {
    std::string image;  // under badsector/
    char drive = 0;
    bool ntfs = false;
    std::string name, sha256;
    uint64_t record = 0, size = 0, offset = 0;
    uint32_t sector = 0, cluster = 0;
};

LayoutFile LayoutFileOf(const std::string& image, char drive, bool ntfs) {
    const fixtures::Table t = fixtures::ReadTable("badsector/manifest.tsv");
    LayoutFile f;
    f.image = "badsector/" + image;
    f.drive = drive;
    f.ntfs = ntfs;
    f.name = t.Find("image", image, "name");
    f.sha256 = t.Find("image", image, "sha256");
    f.record = std::stoull(t.Find("image", image, "record"));
    f.size = std::stoull(t.Find("image", image, "size"));
    f.offset = std::stoull(t.Find("image", image, "offset"));
    f.sector = static_cast<uint32_t>(std::stoul(t.Find("image", image, "sector")));
    f.cluster = static_cast<uint32_t>(std::stoul(t.Find("image", image, "cluster")));
    return f;
}

// Scans the file's volume afresh (which forgets the sectors that failed
// before, so that each case is a disk of its own) and gives the position
// the recovery asks for the file by.
uint64_t ScanForRecovery(const LayoutFile& f) {
    if (f.ntfs) {
        EXPECT_TRUE(ScanNtfsVolume(f.drive, IgnoreStart, Step, IgnoreDone, nullptr, false));
        CNtfsVolume* volume = GetNtfsVolume(f.drive, true);
        return volume ? volume->RecordPosition(f.record) : CNtfsVolume::kNoPosition;
    }
    EXPECT_TRUE(ScanFat32Quick(f.drive, [](const wchar_t*, void*) { return true; }, nullptr));
    CScanTable table(f.drive);
    CSqliteQuery q = table.Database().ExecQuery(table.Sql("select record from [%c] where fn=? and isDir=0"),
                                                {SqlValue::Str(f.name)});
    return q.Eof() ? CNtfsVolume::kNoPosition : q.GetUInt64Field(0);
}

// What one recovery of a file under failing reads gave: the file's bytes
// (empty when none was written), its verdict and the reads that failed.
struct Damaged {
    std::string bytes;
    int verdict = 0;
    uint64_t failedReads = 0;
};

// Recovers the file with the first `failing` bytes of each range unreadable.
Damaged RecoverUnder(const LayoutFile& f, const std::vector<std::pair<uint64_t, uint64_t>>& failing,
                     const std::string& folder) {
    Damaged d;
    const uint64_t record = ScanForRecovery(f);
    EXPECT_NE(record, CNtfsVolume::kNoPosition);
    std::string spec = fixtures::Path(f.image) + ":";
    for (size_t i = 0; i < failing.size(); ++i)
        spec += (i ? "," : "") + std::to_string(f.offset + failing[i].first) + "+" + std::to_string(failing[i].second);
    setenv("YOL_FAIL_READS", spec.c_str(), 1);
    // The cache holds nothing of the file's data: each case reads its own.
    if (f.ntfs) {
        if (CNtfsVolume* volume = GetNtfsVolume(f.drive, false)) volume->TrimCache(0);
    } else if (CFat32Volume* volume = GetFat32Volume(f.drive, false)) {
        volume->TrimCache(0);
    }
    const uint64_t before = FailedReads();
    SetLastErrorCode(0);
    const Recording r = Recover(record, OutputFolder(folder), Recording(), true, f.drive, f.ntfs);
    d.failedReads = FailedReads() - before;
    unsetenv("YOL_FAIL_READS");
    d.verdict = static_cast<int>(GetEngineError());
    EXPECT_FALSE(r.result);
    EXPECT_EQ(r.announced.size(), 1u);
    if (r.announced.size() == 1 && !ReadOutput(r.announced[0], &d.bytes)) d.bytes.clear();
    return d;
}

// The file's bytes as the tool wrote them, read before any sector fails (the
// preload fails the test's own reads too) and checked against the manifest.
std::string LayoutTruth(const LayoutFile& f) {
    const std::string truth = ImageBytes(f.image, f.offset, static_cast<size_t>(f.size));
    EXPECT_EQ(Sha256Of(truth), f.sha256) << f.image;
    return truth;
}

// The bytes of 512-byte blocks that came out as zeros where the file has
// other bytes: what the recovery lost (the file's bytes are random, so no
// block of them is all zeros).
uint64_t ZeroedBytes(const std::string& bytes, const std::string& truth) {
    uint64_t zeroed = 0;
    for (size_t at = 0; at < bytes.size() && at < truth.size(); at += kSector) {
        const size_t n = std::min<size_t>(kSector, bytes.size() - at);
        if (bytes.find_first_not_of('\0', at) >= at + n && truth.find_first_not_of('\0', at) < at + n) zeroed += n;
    }
    return zeroed;
}

}  // namespace

// A failing disk's bad sectors lie scattered as often as together. Over a
// 3 MiB file in one piece, 64 KiB clusters, on NTFS and FAT32 of 512- and of
// 1,024-byte sectors: each layout costs the file the bytes of its bad sectors
// alone (whole sectors of the volume: where only the first 512 bytes of a
// 1,024-byte sector fail, the volume cannot give the rest of it either), and
// the reads that fail are about one a bad sector, or, in a solid zone, about
// two a cluster. Every byte outside the bad sectors is exact.
TEST(BadSectors, EachLayoutOfBadSectorsCostsTheirOwnBytesAndAboutOneFailedReadEach) {
    const LayoutFile files[] = {LayoutFileOf("ntfs-512.img", 'G', true), LayoutFileOf("ntfs-1024.img", 'H', true),
                                LayoutFileOf("fat-512.img", 'I', false), LayoutFileOf("fat-1024.img", 'L', false)};
    for (const LayoutFile& f : files) {
        SCOPED_TRACE(f.image);
        ASSERT_EQ(f.size, 3u << 20);
        ASSERT_EQ(f.cluster, 65536u);
        const std::string truth = LayoutTruth(f);
        ASSERT_EQ(truth.size(), f.size);
        const uint64_t sectors = f.size / f.sector, perCluster = f.cluster / f.sector;
        const uint64_t mib = (1 << 20) / f.sector;
        // Bad sectors by their number in the file.
        std::vector<uint64_t> lone = {5 * perCluster + 3};
        std::vector<uint64_t> pairs = {2 * perCluster + 7,
                                       2 * perCluster + perCluster * 3 / 4,
                                       9 * perCluster + perCluster / 2 - 1,  // side by side
                                       9 * perCluster + perCluster / 2,
                                       20 * perCluster,  // a cluster's first and last
                                       20 * perCluster + perCluster - 1,
                                       33 * perCluster + perCluster / 4,
                                       33 * perCluster + perCluster / 4 + 2};
        std::vector<uint64_t> eighth;
        for (uint64_t s = mib + 3; s < 2 * mib; s += 8) eighth.push_back(s);
        std::set<uint64_t> drawn;
        std::mt19937 random(62);
        while (drawn.size() < 96) drawn.insert(random() % sectors);
        const std::vector<uint64_t> scattered(drawn.begin(), drawn.end());
        std::vector<uint64_t> solid;
        const uint64_t zoneFrom = ((512 << 10) + 3 * 4096) / f.sector;
        for (uint64_t s = zoneFrom; s < zoneFrom + 2 * mib; ++s) solid.push_back(s);
        const struct Layout {
            const char* what;
            const std::vector<uint64_t>& bad;
            uint64_t mostFailedReads;
        } layouts[] = {
            // The chunk's read, its cluster's and its own.
            {"a lone sector", lone, 3},
            {"two sectors in each of 4 clusters", pairs, 2 * pairs.size() + 64},
            {"every eighth sector of a MiB", eighth, 2 * eighth.size() + 64},
            {"96 sectors at random", scattered, 2 * scattered.size() + 64},
            {"a solid zone of 2 MiB", solid, 2 * (2 << 20) / f.cluster + 64},
        };
        for (const Layout& l : layouts) {
            SCOPED_TRACE(l.what);
            // The first 512 bytes of each bad sector fail, a solid zone whole.
            std::vector<std::pair<uint64_t, uint64_t>> failing;
            if (&l.bad == &solid)
                failing.emplace_back(solid.front() * f.sector, solid.size() * f.sector);
            else
                for (uint64_t s : l.bad) failing.emplace_back(s * f.sector, kSector);
            const Damaged d = RecoverUnder(f, failing, "bad-layout");
            EXPECT_EQ(d.verdict, ENGINE_ERR_DAMAGED_DATA);
            ASSERT_EQ(d.bytes.size(), truth.size());
            std::string expected = truth;
            for (uint64_t s : l.bad) expected.replace(s * f.sector, f.sector, f.sector, '\0');
            size_t differing = 0;
            for (size_t i = 0; i < expected.size(); ++i) differing += d.bytes[i] != expected[i];
            const uint64_t badBytes = l.bad.size() * f.sector, lost = ZeroedBytes(d.bytes, truth);
            EXPECT_EQ(differing, 0u) << "bytes other than the bad sectors' lost or changed (" << lost << " lost of "
                                     << badBytes << " bad)";
            EXPECT_LE(d.failedReads, l.mostFailedReads) << "failed reads for " << l.bad.size() << " bad sectors";
            std::printf("  %s, %s: %llu bytes lost (bad %llu), %llu failed reads (bad sectors %zu)\n",
                        f.image.c_str(), l.what, static_cast<unsigned long long>(lost),
                        static_cast<unsigned long long>(badBytes), static_cast<unsigned long long>(d.failedReads),
                        l.bad.size());
        }
    }
}

// NTFS of 1,024-byte sectors and 2 KiB clusters: tail.bin of 3,548 bytes, its
// second cluster 1,500 bytes of it, one and a half sectors. Where the first
// 512 bytes of that cluster fail, the sector they lie in is lost and nothing
// else; where the half sector at its end fails, the file's last 476 bytes.
// Either way the file comes out at its size, flagged.
TEST(BadSectors, ABadSectorInALastClusterOfOneAndAHalfSectorsCostsThatSector) {
    const LayoutFile f = LayoutFileOf("ntfs-1024-c2k.img", 'M', true);
    ASSERT_EQ(f.sector, 1024u);
    ASSERT_EQ(f.cluster, 2048u);
    ASSERT_EQ(f.size, 3548u);
    const std::string truth = LayoutTruth(f);
    ASSERT_EQ(truth.size(), f.size);
    const struct Case {
        const char* what;
        uint64_t failing;          // 512 bytes from here fail
        uint64_t lostFrom, lostTo;  // the file's bytes the volume cannot give
    } cases[] = {
        {"the first 512 bytes of the second cluster", 2048, 2048, 3072},
        {"the half sector at its end", 3072, 3072, 3548},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Damaged d = RecoverUnder(f, {{c.failing, kSector}}, "bad-tail");
        EXPECT_EQ(d.verdict, ENGINE_ERR_DAMAGED_DATA);
        ASSERT_EQ(d.bytes.size(), truth.size());
        std::string expected = truth;
        expected.replace(c.lostFrom, c.lostTo - c.lostFrom, c.lostTo - c.lostFrom, '\0');
        EXPECT_TRUE(d.bytes == expected) << "only [" << c.lostFrom << ", " << c.lostTo << ") lost";
        EXPECT_LE(d.failedReads, 4u);
    }
}
