#include "NtfsScanner.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <memory>
#include <vector>

#include "FileInfoReader.h"
#include "MftIterator.h"
#include "MftRecord.h"
#include "NtfsVolume.h"
#include "ReadAhead.h"
#include "RecordHeader.h"
#include "StraddlingRecord.h"
#include "VolumePlaces.h"

namespace {

// The deep scan reads the whole volume in order: the system is asked to read
// the next windows ahead while the one before is searched for FILE records, past
// the block cache. Bytes() answers null for a range the window cannot give (a
// window whose read failed or came short, the volume's end): the caller then
// reads the range through the cache, unit by unit, as it would without the
// window.
class CScanWindow {
public:
    // At least a cluster (128 KiB at most); small enough that a window is still
    // in the processor's nearer caches when it is searched right after its
    // read (1 and 4 MiB windows were searched measurably slower).
    static constexpr uint32_t kBytes = 256u << 10;

    static constexpr uint32_t kDepth = 32;  // windows read ahead at most (8 MiB)

    CScanWindow(CNtfsVolume* volume, uint64_t end)
        : m_readAhead(volume, kDepth), m_volume(volume), m_end(end) {}

    // The bytes when the window read last holds them, without reading.
    const uint8_t* Loaded(uint64_t offset, uint32_t length) const {
        if (!m_loaded || offset < m_start || offset - m_start > m_got || length > m_got - (offset - m_start))
            return nullptr;
        return m_bytes.data() + (offset - m_start);
    }

    const uint8_t* Bytes(uint64_t offset, uint32_t length) {
        const uint64_t start = offset & ~uint64_t(kBytes - 1);
        if (!m_tried || start != m_start) Load(start);
        if (!m_loaded || offset - m_start > m_got || length > m_got - (offset - m_start)) return nullptr;
        return m_bytes.data() + (offset - m_start);
    }

private:
    void Load(uint64_t start) {
        m_tried = true;
        m_loaded = false;
        m_start = start;
        if (start >= m_end) return;
        const uint32_t length = uint32_t(m_end - start < kBytes ? m_end - start : kBytes);
        uint32_t got = 0;
        bool ok = false;
        m_readAhead.Taken(start);
        if (m_bytes.size() < kBytes) m_bytes.resize(kBytes);
        ok = m_volume->ReadVolume(start, m_bytes.data(), length, &got);
        if (m_requested < start + length) m_requested = start + length;
        while (m_requested < m_end && m_readAhead.CanStart()) {
            const uint32_t next = uint32_t(m_end - m_requested < kBytes ? m_end - m_requested : kBytes);
            m_readAhead.Start(m_requested, next);
            m_requested += next;
        }
        if (!ok || got < length) return;
        m_got = got;
        m_loaded = true;
    }

    CReadAhead m_readAhead;
    CNtfsVolume* m_volume;
    uint64_t m_end;
    std::vector<uint8_t> m_bytes;
    uint64_t m_start = 0;
    uint64_t m_requested = 0;  // the end of the reads asked for
    uint32_t m_got = 0;
    bool m_tried = false;   // a window was read at m_start
    bool m_loaded = false;  // ... whole
};

// The quick scan reads the table's records in pieces of this many bytes
// (whole records) straight into its own buffer, past the block cache.
constexpr uint32_t kQuickChunkBytes = 1u << 20;

// Records in the largest cluster a boot sector may give: 128 KiB (1024-byte
// sectors, 128 per cluster) of 512-byte records.
constexpr size_t kMaxSlots = 256;

constexpr uint32_t kTypeAttributeList = 0x20;

// The name CRowIdRule::Quick asks for: the record parsed from its bytes as
// read, or as given.
struct QuickName {
    CNtfsVolume* volume;
    uint64_t position;
    const uint8_t* raw;
    const CMftRecord* record;
    std::unique_ptr<CMftRecord> parsed;
    NtfsScanRow row;

