#include "NtfsVolume.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>

#include "AttributeCollection.h"
#include "MftRecord.h"
#include "NtfsAttribute.h"
#include "NtfsBuffer.h"
#include "StraddlingRecord.h"
#include "TableMap.h"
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
    SetSectorSize(parsed.bytesPerSector);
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

bool CNtfsVolume::MapsTable(CMftRecord* record) const {
    if (!IsMftRecord(record)) return false;
    // The copy is of record 0, wherever it lies (a 3.0-layout header has no number).
    if (record->HasRecordNumberField() && record->recordNumber != 0) return false;
    CNtfsAttribute* data = record->attributes.Find(kTypeData);
    // The piece's runs, every one on the volume, fill its clusters [0, last
    // VCN] and begin at the table's first cluster, as the boot sector names it.
    const TableRuns runs = TableRunsOf(data, m_bootSector);
    if (runs.empty() || runs.front().volumeByte != (m_bootSector.mftLcn << m_bootSector.clusterShift)) return false;
    uint64_t clusters = 0;
    for (const TableRun& run : runs) {
        if (!run.readable) return false;
        clusters += run.bytes >> m_bootSector.clusterShift;
    }
    return data->lastVcn != ~uint64_t(0) && clusters == data->lastVcn + 1;
}

bool CNtfsVolume::CopyRecordBytes(uint64_t offset, CNtfsBuffer* buffer) {
    const uint32_t size = m_bootSector.recordSize;
    std::vector<uint8_t> bytes(size);
    uint32_t got = 0;
    if (!ReadVolume(offset, bytes.data(), size, &got) || got != size) return false;
    buffer->CopyFrom(bytes.data(), size, offset);
    buffer->SetGeometry(&m_bootSector);
    return true;
}

CMftRecord* CNtfsVolume::ReadLoneRecord(uint64_t position, bool asWritten) {
    uint64_t offset = 0;
    if (!RecordOffsetOfPosition(position, m_bootSector.recordShift, &offset)) return nullptr;
    CNtfsBuffer buffer;
    if (!CopyRecordBytes(offset, &buffer)) return nullptr;
    return ParseRecord(&buffer, position, asWritten);
}

