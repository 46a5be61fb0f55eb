// An NTFS volume: the raw device with the volume's geometry. It reads byte
// ranges as views of its cache and FILE records by position or by number; the
// numbers follow the master file table's own runs, so a fragmented table is
// read where its records really are.
#pragma once

#include <cstdint>
#include <vector>

#include "NtfsBootSector.h"
#include "VolumeDevice.h"

class CMftRecord;
class CNtfsAttribute;
class CNtfsBuffer;

class CNtfsVolume : public CVolumeDevice {
public:
    static constexpr uint64_t kNoPosition = ~uint64_t(0);

    // Parses the boot sector at `sector`, then maps the master file table
    // (falling back to a contiguous table when its record cannot be read).
    bool ReadBootSector(uint64_t sector) override;

    bool ReadBuffer(CNtfsBuffer* buffer, uint64_t offset, uint32_t length);
    CNtfsBuffer* NewBuffer(uint64_t offset, uint32_t length);
    // The record at a position (byte offset ÷ record size); null when it cannot
    // be read or is not a sound FILE record. The caller owns it.
    CMftRecord* ReadRecord(uint64_t position);
    // Position of a record number (the low 48 bits of a file reference);
    // kNoPosition when the table does not hold it.
    uint64_t RecordPosition(uint64_t fileReference) const;
    CMftRecord* ReadRecordByNumber(uint64_t fileReference);
    // Record number of the record at a position: where the table's runs put
    // it (contiguous from the table's start when its runs are unknown);
    // kNoPosition when the table does not hold that position.
    uint64_t RecordNumberAt(uint64_t position) const;
    // Record number of the record at a position, only where the table's runs
    // (read from its own record or the mirror's copy) or the mirror's runs
    // (records 0 onwards, as many as the mirror holds) place it: false when
    // those runs are unknown or hold no such position. No guess of a
    // contiguous table.
    bool MappedRecordNumber(uint64_t position, uint64_t* number) const;

    const CNtfsBootSector& BootSector() const { return m_bootSector; }
    // Records in the table (0 when its size is unknown).
    uint64_t MftRecordCount() const { return m_mftRecords; }

    // The table's own record (record 0), or the mirror's copy of it when the
    // record at the table's start fails its checks; null when neither passes.
    // The caller owns it.
    CMftRecord* ReadTableRecord();

private:
    struct MftExtent {
        uint64_t firstRecord;
        uint64_t count;
        uint64_t position;
    };
    // Maps the table through its own record (ReadTableRecord).
    void MapMft();
    // The record ranges of a non-resident attribute's runs (their VCNs
    // counted from its starting VCN), where they lie whole on the volume.
    std::vector<MftExtent> Extents(CNtfsAttribute* attribute) const;
    // Maps the mirror through its record ($MFTMirr) and sorts both maps by
    // position for MappedRecordNumber.
    void MapMirror();
    static bool IsMftRecord(CMftRecord* record);

    CNtfsBootSector m_bootSector;
    std::vector<MftExtent> m_mftExtents;  // empty: the table is taken as contiguous
    // The table's and the mirror's extents by position, none overlapping
    // another (the table's kept where they would).
    std::vector<MftExtent> m_extentsByPosition;
    uint64_t m_mftRecords = 0;
};

// The letter's NTFS volume, from the process's volume registry (opened on first
// use, and afresh when the kept one no longer answers; null when it cannot be
// opened or holds a volume still answering that was opened as FAT32). dropCache
// reads its boot sector back and empties its block cache first.
CNtfsVolume* GetNtfsVolume(char letter, bool dropCache);