    static bool Of(void* context, const wchar_t** name, uint64_t* parentReference) {
        QuickName& q = *static_cast<QuickName*>(context);
        if (!q.record && q.raw) q.parsed.reset(q.volume->RecordFromBytes(q.raw, q.position));
        if (!q.record) q.record = q.parsed.get();
        if (!q.record || !q.record->GetScanFacts(&q.row)) return false;
        *name = q.row.hasName ? q.row.info.name : nullptr;
        *parentReference = q.row.info.parentReference;
        return true;
    }
};

// The bytes of the record at `at` (of `size` bytes) before the first of the
// `lost` ranges that meets it: `size` when none does, 0 when its first
// sector is lost.
uint32_t ReadablePrefix(const ByteRanges& lost, uint32_t at, uint32_t size) {
    uint32_t readable = size;
    for (const auto& r : lost)
        if (RangeMeets(r, at, size)) readable = std::min(readable, r.first > at ? r.first - at : 0);
    return readable < 512 ? 0 : readable;
}

// The record-size bytes at `at`, straight from the volume; where a sector of
// them fails, the bytes before it, cut there, when they hold all the record
// uses (as the quick scan reads a record of the table). False when neither.
bool ReadRecordReadable(CNtfsVolume* volume, uint64_t at, uint8_t* out) {
    const uint32_t size = volume->BootSector().recordSize;
    uint32_t got = 0;
    if (volume->ReadVolume(at, out, size, &got) && got == size) return true;
    // Through the cache, which narrows the failure to the sectors that fail.
    ByteRanges lost;
    const uint8_t* bytes = volume->MapReadable(at, size, &lost);
    const uint32_t readable = bytes ? ReadablePrefix(lost, 0, size) : 0;
    if (readable) std::memcpy(out, bytes, readable);
    volume->TrimCache(CVolumeDevice::kCachedBlocks);
    return readable && (readable == size || ntfsbytes::CutUnreadable(out, readable, size));
}


}  // namespace

uint64_t MftReferenceNumber(uint32_t low, uint32_t high) { return uint64_t(high & 0xFFFF) << 32 | low; }

CNtfsScanner::CNtfsScanner(char drive) : m_drive(drive) {}

CNtfsScanner::~CNtfsScanner() = default;

void CNtfsScanner::BeginScan(CNtfsVolume& volume) {
    m_places.reset(new CVolumePlaces(volume));
    m_rule.reset(new CRowIdRule(*m_places));
    m_listedCopies.clear();
    m_table.SetDrive(m_drive);
    m_table.DropTable();
    m_table.RememberVolume(volume.KeptBootSector());
    m_table.BeginInsert();
}

// A record's in-use flag tells whether its file is live, wherever its row is
// listed: the live files of a folder whose record cannot be read stay live.
bool CNtfsScanner::EndScan() { return m_table.EndInsert(kRootId, true); }

void CNtfsScanner::InsertInfo(const NtfsFileInfo& info, uint16_t recordFlags, uint64_t position, uint64_t id) {
    const uint64_t parent = info.parentReference;
    InsertClaimed(info, recordFlags, position, id,
                  id >= kFirstUnnumberedId ? kUnnumberedParent
                                           : MftReferenceNumber(uint32_t(parent), uint32_t(parent >> 32)),
                  m_reading);
}

void CNtfsScanner::InsertClaimed(const NtfsFileInfo& info, uint16_t recordFlags, uint64_t position, uint64_t id,
                                 uint64_t pid, CRowIdRule::Reading reading) {
    switch (m_rule->Claim(id, position, reading)) {
    case CRowIdRule::Claimed::kFirst:
        break;
    case CRowIdRule::Claimed::kSameRow:
        return;
    case CRowIdRule::Claimed::kTaken: {
        const CRowIdRule::Row own = CRowIdRule::Own(position);
        id = own.id;
        pid = own.pid;
        break;
    }
    }
    InsertInfo(info, recordFlags, position, id, pid);
}

void CNtfsScanner::InsertInfo(const NtfsFileInfo& info, uint16_t recordFlags, uint64_t position, uint64_t id,
                              uint64_t pid) {
    // A record the table does not number is no file of this volume's table,
    // whatever its flags say (a stale copy, a record of a stored image).
    const bool deleted = !(recordFlags & CMftRecord::kFlagInUse) || pid == kUnnumberedParent;
    m_table.InsertRow(info.name, info.size, info.created, info.modified, info.accessed, info.flags, id, pid,
                      deleted, (recordFlags & CMftRecord::kFlagDirectory) != 0,
                      position, uint64_t(info.firstSector));
}

