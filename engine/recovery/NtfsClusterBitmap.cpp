#include "NtfsClusterBitmap.h"

#include <memory>
#include <vector>

#include "DataRun.h"
#include "MftRecord.h"
#include "NtfsAttribute.h"
#include "NtfsVolume.h"
#include "RecoveryCaches.h"

namespace {

constexpr uint64_t kBitmapRecord = 6;  // $Bitmap: one bit per cluster of the volume, bit 0 of byte 0 = cluster 0
constexpr uint32_t kData = 0x80;       // $DATA

// The bitmap's stream: where each of its runs lies.
struct StreamRun {
    uint64_t vcn, lcn, length;
    bool sparse;
};

// The runs of the volume's $Bitmap, read from record 6 once per scanned
// volume: a recovery of thousands of deleted files, one entry point call each,
// reads the record once instead of once a file. Its bits are read afresh each
// time.
struct BitmapRuns : CRecoveryCaches::Slot {
    uint64_t opening = 0;  // the device's opening the runs were read on
    bool found = false;
    std::vector<StreamRun> runs;
};

void ReadBitmapRuns(CNtfsVolume* volume, BitmapRuns* kept) {
    kept->opening = volume->Opening();
    kept->found = false;
    kept->runs.clear();
    std::unique_ptr<CMftRecord> record(volume->ReadRecordByNumber(kBitmapRecord));
    CNtfsAttribute* bitmap = record ? record->attributes.Find(kData) : nullptr;
    if (!bitmap || !bitmap->nonResident) return;
    uint64_t vcn = 0;
    for (ListNode* n = bitmap->runs.HeadNode(); n; n = n->next) {
        const DataRun* run = static_cast<const DataRun*>(n->element);
        kept->runs.push_back({vcn, run->lcn, run->length, run->sparse});
        vcn += run->length;
    }
    kept->found = true;
}

// The drive's kept runs for this opening of the volume, or `scratch` read anew
// where the drive keeps no identity.
const BitmapRuns& BitmapRunsOf(char drive, CNtfsVolume* volume, BitmapRuns* scratch) {
    bool cached = false;
    BitmapRuns& kept = KeptOr(drive, CRecoveryCaches::kBitmapRuns, scratch, &cached);
    if (!cached || kept.opening != volume->Opening()) ReadBitmapRuns(volume, &kept);
    return kept;
}

class BitmapReader {
public:
    BitmapReader(CNtfsVolume* volume, const std::vector<StreamRun>& runs)
        : m_volume(volume), m_clusterSize(volume->BootSector().clusterSize), m_runs(runs) {}

    // Whether a bit of clusters [first, first + count) is set, or cannot be
    // read: a cluster whose bit is unknown cannot be shown free. Bits the
    // stream does not hold (a sparse run, one past the volume) say nothing.
    bool AnySet(uint64_t first, uint64_t count) {
        const uint64_t end = first + count;
        for (uint64_t cluster = first; cluster < end;) {
            const uint64_t byte = cluster / 8;
            bool unreadable = false;
            const uint8_t* bits = Map(byte, &unreadable);
            if (unreadable) return true;
            // The bitmap cluster holding that byte covers clusterSize x 8 clusters.
            const uint64_t within = byte % m_clusterSize;
            const uint64_t coverEnd = (byte - within + m_clusterSize) * 8;
            const uint64_t stop = coverEnd < end ? coverEnd : end;
            if (!bits) {
                cluster = stop;
                continue;
            }
            for (; cluster < stop; ++cluster) {
                const uint64_t at = cluster / 8 - (byte - within);
                if (!m_heldLost.empty() && RangesMeet(m_heldLost, static_cast<uint32_t>(at), 1)) return true;
                if (bits[at] >> (cluster % 8) & 1) return true;
            }
        }
        return false;
    }

private:
    // The bitmap cluster that holds byte `byte` of the stream (its sectors
    // that cannot be read in m_heldLost); null, with *unreadable set, when not
    // one of its sectors can be read, and null when the stream holds no such
    // cluster. One cluster is read, not the cache's 512 KiB unit: a recovery
    // of one file at a time (the cache emptied before each, as the entry
    // points do) would otherwise read a unit per file for a few bytes.
    const uint8_t* Map(uint64_t byte, bool* unreadable) {
        const uint64_t vcn = byte / m_clusterSize;
        if (m_heldVcn == vcn) return m_held.data();
        for (const StreamRun& r : m_runs) {
            if (vcn < r.vcn || vcn - r.vcn >= r.length) continue;
            if (r.sparse) return nullptr;
            const uint64_t lcn = r.lcn + (vcn - r.vcn);
            if (lcn >= m_volume->BootSector().totalClusters) return nullptr;
            m_held.resize(m_clusterSize);
            m_heldLost.clear();
            uint32_t got = 0;
            if (!m_volume->ReadVolume(lcn * m_clusterSize, m_held.data(), static_cast<uint32_t>(m_clusterSize), &got) ||
                got != m_clusterSize) {
                // A disk fails a whole read for one bad sector: only the bits
                // of the sectors that still fail are unknown.
                m_heldVcn = ~uint64_t(0);
                if (!m_volume->ReadReadable(lcn * m_clusterSize, static_cast<uint32_t>(m_clusterSize), &m_held,
                                            &m_heldLost)) {
                    *unreadable = true;
                    return nullptr;
                }
            }
            m_heldVcn = vcn;
            return m_held.data();
        }
        return nullptr;
    }

    CNtfsVolume* m_volume;
    uint64_t m_clusterSize;
    const std::vector<StreamRun>& m_runs;
    std::vector<uint8_t> m_held;  // the bitmap cluster last read
    ByteRanges m_heldLost;        // its sectors that could not be read
    uint64_t m_heldVcn = ~uint64_t(0);
};

}  // namespace

bool DataClustersMarkedInUse(char drive, CNtfsVolume* volume, CMftRecord& record) {
    if (!volume || volume->BootSector().clusterSize == 0) return false;
    const CNtfsAttribute* data = record.attributes.Find(kData);
    if (!data || !data->nonResident || !data->runs.HeadNode()) return false;
    BitmapRuns scratch;
    const BitmapRuns& bitmap = BitmapRunsOf(drive, volume, &scratch);
    if (!bitmap.found) return false;
    BitmapReader reader(volume, bitmap.runs);
    const uint64_t total = volume->BootSector().totalClusters;
    for (ListNode* n = data->runs.HeadNode(); n; n = n->next) {
        const DataRun* run = static_cast<const DataRun*>(n->element);
        // Clusters past the volume belong to no one; reading them is damage
        // the data reader flags itself.
        if (run->sparse || run->lcn >= total) continue;
        const uint64_t count = run->length < total - run->lcn ? run->length : total - run->lcn;
        if (reader.AnySet(run->lcn, count)) return true;
    }
    return false;
}