CMftRecord* CNtfsVolume::ReadTableRecord() {
    const CNtfsBootSector& g = m_bootSector;
    // The table's first cluster and the mirror's: record 0 and its copy lie
    // there whole (the first runs of both are many records long).
    const uint64_t mostLcn = (~uint64_t(0) >> 2) >> g.clusterShift;
    if (g.mftLcn > mostLcn) return nullptr;
    const uint64_t at = RecordPositionOfOffset(g.mftLcn << g.clusterShift, g.recordShift);
    m_tableWritten = false;
    std::unique_ptr<CMftRecord> mft(ReadRecord(at));
    // The mirror keeps a copy of the table's first records, its own among them.
    const bool mirrored = g.mirrorLcn != 0 && g.mirrorLcn != g.mftLcn && g.mirrorLcn <= mostLcn;
    const uint64_t copyAt = mirrored ? RecordPositionOfOffset(g.mirrorLcn << g.clusterShift, g.recordShift) : 0;
    std::unique_ptr<CMftRecord> copy;
    if (mirrored) copy.reset(ReadLoneRecord(copyAt, false));
    const bool copySound = MapsTable(copy.get()) && copy->TornStrides() == 0;
    // Record 0 read whole (no stride torn) whose runs map the table, unless
    // the records they place bear out the copy's runs better (a run moved).
    bool useCopy = false;
    if (MapsTable(mft.get()) && mft->TornStrides() == 0) {
        CTableMapProof proof(*this, g);
        if (!copySound || !proof.ProvesBetter(copy->attributes.Find(kTypeData), mft->attributes.Find(kTypeData))) {
            if (copySound) KeepCopyRuns(copy.get(), mft.get());
            return mft.release();
        }
        useCopy = true;
    } else {
        useCopy = MapsTable(copy.get()) && (copySound || !MapsTable(mft.get()));
        if (useCopy) {
            // Record 0 torn: as far as its sound strides map the table, else
            // as it was written. Never fewer records than its proven runs
            // reach (the mirror may hold an older, shorter copy), also where
            // its torn stride holds runs of an older state, which map less
            // of the table than its header counts.
            std::unique_ptr<CMftRecord> written(MapsTable(mft.get()) ? nullptr : ReadLoneRecord(at, true));
            CMftRecord* own = written ? written.get() : mft.get();
            CTableMapProof proof(*this, g);
            const TableRuns ownRuns = IsMftRecord(own) ? proof.ProvenRunsOf(own->attributes.Find(kTypeData))
                                                       : TableRuns();
            const TableRuns copyRuns = proof.ProvenRunsOf(copy->attributes.Find(kTypeData));
            if ((MapsTable(own) && TableReach(ownRuns, g) > TableReach(copyRuns, g)) ||
                ProvenReach(ownRuns, g) > ProvenReach(copyRuns, g)) {
                m_tableWritten = written != nullptr;
                if (copySound) KeepCopyRuns(copy.get(), own);
                return written ? written.release() : mft.release();
            }
        }
    }
    if (!useCopy) {
        // No sound copy: record 0 as far as its sound strides map the table,
        // else the table's record as before, whatever it maps; else, where
        // its $DATA reaches into a torn stride, record 0 (or the copy) as it
        // was written.
        if (MapsTable(mft.get()) || IsMftRecord(mft.get())) return mft.release();
        mft.reset(ReadLoneRecord(at, true));
        m_tableWritten = true;
        if (IsMftRecord(mft.get())) return mft.release();
        if (!mirrored) return nullptr;
        copy.reset(ReadLoneRecord(copyAt, true));
        if (!IsMftRecord(copy.get())) return nullptr;
    }
    // The copy is record 0, wherever the mirror lies.
    if (!copy->HasRecordNumberField()) copy->attributes.SetRecordNumber(0);
    platform::DebugLine(FormatStringA("[Warning]:The master file table's own record is damaged; "
                                      "read from its mirror at cluster %llu.\n",
                                      static_cast<unsigned long long>(g.mirrorLcn))
                            .c_str());
    return copy.release();
}

void CNtfsVolume::KeepCopyRuns(CMftRecord* copy, CMftRecord* own) {
    // Copies alike (as on every sound volume) keep nothing, and cost no read.
    const TableRuns runs = TableRunsOf(copy->attributes.Find(kTypeData), m_bootSector);
    if (!SameRuns(runs, TableRunsOf(own->attributes.Find(kTypeData), m_bootSector))) m_copyRuns = runs;
}

void CNtfsVolume::AddCopyRuns() {
    if (m_copyRuns.empty()) return;
    CTableMapProof(*this, m_bootSector).Prove(&m_copyRuns, m_mftRecords);
    for (TableRun& r : m_table) {
        if (r.proven) continue;
        for (const TableRun& c : m_copyRuns) {
            if (c.streamByte != r.streamByte || c.bytes != r.bytes || !c.proven || !c.readable || c.contradicted)
                continue;
            platform::DebugLine("[Warning]:A run of the master file table's map is taken from its mirror's copy.\n");
            r.volumeByte = c.volumeByte;
            r.readable = true;
            r.contradicted = false;
            r.proven = true;
            break;
        }
    }
    m_copyRuns.clear();
}

