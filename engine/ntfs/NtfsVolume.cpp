#include "NtfsVolume.h"

#include <algorithm>
#include <memory>

#include "AttributeCollection.h"
#include "MftRecord.h"
#include "NtfsAttribute.h"
#include "NtfsBuffer.h"
#include "TextHelpers.h"
#include "VolumeRegistry.h"
#include "platform/Platform.h"

namespace {
constexpr uint32_t kTypeData = 0x80;
constexpr uint64_t kMirrorRecord = 1;  // $MFTMirr
}  // namespace

bool CNtfsVolume::ReadBootSector(uint64_t sector) {
    CNtfsBuffer buffer;
    if (sector > (~uint64_t(0) >> 9) || !ReadBuffer(&buffer, sector * 512, 512)) return false;
    uint8_t bytes[512];
    buffer.ReadBytes(bytes, 512);
    buffer.Release();
    CNtfsBootSector parsed;
    if (!parsed.Parse(bytes)) return false;
    m_bootSector = parsed;
    MapMft();
    return true;
}

// The table's own record with the table's data in it (a $DATA kept in the
// record itself or in a first piece: the base record of a large table holds it).
bool CNtfsVolume::IsMftRecord(CMftRecord* record) {
    if (!record) return false;
    const CNtfsAttribute* data = record->attributes.Find(kTypeData);
    return data && data->nonResident && data->startingVcn == 0 && data->runs.Count() > 0;
}

CMftRecord* CNtfsVolume::ReadTableRecord() {
    const CNtfsBootSector& g = m_bootSector;
    std::unique_ptr<CMftRecord> mft(ReadRecord(g.mftPosition));
    if (IsMftRecord(mft.get())) return mft.release();
    // The mirror keeps a copy of the table's first records, its own among them.
    const uint64_t mirror =
        g.mirrorLcn <= ((~uint64_t(0) >> 1) >> g.clusterShift) ? (g.mirrorLcn << g.clusterShift) >> g.recordShift : 0;
    if (mirror == 0 || mirror == g.mftPosition) return nullptr;
    std::unique_ptr<CMftRecord> copy(ReadRecord(mirror));
    if (!IsMftRecord(copy.get())) return nullptr;
    // The copy is record 0, wherever the mirror lies.
    if (!copy->HasRecordNumberField()) copy->attributes.SetRecordNumber(0);
    platform::DebugLine(FormatStringA("[Warning]:The master file table's own record is damaged; "
                                      "read from its mirror at cluster %llu.\n",
                                      static_cast<unsigned long long>(g.mirrorLcn))
                            .c_str());
    return copy.release();
}

void CNtfsVolume::MapMft() {
    m_mftExtents.clear();
    m_extentsByPosition.clear();
    m_mftRecords = 0;
    const CNtfsBootSector& g = m_bootSector;
    std::unique_ptr<CMftRecord> mft(ReadTableRecord());
    if (!IsMftRecord(mft.get())) return;
    CNtfsAttribute* data = mft->attributes.Find(kTypeData);
    // Extension records of the table lie in its first runs: map those first
    // so that the attribute list can be followed through them.
    m_mftExtents = Extents(data);
    if (m_mftExtents.empty()) return;
    if (mft->attributes.Find(0x20)) {
        mft->attributes.LoadAttributeList(this);
        data = mft->attributes.Find(kTypeData);
        if (data) m_mftExtents = Extents(data);
    }
    if (data && data->nonResident) m_mftRecords = data->realSize >> g.recordShift;
    MapMirror();
}

std::vector<CNtfsVolume::MftExtent> CNtfsVolume::Extents(CNtfsAttribute* attribute) const {
    const CNtfsBootSector& g = m_bootSector;
    std::vector<MftExtent> extents;
    uint64_t vcn = attribute->startingVcn;
    for (const DataRun* run = attribute->runs.FirstDataRun(); run; run = attribute->runs.NextDataRun()) {
        const uint64_t firstByte = vcn << g.clusterShift, bytes = run->length << g.clusterShift;
        const uint64_t lcnByte = run->lcn << g.clusterShift;
        if (!run->sparse && CDataRunList::InsideVolume(*run, g) && !(firstByte & g.recordMask) &&
            !(lcnByte & g.recordMask))
            extents.push_back({firstByte >> g.recordShift, bytes >> g.recordShift, lcnByte >> g.recordShift});
        vcn += run->length;
    }
    return extents;
}

