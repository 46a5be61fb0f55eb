#include "LiveData.h"

#include <algorithm>
#include <vector>

#include "MftRecord.h"
#include "NtfsVolume.h"
#include "RecordHeader.h"

using ntfsbytes::Le16;
using ntfsbytes::Le32;
using ntfsbytes::Le64;

namespace {

// The records of the system files, which keep no user's file.
constexpr uint64_t kSystemRecords = 16;
constexpr uint32_t kTypeData = 0x80;
constexpr uint32_t kTypeEnd = 0xFFFFFFFF;
constexpr uint64_t kReferenceMask = 0x0000FFFFFFFFFFFFull;
// Whole records read at once: a quarter of the quick scan's piece, which
// the deep scan does not hold besides its own window.
constexpr uint32_t kChunkBytes = 256u << 10;

}  // namespace

bool CLiveData::AddRecord(const uint8_t* raw, uint32_t size, uint64_t number, uint32_t clusterShift,
                          uint64_t totalClusters) {
    if (size < 0x30 || Le32(raw) != CMftRecord::kFileMagic) return false;
    if (m_sealed) return true;
    if (ntfsbytes::HasRecordNumberField(raw) && ntfsbytes::RecordNumber(raw) != uint32_t(number)) return false;
    // 0x16 flags: in use; 0x20 the base record's reference (extension records
    // hold pieces of their base's $DATA, and count as that record).
    if (!(Le16(raw + 0x16) & CMftRecord::kFlagInUse)) return true;
    const uint64_t base = Le64(raw + 0x20) & kReferenceMask;
    if ((base ? base : number) < kSystemRecords) return true;
    const uint32_t inUse = Le32(raw + 0x18), allocated = Le32(raw + 0x1C);
    if (inUse > size || allocated > size || inUse > allocated) return true;
    m_record.assign(raw, raw + size);
    uint32_t torn = 0;
    if (!ApplyUpdateSequence(m_record.data(), size, inUse, allocated, Le16(raw + 4), Le16(raw + 6), &torn) || torn)
        return true;
    const std::vector<uint8_t>& bytes = m_record;
    for (uint32_t at = Le16(raw + 0x14); at + 0x40 <= inUse;) {
        const uint8_t* a = bytes.data() + at;
        const uint32_t type = Le32(a), length = Le32(a + 4);
        if (type == kTypeEnd || length < 0x18 || length > inUse - at) break;
        // 0x08 non-resident; 0x20 the mapping pairs' offset. Each pair: a
        // header byte (low nibble the length's bytes, high the offset's), the
        // length, then the cluster delta from the run before (none: sparse).
        if (type == kTypeData && a[8] && length >= 0x40) {
            uint32_t p = Le16(a + 0x20);
            uint64_t lcn = 0;
            while (p < length && a[p]) {
                const uint32_t lengthBytes = a[p] & 0x0F, offsetBytes = a[p] >> 4;
                if (!lengthBytes || lengthBytes > 8 || offsetBytes > 8 || p + 1 + lengthBytes + offsetBytes > length)
                    break;
                uint64_t clusters = 0;
                for (uint32_t i = 0; i < lengthBytes; ++i) clusters |= uint64_t(a[p + 1 + i]) << (8 * i);
                if (offsetBytes) {
                    uint64_t delta = 0;
                    for (uint32_t i = 0; i < offsetBytes; ++i)
                        delta |= uint64_t(a[p + 1 + lengthBytes + i]) << (8 * i);
                    if (offsetBytes < 8 && (delta >> (8 * offsetBytes - 1) & 1)) delta |= ~uint64_t(0) << (8 * offsetBytes);
                    lcn += delta;
                    // Runs off the volume lend nothing (the sum wraps for a
                    // damaged delta; then it lies past the volume too).
                    if (lcn < totalClusters && clusters <= totalClusters - lcn)
                        m_ranges.emplace_back(lcn << clusterShift, (lcn + clusters) << clusterShift);
                }
                p += 1 + lengthBytes + offsetBytes;
            }
        }
        at += length;
    }
    return true;
}