void CNtfsVolume::MapMft() {
    m_table.clear();
    m_copyRuns.clear();
    m_tableAsRead.clear();
    m_copiesIn.clear();
    m_mirror.clear();
    m_placed.clear();
    m_live.reset();
    m_walking = false;
    m_mapped = false;
    m_mftRecords = 0;
    m_tableRecordAt = kNoPosition;
    const CNtfsBootSector& g = m_bootSector;
    std::unique_ptr<CMftRecord> mft(ReadTableRecord());
    if (!IsMftRecord(mft.get())) return;
    m_tableRecordAt = mft->position;
    CNtfsAttribute* data = mft->attributes.Find(kTypeData);
    // Extension records of the table lie in its first runs: map those first
    // so that the attribute list can be followed through them.
    m_table = TableRunsOf(data, g);
    PlaceRuns();
    if (m_placed.empty()) return;
    m_mapped = true;
    if (mft->attributes.Find(0x20)) {
        mft->attributes.LoadAttributeList(this);
        data = mft->attributes.Find(kTypeData);
        if (data) m_table = TableRunsOf(data, g);
        PlaceRuns();
    }
    if (data && data->nonResident) m_mftRecords = data->realSize >> g.recordShift;
    m_tableAsRead = m_table;
    CTableMapProof(*this, g).Prove(&m_table, m_mftRecords);
    AddCopyRuns();
    PlaceRuns();
    MapMirror();
}

bool CNtfsVolume::HeaderNumberDamaged(uint64_t position, uint32_t named) const {
    const CNtfsBootSector& g = m_bootSector;
    uint64_t offset = 0;
    if (!m_mapped || !RecordOffsetOfPosition(position, g.recordShift, &offset)) return false;
    // A number past the table names no record of it.
    if (m_mftRecords && named >= m_mftRecords) return true;
    // Else only a run that its records bear out outweighs the record's own
    // number, and only where the map places the record at one number: where
    // it places the same clusters at two (a run's length too long covering
    // another run), the map is wrong there.
    for (const TableRun& r : m_table) {
        if (!r.readable || offset < r.volumeByte || offset - r.volumeByte >= r.bytes) continue;
        return r.proven && !r.contradicted && !MapsTwice(offset);
    }
    return false;
}

bool CNtfsVolume::NumberAtPlaceOf(uint32_t named, uint64_t position, uint32_t* there) {
    const CNtfsBootSector& g = m_bootSector;
    uint64_t offset = 0;
    if (!m_mapped || !RecordOffsetOfPosition(position, g.recordShift, &offset)) return false;
    const uint64_t place = TablePlaceOf(m_table, named, g);
    return place != kNoTablePlace && place != offset && CTableMapProof(*this, g).NumberAt(place, there);
}

bool CNtfsVolume::MirrorSlot(uint64_t position, uint32_t named) const {
    const CNtfsBootSector& g = m_bootSector;
    uint64_t offset = 0;
    if (named >= kMirroredRecords || g.mirrorLcn == 0 || g.mirrorLcn > (~uint64_t(0) >> 2) >> g.clusterShift ||
        !RecordOffsetOfPosition(position, g.recordShift, &offset))
        return false;
    const uint64_t mirror = g.mirrorLcn << g.clusterShift;
    return offset >= mirror && offset - mirror == uint64_t(named) * g.recordSize;
}

bool CNtfsVolume::TablePlace(uint64_t position) const {
    const CNtfsBootSector& g = m_bootSector;
    return position == m_tableRecordAt ||
           (g.mftLcn <= (~uint64_t(0) >> 2) >> g.clusterShift &&
            position == RecordPositionOfOffset(g.mftLcn << g.clusterShift, g.recordShift));
}

bool CNtfsVolume::InsideLiveData(uint64_t position) {
    uint64_t offset = 0;
    if (!RecordOffsetOfPosition(position, m_bootSector.recordShift, &offset)) return false;
    if (!m_live) m_live.reset(new CLiveData);
    if (!m_live->Sealed()) m_live->Build(*this, m_walking ? offset : 0);
    return m_live->Holds(offset);
}

void CNtfsVolume::Walking(bool walking) {
    m_walking = walking;
    if (walking) m_live.reset();
}