void CNtfsScanner::InsertInfoDeep(const NtfsFileInfo& info, uint16_t recordFlags,
                                  uint64_t position, bool hasNumberField) {
    const CRowIdRule::Row row =
        m_rule->Deep({position, hasNumberField, info.recordNumber, info.parentReference, info.name});
    if (row.copy)
        InsertInfo(info, recordFlags, position, row.id, row.pid);
    else
        InsertClaimed(info, recordFlags, position, row.id, row.pid, CRowIdRule::Reading::kOnce);
}

void CNtfsScanner::InsertRecord(CMftRecord* record, uint64_t id) {
    if (!record || record->baseRecordReference != 0) return;
    std::unique_ptr<NtfsFileInfo> info(record->GetFileInfo());
    if (!info) return;
    m_table.RememberSequence(record->position, record->sequenceNumber);
    InsertInfo(*info, record->flags, record->position, id);
}

void CNtfsScanner::InsertRecordDeep(CNtfsVolume* volume, CMftRecord* record) {
    if (!volume || !record) return;
    if (record->baseRecordReference != 0 || record->attributes.Find(kTypeAttributeList)) {
        NtfsScanRow row;
        if (!record->GetScanFacts(&row)) return;
        if (row.baseReference != 0)
            AddListedExtension(row, record->position, record->HasRecordNumberField());
        else if (row.hasStandardInformation)
            AddListedBase(row, record->position, record->HasRecordNumberField());
        return;
    }
    std::unique_ptr<NtfsFileInfo> info(record->GetFileInfo());
    if (!info) return;
    m_table.RememberSequence(record->position, record->sequenceNumber);
    InsertInfoDeep(*info, record->flags, record->position, record->HasRecordNumberField());
}

void CNtfsScanner::AddListedBase(const NtfsScanRow& row, uint64_t position,
                                 bool hasNumberField) {
    // The id the base's row takes is also the number its extension records
    // name it by: in the 3.0 layout that number comes from the record's place.
    const CRowIdRule::Row ids = m_rule->Deep({position, hasNumberField, row.info.recordNumber,
                                              row.info.parentReference, row.hasName ? row.info.name : nullptr});
    m_table.RememberSequence(position, row.sequenceNumber);
    if (ids.copy) m_listedCopies.insert(position);
    m_listed.AddBase(row, position, ids.id);
}

void CNtfsScanner::AddListedExtension(const NtfsScanRow& row, uint64_t position,
                                      bool hasNumberField) {
    // Numbered as the base records are, so that names of equal length are
    // chosen by the record they lie in, as the quick scan chooses them.
    m_listed.AddExtension(
        row, m_rule->Deep({position, hasNumberField, row.info.recordNumber, row.info.parentReference, nullptr}).id);
}

void CNtfsScanner::FlushListed() {
    // Through the same claims as every other row: a record with an attribute
    // list takes no id another record's row holds.
    m_listed.Flush([this](const NtfsFileInfo& info, uint16_t recordFlags, uint64_t position, uint64_t id) {
        const uint64_t parent = info.parentReference;
        const uint64_t pid = id >= kFirstUnnumberedId ? kUnnumberedParent
                                                      : MftReferenceNumber(uint32_t(parent), uint32_t(parent >> 32));
        if (m_listedCopies.count(position)) {
            InsertInfo(info, recordFlags, position, id, pid);
            return;
        }
        CRowIdRule::Reading reading = CRowIdRule::Reading::kOnce;
        if (!m_deep)
            reading = m_places->PlaceOf(id) == position ? CRowIdRule::Reading::kAtItsNumber
                                                        : CRowIdRule::Reading::kOffItsNumber;
        InsertClaimed(info, recordFlags, position, id, pid, reading);
    });
    m_listedCopies.clear();
}