void CLiveData::Seal() {
    m_sealed = true;
    m_record = {};
    std::sort(m_ranges.begin(), m_ranges.end());
    size_t kept = 0;
    for (const auto& r : m_ranges) {
        if (kept && r.first <= m_ranges[kept - 1].second) {
            m_ranges[kept - 1].second = std::max(m_ranges[kept - 1].second, r.second);
        } else {
            m_ranges[kept++] = r;
        }
    }
    m_ranges.resize(kept);
    m_ranges.shrink_to_fit();
}

bool CLiveData::Holds(uint64_t offset) const {
    auto after = std::upper_bound(m_ranges.begin(), m_ranges.end(), offset,
                                  [](uint64_t o, const std::pair<uint64_t, uint64_t>& r) { return o < r.first; });
    return after != m_ranges.begin() && offset < (after - 1)->second;
}

void CLiveData::BuildContiguous(CNtfsVolume& volume) {
    const CNtfsBootSector& g = volume.BootSector();
    if (g.mftLcn > (~uint64_t(0) >> 2) >> g.clusterShift) return;
    const uint64_t end = volume.UnitsOnDevice(g.totalClusters, g.clusterShift) << g.clusterShift;
    std::vector<uint8_t> chunk(kChunkBytes);
    uint64_t number = 0;
    for (uint64_t at = g.mftLcn << g.clusterShift; at < end; at += kChunkBytes) {
        const uint32_t length = uint32_t(std::min<uint64_t>(kChunkBytes, end - at)) & ~g.recordMask;
        uint32_t got = 0;
        if (!length || !volume.ReadVolume(at, chunk.data(), length, &got)) return;
        bool table = false;
        for (uint32_t k = 0; k < (got >> g.recordShift); ++k, ++number)
            table = AddRecord(chunk.data() + (size_t(k) << g.recordShift), g.recordSize, number, g.clusterShift,
                              g.totalClusters) || table;
        // The table's first run ends where a whole piece holds none of its records.
        if (!table || got < length) return;
    }
}

void CLiveData::Build(CNtfsVolume& volume, uint64_t walkedTo) {
    if (m_sealed) return;
    const CNtfsBootSector& g = volume.BootSector();
    const uint64_t total = volume.MftRecordCount();
    std::vector<uint8_t> chunk(kChunkBytes);
    CNtfsVolume::TableSpan span{};
    if (!volume.TableSpanAt(0, &span)) {
        // No map tells which records the walk met were the table's.
        m_ranges.clear();
        BuildContiguous(volume);
        Seal();
        return;
    }
    for (uint64_t number = 0; (!total || number < total) && volume.TableSpanAt(number, &span);) {
        if (span.kind == CNtfsVolume::SpanKind::kUnreadable || span.kind == CNtfsVolume::SpanKind::kCut) {
            number += span.kind == CNtfsVolume::SpanKind::kCut ? 1 : span.records;
            continue;
        }
        if (span.kind == CNtfsVolume::SpanKind::kSplit) {
            if (span.offset >= walkedTo && volume.CopyTableRecord(number, chunk.data()))
                AddRecord(chunk.data(), g.recordSize, number, g.clusterShift, g.totalClusters);
            ++number;
            continue;
        }
        uint64_t records = std::min<uint64_t>(span.records, kChunkBytes >> g.recordShift);
        if (total) records = std::min(records, total - number);
        // Records the walk met already: the ones wholly before where it stands.
        if (span.offset + (records << g.recordShift) <= walkedTo) {
            number += records;
            continue;
        }
        uint32_t got = 0;
        if (!volume.ReadVolume(span.offset, chunk.data(), uint32_t(records << g.recordShift), &got)) got = 0;
        // A record that cannot be read lends nothing: the scan cannot tell
        // that file's clusters, as it cannot list it.
        const uint64_t whole = std::min<uint64_t>(got >> g.recordShift, records);
        for (uint64_t k = 0; k < whole; ++k)
            AddRecord(chunk.data() + (k << g.recordShift), g.recordSize, number + k, g.clusterShift, g.totalClusters);
        // Where the piece came short, the records after are read one by one
        // through the cache, which narrows a failure to its sectors.
        for (uint64_t k = whole; k < records; ++k)
            if (volume.CopyTableRecord(number + k, chunk.data()))
                AddRecord(chunk.data(), g.recordSize, number + k, g.clusterShift, g.totalClusters);
        number += records;
    }
    Seal();
}
