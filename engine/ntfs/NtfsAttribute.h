// One attribute of a FILE record: its header, and either its value decoded into
// a content object (resident) or its runs of clusters (non-resident).
#pragma once

#include <cstdint>
#include <string>

#include "DataRunList.h"
#include "Engine.h"
#include "DataChunk.h"

class CAttributeContent;
class CNtfsBuffer;
class CNtfsVolume;

class CNtfsAttribute {
public:
    static constexpr uint32_t kEndMarker = 0xFFFFFFFF;
    static constexpr uint16_t kFlagCompressionMask = 0x00FF;
    static constexpr uint16_t kFlagEncrypted = 0x4000;
    static constexpr uint16_t kFlagSparse = 0x8000;
    // LoadValue reads an attribute list whole; real ones are a few KiB.
    static constexpr uint64_t kMaxAttributeListSize = 0x40000;

    CNtfsAttribute() = default;
    // Header fields, name and a copy of the runs; no content.
    CNtfsAttribute(const CNtfsAttribute& other);
    CNtfsAttribute& operator=(const CNtfsAttribute&) = delete;
    ~CNtfsAttribute();

    // `buffer` is positioned at the attribute and reaches at least to the end
    // of the record's bytes in use. On success its position is at the next
    // attribute; an end marker parses as success with type kEndMarker.
    bool Parse(CNtfsBuffer* buffer);
    // A non-resident attribute holding its whole value becomes resident with a
    // parsed content.
    bool LoadValue(CNtfsVolume* volume);
    // Hands the value on, always to its StreamedSize, zeros
    // standing for what cannot be read or trusted. A value so made up sets
    // ENGINE_ERR_DAMAGED_DATA and fails: sizes the runs do not back (see
    // SizesAgreeWithRuns), bytes that reach a hole or doubtful clusters (see
    // firstHoleVcn, firstDoubtVcn), clusters or compression units that cannot
    // be read or decompressed, or a compression unit NTFS does not write.
    // A value of a size not 0 none of whose bytes lie on the volume (nothing
    // handed on but zeros for clusters not placed or not read; holes are the
    // value's own) sets ENGINE_ERR_DATA_LOST instead.
    // A volume gone or changed meanwhile ends it with
    // ENGINE_ERR_VOLUME_CHANGED.
    bool StreamData(CNtfsVolume* volume, DataChunkCallback callback, void* context);
    // The bytes StreamData hands on: the value length of a resident value;
    // the real size, unless no NTFS volume holds a file of that size (more
    // than 2^32 clusters, or, without holes or compression, more than the
    // volume): then only up to the end of the last run that places clusters
    // on the volume, so that damaged metadata never make a file of endless
    // zeros.
    uint64_t StreamedSize(const CNtfsBootSector& g) const;
    // NTFS maps a file with at most 2^32 clusters (16 TiB of 4 KiB clusters).
    static constexpr uint32_t kMostFileClusterBits = 32;
    // Whether the sizes agree with the run list: the real size within the
    // allocated one, the allocated size within what the runs (holes too) map,
    // plus one compression unit, however large. *mappedSize (when
    // given) gets the bytes to read: the real size, or for damaged sizes only
    // what the runs map.
    bool SizesAgreeWithRuns(const CNtfsBootSector& g, uint64_t* mappedSize) const;
    bool ReadData(CNtfsVolume* volume, CNtfsBuffer* out);
    // Whether the first `size` bytes of the value reach a hole, or clusters
    // placed by a piece whose VCNs disagree with its runs (firstDoubtVcn).
    bool DamageWithin(const CNtfsBootSector& g, uint64_t size) const;
    uint64_t FirstLcn() { return runs.FirstLcn(); }

    bool IsCompressed() const { return nonResident && (flags & kFlagCompressionMask) && compressionUnit; }
    bool IsEncrypted() const { return (flags & kFlagEncrypted) != 0; }
    CAttributeContent* Content() const { return content; }

    uint32_t type = 0;
    uint32_t length = 0;
    uint8_t nonResident = 0;
    uint8_t nameLength = 0;
    uint16_t nameOffset = 0;
    uint16_t flags = 0;
    uint16_t attributeId = 0;
    uint32_t valueLength = 0;
    uint64_t startingVcn = 0;
    uint64_t lastVcn = 0;
    uint16_t valueOffset = 0;
    uint16_t compressionUnit = 0;
    uint64_t allocatedSize = 0;
    uint64_t realSize = 0;
    uint64_t initializedSize = 0;
    CDataRunList runs;
    std::wstring name;
    static constexpr uint64_t kNoHole = ~uint64_t(0);
    // The lowest VCN of the clusters that the joining of a split value filled
    // with zeros because no piece maps them (a piece lost, starting beyond the
    // allocation, or whose runs end before the next piece starts; the
    // clusters after the last piece up to the allocation); kNoHole when every
    // cluster is mapped. Sparse runs a piece declares are no hole.
    uint64_t firstHoleVcn = kNoHole;
    // The lowest VCN from which the joining placed clusters of a piece whose
    // runs disagree with its own VCNs or reach past the next piece's start:
    // one of the two is damaged, so those clusters may belong elsewhere.
    // kNoHole when every piece agreed.
    uint64_t firstDoubtVcn = kNoHole;
    static constexpr uint64_t kNotListed = ~uint64_t(0);
    // The starting VCN the record's attribute list gives this piece (the
    // entry that names its type, attribute id and record); kNotListed when no
    // list names it. A header that disagrees with it is damaged, or the list is.
    uint64_t listedVcn = kNotListed;

private:
    void SetContent(CAttributeContent* newContent);
    bool HasRawValue() const;
    CAttributeContent* content = nullptr;
};
