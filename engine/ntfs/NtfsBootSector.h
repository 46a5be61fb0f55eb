// The geometry of an NTFS volume, read from its boot sector: sector, cluster
// and FILE-record sizes with their shifts, and where the master file table is.
#pragma once

#include <cstdint>

#include "VolumeGeometry.h"

class CNtfsBootSector : public CVolumeGeometry {
public:
    CNtfsBootSector();

    // Sector 0 of the volume (512 bytes). False for a boot sector that is not
    // NTFS or whose geometry is unusable: sectors of other than 512 or 1024
    // bytes, a cluster factor that is not a power of two up to 128, or FILE
    // records that are not a power of two from 512 to 4096 bytes.
    bool Parse(const uint8_t* sector);
    void Derive();
    // Record number (low 48 bits of a file reference) + the table's position,
    // as if the table were contiguous. CNtfsVolume::RecordPosition follows the
    // table's own runs.
    uint64_t MftRecordPosition(uint64_t fileReference) const;

    const CNtfsBootSector* NtfsBootSector() const override { return this; }
    uint32_t RecordShift() const override { return recordShift; }
    uint32_t RecordMask() const override { return recordMask; }

    uint16_t bytesPerSector;
    uint16_t sectorsPerCluster;
    uint64_t totalSectors;
    uint64_t serialNumber;
    uint64_t mftLcn;
    uint64_t mirrorLcn;
    uint32_t recordSize;
    uint32_t indexRecordSize;

    uint32_t clusterSize;
    uint32_t mftPosition;
    uint64_t totalClusters;
    uint32_t recordsPerCluster;
    uint32_t clusterShift;
    uint32_t recordShift;
    uint32_t recordMask;
    uint32_t clusterMask;
};

// The number of halvings until v is 1 (0 for 0 and 1).
uint32_t Log2(uint64_t v);

// A FILE record's position, the value of a catalogue row's `record`: where its
// first byte lies on the volume. A record that begins on a record-size
// boundary has the byte offset divided by the record size. Where clusters are
// smaller than records, a record can also begin in the middle of a
// record-size unit (the table's runs need not hold whole records); its
// position is its byte offset with kUnalignedRecordPosition set, a value no
// record-size position reaches (those stay below 2^55). Either way the
// position leads back to the same first byte, so a row's record is read again
// exactly where the scan found it.
constexpr uint64_t kUnalignedRecordPosition = uint64_t(1) << 62;
// The position of a record whose first byte is at `offset`; all ones (no
// position) for an unaligned offset from 2^61 on (no volume is that large), so
// that every position stays below 2^62 + 2^61.
uint64_t RecordPositionOfOffset(uint64_t offset, uint32_t recordShift);
// The byte offset of a record's first byte; false for all ones, a position
// with bit 63 set, or one whose offset does not fit in 64 bits.
bool RecordOffsetOfPosition(uint64_t position, uint32_t recordShift, uint64_t* offset);