void CNtfsScanner::InsertRecordAt(CNtfsVolume* volume, uint8_t* bytes, const uint8_t* raw, uint64_t position,
                                  uint64_t id, bool deep) {
    const CNtfsBootSector& g = volume->BootSector();
    // The table's own record, where its map was read from it as written: its
    // bytes as they are lost the table's size and runs.
    if (position == volume->TableRecordPosition() && volume->TableRecordAsWritten()) {
        bytes = nullptr;
        raw = nullptr;
    }
    // Record 0 where it gave way to the mirror's copy (torn, or mapping the
    // table wrong): the copy is the table's row.
    if (deep && volume->TableRecordPosition() != CNtfsVolume::kNoPosition &&
        volume->TableRecordPosition() != position && g.mftLcn <= (~uint64_t(0) >> 2) >> g.clusterShift &&
        position == RecordPositionOfOffset(g.mftLcn << g.clusterShift, g.recordShift))
        return;
    // 0x2C: the record's number (4 bytes), in the NTFS 3.1 layout.
    const uint64_t number = id;
    if (!deep && bytes) {
        QuickName name{volume, position, bytes, nullptr, nullptr, {}};
        if (!m_rule->Quick({position, ntfsbytes::HasRecordNumberField(bytes), ntfsbytes::RecordNumber(bytes), 0,
                            nullptr},
                           number, &QuickName::Of, &name, &id))
            return;
    }
    m_reading = id == number ? CRowIdRule::Reading::kAtItsNumber : CRowIdRule::Reading::kOffItsNumber;
    switch (bytes ? CFileInfoReader::Read(bytes, g.recordSize, position, g, &m_row) : CFileInfoReader::kUnsure) {
    case CFileInfoReader::kRow:
        // The sequence number of the bytes listed at this place, whatever
        // number the row goes by.
        m_table.RememberSequence(position, m_row.sequenceNumber);
        if (deep)
            InsertInfoDeep(m_row.info, m_row.recordFlags, position, ntfsbytes::HasRecordNumberField(bytes));
        else
            InsertInfo(m_row.info, m_row.recordFlags, position, id);
        return;
    case CFileInfoReader::kNoRow:
        return;
    case CFileInfoReader::kExtension:
        if (deep)
            AddListedExtension(m_row, position, ntfsbytes::HasRecordNumberField(bytes));
        else
            m_listed.AddExtension(m_row, id);
        return;
    case CFileInfoReader::kListed:
        if (deep) {
            AddListedBase(m_row, position, ntfsbytes::HasRecordNumberField(bytes));
            return;
        }
        break;
    case CFileInfoReader::kUnsure:
        break;
    }
    std::unique_ptr<CMftRecord> record(raw ? volume->RecordFromBytes(raw, position) : volume->ReadRecord(position));
    if (deep) {
        InsertRecordDeep(volume, record.get());
        return;
    }
    if (!record) return;
    if (!bytes) {
        QuickName name{volume, position, nullptr, record.get(), nullptr, {}};
        if (!m_rule->Quick({position, record->HasRecordNumberField(), record->recordNumber, 0, nullptr}, number,
                           &QuickName::Of, &name, &id))
            return;
        m_reading = id == number ? CRowIdRule::Reading::kAtItsNumber : CRowIdRule::Reading::kOffItsNumber;
    }
    // The quick scan follows the attribute list to the names (and size) kept
    // in extension records. A record whose list cannot be read, and which
    // holds no name of its own, is paired with its extension records by their
    // base reference, as the deep scan pairs them, once the walk has met them all.
    if (record->baseRecordReference == 0 && record->attributes.Find(kTypeAttributeList) &&
        (!record->attributes.LoadListedNames(volume) || record->attributes.ListDamaged())) {
        NtfsScanRow row;
        if (record->GetScanFacts(&row) && row.hasStandardInformation && !row.hasName) {
            m_table.RememberSequence(record->position, row.sequenceNumber);
            m_listed.AddBase(row, record->position, id);
            return;
        }
    }
    if (record->baseRecordReference != 0) {
        NtfsScanRow row;
        if (record->GetScanFacts(&row)) m_listed.AddExtension(row, id);
        return;
    }
    InsertRecord(record.get(), id);
}