void CNtfsVolume::WalkedRecord(const uint8_t* raw, uint64_t position) {
    uint64_t offset = 0, number = 0;
    if (!m_walking || !m_mapped || (m_live && m_live->Sealed()) ||
        !RecordOffsetOfPosition(position, m_bootSector.recordShift, &offset))
        return;
    const PlacedRun* run = PlacedAt(offset);
    if (!run || run->mirror || !MappedRecordNumber(position, &number)) return;
    if (!m_live) m_live.reset(new CLiveData);
    m_live->AddRecord(raw, m_bootSector.recordSize, number, m_bootSector.clusterShift, m_bootSector.totalClusters);
}

bool CNtfsVolume::HoldsSameFile(uint32_t number, const wchar_t* name, uint64_t parentReference) {
    const uint64_t place = TablePlaceOf(m_table, number, m_bootSector);
    if (!m_mapped || place == kNoTablePlace || !name) return false;
    std::unique_ptr<CMftRecord> record(ReadRecord(RecordPositionOfOffset(place, m_bootSector.recordShift)));
    NtfsScanRow row;
    if (!record || !record->GetScanFacts(&row) || !row.hasName) return false;
    const uint64_t mask = 0x0000FFFFFFFFFFFFull;  // a reference's record number
    return (row.info.parentReference & mask) == (parentReference & mask) && std::wcscmp(row.info.name, name) == 0;
}

bool CNtfsVolume::PlaceDecides(uint64_t position, uint64_t* number) {
    const CNtfsBootSector& g = m_bootSector;
    uint64_t offset = 0;
    if (!m_mapped || !RecordOffsetOfPosition(position, g.recordShift, &offset) || MapsTwice(offset)) return false;
    const PlacedRun* run = PlacedAt(offset);
    if (!run || run->mirror) return false;
    const uint64_t at = run->streamByte + (offset - run->volumeByte);
    if (at & g.recordMask) return false;
    *number = at >> g.recordShift;
    return !RunHoldsCopies(*run, offset);
}

bool CNtfsVolume::RunHoldsCopies(const PlacedRun& run, uint64_t offset) {
    const CNtfsBootSector& g = m_bootSector;
    auto known = m_copiesIn.find(run.volumeByte);
    if (known != m_copiesIn.end()) return known->second;
    // The records whole in the run, at most kMostRecords of them around the
    // one asked about: a few reads, and only where a header's number is
    // in doubt.
    constexpr uint64_t kMostRecords = 2048;
    const uint64_t skip = (g.recordSize - (run.streamByte & g.recordMask)) & g.recordMask;
    const uint64_t records = run.bytes > skip ? (run.bytes - skip) >> g.recordShift : 0;
    const uint64_t asked = (offset - run.volumeByte - skip) >> g.recordShift;
    const uint64_t from = records > kMostRecords && asked > kMostRecords / 2
                              ? std::min(asked - kMostRecords / 2, records - kMostRecords)
                              : 0;
    bool copies = false;
    CTableMapProof proof(*this, g);
    for (uint64_t k = from; k < records && k < from + kMostRecords && !copies; ++k) {
        const uint64_t at = run.volumeByte + skip + (k << g.recordShift);
        const uint64_t mapped = (run.streamByte + skip + (k << g.recordShift)) >> g.recordShift;
        uint32_t named = 0;
        if (!proof.NumberAt(at, &named) || named == mapped || !proof.NamesElsewhere(m_table, 0, named, at)) continue;
        std::unique_ptr<CMftRecord> record(ReadRecord(RecordPositionOfOffset(at, g.recordShift)));
        NtfsScanRow row;
        copies = record && record->GetScanFacts(&row) && row.hasName &&
                 HoldsSameFile(named, row.info.name, row.info.parentReference);
    }
    m_copiesIn[run.volumeByte] = copies;
    return copies;
}

