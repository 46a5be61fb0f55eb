// Table records whose second sector the disk cannot give (reads of it fail
// with EIO through the failing-reads preload, tests/common/FailingReads.cpp)
// while every byte they use lies in their first: both scans list them as the
// sound disk does, as they list a record whose second stride is torn.
//   V: ntfs-scan/many.img  4 KiB clusters: each record lies whole in a cluster
//   O: ntfs-map/odd.img    512-byte clusters: records that begin in one run
//                          and end in the next (their second half unreadable)
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Engine.h"
#include "Fixtures.h"
#include "MftRecord.h"
#include "NtfsAttribute.h"
#include "NtfsVolume.h"
#include "RecordHeader.h"
#include "ScanTableLines.h"
#include "TableMap.h"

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
    const Volume volumes[] = {{'V', "ntfs-scan/many.img", false}, {'O', "ntfs-map/odd.img", true}};
    for (const Volume& v : volumes) {
        SCOPED_TRACE(v.image);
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

}  // namespace
