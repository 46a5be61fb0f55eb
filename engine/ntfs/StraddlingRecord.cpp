#include "StraddlingRecord.h"

#include <algorithm>
#include <cstring>

#include "MftRecord.h"
#include "NtfsVolume.h"
#include "RecordHeader.h"

using ntfsbytes::CutAfter;
using ntfsbytes::HasRecordNumberField;
using ntfsbytes::Le16;
using ntfsbytes::Le32;
using ntfsbytes::RecordNumber;
using ntfsbytes::WholeRecord;

namespace {
// The fix-up protects each 512-byte stride of a FILE record. Its header:
// 0x04 update-sequence array offset and 0x06 its count (2 bytes each), 0x14
// first attribute (2 bytes), 0x18 bytes in use and 0x1C bytes allocated (4
// bytes each), 0x2C the record's number (4 bytes, NTFS 3.1 layout).
constexpr uint32_t kStride = 512;
}  // namespace

namespace ntfsbytes {

uint32_t CutAfter(uint8_t* bytes, uint32_t first, uint32_t size) {
    const uint32_t array = Le16(bytes + 4);
    if (first < 8 || array > first - 2) return 0;
    const uint16_t other = uint16_t(~Le16(bytes + array));
    for (uint32_t k = first; k + 1 < size; k += 2) {
        bytes[k] = uint8_t(other);
        bytes[k + 1] = uint8_t(other >> 8);
    }
    return size;
}

bool CutUnreadable(uint8_t* bytes, uint32_t readable, uint32_t size) {
    // 0x18: bytes in use (4 bytes).
    if (readable < 0x18 + 4 || std::memcmp(bytes, "FILE", 4) != 0 || Le32(bytes + 0x18) > readable) return false;
    return CutAfter(bytes, readable, size) == size;
}

bool WholeRecord(const uint8_t* bytes, uint32_t size) {
    const uint32_t inUse = Le32(bytes + 0x18), allocated = Le32(bytes + 0x1C);
    if (inUse < 0x18 + 8 || inUse > size || allocated < inUse) return false;
    std::vector<uint8_t> fixed(bytes, bytes + size);
    uint32_t torn = 0;
    if (!ApplyUpdateSequence(fixed.data(), size, inUse, allocated, Le16(bytes + 4), Le16(bytes + 6), &torn) ||
        torn != 0)
        return false;
    uint32_t at = Le16(bytes + 0x14);
    for (uint32_t k = 0; k < size / 8 && at <= inUse - 4; ++k) {
        if (Le32(fixed.data() + at) == 0xFFFFFFFF) return true;
        if (at > inUse - 8) return false;
        const uint32_t length = Le32(fixed.data() + at + 4);
        if (length < 0x18 || (length & 7) || length > inUse - at) return false;
        at += length;
    }
    return false;
}

}  // namespace ntfsbytes

bool CSecondHalves::Follows(const uint8_t* raw, uint32_t size, const uint8_t* next, uint64_t at) {
    // A record whose bytes in use end in its first stride (its last word
    // comes back from the array) needs nothing after it.
    if (Le32(raw + 0x18) <= kStride - 2) return true;
    if (next && std::memcmp(next, "FILE", 4) == 0 && HasRecordNumberField(raw) == HasRecordNumberField(next)) {
        // The next number right after it (in the NTFS 3.0 layout, which names
        // none, a record right after it): the table goes on there.
        if (!HasRecordNumberField(raw) || RecordNumber(next) == RecordNumber(raw) + 1) return true;
    }
    m_unplaced.push_back({at, std::vector<uint8_t>(raw, raw + size)});
    return false;
}

void CSecondHalves::Place(CNtfsVolume* volume, const Insert& insert) {
    const CNtfsBootSector& g = volume->BootSector();
    const uint32_t size = g.recordSize, cluster = g.clusterSize;
    std::sort(m_numbered.begin(), m_numbered.end());
    std::vector<uint8_t> bytes(size), record(size);
    // A record's first `first` bytes as read, then the rest from `from`.
    auto splice = [&](const std::vector<uint8_t>& raw, uint32_t first, uint64_t from) {
        std::memcpy(bytes.data(), raw.data(), first);
        uint32_t got = 0;
        return volume->ReadVolume(from, bytes.data() + first, size - first, &got) && got == size - first &&
               std::memcmp(bytes.data() + first, "FILE", 4) != 0 && WholeRecord(bytes.data(), size);
    };
    // Places of a record that names the next number: few (the table, the
    // mirror, stale copies) are tried.
    constexpr size_t kMostPlaces = 4;
    for (const UnplacedRecord& u : m_unplaced) {
        bool placed = false;
        uint32_t kept = size;  // bytes at the record's place
        uint64_t rest = 0;     // where the rest was read
        if (HasRecordNumberField(u.raw.data())) {
            const uint32_t next = RecordNumber(u.raw.data()) + 1;
            auto it = std::lower_bound(m_numbered.begin(), m_numbered.end(), std::make_pair(next, uint64_t(0)));
            for (size_t tried = 0; !placed && it != m_numbered.end() && it->first == next && tried < kMostPlaces;
                 ++it) {
                if (it->second == u.at + size) continue;
                ++tried;
                // The record's first clusters where it was found, the rest
                // right before the next record, split after any of its clusters.
                for (uint32_t first = cluster; !placed && first < size; first += cluster) {
                    placed = it->second >= size - first && splice(u.raw, first, it->second - (size - first));
                    if (placed) {
                        kept = first;
                        rest = it->second - (size - first);
                    }
                }
            }
        }
        // Else the clusters after it, when they complete it; else the record
        // ends with its first cluster: the strides after it are made to fail.
        if (!placed) {
            std::memcpy(bytes.data(), u.raw.data(), size);
            bool follows = WholeRecord(bytes.data(), size);
            for (uint32_t k = cluster; follows && k < size; k += cluster)
                follows = std::memcmp(bytes.data() + k, "FILE", 4) != 0;
            if (!follows) {
                CutAfter(bytes.data(), cluster, size);
                kept = cluster;
            }
        }
        std::memcpy(record.data(), bytes.data(), size);
        insert(record.data(), bytes.data(), RecordPositionOfOffset(u.at, g.recordShift), kept, rest);
    }
    m_unplaced.clear();
    m_numbered.clear();
}
