// One FILE record of the master file table: its header, its attributes, and
// the condensed image of a file (NtfsFileInfo) that scans and recovery use.
#pragma once

#include <cstdint>

#include "AttributeCollection.h"
#include "Engine.h"
#include "DataChunk.h"

class CByteBuffer;
class CNtfsBuffer;
class CNtfsVolume;

struct NtfsFileInfo {
    wchar_t name[256];  // the longest $FILE_NAME name, zero-terminated
    uint64_t size;      // bytes of the first $DATA
    uint64_t created;   // FILETIME values from $STANDARD_INFORMATION
    uint64_t modified;
    uint64_t accessed;
    uint32_t flags;  // file-attribute flags of the chosen $FILE_NAME
    uint64_t parentReference;
    uint32_t recordNumber;
    int64_t firstSector;  // where the data begin (the record's own sector for resident data)
};

// What a scan keeps of one FILE record: its NtfsFileInfo as far as the record
// itself holds it, with the header facts that pair extension records with
// their base.
struct NtfsScanRow {
    NtfsFileInfo info;
    uint16_t recordFlags;     // the FILE record's flags (in use, directory)
    uint16_t sequenceNumber;  // the FILE record's sequence number
    // The record's base record reference: 0 for a base record, else the
    // reference (sequence number in the high 16 bits) of the record whose
    // attributes this extension record holds.
    uint64_t baseReference;
    bool hasStandardInformation;
    bool hasName;  // info.name, parentReference and flags come from a $FILE_NAME of the record
    // info.size (and firstSector) come from a $DATA of the record: its first
    // one in a base record, a first piece (starting VCN 0) in an extension
    // record, whose firstSector is -1 unless the piece maps a first cluster.
    bool hasData;
    bool dataNamed;  // ... and that $DATA is a named stream
};

// True when the buffer holds "FILE" at its position (the position stays).
bool HasFileMagic(CByteBuffer* buffer);

// The update-sequence fix-up of a record's `size` bytes as read (at least the
// `inUse` bytes in use), in place: the last two bytes of each 512-byte stride
// they hold, past the bytes in use too, get their saved value back. False,
// with nothing changed, when the array (at `offset`, `count` entries: the
// sequence number and one value per stride) does not lie in the bytes in use or
// does not cover every stride they reach. *torn counts the strides whose last
// bytes did not hold the sequence number (restored all the same); *sound, when
// given, is where the first of them begins, at most inUse: the bytes of a torn
// stride were written with another record, or not at all, and only those
// before it are the record's.
bool ApplyUpdateSequence(uint8_t* bytes, uint32_t size, uint32_t inUse, uint32_t allocated, uint32_t offset,
                         uint32_t count, uint32_t* torn, uint32_t* sound = nullptr);

class CMftRecord {
public:
    static constexpr uint32_t kFileMagic = 0x454C4946;  // "FILE"
    static constexpr uint16_t kFlagInUse = 0x0001;
    static constexpr uint16_t kFlagDirectory = 0x0002;
    static constexpr uint16_t kRecordNumberFieldEnd = 0x30;

    CMftRecord() = default;
    CMftRecord(const CMftRecord&) = delete;
    CMftRecord& operator=(const CMftRecord&) = delete;
    ~CMftRecord();

    // Parses the record at the source's position. The record keeps its own copy
    // of the bytes in use, with the update-sequence fix-up applied, so the
    // cached bytes are never changed; a stride that fails the update sequence
    // ends them (nothing from it or after it is read: an attribute reaching
    // into it is not one of the record's). False for a header that fails the
    // size checks or whose update-sequence array does not fit the record.
    // asWritten keeps every byte in use all the same, torn strides restored
    // with their saved values: only for a record that has no sound copy, whose
    // readers check what it says by other means (the table's own record).
    // keepTornFirst keeps the bytes in use of a record whose first stride is
    // torn while they all lie before its last two bytes (see
    // FirstSectorTorn): for a caller that then checks the header's number
    // against the record's place.
    bool Parse(CNtfsBuffer* source, bool asWritten = false, bool keepTornFirst = false);
    bool IsValid() const;
    // New info (the caller frees it with delete), or null for an invalid record
    // or one without $STANDARD_INFORMATION or a named $FILE_NAME.
    NtfsFileInfo* GetFileInfo() const;
    // What the record itself holds of the file (see NtfsScanRow), whatever is
    // missing; false for an invalid record. GetFileInfo is this when the
    // record has a $STANDARD_INFORMATION and a name.
    bool GetScanFacts(NtfsScanRow* row) const;
    bool StreamData(CNtfsVolume* volume, DataChunkCallback callback, void* context);

    // Whether the header holds the record number (0x2C): the NTFS 3.1 layout,
    // whose update-sequence array begins at 0x30. In the 3.0 layout the array
    // begins at 0x2A and covers those bytes.
    bool HasRecordNumberField() const { return updateSequenceOffset >= kRecordNumberFieldEnd; }
    const CNtfsBuffer* RecordBytes() const { return recordBytes; }
    // 512-byte strides whose last two bytes did not hold the update-sequence
    // number (a write torn part-way, or another record's bytes after the
    // record's own): the record's bytes end where the first of them begins.
    uint32_t TornStrides() const { return tornStrides; }
    // Whether a torn stride held attributes of the record (more than the end
    // marker): they are lost, so what the record tells of its file may be
    // short of what it held.
    bool LostBytesInUse() const { return lostAttributes; }
    // The first stride is torn while every byte in use lies before its last
    // two bytes: the record's bytes are kept only when Parse was told to
    // (keepTornFirst); kept, they are the record as far as it can be told,
    // but nothing vouches that they were written with the record's last write.
    bool FirstSectorTorn() const { return firstSectorTorn; }

    uint32_t magic = 0;
    uint16_t updateSequenceOffset = 0;
    uint16_t updateSequenceCount = 0;
    uint64_t logSequenceNumber = 0;
    uint16_t sequenceNumber = 0;
    uint16_t linkCount = 0;
    uint16_t firstAttributeOffset = 0;
    uint16_t flags = 0;
    uint32_t bytesInUse = 0;
    uint32_t bytesAllocated = 0;
    uint64_t baseRecordReference = 0;
    uint16_t nextAttributeId = 0;
    uint32_t recordNumber = 0;
    CAttributeCollection attributes;
    uint64_t position = 0;

private:
    bool ApplyFixup(uint8_t* bytes, uint32_t size, uint32_t* sound);

    CNtfsBuffer* recordBytes = nullptr;
    uint32_t tornStrides = 0;
    bool lostAttributes = false;
    bool firstSectorTorn = false;
};