bool CNtfsScanner::QuickScan(ScanStartCallback start, ScanStepCallback step, NotifyCallback done, void* user) {
    if (!start || !step || !done) return false;
    CNtfsVolume* volume = GetNtfsVolume(m_drive, true);
    if (!volume) return false;
    CMftIterator mft(volume);
    const uint64_t total = mft.RecordCount();
    if (total == 0) return false;

    start(uint32_t(total), uint32_t(total >> 32), kQuickScale, user);
    m_deep = false;
    BeginScan(*volume);
    const uint64_t every = total / kQuickScale ? total / kQuickScale : 1;
    // The table is a stream of records mapped by its runs: record N is its
    // bytes [N x record size, (N + 1) x record size), wherever they lie.
    // `number` is the record's number (its id); `walked` counts the records
    // from 1 for the step schedule. Records that cannot be read count too,
    // and a step falls due on them as well, so that a run of damaged records
    // neither stalls the progress nor delays a cancel. The table's runs cover
    // its allocation, which may reach past its last record: the walk ends
    // with the record count it announced.
    // Records lying whole, one after another, in one run are read in pieces
    // of whole records straight into the scan's own buffer, past the block
    // cache; a record the piece does not hold whole (a failed or short read)
    // is read through the cache. A record that ends in another run (clusters
    // smaller than records) is gathered through the runs. Records in a hole
    // of the table or outside the volume are counted without reading, so the
    // records after them keep their numbers (the children's parent
    // references name record numbers).
    const CNtfsBootSector& g = volume->BootSector();
    CMftRecord* const table = mft.TableRecord();
    const uint32_t perChunk = kQuickChunkBytes >> g.recordShift;
    std::vector<uint8_t> chunk(kQuickChunkBytes), cut, part(g.recordSize);
    uint64_t number = 0, walked = 0;
    bool stopped = false;
    bool walkedAll = CScanTable::WalkUntilOutOfMemory([&] {
        CNtfsVolume::TableSpan span{};
        while (!stopped && walked < total && volume->TableSpanAt(number, &span)) {
            const uint64_t left = total - walked;
            if (span.kind == CNtfsVolume::SpanKind::kUnreadable) {
                stopped = !SkipPositions(span.records < left ? span.records : left, every, &walked, step, user);
                number = walked;
                continue;
            }
            uint32_t records = 1, got = 0;
            if (span.kind == CNtfsVolume::SpanKind::kSplit) {
                if (volume->CopyTableRecord(number, chunk.data())) got = g.recordSize;
            } else if (span.kind == CNtfsVolume::SpanKind::kCut) {
                if (volume->ReadVolume(span.offset, chunk.data(), span.firstBytes, &got) && got == span.firstBytes)
                    got = ntfsbytes::CutAfter(chunk.data(), span.firstBytes, g.recordSize);
                else
                    got = 0;
                // Where the reader is unsure, the record is parsed from these
                // bytes too, not read again whole from its place.
                cut.assign(chunk.begin(), chunk.begin() + g.recordSize);
            } else {
                records = uint32_t(span.records < perChunk ? span.records : perChunk);
                if (!volume->ReadVolume(span.offset, chunk.data(), records << g.recordShift, &got)) got = 0;
            }
            for (uint32_t k = 0; k < records && walked < total; ++k) {
                const uint64_t id = number++;
                ++walked;
                if (walked % every == 0 && !step(uint32_t(walked), uint32_t(walked >> 32), user)) {
                    stopped = true;
                    break;
                }
                const bool whole = k < (got >> g.recordShift);
                // A record that ends in a contradicted run has no bytes to
                // read it by but those of its first part.
                if (!whole && span.kind == CNtfsVolume::SpanKind::kCut) continue;
                const uint64_t position =
                    RecordPositionOfOffset(span.offset + (uint64_t(k) << g.recordShift), g.recordShift);
                // The table's own row from the copy the map was read from,
                // where record 0 gave way to the mirror's: its name, size and
                // place (where its data are recovered from) are the copy's.
                if (id == 0 && table && table->position != position) {
                    m_reading = CRowIdRule::Reading::kAtItsNumber;
                    InsertRecord(table, 0);
                    continue;
                }
                if (!whole) {
                    // A read that failed: the record through the cache, which
                    // narrows the failure to its sectors; a record a sector of
                    // which the volume fails to give, from its bytes before
                    // that sector when they hold all it uses.
                    const uint32_t readable = volume->CopyTableRecordReadable(id, part.data());
                    if (readable == g.recordSize) {
                        InsertRecordAt(volume, part.data(), nullptr, position, id, false);
                    } else if (readable && ntfsbytes::CutUnreadable(part.data(), readable, g.recordSize)) {
                        cut.assign(part.begin(), part.end());
                        InsertRecordAt(volume, part.data(), cut.data(), position, id, false);
                    } else if (span.kind == CNtfsVolume::SpanKind::kWhole) {
                        InsertRecordAt(volume, nullptr, nullptr, position, id, false);
                    }
                    continue;
                }
                InsertRecordAt(volume, chunk.data() + (size_t(k) << g.recordShift),
                               span.kind == CNtfsVolume::SpanKind::kCut ? cut.data() : nullptr, position, id, false);
            }
        }
    });
    // The records whose attribute list could not be read, also when the walk was stopped.
    walkedAll = CScanTable::WalkUntilOutOfMemory([&] { FlushListed(); }) && walkedAll;
    return Finish(walkedAll, done, user);
}