bool CNtfsVolume::MapsTwice(uint64_t offset) const {
    const uint64_t none = ~uint64_t(0);
    uint64_t number = none;
    auto holds = [offset](const TableRun& r) {
        return r.readable && offset >= r.volumeByte && offset - r.volumeByte < r.bytes;
    };
    auto twice = [&](const TableRun& r) {
        const uint64_t at = r.streamByte + (offset - r.volumeByte);
        if (number != none && number != at) return true;
        number = at;
        return false;
    };
    for (const std::vector<TableRun>* runs : {&m_table, &m_mirror})
        for (const TableRun& r : *runs)
            if (holds(r) && !r.contradicted && twice(r)) return true;
    // A run as it was read before the proof moved it (or its records
    // contradicted it) is no second place of the bytes the run now places
    // there itself: its rejected placement counts only over other runs' (a
    // run too long over a run the proof moved).
    for (const TableRun& r : m_tableAsRead) {
        if (!holds(r)) continue;
        bool own = false;
        for (const TableRun& t : m_table)
            own = own || (holds(t) && t.streamByte < r.streamByte + r.bytes && r.streamByte < t.streamByte + t.bytes);
        if (!own && twice(r)) return true;
    }
    return false;
}

void CNtfsVolume::MapMirror() {
    const CNtfsBootSector& g = m_bootSector;
    // The mirror's record (record 1) maps the copies of the table's first
    // records; it counts only when its first cluster is the one the boot
    // sector names, and only the records its size holds are copies.
    std::unique_ptr<CMftRecord> mirror(ReadRecordByNumber(kMirrorRecord));
    CNtfsAttribute* data = mirror ? mirror->attributes.Find(kTypeData) : nullptr;
    if (!data || !data->nonResident || data->startingVcn != 0 || data->FirstLcn() != g.mirrorLcn) return;
    const uint64_t copies = (data->realSize >> g.recordShift) << g.recordShift;
    for (TableRun run : TableRunsOf(data, g)) {
        if (run.streamByte >= copies) break;
        if (run.bytes > copies - run.streamByte) run.bytes = copies - run.streamByte;
        m_mirror.push_back(run);
    }
    PlaceRuns();
}

void CNtfsVolume::PlaceRuns() {
    m_placed.clear();
    auto byPosition = [](const PlacedRun& a, const PlacedRun& b) { return a.volumeByte < b.volumeByte; };
    auto overlaps = [](const PlacedRun& a, const PlacedRun& b) {
        return a.volumeByte < b.volumeByte + b.bytes && b.volumeByte < a.volumeByte + a.bytes;
    };
    // The table's runs, of which a damaged run list may give two for the same
    // clusters: the first by position is kept.
    std::vector<PlacedRun> table;
    for (const TableRun& r : m_table)
        if (r.readable && !r.contradicted && r.bytes) table.push_back({r.volumeByte, r.bytes, r.streamByte, false});
    std::sort(table.begin(), table.end(), byPosition);
    for (const PlacedRun& r : table)
        if (m_placed.empty() || !overlaps(r, m_placed.back())) m_placed.push_back(r);
    // A run of the mirror that overlaps the table's is left out.
    const size_t tableRuns = m_placed.size();
    for (const TableRun& r : m_mirror) {
        if (!r.readable || !r.bytes) continue;
        const PlacedRun placed{r.volumeByte, r.bytes, r.streamByte, true};
        bool clash = false;
        for (size_t i = 0; i < tableRuns && !clash; ++i) clash = overlaps(placed, m_placed[i]);
        if (!clash) m_placed.push_back(placed);
    }
    std::sort(m_placed.begin(), m_placed.end(), byPosition);
}

const CNtfsVolume::PlacedRun* CNtfsVolume::PlacedAt(uint64_t offset) const {
    // The last run that starts at or before the offset.
    auto after = std::upper_bound(m_placed.begin(), m_placed.end(), offset,
                                  [](uint64_t o, const PlacedRun& r) { return o < r.volumeByte; });
    if (after == m_placed.begin()) return nullptr;
    const PlacedRun& r = *(after - 1);
    return offset - r.volumeByte < r.bytes ? &r : nullptr;
}

