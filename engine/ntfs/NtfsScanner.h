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
#include <utility>
#include <vector>

#include "ClaimedIds.h"
#include "Engine.h"
#include "ExtensionNames.h"
#include "FileInfoReader.h"
#include "ScanTable.h"
#include "StraddlingRecord.h"

class CMftRecord;
class CVolumeDevice;
class CNtfsVolume;
struct NtfsFileInfo;

// The record-number part of an NTFS file reference (its low 48 bits), without
// the sequence number kept in the high 16 bits.
uint64_t MftReferenceNumber(uint32_t low, uint32_t high);

class CNtfsScanner {
public:
    static constexpr uint32_t kQuickScale = 100;
    static constexpr uint32_t kDeepScale = 1000;
    static constexpr uint64_t kRootId = 5;
    // Rows of records the deep scan cannot number (see DeepRowIds) hang under
    // this parent id, which no row carries as its id, so that the clean-up
    // gathers them in the lost-files folder; their own ids follow it, one per
    // record position. Record numbers (and the parent ids drawn from them)
    // have 48 bits: no id of either kind meets one.
    static constexpr uint64_t kUnnumberedParent = uint64_t(1) << 48;
    static constexpr uint64_t kFirstUnnumberedId = kUnnumberedParent + 1;

    explicit CNtfsScanner(char drive);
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
    void BeginScan(const CVolumeDevice& volume);
    // Commits and cleans up; false when memory ran out on the way (see
    // CScanTable::EndInsert).
    bool EndScan();
    // One row for the record: with the given id (quick scan), or with its
    // record number (deep scan, see DeepRowIds). No row when the record gives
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

    // The id and parent id of the row of a record the deep scan found at
    // `position`. A record in the NTFS 3.1 layout carries its number in its
    // header (headerNumber); one in the 3.0 layout has none there (its
    // update-sequence array lies there) and takes the number of its place in
    // the table's (or the mirror's) runs, as does one whose header number is
    // a damaged field (CNtfsVolume::HeaderNumberDamaged). Where that place is unknown (the
    // runs cannot be read, or do not hold the position) the row gets an id of
    // its own and kUnnumberedParent: a number guessed could hang another
    // record's children under it, or match a second row's. So does a record
    // naming 0 that lies neither where the table's own record does
    // (IsTablePlace) nor where a map places record 0.
    // A record elsewhere that names a number whose place holds a record
    // naming it is a copy of that one when alike in name and parent
    // (CNtfsVolume::HoldsSameFile; so are the mirror's copies of the first
    // records): its row shares the id, and the answer is true. Else its
    // number is damaged where the map's place decides
    // (CNtfsVolume::PlaceDecides), which gives its id; else it gets an id
    // of its own. `name`: the record's longest name, null when it holds
    // none. True also for row 0 at every place of the table's own record
    // (IsTablePlace) and where a map places record 0. False for any row that
    // is no copy: its id is its record's only (InsertUnique).
    static bool DeepRowIds(CNtfsVolume& volume, uint64_t position, bool hasNumberField,
                           uint32_t headerNumber, uint64_t parentReference, const wchar_t* name, uint64_t* id,
                           uint64_t* pid);

    // The id of the quick scan's row of the record at `position`, read where
    // the table's map puts record `number`: that number, or, when the record's
    // header (NTFS 3.1 layout) names another, the record's own number unless
    // that number is a damaged field (CNtfsVolume::HeaderNumberDamaged); false
    // (no row) when the map puts that number at `position` too. Where the
    // place the map gives that number holds a record naming it, the record
    // (parsed from `raw`, its bytes as read, or given as `record`) is a copy
    // of that one when alike in name and parent (false, no row), else its
    // number is damaged where the map's place decides
    // (CNtfsVolume::PlaceDecides: the map's number), else false.
    static bool QuickRowId(CNtfsVolume& volume, uint64_t position, bool hasNumberField,
                           uint32_t headerNumber, uint64_t number, const uint8_t* raw, const CMftRecord* record,
                           uint64_t* id);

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
    // InsertInfo, where an id another record's row holds gives way to an id
    // of its own under kUnnumberedParent: one id is one record (copies of a
    // record found by the deep scan aside).
    void InsertUnique(const NtfsFileInfo& info, uint16_t recordFlags, uint64_t position, uint64_t id, uint64_t pid);
    // A deep-scan record with an attribute list, kept for FlushListed under
    // its deep-scan id (see DeepRowIds).
    void AddListedBase(CNtfsVolume& volume, const NtfsScanRow& row, uint64_t position, bool hasNumberField);
    // A deep-scan extension record, numbered as the base records are.
    void AddListedExtension(CNtfsVolume& volume, const NtfsScanRow& row, uint64_t position,
                            bool hasNumberField);
    // Whether `position` is where the table's own record lies: the table's
    // first cluster, the copy the table was mapped from, or the mirror's
    // first cluster (the boot sector's), where its copy lies.
    static bool IsTablePlace(CNtfsVolume& volume, uint64_t position);
    // Whether the record at `position`, whose header names `headerNumber`,
    // lies in the mirror's slot for that number: the mirror (at the cluster
    // the boot sector names) holds copies of the table's first
    // kMirroredRecords records, one after another.
    static bool IsMirrorCopy(CNtfsVolume& volume, uint64_t position, uint32_t headerNumber);
    static constexpr uint32_t kMirroredRecords = 4;
    // The deep scan's row of a record at `position` (DeepRowIds).
    void InsertInfoDeep(CNtfsVolume& volume, const NtfsFileInfo& info, uint16_t recordFlags,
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
    CClaimedIds m_ids;  // the ids of the rows inserted
    // On clusters smaller than records: the deep scan's records whose second
    // half no map places (StraddlingRecord.h).
    CSecondHalves m_halves;
    char m_drive;
};
