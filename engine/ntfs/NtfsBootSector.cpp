#include "NtfsBootSector.h"

#include <cstring>

namespace {

constexpr size_t kOemId = 0x03;              // 8 bytes "NTFS    "
constexpr size_t kBytesPerSector = 0x0B;     // uint16
constexpr size_t kSectorsPerCluster = 0x0D;  // uint8
constexpr size_t kTotalSectors = 0x28;       // uint64
constexpr size_t kMftLcn = 0x30;             // uint64
constexpr size_t kMirrorLcn = 0x38;          // uint64
constexpr size_t kClustersPerRecord = 0x40;  // int8; negative n: 2^-n bytes
constexpr size_t kClustersPerIndex = 0x44;   // int8, same rule
constexpr size_t kSerialNumber = 0x48;       // uint64

uint64_t Le(const uint8_t* p, int width) {
    uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

// Size from a clusters-per-record byte; 0 when it names no usable size
// (0, or a power of two beyond 2^31).
uint64_t RecordBytes(int8_t c, uint32_t clusterSize) {
    if (c < 0) return c >= -31 ? uint64_t(1) << -c : 0;
    return uint64_t(c) * clusterSize;
}

bool IsPowerOfTwo(uint64_t v) { return v && !(v & (v - 1)); }

}  // namespace

uint32_t Log2(uint64_t v) {
    uint32_t n = 0;
    while (v > 1) {
        v >>= 1;
        ++n;
    }
    return n;
}

CNtfsBootSector::CNtfsBootSector()
    : bytesPerSector(512), sectorsPerCluster(8), totalSectors(0), serialNumber(0), mftLcn(0), mirrorLcn(0),
      recordSize(1024), indexRecordSize(1024) {
    Derive();
}

bool CNtfsBootSector::Parse(const uint8_t* s) {
    if (std::memcmp(s + kOemId, "NTFS    ", 8) != 0) return false;
    bytesPerSector = uint16_t(Le(s + kBytesPerSector, 2));
    sectorsPerCluster = s[kSectorsPerCluster];
    serialNumber = Le(s + kSerialNumber, 8);
    mftLcn = Le(s + kMftLcn, 8);
    mirrorLcn = Le(s + kMirrorLcn, 8);
    totalSectors = Le(s + kTotalSectors, 8);
    if (bytesPerSector != 512 && bytesPerSector != 1024) return false;
    if (!IsPowerOfTwo(sectorsPerCluster) || sectorsPerCluster > 128) return false;
    const uint32_t cluster = uint32_t(bytesPerSector) * sectorsPerCluster;
    const uint64_t record = RecordBytes(int8_t(s[kClustersPerRecord]), cluster);
    // Every record computation shifts by log2 of the record size and the
    // update-sequence fix-up works in 512-byte strides.
    if (!IsPowerOfTwo(record) || record < 512 || record > 4096) return false;
    const uint64_t index = RecordBytes(int8_t(s[kClustersPerIndex]), cluster);
    recordSize = uint32_t(record);
    indexRecordSize = index <= UINT32_MAX ? uint32_t(index) : 0;
    Derive();
    return true;
}

void CNtfsBootSector::Derive() {
    clusterSize = uint32_t(bytesPerSector) * sectorsPerCluster;
    clusterShift = Log2(clusterSize);
    recordShift = Log2(recordSize);
    recordMask = recordSize - 1;
    clusterMask = clusterSize - 1;
    recordsPerCluster = recordSize ? clusterSize / recordSize : 0;
    totalClusters = sectorsPerCluster ? totalSectors / sectorsPerCluster : 0;
    // An LCN beyond 2^(64 - shift) would overflow; such a table is not on any
    // real volume and gives position 0 (the boot sector, never a FILE record).
    mftPosition = mftLcn >> (64 - clusterShift) ? 0 : uint32_t((mftLcn << clusterShift) >> recordShift);
}

uint64_t CNtfsBootSector::MftRecordPosition(uint64_t fileReference) const {
    return (fileReference & 0x0000FFFFFFFFFFFFull) + mftPosition;
}

uint64_t RecordPositionOfOffset(uint64_t offset, uint32_t recordShift) {
    if (recordShift >= 64) return ~uint64_t(0);
    if ((offset & ((uint64_t(1) << recordShift) - 1)) == 0) return offset >> recordShift;
    return offset < kUnalignedRecordPosition / 2 ? kUnalignedRecordPosition | offset : ~uint64_t(0);
}

bool RecordOffsetOfPosition(uint64_t position, uint32_t recordShift, uint64_t* offset) {
    if (recordShift >= 64 || position >> 63) return false;
    if (position & kUnalignedRecordPosition) {
        *offset = position & ~kUnalignedRecordPosition;
        return true;
    }
    if (position > (~uint64_t(0) >> recordShift)) return false;
    *offset = position << recordShift;
    return true;
}
