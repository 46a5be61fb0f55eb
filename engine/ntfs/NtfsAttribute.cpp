#include "NtfsAttribute.h"

#include <algorithm>
#include <vector>

#include "AttributeContent.h"
#include "NtfsBootSector.h"
#include "NtfsBuffer.h"
#include "NtfsVolume.h"

namespace {

constexpr uint32_t kHeaderSize = 24;  // the common header and the resident part
constexpr uint32_t kTypeAttributeList = 0x20;
constexpr uint32_t kTypeData = 0x80;
constexpr uint32_t kTypeIndexRoot = 0x90;
constexpr uint32_t kTypeIndexAllocation = 0xA0;

struct Collector {
    std::vector<uint8_t> bytes;
    uint64_t limit;
};

bool Collect(const void* data, uint32_t length, void* context) {
    Collector* c = static_cast<Collector*>(context);
    if (length > c->limit - c->bytes.size()) return false;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    c->bytes.insert(c->bytes.end(), p, p + length);
    return true;
}

// Counts what the callback took, and whether it refused a chunk (a stop).
struct Counter {
    DataChunkCallback callback;
    void* context;
    uint64_t sent = 0;
    bool refused = false;
};

bool Count(const void* data, uint32_t length, void* context) {
    Counter* c = static_cast<Counter*>(context);
    if (!c->callback(data, length, c->context)) {
        c->refused = true;
        return false;
    }
    c->sent += length;
    return true;
}

}  // namespace

CNtfsAttribute::CNtfsAttribute(const CNtfsAttribute& o)
    : type(o.type), nonResident(o.nonResident), nameLength(o.nameLength), flags(o.flags),
      attributeId(o.attributeId), startingVcn(o.startingVcn), lastVcn(o.lastVcn), valueOffset(o.valueOffset),
      compressionUnit(o.compressionUnit), allocatedSize(o.allocatedSize), realSize(o.realSize),
      initializedSize(o.initializedSize), name(o.name), firstHoleVcn(o.firstHoleVcn),
      firstDoubtVcn(o.firstDoubtVcn), listedVcn(o.listedVcn) {
    runs.CopyRuns(o.runs);
}

CNtfsAttribute::~CNtfsAttribute() { delete content; }

void CNtfsAttribute::SetContent(CAttributeContent* newContent) {
    delete content;
    content = newContent;
}

bool CNtfsAttribute::Parse(CNtfsBuffer* b) {
    const uint32_t start = b->Position();
    type = b->ReadU32();
    if (type == kEndMarker) return true;
    length = b->ReadU32();
    if (length < kHeaderSize) return false;
    nonResident = b->ReadU8();
    if (nonResident > 1) return false;
    if (length > b->Size() - start) return false;
    nameLength = b->ReadU8();
    nameOffset = b->ReadU16();
    if (nameOffset != 0 && nameOffset != 0x18 && nameOffset != 0x40 && nameOffset != 0x48) return false;
    flags = b->ReadU16();
    attributeId = b->ReadU16();
    if (nonResident) {
        // 0x10 starting VCN, 0x18 last VCN, 0x20 run list offset, 0x22 compression
        // unit, 0x24 padding, 0x28 allocated, 0x30 real, 0x38 initialized size.
        startingVcn = b->ReadU64();
        lastVcn = b->ReadU64();
        valueOffset = b->ReadU16();
        compressionUnit = b->ReadU16();
        b->ReadU32();
        allocatedSize = b->ReadU64();
        realSize = b->ReadU64();
        initializedSize = b->ReadU64();
    } else {
        // 0x10 value length, 0x14 value offset, 0x16 indexed flag and padding.
        valueLength = b->ReadU32();
        valueOffset = b->ReadU16();
        b->ReadU16();
    }
    name.clear();
    if (nameLength) {
        CNtfsBuffer nameBytes;
        if (nameOffset <= length && b->SubBuffer(&nameBytes, start + nameOffset, length - nameOffset))
            name = nameBytes.ReadUtf16(nameLength);
    }
    CNtfsBuffer value;
    if (nonResident) {
        runs.RemoveAll();
        SetContent(nullptr);
        valueLength = valueOffset <= length ? length - valueOffset : 0;
        if (valueOffset <= length && b->SubBuffer(&value, start + valueOffset, valueLength)) runs.Decode(&value);
    } else {
        SetContent(CreateAttributeContent(type));
        if (content) {
            if (valueOffset > length || valueLength > length - valueOffset ||
                !b->SubBuffer(&value, start + valueOffset, valueLength))
                value.CopyFrom(nullptr, 0, 0);
            content->Parse(&value);
        }
    }
    b->SetPosition(start + length);
    return true;
}

