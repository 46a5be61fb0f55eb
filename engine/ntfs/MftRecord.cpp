#include "MftRecord.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "AttributeContent.h"
#include "NtfsAttribute.h"
#include "NtfsBootSector.h"
#include "NtfsBuffer.h"
#include "RecordHeader.h"
#include "TextHelpers.h"

namespace {

constexpr uint32_t kHeaderCopy = 32;    // 0x00-0x1F are checked before the bytes are cut
constexpr uint32_t kMinInUse = 42;      // the header through the record number
constexpr uint32_t kMaxRecord = 4096;
constexpr uint32_t kMinAllocated = 512;
constexpr uint32_t kStride = 512;       // the fix-up protects each 512-byte stride
constexpr uint32_t kTypeStandardInformation = 0x10;
constexpr uint32_t kTypeData = 0x80;

using ntfsbytes::Le16;
using ntfsbytes::Le32;
using ntfsbytes::Le64;

}  // namespace

bool HasFileMagic(CByteBuffer* buffer) {
    const uint32_t position = buffer->Position();
    const uint32_t magic = buffer->ReadU32();
    buffer->SetPosition(position);
    return magic == CMftRecord::kFileMagic;
}

CMftRecord::~CMftRecord() {
    delete recordBytes;
    attributes.RemoveAll();
}

bool ApplyUpdateSequence(uint8_t* bytes, uint32_t size, uint32_t inUse, uint32_t allocated, uint32_t offset,
                         uint32_t count, uint32_t* torn, uint32_t* sound) {
    // 0x04: array offset, 0x06: count (the sequence number and one saved value
    // per stride). The array must lie in the bytes in use and cover every
    // stride they reach, else the strides' last bytes would pass as data.
    if (inUse > size || count < 2 || offset < kHeaderCopy || offset > inUse || 2 * count > inUse - offset)
        return false;
    const uint32_t strides = count - 1;
    if (strides > allocated / kStride || strides * kStride < inUse) return false;
    const uint16_t usn = Le16(bytes + offset);
    *torn = 0;
    uint32_t soundEnd = inUse;
    // Every stride of the record is written with the sequence number, also
    // past the bytes in use: a stride whose end does not hold it was not
    // written with the record (a torn write, or another record's clusters
    // read in its place), and neither were the bytes in use it holds.
    for (uint32_t i = 1; i <= strides; ++i) {
        const uint32_t tail = i * kStride - 2;
        if (tail + 2 > size) break;
        if (Le16(bytes + tail) != usn && (*torn)++ == 0) soundEnd = std::min(soundEnd, (i - 1) * kStride);
        std::memcpy(bytes + tail, bytes + offset + 2 * i, 2);
    }
    if (sound) *sound = soundEnd;
    return true;
}

bool CMftRecord::ApplyFixup(uint8_t* bytes, uint32_t size, uint32_t* sound) {
    return ApplyUpdateSequence(bytes, size, bytesInUse, bytesAllocated, updateSequenceOffset, updateSequenceCount,
                               &tornStrides, sound);
}

bool CMftRecord::Parse(CNtfsBuffer* source, bool asWritten, bool keepTornFirst) {
    attributes.RemoveAll();
    delete recordBytes;
    recordBytes = nullptr;
    lostAttributes = false;
    firstSectorTorn = false;
    const uint32_t start = source->Position();
    uint8_t h[kHeaderCopy] = {};
    if (source->Remaining() < kHeaderCopy) return false;
    source->ReadBytes(h, kHeaderCopy);
    // 0x00 magic, 0x04 array offset, 0x06 array count, 0x08 log sequence number,
    // 0x10 sequence number, 0x12 link count, 0x14 first attribute, 0x16 flags,
    // 0x18 bytes in use, 0x1C bytes allocated.
    magic = Le32(h);
    updateSequenceOffset = Le16(h + 0x04);
    updateSequenceCount = Le16(h + 0x06);
    logSequenceNumber = Le64(h + 0x08);
    sequenceNumber = Le16(h + 0x10);
    linkCount = Le16(h + 0x12);
    firstAttributeOffset = Le16(h + 0x14);
    flags = Le16(h + 0x16);
    bytesInUse = Le32(h + 0x18);
    bytesAllocated = Le32(h + 0x1C);
    if (magic != kFileMagic || bytesInUse < kMinInUse || bytesInUse > kMaxRecord || bytesAllocated < kMinAllocated ||
        bytesAllocated > kMaxRecord || bytesAllocated < bytesInUse)
        return false;
    if (bytesInUse > source->Size() - start) return false;

    // The strides past the bytes in use are checked too, as far as the source
    // holds the record's allocation.
    const uint32_t available = std::min(bytesAllocated, source->Size() - start);
    std::vector<uint8_t> bytes(source->Data() + start, source->Data() + start + available);
    uint32_t sound = bytesInUse;
    if (!ApplyFixup(bytes.data(), available, &sound)) return false;
    // A first sector whose last two bytes lost the sequence number while every
    // byte in use lies before them: the sector is whole but for those two
    // bytes, which hold nothing of the record. Whether it is this record's
    // sector and not a stale or stray one, only its place can tell (the
    // caller's keepTornFirst); kept, the record stays doubtful.
    firstSectorTorn = tornStrides && sound == 0 && bytesInUse <= kStride - 2;
    if (asWritten || (firstSectorTorn && keepTornFirst)) sound = bytesInUse;
    if (tornStrides) {
        source->SetPosition(start);
        DebugLog(__FILE__, __LINE__, __func__, "NTFS: ",
                 FormatStringA("%u stride(s) without the update-sequence number", tornStrides).c_str(), source);
    }
    // The record's bytes end where its first torn stride begins: whatever an
    // attribute would take from there on (a name, runs) is another record's.
    // The cut falls on a stride boundary, so the fields read below at 0x20 to
    // 0x2F are either all there or all read as 0.
    recordBytes = new CNtfsBuffer;
    recordBytes->CopyFrom(bytes.data(), sound, source->DiskOffset() + start);
    recordBytes->SetGeometry(source->Geometry());
    const CVolumeGeometry* g = source->Geometry();
    position = g ? RecordPositionOfOffset(source->DiskOffset() + start, g->RecordShift()) : 0;

    // 0x20 base record reference, 0x28 next attribute id, 0x2A alignment,
    // 0x2C record number.
    recordBytes->SetPosition(0x20);
    baseRecordReference = recordBytes->ReadU64();
    nextAttributeId = recordBytes->ReadU16();
    recordBytes->ReadU16();
    recordNumber = recordBytes->ReadU32();
    attributes.SetRecordNumber(recordNumber);

    recordBytes->SetPosition(firstAttributeOffset < sound ? firstAttributeOffset : sound);
    const bool ended = attributes.ParseAll(recordBytes);
    // The attributes ran into the torn stride, unless all it held of the
    // bytes in use was the end marker (with its padding).
    constexpr uint32_t kEndMarkerBytes = 8;
    lostAttributes = sound < bytesInUse && !ended &&
                     !(recordBytes->Position() == sound && bytesInUse - sound <= kEndMarkerBytes);
    return true;
}

