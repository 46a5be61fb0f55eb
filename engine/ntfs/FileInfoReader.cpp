#include "FileInfoReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "NtfsBootSector.h"
#include "RecordHeader.h"

namespace {

// Record header: 0x00 magic (4), 0x04 update-sequence offset (2), 0x06 its
// count (2), 0x14 first attribute offset (2), 0x16 flags (2), 0x18 bytes in
// use (4), 0x1C bytes allocated (4), 0x2C record number (4).
constexpr uint32_t kMinInUse = 42;
constexpr uint32_t kInUseWithNumber = 0x30;  // the record number read whole
constexpr uint32_t kMaxRecord = 4096;
constexpr uint32_t kMinAllocated = 512;

// Attribute header: 0x00 type (4), 0x04 length (4), 0x08 non-resident (1),
// 0x0A name offset (2); resident: 0x10 value length (4), 0x14 value offset (2);
// non-resident (0x40 bytes): 0x20 run list offset (2), 0x30 real size (8).
constexpr uint32_t kAttributeHeader = 24;
constexpr uint32_t kNonResidentHeader = 0x40;
constexpr uint32_t kEndMarker = 0xFFFFFFFF;
constexpr uint32_t kTypeStandardInformation = 0x10;
constexpr uint32_t kTypeAttributeList = 0x20;
constexpr uint32_t kTypeFileName = 0x30;
constexpr uint32_t kTypeData = 0x80;

// $STANDARD_INFORMATION: 0x00 created, 0x08 modified, 0x18 accessed (8 each),
// read only from values of at least 48 bytes.
constexpr uint32_t kMinStandardInformation = 48;
// $FILE_NAME: 0x00 parent reference (8), 0x38 flags (4), 0x40 name length in
// units (1), 0x42 the name (UTF-16).
constexpr uint32_t kFileNameHeader = 0x42;

using ntfsbytes::Le16;
using ntfsbytes::Le32;
using ntfsbytes::Le64;

// The little-endian value of `size` (at most 8) bytes.
uint64_t LeBytes(const uint8_t* p, uint32_t size) {
    uint64_t value = 0;
    for (uint32_t i = 0; i < size; ++i) value |= uint64_t(p[i]) << (8 * i);
    return value;
}

// The first run of a mapping-pairs array of `size` bytes, as CDataRunList::Decode
// would put it first; false when it yields none.
bool FirstRun(const uint8_t* pairs, uint32_t size, bool* sparse, uint64_t* lcn) {
    if (size == 0) return false;
    const uint8_t header = pairs[0];
    const uint32_t offsetSize = header >> 4, lengthSize = header & 0x0F;
    if (header == 0 || offsetSize > 8 || lengthSize > 8 || size - 1 < offsetSize + lengthSize) return false;
    if (LeBytes(pairs + 1, lengthSize) == 0) return false;
    *sparse = offsetSize == 0;
    if (offsetSize == 0) return true;
    uint64_t offset = LeBytes(pairs + 1 + lengthSize, offsetSize);
    if (offsetSize < 8 && (offset >> (8 * offsetSize - 1) & 1)) offset |= ~uint64_t(0) << (8 * offsetSize);
    *lcn = offset;
    return true;
}

}  // namespace