bool CNtfsAttribute::LoadValue(CNtfsVolume* volume) {
    if (!nonResident) return true;
    if (!volume || startingVcn != 0) return false;
    const CNtfsBootSector& g = volume->BootSector();
    if (lastVcn == ~uint64_t(0) || (allocatedSize >> g.clusterShift) != lastVcn + 1) return false;
    if (realSize > allocatedSize) return false;
    if (type == kTypeAttributeList && realSize > kMaxAttributeListSize) return false;
    CNtfsBuffer value;
    if (!ReadData(volume, &value)) return false;
    SetContent(CreateAttributeContent(type));
    if (!content || !content->Parse(&value)) {
        SetContent(nullptr);
        return false;
    }
    nonResident = 0;
    startingVcn = lastVcn = 0;
    allocatedSize = realSize = initializedSize = 0;
    valueOffset = 0;
    valueLength = value.Size();
    runs.RemoveAll();
    return true;
}

bool CNtfsAttribute::HasRawValue() const {
    return type == kTypeData || type == kTypeIndexRoot || type == kTypeIndexAllocation;
}

bool CNtfsAttribute::StreamData(CNtfsVolume* volume, DataChunkCallback callback, void* context) {
    if (!nonResident) {
        if (!HasRawValue() || !content) return false;
        const CNtfsBuffer& view = static_cast<CRawAttributeContent*>(content)->view;
        if (!view.Data()) return false;
        return view.SendWhole(callback, context);
    }
    if (!volume) return false;
    const CNtfsBootSector& g = volume->BootSector();
    uint64_t size = realSize;
    bool sound = SizesAgreeWithRuns(g, &size);
    // A size no volume holds is damage, whatever the runs claim.
    const uint64_t declared = StreamedSize(g);
    if (declared < realSize) sound = false;
    size = std::min(size, declared);
    Counter counter{callback, context};
    // Encrypted data are handed on as stored: only their owner's key opens them.
    // Runs outside the volume and clusters or units that cannot be read or
    // decompressed are handed on as zeros, the rest at its place.
    bool lost = false, gone = false, streamed = false;
    uint64_t lostBytes = 0;  // zeros handed on for what the volume does not give
    uint64_t holeBytes = 0;  // zeros handed on for holes: the value's own, but not read
    const bool packed = IsCompressed() && !IsEncrypted();
    if (packed && !CDataRunList::IsCompressionUnitSound(compressionUnit, g)) {
        // Units NTFS never writes: where the stored bytes of a unit lie is unknown.
        lost = true;
    } else {
        streamed = packed ? runs.StreamCompressed(volume, size, compressionUnit, Count, &counter, &lost, &gone,
                                                  &lostBytes, &holeBytes)
                          : runs.Stream(volume, size, Count, &counter, &lost, &gone, &lostBytes, &holeBytes);
    }
    if (gone) {
        SetLastErrorCode(ENGINE_ERR_VOLUME_CHANGED);
        return false;
    }
    // The value reaches its declared size, zeros standing for what could not
    // be handed on (holes, and whatever lies past what the runs map).
    const uint64_t handed = counter.sent;
    if (!counter.refused && counter.sent < declared) {
        lost = true;
        CDataRunList::SendZeros(declared - counter.sent, Count, &counter);
    }
    // Zeros standing for clusters no piece maps are no data of the file, nor
    // are clusters whose place a damaged piece leaves in doubt.
    if (sound && !lost && !DamageWithin(g, size)) return streamed && !counter.refused;
    // Not one byte of it lies on the volume (nothing placed, or nothing of
    // what is placed could be read, holes aside): the zeros handed on are no
    // file. A file of holes alone that lost nothing is its zeros.
    const uint64_t given = handed - std::min(handed, lostBytes + holeBytes);
    const bool nothing = realSize != 0 && !counter.refused && (handed == 0 || (lostBytes != 0 && given == 0));
    SetLastErrorCode(nothing ? ENGINE_ERR_DATA_LOST : ENGINE_ERR_DAMAGED_DATA);
    return false;
}