bool CNtfsScanner::SkipPositions(uint64_t skipped, uint64_t every, uint64_t* walked, ScanStepCallback step,
                                 void* user) {
    // The steps that fall due among the skipped positions, one per multiple of
    // `every`: at most the scan's own number of steps, however long the run.
    const uint64_t end = *walked + skipped;
    for (uint64_t due = (*walked / every + 1) * every; due <= end; due += every) {
        if (!step(uint32_t(due), uint32_t(due >> 32), user)) {
            *walked = due;
            return false;
        }
    }
    *walked = end;
    return true;
}

bool CNtfsScanner::Finish(bool walkedAll, NotifyCallback done, void* user) {
    const bool complete = EndScan() && walkedAll;
    done(user);
    if (!complete) SetLastErrorCode(ENGINE_ERR_OUT_OF_MEMORY);
    return complete;
}

uint64_t CNtfsScanner::ClustersOnDevice(CNtfsVolume* volume) {
    const CNtfsBootSector& g = volume->BootSector();
    return volume->UnitsOnDevice(g.totalClusters, g.clusterShift);
}

bool CNtfsScanner::DeepScan(ScanStartCallback start, ScanStepCallback step, NotifyCallback done, void* user) {
    if (!start || !step || !done) return false;
    CNtfsVolume* volume = GetNtfsVolume(m_drive, true);
    if (!volume) return false;
    const uint64_t total = ClustersOnDevice(volume);
    start(uint32_t(total), uint32_t(total >> 32), kDeepScale, user);
    m_deep = true;
    BeginScan(*volume);
    const uint64_t every = total / kDeepScale ? total / kDeepScale : 1;
    // The walk hands the volume the table's records it meets, so that the
    // question of a live file's data reads only the records past it.
    volume->Walking(true);
    bool walkedAll = CScanTable::WalkUntilOutOfMemory([&] { DeepWalk(volume, total, every, step, user); });
    volume->Walking(false);
    // The records met with attribute lists, also when the walk was stopped.
    walkedAll = CScanTable::WalkUntilOutOfMemory([&] { FlushListed(); }) && walkedAll;
    return Finish(walkedAll, done, user);
}