void CNtfsVolume::MapMirror() {
    const CNtfsBootSector& g = m_bootSector;
    auto byPosition = [](const MftExtent& a, const MftExtent& b) { return a.position < b.position; };
    // The table's extents, of which a damaged run list may give two for the
    // same records: the first by position is kept.
    std::vector<MftExtent> table = m_mftExtents;
    std::sort(table.begin(), table.end(), byPosition);
    for (const MftExtent& e : table)
        if (e.count && (m_extentsByPosition.empty() ||
                        e.position >= m_extentsByPosition.back().position + m_extentsByPosition.back().count))
            m_extentsByPosition.push_back(e);
    // The mirror's record (record 1) maps the copies of the table's first
    // records; it counts only when its first cluster is the one the boot
    // sector names, and only the records its size holds are copies. An
    // extent that overlaps the table's is left out.
    std::unique_ptr<CMftRecord> mirror(ReadRecordByNumber(kMirrorRecord));
    CNtfsAttribute* data = mirror ? mirror->attributes.Find(kTypeData) : nullptr;
    if (!data || !data->nonResident || data->startingVcn != 0 || data->FirstLcn() != g.mirrorLcn) return;
    const uint64_t copies = data->realSize >> g.recordShift;
    const size_t tableExtents = m_extentsByPosition.size();
    for (MftExtent e : Extents(data)) {
        if (e.firstRecord >= copies) continue;
        if (e.count > copies - e.firstRecord) e.count = copies - e.firstRecord;
        bool overlaps = false;
        for (size_t i = 0; i < tableExtents && !overlaps; ++i) {
            const MftExtent& k = m_extentsByPosition[i];
            overlaps = e.position < k.position + k.count && k.position < e.position + e.count;
        }
        if (!overlaps) m_extentsByPosition.push_back(e);
    }
    std::sort(m_extentsByPosition.begin(), m_extentsByPosition.end(), byPosition);
}

bool CNtfsVolume::ReadBuffer(CNtfsBuffer* buffer, uint64_t offset, uint32_t length) {
    if (!buffer || length == 0) return false;
    uint8_t* bytes = MapRange(offset, length);
    if (!bytes) return false;
    buffer->Attach(bytes, length, offset, this);
    buffer->SetGeometry(&m_bootSector);
    TrimCache(kCachedBlocks);
    return true;
}

CNtfsBuffer* CNtfsVolume::NewBuffer(uint64_t offset, uint32_t length) {
    CNtfsBuffer* buffer = new CNtfsBuffer;
    if (!ReadBuffer(buffer, offset, length)) {
        delete buffer;
        return nullptr;
    }
    return buffer;
}

CMftRecord* CNtfsVolume::ReadRecord(uint64_t position) {
    if (position > (~uint64_t(0) >> m_bootSector.recordShift)) return nullptr;
    CNtfsBuffer buffer;
    if (!ReadBuffer(&buffer, position << m_bootSector.recordShift, m_bootSector.recordSize)) return nullptr;
    if (!HasFileMagic(&buffer)) return nullptr;
    CMftRecord* record = new CMftRecord;
    buffer.SetPosition(0);
    if (!record->Parse(&buffer)) {
        delete record;
        return nullptr;
    }
    // A record in the NTFS 3.0 layout has no record number in its header (the
    // update-sequence array lies there): its number is where it was read.
    if (!record->HasRecordNumberField()) record->attributes.SetRecordNumber(RecordNumberAt(position));
    return record;
}

uint64_t CNtfsVolume::RecordPosition(uint64_t fileReference) const {
    const uint64_t number = fileReference & 0x0000FFFFFFFFFFFFull;
    if (m_mftExtents.empty()) return m_bootSector.MftRecordPosition(number);
    for (const MftExtent& e : m_mftExtents)
        if (number >= e.firstRecord && number - e.firstRecord < e.count) return e.position + (number - e.firstRecord);
    return kNoPosition;
}

uint64_t CNtfsVolume::RecordNumberAt(uint64_t position) const {
    if (m_mftExtents.empty())
        return position >= m_bootSector.mftPosition ? position - m_bootSector.mftPosition : kNoPosition;
    for (const MftExtent& e : m_mftExtents)
        if (position >= e.position && position - e.position < e.count) return e.firstRecord + (position - e.position);
    return kNoPosition;
}

bool CNtfsVolume::MappedRecordNumber(uint64_t position, uint64_t* number) const {
    // The last extent that starts at or before the position.
    auto after = std::upper_bound(m_extentsByPosition.begin(), m_extentsByPosition.end(), position,
                                  [](uint64_t p, const MftExtent& e) { return p < e.position; });
    if (after == m_extentsByPosition.begin()) return false;
    const MftExtent& e = *(after - 1);
    if (position - e.position >= e.count) return false;
    *number = e.firstRecord + (position - e.position);
    return true;
}

CMftRecord* CNtfsVolume::ReadRecordByNumber(uint64_t fileReference) {
    const uint64_t position = RecordPosition(fileReference);
    return position == kNoPosition ? nullptr : ReadRecord(position);
}

namespace {
CVolumeDevice* NewNtfsVolume() { return new CNtfsVolume; }
}  // namespace

CNtfsVolume* GetNtfsVolume(char letter, bool dropCache) {
    return static_cast<CNtfsVolume*>(GetVolumeRegistry().Get(letter, VolumeKind::Ntfs, dropCache, NewNtfsVolume));
}
