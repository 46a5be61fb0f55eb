#include "NtfsClusterBitmap.h"

#include <memory>
#include <vector>

#include "DataRun.h"
#include "MftRecord.h"
#include "NtfsAttribute.h"
#include "NtfsVolume.h"

namespace {

constexpr uint64_t kBitmapRecord = 6;  // $Bitmap: one bit per cluster of the volume, bit 0 of byte 0 = cluster 0
constexpr uint32_t kData = 0x80;       // $DATA

// The bitmap's stream: where each of its runs lies.
struct StreamRun {
    uint64_t vcn, lcn, length;
    bool sparse;
};

class BitmapReader {
public:
    BitmapReader(CNtfsVolume* volume, const CDataRunList& runs) : m_volume(volume) {
        const CNtfsBootSector& g = volume->BootSector();
        m_clusterSize = g.clusterSize;
        uint64_t vcn = 0;
        for (ListNode* n = runs.HeadNode(); n; n = n->next) {
            const DataRun* run = static_cast<const DataRun*>(n->element);
            m_runs.push_back({vcn, run->lcn, run->length, run->sparse});
            vcn += run->length;
        }
    }

    // Whether a bit of clusters [first, first + count) is set; bytes of the
    // bitmap that cannot be read say nothing.
    bool AnySet(uint64_t first, uint64_t count) {
        const uint64_t end = first + count;
        for (uint64_t cluster = first; cluster < end;) {
            const uint64_t byte = cluster / 8;
            const uint8_t* bits = Map(byte);
            // The bitmap cluster holding that byte covers clusterSize x 8 clusters.
            const uint64_t within = byte % m_clusterSize;
            const uint64_t coverEnd = (byte - within + m_clusterSize) * 8;
            const uint64_t stop = coverEnd < end ? coverEnd : end;
            if (!bits) {
                cluster = stop;
                continue;
            }
            for (; cluster < stop; ++cluster) {
                if (bits[cluster / 8 - (byte - within)] >> (cluster % 8) & 1) return true;
            }
        }
        return false;
    }

private:
    // The bitmap cluster that holds byte `byte` of the stream, from the cache.
    const uint8_t* Map(uint64_t byte) {
        const uint64_t vcn = byte / m_clusterSize;
        for (const StreamRun& r : m_runs) {
            if (vcn < r.vcn || vcn - r.vcn >= r.length) continue;
            if (r.sparse) return nullptr;
            const uint64_t lcn = r.lcn + (vcn - r.vcn);
            if (lcn >= m_volume->BootSector().totalClusters) return nullptr;
            return m_volume->MapRange(lcn * m_clusterSize, m_clusterSize);
        }
        return nullptr;
    }

    CNtfsVolume* m_volume;
    uint64_t m_clusterSize = 0;
    std::vector<StreamRun> m_runs;
};

}  // namespace

bool DataClustersMarkedInUse(CNtfsVolume* volume, CMftRecord& record) {
    if (!volume || volume->BootSector().clusterSize == 0) return false;
    const CNtfsAttribute* data = record.attributes.Find(kData);
    if (!data || !data->nonResident || !data->runs.HeadNode()) return false;
    std::unique_ptr<CMftRecord> bitmapRecord(volume->ReadRecordByNumber(kBitmapRecord));
    if (!bitmapRecord) return false;
    CNtfsAttribute* bitmap = bitmapRecord->attributes.Find(kData);
    if (!bitmap || !bitmap->nonResident) return false;
    BitmapReader reader(volume, bitmap->runs);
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
