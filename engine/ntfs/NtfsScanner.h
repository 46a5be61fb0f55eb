// Fills a drive's catalogue table from an NTFS volume: the quick scan reads every
// record of the master file table along the table's own runs (the table is a
// stream of records, record N its bytes from N x record size on, wherever its
// runs put them); the deep scan tries every record-sized slot of every cluster
// (every cluster start where clusters are smaller than records), so it also
// finds FILE records that lie outside the current table (old copies, the
// mirror, a lost table).
//
// Both report through the scan callbacks: start(total, scale) once, then step
// every max(1, total / scale) units (false stops the walk), then done once. A
// stopped scan keeps what it found: its rows are committed and cleaned up like
// those of a finished one.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Engine.h"
#include "ExtensionNames.h"
#include "FileInfoReader.h"
#include "RowIdRule.h"
#include "ScanTable.h"
#include "StraddlingRecord.h"

class CMftRecord;
class CNtfsVolume;
class CVolumePlaces;
struct NtfsFileInfo;

// The record-number part of an NTFS file reference (its low 48 bits), without
// the sequence number kept in the high 16 bits.
uint64_t MftReferenceNumber(uint32_t low, uint32_t high);

class CNtfsScanner {
public:
    static constexpr uint32_t kQuickScale = 100;
    static constexpr uint32_t kDeepScale = 1000;
    static constexpr uint64_t kRootId = 5;
    // Rows of records no map numbers (CRowIdRule) hang under this parent id,
    // which no row carries as its id, so that the clean-up gathers them in
    // the lost-files folder; their own ids follow it, one per record
    // position. Record numbers (and the parent ids drawn from them) have 48
    // bits: no id of either kind meets one.
    static constexpr uint64_t kUnnumberedParent = CRowIdRule::kUnnumberedParent;
    static constexpr uint64_t kFirstUnnumberedId = CRowIdRule::kFirstUnnumberedId;

    explicit CNtfsScanner(char drive);
    ~CNtfsScanner();
    CNtfsScanner(const CNtfsScanner&) = delete;
    CNtfsScanner& operator=(const CNtfsScanner&) = delete;

    // False, with no callback called and the table untouched, when a callback
    // is null, the volume cannot be opened as NTFS, or (quick) the master file
    // table holds no records. Otherwise true, after done; or, when memory ran
    // out, false after done with the last error ENGINE_ERR_OUT_OF_MEMORY and
    // the rows found until then kept.
    bool QuickScan(ScanStartCallback start, ScanStepCallback step, NotifyCallback done, void* user);
    bool DeepScan(ScanStartCallback start, ScanStepCallback step, NotifyCallback done, void* user);

    // The drive's table dropped and a new one opened for inserting the rows
    // read from this volume, which the table remembers.
    void BeginScan(CNtfsVolume& volume);
    // Commits and cleans up; false when memory ran out on the way (see
    // CScanTable::EndInsert).
    bool EndScan();
    // One row for the record: with the given id (quick scan), or with the id
    // CRowIdRule gives it (deep scan). No row when the record gives
    // no file information, nor for an extension record. The quick scan has
    // the names and size the record keeps in extension records loaded first
    // (CAttributeCollection::LoadListedNames); the deep scan keeps a record
    // with an attribute list, and what an extension record lends its base,
    // for FlushListed.
    void InsertRecord(CMftRecord* record, uint64_t id);
    void InsertRecordDeep(CNtfsVolume* volume, CMftRecord* record);
    // The rows of the deep scan's records with attribute lists, with what their
    // extension records lent them.
    void FlushListed();

private:
    // The deep scan's walk over clusters [0, total), stepping every `every`.
    void DeepWalk(CNtfsVolume* volume, uint64_t total, uint64_t every, ScanStepCallback step, void* user);
    // Counts `skipped` positions of the table that cannot be read on from
    // *walked, calling step for each that falls due; false when step stopped
    // the scan, with *walked at the position it stopped on.
    static bool SkipPositions(uint64_t skipped, uint64_t every, uint64_t* walked, ScanStepCallback step, void* user);
    // EndScan, then done; false, with the last error set, when memory ran out.
    bool Finish(bool walkedAll, NotifyCallback done, void* user);
    void InsertInfo(const NtfsFileInfo& info, uint16_t recordFlags, uint64_t position, uint64_t id);
    void InsertInfo(const NtfsFileInfo& info, uint16_t recordFlags, uint64_t position, uint64_t id, uint64_t pid);
    // InsertInfo once the record has claimed the id (CRowIdRule::Claim): an id
    // another record's row holds gives way to an id of its own under
    // kUnnumberedParent, and the same record read again at the same place
    // gives no second row.
    void InsertClaimed(const NtfsFileInfo& info, uint16_t recordFlags, uint64_t position, uint64_t id, uint64_t pid,
                       CRowIdRule::Reading reading);
    // A deep-scan record with an attribute list, kept for FlushListed under
    // its deep-scan id (CRowIdRule::Deep).
    void AddListedBase(const NtfsScanRow& row, uint64_t position, bool hasNumberField);
    // A deep-scan extension record, numbered as the base records are.
    void AddListedExtension(const NtfsScanRow& row, uint64_t position,
                            bool hasNumberField);
    // The deep scan's row of a record at `position` (CRowIdRule::Deep).
    void InsertInfoDeep(const NtfsFileInfo& info, uint16_t recordFlags,
                        uint64_t position, bool hasNumberField);
    // The row of the record at `position` from its bytes as read (null: not
    // read), through CFileInfoReader, or through CMftRecord where the reader is
    // unsure: parsed from `raw` (the same bytes before the reader's fix-up)
    // when given, else read again. id as InsertRecord, or (deep) as
    // InsertRecordDeep.
    void InsertRecordAt(CNtfsVolume* volume, uint8_t* bytes, const uint8_t* raw, uint64_t position, uint64_t id,
                        bool deep);
    // The boot sector's cluster count, cut to the clusters the device holds, so
    // that a damaged count cannot send the deep scan far past the volume's end.
    static uint64_t ClustersOnDevice(CNtfsVolume* volume);

    CScanTable m_table;
    NtfsScanRow m_row;  // CFileInfoReader's output, kept for every record
    CExtensionNames m_listed;  // the deep scan's pairing of base and extension records
    // The rule of the scan under way, over the volume's places.
    std::unique_ptr<CVolumePlaces> m_places;
    std::unique_ptr<CRowIdRule> m_rule;
    // How the quick scan read the record it is inserting (CRowIdRule::Claim).
    CRowIdRule::Reading m_reading = CRowIdRule::Reading::kOnce;
    bool m_deep = false;  // the scan under way
    // The deep scan's records with attribute lists that are copies of a
    // record (CRowIdRule::Row::copy), by position: their rows claim no id.
    std::unordered_set<uint64_t> m_listedCopies;
    // On clusters smaller than records: the deep scan's records whose second
    // half no map places (StraddlingRecord.h).
    CSecondHalves m_halves;
    char m_drive;
};