bool CNtfsVolume::CopyStream(const std::vector<TableRun>& runs, uint64_t from, uint32_t length, uint8_t* out) {
    // The first run that ends after `from`.
    auto run = std::upper_bound(runs.begin(), runs.end(), from,
                                [](uint64_t f, const TableRun& r) { return f < r.streamByte + r.bytes; });
    uint32_t done = 0;
    for (; done < length && run != runs.end(); ++run) {
        const uint64_t at = from + done;
        if (!run->readable || run->contradicted || at < run->streamByte) return false;
        const uint64_t inRun = at - run->streamByte;
        const uint32_t take = uint32_t(run->bytes - inRun < length - done ? run->bytes - inRun : length - done);
        // Each piece straight from the volume, past the cache: a record that
        // ends in another run costs its own bytes, not a cache block on each
        // side (which the next such record, elsewhere, would read again). Runs
        // are whole clusters and records begin on whole clusters of the
        // stream, so every piece is whole sectors.
        uint32_t got = 0;
        if (!ReadVolume(run->volumeByte + inRun, out + done, take, &got) || got != take) return false;
        done += take;
    }
    return done == length;
}

bool CNtfsVolume::CopySplitRecord(uint64_t offset, uint8_t* out) {
    const PlacedRun* run = PlacedAt(offset);
    const uint32_t size = m_bootSector.recordSize;
    if (!run || ((offset - run->volumeByte + run->streamByte) & m_bootSector.recordMask)) return false;
    if (run->bytes - (offset - run->volumeByte) >= size) return false;
    return CopyStream(run->mirror ? m_mirror : m_table, run->streamByte + (offset - run->volumeByte), size, out);
}

bool CNtfsVolume::TableSpanAt(uint64_t number, TableSpan* span) const {
    const CNtfsBootSector& g = m_bootSector;
    if (m_table.empty() || number > (~uint64_t(0) >> g.recordShift)) return false;
    const uint64_t from = number << g.recordShift;
    auto run = std::upper_bound(m_table.begin(), m_table.end(), from,
                                [](uint64_t f, const TableRun& r) { return f < r.streamByte + r.bytes; });
    if (run == m_table.end() || from < run->streamByte) return false;
    const uint64_t inRun = from - run->streamByte, left = run->bytes - inRun;
    if (!run->readable) {
        // The records that begin in this run.
        span->kind = SpanKind::kUnreadable;
        span->offset = 0;
        span->records = (left >> g.recordShift) + ((left & g.recordMask) != 0);
        return true;
    }
    span->offset = run->volumeByte + inRun;
    span->records = left >> g.recordShift;
    span->kind = SpanKind::kWhole;
    if (span->records) return true;
    // The record ends in the runs after this one.
    span->records = 1;
    span->kind = SpanKind::kUnreadable;
    uint64_t needed = g.recordSize - left;
    if (run->contradicted) return true;
    if (run + 1 != m_table.end() && (run + 1)->readable && (run + 1)->contradicted) {
        span->kind = SpanKind::kCut;
        span->firstBytes = uint32_t(left);
        return true;
    }
    for (auto next = run + 1; next != m_table.end() && next->readable && !next->contradicted; ++next) {
        if (next->bytes >= needed) {
            span->kind = SpanKind::kSplit;
            break;
        }
        needed -= next->bytes;
    }
    return true;
}

bool CNtfsVolume::CopyTableRecord(uint64_t number, uint8_t* out) {
    const CNtfsBootSector& g = m_bootSector;
    if (number > (~uint64_t(0) >> g.recordShift)) return false;
    return CopyStream(m_table, number << g.recordShift, g.recordSize, out);
}