void CNtfsScanner::DeepWalk(CNtfsVolume* volume, uint64_t total, uint64_t every, ScanStepCallback step,
                            void* user) {
    const CNtfsBootSector& g = volume->BootSector();
    const uint32_t perCluster = g.recordsPerCluster;
    // Clusters smaller than a FILE record: a record spans several clusters and
    // may begin on any of them (the table's runs need not hold whole records).
    const bool small = perCluster == 0;
    CScanWindow window(volume, total << g.clusterShift);
    // A record is gathered into `raw` and parsed from a copy of it: the
    // reader applies the fix-up in place, and where it is unsure the record
    // is parsed again from the bytes as read. The copy of a cluster taken
    // from the cache: a record read through the cache may drop the block it
    // came from.
    std::vector<uint8_t> raw(g.recordSize), record(g.recordSize), cached;
    // Sectors of the cached cluster that the volume failed to give.
    ByteRanges lost;
    for (uint64_t c = 0; c < total; ++c) {
        if (c % every == 0 && !step(uint32_t(c), uint32_t(c >> 32), user)) break;
        const uint64_t slots = small ? 1 : perCluster;
        // Most slots hold no FILE record: their magic is looked at first, in the
        // window of the volume read ahead (or, where the window cannot be read,
        // in the cached cluster, before any record read can drop its block).
        std::bitset<kMaxSlots> magic;
        const uint64_t offset = c << g.clusterShift;
        // On clusters smaller than records the cluster is looked at: a record
        // that begins on it may reach past the window.
        const uint32_t length = small ? g.clusterSize : uint32_t(slots << g.recordShift);
        const uint8_t* bytes = window.Bytes(offset, length);
        lost.clear();
        if (!bytes) {
            // A bad sector costs the records it lies in, not the cluster.
            bytes = volume->MapReadable(offset, length, &lost);
            volume->TrimCache(CVolumeDevice::kCachedBlocks);
            if (bytes) {
                cached.assign(bytes, bytes + length);
                bytes = cached.data();
            }
        }
        if (bytes) {
            for (uint64_t k = 0; k < slots; ++k)
                magic[k] = std::memcmp(bytes + (k << g.recordShift), "FILE", 4) == 0 &&
                           (small ? !RangesMeet(lost, uint32_t(k << g.recordShift), g.recordSize)
                                  : ReadablePrefix(lost, uint32_t(k << g.recordShift), g.recordSize) != 0);
        }
        for (uint64_t k = 0; k < slots; ++k) {
            if (!magic[k]) continue;
            const uint64_t at = offset + (k << g.recordShift);
            if (!small) {
                std::memcpy(raw.data(), bytes + (k << g.recordShift), g.recordSize);
                // A record a sector of which the volume fails to give: its
                // bytes before that sector, when they hold all it uses.
                const uint32_t readable = ReadablePrefix(lost, uint32_t(k << g.recordShift), g.recordSize);
                if (readable < g.recordSize && !ntfsbytes::CutUnreadable(raw.data(), readable, g.recordSize))
                    continue;
            } else if (bool mapped = false; !(mapped = volume->CopySplitRecord(at, raw.data())) ||
                                            !ntfsbytes::WholeRecord(raw.data(), g.recordSize)) {
                // A record of the table that ends in another run is read
                // through the runs, where they make it whole: a run that no
                // record bears out or contradicts (the first record it places
                // lies where no record does, as where a torn stride of record 0
                // gave it its clusters) need not hold the rest of it, which
                // is then looked for as for a record no map places whole.
                // Anywhere else the bytes from its first byte on are it, from
                // the window or, where it reaches past the window, straight
                // from the volume (its own bytes: a cache block read here
                // would be read again by the window).
                const uint8_t* whole = window.Bytes(at, g.recordSize);
                if (whole) {
                    std::memcpy(raw.data(), whole, g.recordSize);
                } else if (!ReadRecordReadable(volume, at, raw.data())) {
                    continue;
                }
                if (ntfsbytes::HasRecordNumberField(raw.data()))
                    m_halves.Numbered(ntfsbytes::RecordNumber(raw.data()), at);
                // Where no map places the record whole (none places it, or
                // the one that does ends inside it), the clusters after its
                // first need not be its own: a sequence number that matches
                // proves nothing by itself.
                if (!volume->PlacesWholeRecord(at) &&
                    !m_halves.Follows(raw.data(), g.recordSize, window.Loaded(at + g.recordSize, 0x30), at))
                    continue;
                // Read where the map would not read it: its data are read
                // from these bytes too (CNtfsVolume::ReadGatheredRecord).
                if (mapped) m_table.RememberGathered(RecordPositionOfOffset(at, g.recordShift), g.recordSize, 0);
            } else if (ntfsbytes::HasRecordNumberField(raw.data())) {
                m_halves.Numbered(ntfsbytes::RecordNumber(raw.data()), at);
            }
            std::memcpy(record.data(), raw.data(), g.recordSize);
            volume->WalkedRecord(raw.data(), RecordPositionOfOffset(at, g.recordShift));
            InsertRecordAt(volume, record.data(), raw.data(), RecordPositionOfOffset(at, g.recordShift), 0, true);
        }
    }
    // The records kept for their second halves, rows made.
    m_halves.Place(volume, [&](uint8_t* record, const uint8_t* raw, uint64_t position, uint32_t first,
                               uint64_t rest) {
        m_table.RememberGathered(position, first, rest);
        InsertRecordAt(volume, record, raw, position, 0, true);
    });
}