CFileInfoReader::Result CFileInfoReader::Read(uint8_t* bytes, uint32_t size, uint64_t position,
                                              const CNtfsBootSector& g, NtfsScanRow* row) {
    uint64_t offset = 0;
    if (!RecordOffsetOfPosition(position, g.recordShift, &offset)) return kNoRow;
    if (size < kMinAllocated || std::memcmp(bytes, "FILE", 4) != 0) return kNoRow;
    const uint16_t sequenceOffset = Le16(bytes + 0x04), sequenceCount = Le16(bytes + 0x06);
    const uint16_t firstAttribute = Le16(bytes + 0x14), flags = Le16(bytes + 0x16);
    const uint32_t inUse = Le32(bytes + 0x18), allocated = Le32(bytes + 0x1C);
    if (inUse < kMinInUse || inUse > kMaxRecord || allocated < kMinAllocated || allocated > kMaxRecord ||
        allocated < inUse || inUse > size)
        return kNoRow;
    uint32_t torn = 0;
    if (!ApplyUpdateSequence(bytes, std::min(size, allocated), inUse, allocated, sequenceOffset, sequenceCount,
                             &torn))
        return kNoRow;
    if (torn || inUse < kInUseWithNumber) return kUnsure;
    if (firstAttribute > inUse) return kNoRow;

    // 0x10 sequence number (2), 0x20 base record reference (8).
    const uint64_t baseReference = Le64(bytes + 0x20);
    const bool extension = baseReference != 0;
    bool haveSi = false, haveData = false, haveList = false, dataNamed = false;
    uint64_t created = 0, modified = 0, accessed = 0, dataSize = 0;
    bool dataRun = false, dataSparse = false;
    uint64_t dataLcn = 0;
    const uint8_t* bestName = nullptr;  // the longest name's units
    uint32_t bestLength = 0;
    uint64_t bestParent = 0;
    uint32_t bestFlags = 0;

    // The attributes up to the end marker; a malformed one ends the walk with
    // the attributes before it kept, as CAttributeCollection::ParseAll does.
    for (uint32_t at = firstAttribute; at < inUse;) {
        const uint32_t available = inUse - at;
        const uint8_t* a = bytes + at;
        if (available < 8) break;
        const uint32_t type = Le32(a);
        if (type == kEndMarker) break;
        const uint32_t length = Le32(a + 4);
        if (length < kAttributeHeader || length > available) break;
        const uint8_t nonResident = a[8];
        const uint16_t nameOffset = Le16(a + 0x0A);
        if (nonResident > 1 || (nameOffset != 0 && nameOffset != 0x18 && nameOffset != 0x40 && nameOffset != 0x48))
            break;
        if (type == kTypeAttributeList) haveList = true;
        if (nonResident) {
            // Its header is read whole, whatever its length says.
            if (available < kNonResidentHeader) return kUnsure;
            if (type == kTypeStandardInformation && !haveSi) haveSi = true;
            // 0x10: starting VCN (8). In an extension record a piece that
            // starts later carries no sizes.
            if (type == kTypeData && !haveData && (!extension || Le64(a + 0x10) == 0)) {
                haveData = true;
                dataNamed = a[9] != 0;
                dataSize = Le64(a + 0x30);
                const uint16_t pairs = Le16(a + 0x20);
                if (pairs <= length) dataRun = FirstRun(a + pairs, length - pairs, &dataSparse, &dataLcn);
            }
        } else {
            const uint32_t valueLength = Le32(a + 0x10);
            const uint16_t valueOffset = Le16(a + 0x14);
            const bool inside = valueOffset <= length && valueLength <= length - valueOffset;
            const uint8_t* value = a + valueOffset;
            if (type == kTypeStandardInformation && !haveSi) {
                haveSi = true;
                if (inside && valueLength >= kMinStandardInformation) {
                    created = Le64(value);
                    modified = Le64(value + 0x08);
                    accessed = Le64(value + 0x18);
                }
            } else if (type == kTypeData && !haveData) {
                haveData = true;
                dataNamed = a[9] != 0;
                dataSize = valueLength;
            } else if (type == kTypeFileName && inside && valueLength != 0) {
                if (valueLength < kFileNameHeader) return kUnsure;
                const uint32_t units = std::min<uint32_t>(value[0x40], (valueLength - kFileNameHeader) / 2);
                const uint8_t* text = value + kFileNameHeader;
                uint32_t nameLength = 0;
                for (; nameLength < units; ++nameLength) {
                    const uint16_t unit = Le16(text + 2 * nameLength);
                    if (unit == 0) break;
                    if (unit >= 0xD800 && unit <= 0xDFFF) return kUnsure;
                }
                if (nameLength > bestLength) {
                    bestName = text;
                    bestLength = nameLength;
                    bestParent = Le64(value);
                    bestFlags = Le32(value + 0x38);
                }
            }
        }
        at += length;
    }
    // An extension record lends its names and first $DATA piece to its base;
    // a base record needs its $STANDARD_INFORMATION, and without an attribute
    // list a name too.
    if (!extension && (!haveSi || (!bestName && !haveList))) return kNoRow;

    NtfsFileInfo& info = row->info;
    for (uint32_t i = 0; i < bestLength; ++i) info.name[i] = wchar_t(Le16(bestName + 2 * i));
    info.name[bestLength] = 0;
    info.size = dataSize;
    info.created = created;
    info.modified = modified;
    info.accessed = accessed;
    info.flags = bestFlags;
    info.parentReference = bestParent;
    info.recordNumber = Le32(bytes + 0x2C);
    info.firstSector = -1;
    if (dataRun && !dataSparse && dataLcn <= uint64_t(INT64_MAX) / g.sectorsPerCluster)
        info.firstSector = int64_t(dataLcn * g.sectorsPerCluster);
    // Resident data (or none) lie in the base record's own sector.
    if (info.firstSector < 0 && !extension) info.firstSector = int64_t(offset / g.bytesPerSector);
    row->recordFlags = flags;
    row->sequenceNumber = Le16(bytes + 0x10);
    row->baseReference = baseReference;
    row->hasName = bestName != nullptr;
    row->hasData = haveData;
    row->dataNamed = dataNamed;
    if (extension) return kExtension;
    return haveList ? kListed : kRow;
}