bool CMftRecord::IsValid() const {
    return magic == kFileMagic && bytesInUse >= kMinInUse && bytesInUse <= kMaxRecord &&
           bytesAllocated >= kMinAllocated && bytesAllocated <= kMaxRecord && bytesAllocated >= bytesInUse &&
           updateSequenceOffset <= bytesInUse && firstAttributeOffset <= bytesInUse;
}

NtfsFileInfo* CMftRecord::GetFileInfo() const {
    NtfsScanRow row;
    if (!GetScanFacts(&row) || !row.hasStandardInformation || !row.hasName) return nullptr;
    return new NtfsFileInfo(row.info);
}

bool CMftRecord::GetScanFacts(NtfsScanRow* row) const {
    if (!IsValid()) return false;
    *row = NtfsScanRow();
    NtfsFileInfo* info = &row->info;
    CAttributeCollection& list = const_cast<CAttributeCollection&>(attributes);
    const bool extension = baseRecordReference != 0;
    const CNtfsAttribute* si = list.Find(kTypeStandardInformation);
    const CFileNameContent* fileName = list.LongestFileName();
    info->firstSector = -1;
    const CVolumeGeometry* geometry = recordBytes ? recordBytes->Geometry() : nullptr;
    const CNtfsBootSector* boot = geometry ? geometry->NtfsBootSector() : nullptr;
    // A base record's first $DATA, whatever its piece; an extension record's
    // first piece that starts at VCN 0 (a later piece carries no sizes).
    CNtfsAttribute* data = list.Find(kTypeData);
    if (extension) {
        data = nullptr;
        for (ListNode* n = list.HeadNode(); n && !data; n = n->next) {
            CNtfsAttribute* a = static_cast<CNtfsAttribute*>(n->element);
            if (a->type == kTypeData && (!a->nonResident || a->startingVcn == 0)) data = a;
        }
    }
    if (data) {
        row->hasData = true;
        row->dataNamed = data->nameLength != 0;
        info->size = data->nonResident ? data->realSize : data->valueLength;
        // A value that begins with a hole has no first cluster.
        const DataRun* first = data->runs.FirstDataRun();
        if (data->nonResident && boot && first && !first->sparse &&
            first->lcn <= uint64_t(INT64_MAX) / boot->sectorsPerCluster)
            info->firstSector = int64_t(first->lcn * boot->sectorsPerCluster);
    }
    // Resident data (or none) lie in the base record's own sector.
    if (info->firstSector < 0 && !extension) {
        uint64_t offset = 0;
        info->firstSector =
            boot && RecordOffsetOfPosition(position, boot->recordShift, &offset) ? int64_t(offset / boot->bytesPerSector) : 0;
    }
    if (fileName) {
        row->hasName = true;
        std::memcpy(info->name, fileName->name, sizeof info->name);
        info->parentReference = fileName->parentReference;
        info->flags = fileName->flags;
    }
    // Find gave an attribute of type 0x10, whose content is made for that type.
    if (si) {
        row->hasStandardInformation = true;
        if (const auto* content = static_cast<const CStandardInformationContent*>(si->Content())) {
            info->created = content->created;
            info->modified = content->modified;
            info->accessed = content->accessed;
        }
    }
    info->recordNumber = recordNumber;
    row->recordFlags = flags;
    row->sequenceNumber = sequenceNumber;
    row->baseReference = baseRecordReference;
    return true;
}

bool CMftRecord::StreamData(CNtfsVolume* volume, DataChunkCallback callback, void* context) {
    CNtfsAttribute* data = attributes.Find(kTypeData);
    return data && data->StreamData(volume, callback, context);
}