uint64_t CNtfsAttribute::StreamedSize(const CNtfsBootSector& g) const {
    if (!nonResident) return valueLength;
    const uint64_t most = ~uint64_t(0) >> g.clusterShift;
    const uint64_t fileBytes =
        g.clusterShift >= 64 - kMostFileClusterBits ? ~uint64_t(0) : uint64_t(1) << (kMostFileClusterBits + g.clusterShift);
    const uint64_t volumeBytes = g.totalClusters > most ? ~uint64_t(0) : g.totalClusters << g.clusterShift;
    const bool holes = (flags & kFlagSparse) || IsCompressed();
    if (realSize <= fileBytes && (holes || realSize <= volumeBytes)) return realSize;
    // The end of the last run that places clusters on the volume.
    uint64_t vcn = 0, end = 0;
    for (ListNode* n = runs.HeadNode(); n; n = n->next) {
        const DataRun& run = *static_cast<const DataRun*>(n->element);
        vcn = run.length > ~uint64_t(0) - vcn ? ~uint64_t(0) : vcn + run.length;
        if (!run.sparse) end = vcn;
    }
    const uint64_t endBytes = end > most ? ~uint64_t(0) : end << g.clusterShift;
    return std::min({realSize, endBytes, fileBytes});
}

bool CNtfsAttribute::DamageWithin(const CNtfsBootSector& g, uint64_t size) const {
    const uint64_t first = std::min(firstHoleVcn, firstDoubtVcn);
    return first != kNoHole && size != 0 && first <= (size - 1) >> g.clusterShift;
}

bool CNtfsAttribute::SizesAgreeWithRuns(const CNtfsBootSector& g, uint64_t* mappedSize) const {
    const uint64_t most = ~uint64_t(0) >> g.clusterShift;
    const uint64_t clusters = runs.TotalClusters();
    const uint64_t mapped = clusters > most ? ~uint64_t(0) : clusters << g.clusterShift;
    // A compressed value's last unit may be allocated whole beyond its runs.
    const uint64_t unit = compressionUnit != 0 && compressionUnit < 16 ? uint64_t(g.clusterSize) << compressionUnit : 0;
    // A size the runs cover (holes count: a sparse file may be far larger
    // than its volume) is the value's size; runs off the volume are damage of
    // their own clusters, which the stream tells.
    const bool sound = realSize <= allocatedSize && allocatedSize - std::min(allocatedSize, mapped) <= unit;
    if (mappedSize) *mappedSize = sound ? realSize : std::min(realSize, mapped);
    return sound;
}

bool CNtfsAttribute::ReadData(CNtfsVolume* volume, CNtfsBuffer* out) {
    if (!nonResident) {
        if (!HasRawValue() || !content || !out) return false;
        const CNtfsBuffer& view = static_cast<CRawAttributeContent*>(content)->view;
        return view.SubBuffer(out, 0, view.Size());
    }
    if (!volume || !out || !SizesAgreeWithRuns(volume->BootSector(), nullptr)) return false;
    if (IsCompressed() && !IsEncrypted()) {
        if (realSize > CDataRunList::kMaxReadAll) return false;
        Collector collector{{}, realSize};
        if (!runs.StreamCompressed(volume, realSize, compressionUnit, Collect, &collector)) return false;
        out->CopyFrom(collector.bytes.data(), uint32_t(collector.bytes.size()), 0);
        return true;
    }
    return runs.ReadAll(volume, out, realSize, flags);
}