uint32_t CNtfsVolume::CopyTableRecordReadable(uint64_t number, uint8_t* out) {
    const CNtfsBootSector& g = m_bootSector;
    if (number > (~uint64_t(0) >> g.recordShift)) return 0;
    const uint64_t from = number << g.recordShift;
    auto run = std::upper_bound(m_table.begin(), m_table.end(), from,
                                [](uint64_t f, const TableRun& r) { return f < r.streamByte + r.bytes; });
    uint32_t done = 0;
    for (; done < g.recordSize && run != m_table.end(); ++run) {
        const uint64_t at = from + done;
        if (!run->readable || run->contradicted || at < run->streamByte) break;
        const uint64_t inRun = at - run->streamByte;
        const uint32_t take =
            uint32_t(run->bytes - inRun < g.recordSize - done ? run->bytes - inRun : g.recordSize - done);
        // Through the cache, which narrows a failed read to the sectors that fail.
        ByteRanges lost;
        const uint8_t* bytes = MapReadable(run->volumeByte + inRun, take, &lost);
        uint32_t good = bytes ? take : 0;
        for (const auto& r : lost) good = r.first < good ? r.first : good;
        if (good) std::memcpy(out + done, bytes, good);
        TrimCache(kCachedBlocks);
        done += good & ~uint32_t(511);
        if (good != take) break;
    }
    return done;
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

CMftRecord* CNtfsVolume::ReadRecord(uint64_t position) { return ReadRecordAt(position, false); }

CMftRecord* CNtfsVolume::ReadRecordAlone(uint64_t position) { return ReadRecordAt(position, true); }

CMftRecord* CNtfsVolume::ReadRecordAt(uint64_t position, bool alone) {
    const CNtfsBootSector& g = m_bootSector;
    // The table's own record where the map was read from it as written: its
    // row and its data are the map's (read as they are, they lose what lies
    // in the torn stride: the table's size and runs).
    if (position == m_tableRecordAt && m_tableWritten) return ReadLoneRecord(position, true);
    uint64_t offset = 0;
    if (!RecordOffsetOfPosition(position, g.recordShift, &offset)) return nullptr;
    CNtfsBuffer buffer;
    // Only where clusters are smaller than records can a record of the table
    // end in another run.
    std::vector<uint8_t> split;
    if (g.clusterSize < g.recordSize) {
        split.resize(g.recordSize);
        if (CopySplitRecord(offset, split.data())) {
            buffer.CopyFrom(split.data(), g.recordSize, offset);
            buffer.SetGeometry(&m_bootSector);
        }
    }
    if (!buffer.Data() && alone) CopyRecordBytes(offset, &buffer);
    if (!buffer.Data() && !ReadBuffer(&buffer, offset, g.recordSize)) return nullptr;
    return ParseRecord(&buffer, position);
}

CMftRecord* CNtfsVolume::RecordFromBytes(const uint8_t* bytes, uint64_t position) {
    uint64_t offset = 0;
    if (!bytes || !RecordOffsetOfPosition(position, m_bootSector.recordShift, &offset)) return nullptr;
    CNtfsBuffer buffer;
    buffer.CopyFrom(bytes, m_bootSector.recordSize, offset);
    buffer.SetGeometry(&m_bootSector);
    return ParseRecord(&buffer, position);
}

CMftRecord* CNtfsVolume::ReadGatheredRecord(uint64_t position, uint32_t first, uint64_t rest) {
    const uint32_t size = m_bootSector.recordSize;
    uint64_t offset = 0;
    if (first == 0 || first > size || !RecordOffsetOfPosition(position, m_bootSector.recordShift, &offset))
        return nullptr;
    std::vector<uint8_t> bytes(size);
    uint32_t got = 0;
    if (!ReadVolume(offset, bytes.data(), first, &got) || got != first) return nullptr;
    if (first < size) {
        if (rest == 0) {
            if (!ntfsbytes::CutAfter(bytes.data(), first, size)) return nullptr;
        } else if (!ReadVolume(rest, bytes.data() + first, size - first, &got) || got != size - first) {
            return nullptr;
        }
    }
    return RecordFromBytes(bytes.data(), position);
}

CMftRecord* CNtfsVolume::ParseRecord(CNtfsBuffer* buffer, uint64_t position, bool asWritten) {
    if (!HasFileMagic(buffer)) return nullptr;
    CMftRecord* record = new CMftRecord;
    buffer->SetPosition(0);
    if (!record->Parse(buffer, asWritten, true)) {
        delete record;
        return nullptr;
    }
    // A record whose torn first sector was kept must be the one the table
    // places here: its header names the number of its place. Else the sector
    // is not shown to be this record's, and nothing of it is read.
    if (record->FirstSectorTorn() && !asWritten &&
        (!record->HasRecordNumberField() || record->recordNumber != RecordNumberAt(position))) {
        buffer->SetPosition(0);
        record->Parse(buffer, false, false);
    }
    // A record in the NTFS 3.0 layout has no record number in its header (the
    // update-sequence array lies there): its number is where it was read.
    if (!record->HasRecordNumberField()) record->attributes.SetRecordNumber(RecordNumberAt(position));
    return record;
}

uint64_t CNtfsVolume::RecordPosition(uint64_t fileReference) const {
    const CNtfsBootSector& g = m_bootSector;
    const uint64_t number = fileReference & 0x0000FFFFFFFFFFFFull;
    if (!m_mapped) return g.MftRecordPosition(number);
    const uint64_t from = number << g.recordShift;  // 48 bits shifted by at most 12
    auto run = std::upper_bound(m_table.begin(), m_table.end(), from,
                                [](uint64_t f, const TableRun& r) { return f < r.streamByte + r.bytes; });
    if (run == m_table.end() || !run->readable || from < run->streamByte) return kNoPosition;
    return RecordPositionOfOffset(run->volumeByte + (from - run->streamByte), g.recordShift);
}

uint64_t CNtfsVolume::RecordNumberAt(uint64_t position) const {
    const CNtfsBootSector& g = m_bootSector;
    if (!m_mapped)
        return position >= g.mftPosition && !(position & kUnalignedRecordPosition) ? position - g.mftPosition
                                                                                    : kNoPosition;
    uint64_t offset = 0;
    if (!RecordOffsetOfPosition(position, g.recordShift, &offset)) return kNoPosition;
    for (const TableRun& r : m_table) {
        if (!r.readable || offset < r.volumeByte || offset - r.volumeByte >= r.bytes) continue;
        const uint64_t at = r.streamByte + (offset - r.volumeByte);
        return at & g.recordMask ? kNoPosition : at >> g.recordShift;
    }
    return kNoPosition;
}

bool CNtfsVolume::MappedRecordNumber(uint64_t position, uint64_t* number) const {
    const CNtfsBootSector& g = m_bootSector;
    uint64_t offset = 0;
    if (!RecordOffsetOfPosition(position, g.recordShift, &offset)) return false;
    const PlacedRun* run = PlacedAt(offset);
    if (!run) return false;
    const uint64_t at = run->streamByte + (offset - run->volumeByte);
    if (at & g.recordMask) return false;
    *number = at >> g.recordShift;
    return true;
}

bool CNtfsVolume::PlacesWholeRecord(uint64_t offset) const {
    const PlacedRun* run = PlacedAt(offset);
    if (!run || ((offset - run->volumeByte + run->streamByte) & m_bootSector.recordMask)) return false;
    return run->bytes - (offset - run->volumeByte) >= m_bootSector.recordSize;
}

CMftRecord* CNtfsVolume::ReadRecordByNumber(uint64_t fileReference) {
    const uint64_t position = RecordPosition(fileReference);
    return position == kNoPosition ? nullptr : ReadRecord(position);
}

CVolumeDevice* NewNtfsVolume() { return new CNtfsVolume; }

CNtfsVolume* GetNtfsVolume(char letter, bool dropCache) {
    return static_cast<CNtfsVolume*>(GetVolumeRegistry().Get(
        letter, VolumeKind::Ntfs, dropCache ? VolumeRequest::kDropCache : VolumeRequest::kKeep, NewNtfsVolume));
}
