// Table records whose second sector the disk cannot give (reads of it fail
// with EIO through the failing-reads preload, tests/common/FailingReads.cpp)
// while every byte they use lies in their first: both scans list them as the
// sound disk does, as they list a record whose second stride is torn.
//   V: ntfs-scan/many.img  4 KiB clusters: each record lies whole in a cluster
//   O: ntfs-map/odd.img    512-byte clusters: records that begin in one run
//                          and end in the next (their second half unreadable),
//                          and records whole in one run
//   T: ntfs-scan/tree.img  a folder of live and deleted files whose record the
//                          disk cannot give: its live entries stay live
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Engine.h"
#include "Fixtures.h"
#include "RecoverSupport.h"
#include "MftRecord.h"
#include "NtfsAttribute.h"
#include "NtfsVolume.h"
#include "RecordHeader.h"
#include "ScanTable.h"
#include "ScanTableLines.h"
#include "TableMap.h"

using namespace recovertest;

namespace {

constexpr uint32_t kSector = 512;

// Makes the given sectors of an image fail from now on.
class FailingSectors {
public:
    FailingSectors(const std::string& image, const std::vector<uint64_t>& offsets) {
        std::string spec = fixtures::Path(image) + ":";
        for (size_t i = 0; i < offsets.size(); ++i)
            spec += (i ? "," : "") + std::to_string(offsets[i]) + "+" + std::to_string(kSector);
        setenv("YOL_FAIL_READS", spec.c_str(), 1);
    }
    ~FailingSectors() { unsetenv("YOL_FAIL_READS"); }
};

void IgnoreStart(uint32_t, uint32_t, uint32_t, void*) {}
void IgnoreDone(void*) {}
bool Step(uint32_t, uint32_t, void*) { return true; }

// The drive's table, one line per row: what a scan listed and where.
std::multiset<std::string> Scan(char drive, bool deep) {
    EXPECT_TRUE(ScanNtfsVolume(drive, IgnoreStart, Step, IgnoreDone, nullptr, deep));
    return scantable::Lines(drive, "record,id,pid,fn,size,isDeleted,isDir,firSector,created,modified");
}

struct Volume {
    char drive;
    const char* image;
    bool straddling;  // records chosen among those that end in another run
};

// Where byte `streamByte` of the table's value lies on the volume (0: nowhere).
uint64_t VolumeByteOf(const TableRuns& runs, uint64_t streamByte) {
    for (const TableRun& r : runs)
        if (r.readable && streamByte >= r.streamByte && streamByte - r.streamByte < r.bytes)
            return r.volumeByte + (streamByte - r.streamByte);
    return 0;
}

// Up to `count` records of the table in use, with a name of their own, whose
// bytes in use lie in their first sector (and, when `straddling`, that end
// in another run): the byte offsets of their second sectors.
std::vector<uint64_t> SecondSectors(CNtfsVolume* volume, bool straddling, size_t count) {
    const CNtfsBootSector& g = volume->BootSector();
    std::unique_ptr<CMftRecord> table(volume->ReadRecord(volume->TableRecordPosition()));
    const TableRuns runs = TableRunsOf(table->attributes.Find(0x80), g);
    std::vector<uint64_t> sectors;
    std::vector<uint8_t> bytes(g.recordSize);
    for (uint64_t number = 64; number < volume->MftRecordCount() && sectors.size() < count; ++number) {
        CNtfsVolume::TableSpan span{};
        if (!volume->TableSpanAt(number, &span)) break;
        const bool split = span.kind == CNtfsVolume::SpanKind::kSplit;
        if (split != straddling || (!split && span.kind != CNtfsVolume::SpanKind::kWhole)) continue;
        if (!volume->CopyTableRecord(number, bytes.data())) continue;
        // 0x16: flags (in use), 0x18: bytes in use, 0x20: base record (8 bytes).
        if (!ntfsbytes::NamesRecordNumber(bytes.data()) || !(ntfsbytes::Le16(bytes.data() + 0x16) & 1) ||
            ntfsbytes::Le32(bytes.data() + 0x18) > kSector - 2 || ntfsbytes::Le64(bytes.data() + 0x20) != 0)
            continue;
        const uint64_t second = VolumeByteOf(runs, (number << g.recordShift) + kSector);
        // Straddling: its second half does not follow its first (no read of
        // the first half touches it).
        if (second == 0 || (straddling && second == span.offset + kSector)) continue;
        sectors.push_back(second);
    }
    return sectors;
}

// Both scans list the same rows, the records whose second sector fails
// among them, as on the sound disk.
TEST(NtfsScanUnreadable, ARecordWhoseUsedBytesAreReadableIsListed) {
    const Volume volumes[] = {{'V', "ntfs-scan/many.img", false},
                              {'O', "ntfs-map/odd.img", true},
                              {'O', "ntfs-map/odd.img", false}};
    for (const Volume& v : volumes) {
        SCOPED_TRACE(std::string(v.image) + (v.straddling ? ", straddling" : ", whole in a run"));
        CNtfsVolume* volume = GetNtfsVolume(v.drive, true);
        ASSERT_NE(volume, nullptr);
        const std::vector<uint64_t> bad = SecondSectors(volume, v.straddling, 3);
        ASSERT_EQ(bad.size(), 3u);
        for (const bool deep : {false, true}) {
            SCOPED_TRACE(deep ? "deep scan" : "quick scan");
            const std::multiset<std::string> sound = Scan(v.drive, deep);
            ASSERT_GT(sound.size(), 1500u);
            std::multiset<std::string> damaged;
            {
                const FailingSectors failing(v.image, bad);
                damaged = Scan(v.drive, deep);
            }
            EXPECT_EQ(damaged.size(), sound.size());
            EXPECT_TRUE(damaged == sound) << "rows lost or changed";
        }
    }
}

// The rows under a folder id, but empty files (which the lost-files folder
// does not gather): id, deleted mark.
std::map<uint64_t, int> Children(char drive, uint64_t pid) {
    std::map<uint64_t, int> rows;
    CScanTable table(drive);
    CSqliteQuery q = table.Database().ExecQuery(table.Sql(
        ("select id,isDeleted from [%c] where (size>0 or isDir<>0) and pid=" + std::to_string(pid)).c_str()));
    for (; !q.Eof(); q.NextRow()) rows[uint64_t(q.GetInt64Field(0))] = int(q.GetInt64Field(1));
    return rows;
}

int64_t Number(char drive, const std::string& select) {
    CScanTable table(drive);
    return table.Database().ExecScalar(table.Sql(select.c_str()));
}

// A folder whose record's first sector the disk cannot give: both scans
// gather its entries in the lost-files folder, each as its own record says
// (the live ones live, the deleted ones deleted); and a live one is recovered
// from there as from its folder on the sound disk.
TEST(NtfsScanUnreadable, LiveEntriesOfAnUnreadableFolderStayLive) {
    const char drive = 'T';
    const char* image = "ntfs-scan/tree.img";
    for (const bool deep : {false, true}) {
        SCOPED_TRACE(deep ? "deep scan" : "quick scan");
        ASSERT_TRUE(ScanNtfsVolume(drive, IgnoreStart, Step, IgnoreDone, nullptr, deep));
        // A folder (not the root) holding live and deleted files.
        const int64_t folder = Number(drive,
                                      "select pid from [%c] where isDir=0 and size>0 and pid<>5 group by pid "
                                      "having sum(isDeleted=0)>0 and sum(isDeleted<>0)>0 limit 1");
        const uint64_t position = uint64_t(Number(drive, "select record from [%c] where id=" + std::to_string(folder)));
        const std::map<uint64_t, int> sound = Children(drive, uint64_t(folder));
        uint64_t liveId = 0;
        size_t live = 0;
        for (const auto& child : sound)
            if (child.second == 0) ++live, liveId = child.first;
        ASSERT_GT(live, 0u);
        ASSERT_LT(live, sound.size());
        const uint64_t record = uint64_t(Number(drive, "select record from [%c] where id=" + std::to_string(liveId)));
        const std::string tag = deep ? "deep" : "quick";
        const std::wstring soundOut = OutputFolder("unreadable-folder-sound-" + tag);
        EXPECT_TRUE(Recover(record, soundOut, Recording(), true, drive, true).result);
        const std::map<std::string, std::string> soundFiles = FilesBelow(soundOut);
        ASSERT_EQ(soundFiles.size(), 1u);
        ASSERT_FALSE(soundFiles.begin()->second.empty());

        CNtfsVolume* volume = GetNtfsVolume(drive, true);
        ASSERT_NE(volume, nullptr);
        uint64_t offset = 0;
        ASSERT_TRUE(RecordOffsetOfPosition(position, volume->BootSector().recordShift, &offset));
        const FailingSectors failing(image, {offset});
        ASSERT_TRUE(ScanNtfsVolume(drive, IgnoreStart, Step, IgnoreDone, nullptr, deep));
        EXPECT_EQ(Number(drive, "select count(*) from [%c] where id=" + std::to_string(folder)), 0);
        const int64_t lost = Number(drive, "select id from [%c] where pid=5 and attributes=268435472");
        const std::map<uint64_t, int> gathered = Children(drive, uint64_t(lost));
        size_t differ = 0, missing = 0;
        for (const auto& child : sound) {
            const auto found = gathered.find(child.first);
            missing += found == gathered.end();
            differ += found != gathered.end() && found->second != child.second;
        }
        EXPECT_EQ(missing, 0u);
        EXPECT_EQ(differ, 0u) << "entries whose deleted mark changed";
        const std::wstring out = OutputFolder("unreadable-folder-" + tag);
        const Recording r = Recover(record, out, Recording(), true, drive, true);
        EXPECT_TRUE(r.result);
        EXPECT_EQ(r.files, 1);
        EXPECT_EQ(FilesBelow(out), soundFiles);
    }
}

}  // namespace
