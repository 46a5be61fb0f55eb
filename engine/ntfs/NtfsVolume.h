// An NTFS volume: the raw device with the volume's geometry. It reads byte
// ranges as views of its cache and FILE records by position or by number; the
// numbers follow the master file table's own runs, so a fragmented table is
// read where its records really are. The table is a stream of records mapped
// by its runs, whatever their lengths: record N is the bytes [N x record size,
// (N + 1) x record size) of the table's value, which on clusters smaller than
// a record may begin in one run and end in the next.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "LiveData.h"
#include "NtfsBootSector.h"
#include "TableMap.h"
#include "VolumeDevice.h"

class CMftRecord;
class CNtfsAttribute;
class CNtfsBuffer;

class CNtfsVolume : public CVolumeDevice {
public:
    static constexpr uint64_t kNoPosition = ~uint64_t(0);

    // Parses the boot sector at `sector`, then maps the master file table
    // (falling back to a contiguous table when its record cannot be read).
    bool ReadBootSector(uint64_t sector) override;

    bool ReadBuffer(CNtfsBuffer* buffer, uint64_t offset, uint32_t length);
    CNtfsBuffer* NewBuffer(uint64_t offset, uint32_t length);
    // The record at a position (see RecordPositionOfOffset); null when it
    // cannot be read or is not a sound FILE record. The caller owns it. A
    // record of the table (or of the mirror) that begins there and ends in
    // another run is read through the runs, into bytes of its own; any other
    // is the record-size bytes from its first byte on, a view of the cache.
    CMftRecord* ReadRecord(uint64_t position);
    // The same record, its bytes read on their own past the cache: for one
    // record wanted out of an emptied cache (a single file recovered per
    // request), where the cache would read a whole 512 KiB unit for it. A
    // read that fails is made again through the cache, which narrows the
    // failure to the sectors that fail.
    CMftRecord* ReadRecordAlone(uint64_t position);
    // The record at a position parsed from its record-size bytes as read
    // (`bytes`, left untouched); null when they are not a sound FILE record.
    CMftRecord* RecordFromBytes(const uint8_t* bytes, uint64_t position);
    // The record at a position read as a scan gathered it, not through the
    // map: its first `first` bytes at its place, the rest from byte `rest` of
    // the volume (`first` the record's size: all at its place; `rest` 0: it
    // ends with its first part, CutAfter). Null as ReadRecord.
    CMftRecord* ReadGatheredRecord(uint64_t position, uint32_t first, uint64_t rest);
    // Position of a record number (the low 48 bits of a file reference): where
    // the record's first byte lies in the table's runs; kNoPosition when the
    // table does not hold it.
    uint64_t RecordPosition(uint64_t fileReference) const;
    CMftRecord* ReadRecordByNumber(uint64_t fileReference);
    // Record number of the record at a position: where the table's runs put
    // it (contiguous from the table's start when its runs are unknown);
    // kNoPosition when the table does not hold a record beginning there.
    uint64_t RecordNumberAt(uint64_t position) const;
    // Record number of the record at a position, only where the table's runs
    // (read from its own record or the mirror's copy) or the mirror's runs
    // (records 0 onwards, as many as the mirror holds) place a record's first
    // byte: false when those runs are unknown or begin no record there. No
    // guess of a contiguous table.
    bool MappedRecordNumber(uint64_t position, uint64_t* number) const;
    // Whether those runs place a record's first byte at byte `offset` and its
    // record-size bytes whole in the same run (where a run ends inside it, the
    // map does not say where its second half lies unless the runs after it
    // go on: CopySplitRecord).
    bool PlacesWholeRecord(uint64_t offset) const;
    // Whether `named`, the number in the header of the record at `position`,
    // is a damaged field rather than the record's own number: when the number
    // lies past the table, or where a run of the table that its records bear
    // out (CTableMapProof) places the record, at one number only (MapsTwice). The map
    // then decides where the record goes. Anywhere else (no run, or one not
    // borne out, maps the place: a stale copy, a table stored as a file) the
    // record's own number stands.
    bool HeaderNumberDamaged(uint64_t position, uint32_t named) const;
    // The number in the header of the record at the place the table's runs
    // give record `named`, when that place is not `position` and its record
    // names one.
    bool NumberAtPlaceOf(uint32_t named, uint64_t position, uint32_t* there);
    // Whether `position` lies in the mirror's slot for record `named`: the
    // mirror (at the cluster the boot sector names) holds copies of the
    // table's first kMirroredRecords records, one after another.
    bool MirrorSlot(uint64_t position, uint32_t named) const;
    static constexpr uint32_t kMirroredRecords = 4;
    // Whether `position` is where the table's own record lies: where the
    // record that maps the table was read, or the table's first cluster (the
    // boot sector's).
    bool TablePlace(uint64_t position) const;
    // Whether a record beginning at `position` lies inside a live file's data
    // (CLiveData, read from the table on the first question after the map:
    // during a deep scan, only the table's records past where its walk
    // stands, WalkedRecord having handed it those before).
    bool InsideLiveData(uint64_t position);
    // The deep scan's walk met the record-size bytes `raw` at `position`,
    // and stands there.
    void WalkedRecord(const uint8_t* raw, uint64_t position);
    // A deep scan's walk begins (true) or ends (false).
    void Walking(bool walking);
    // Whether the record the table's runs place at `number` has a name (its
    // longest, as GetScanFacts gives it) and a parent like these: a record
    // elsewhere that names that number and is alike is a copy of it (a
    // stale copy, the mirror's, one in a stored image).
    bool HoldsSameFile(uint32_t number, const wchar_t* name, uint64_t parentReference);
    // The number the table's runs (not the mirror's) give a record at
    // `position`, where they place its first byte at that one number only
    // and its run holds no copy of another record (RunHoldsCopies): there the
    // map's place decides a number the header names wrongly. False
    // elsewhere (*number then as the runs give it, or untouched).
    bool PlaceDecides(uint64_t position, uint64_t* number);
    // When a record of the table (or the mirror) begins at byte `offset` and
    // ends in another run, copies its record-size bytes, gathered through the
    // runs, to `out` and answers true. False when no record of theirs begins
    // there, when it lies whole in one run (its bytes from `offset` on are
    // the record), or when a run it needs cannot be read.
    bool CopySplitRecord(uint64_t offset, uint8_t* out);

    // Where records of the table lie, from record `number` on (TableSpanAt).
    enum class SpanKind {
        kWhole,       // `records` records one after another from `offset`, each whole in one run
        kSplit,       // one record that ends in another run: CopyTableRecord gathers it
        kUnreadable,  // `records` records that begin in a hole of the table or outside the volume
        // One record that ends in a run its records contradict: its first
        // `firstBytes` bytes, from `offset`, are its own; the rest is unknown.
        kCut,
    };
    struct TableSpan {
        SpanKind kind;
        uint64_t offset;   // the first record's first byte (kWhole, kSplit, kCut)
        uint64_t records;  // at least 1
        uint32_t firstBytes;  // kCut
    };
    // False when the table's runs end before record `number` (or are unknown).
    bool TableSpanAt(uint64_t number, TableSpan* span) const;
    // Copies record `number` of the table, gathered through its runs, into
    // `out` (record-size bytes); false when a run it needs cannot be read.
    bool CopyTableRecord(uint64_t number, uint8_t* out);
    // Copies record `number` of the table as far as it can be read: its bytes
    // from the first on, through its runs and the cache, up to the first
    // sector the volume fails to give or the first run that cannot be read.
    // Answers how many bytes were copied (whole sectors; the record size
    // when all of them).
    uint32_t CopyTableRecordReadable(uint64_t number, uint8_t* out);

    // Where the record that maps the table was read: record 0's position, or
    // the mirror's copy's when record 0 gave way to it; kNoPosition when
    // nothing maps the table.
    uint64_t TableRecordPosition() const { return m_tableRecordAt; }
    // Whether that record maps the table as it was written (no copy read
    // whole maps it): ReadRecord reads it so there.
    bool TableRecordAsWritten() const { return m_tableWritten; }

    const CNtfsBootSector& BootSector() const { return m_bootSector; }
    // Records in the table (0 when its size is unknown).
    uint64_t MftRecordCount() const { return m_mftRecords; }

    // The table's own record (record 0), or the mirror's copy of it when the
    // record at the table's start fails its checks: its magic or header, a
    // stride torn, a $DATA whose runs do not map the table (MapsTable), or
    // runs that the records they place bear out less than the copy's do
    // (CTableMapProof::ProvesBetter; where record 0 is kept, a sound copy's
    // runs fill in where its own are not borne out: AddCopyRuns). Without a
    // sound copy, record 0 as it
    // is when it has the table's $DATA, or as far as its sound strides map
    // the table, or as it was written where its proven runs reach farther
    // than a torn copy's; else as it was written (torn strides restored: its
    // runs from there on are unproven, and the quick scan checks every record
    // they place by the number it carries); null when neither has. The caller owns
    // it.
    CMftRecord* ReadTableRecord();

private:
    // A readable run placed on the volume, for the lookup by position.
    struct PlacedRun {
        uint64_t volumeByte;
        uint64_t bytes;
        uint64_t streamByte;
        bool mirror;  // a run of the mirror, else of the table
    };
    // Maps the table through its own record (ReadTableRecord).
    void MapMft();
    // Where the record the table is mapped from is record 0 and the mirror's
    // copy (`copy`, sound) has other runs: the copy's runs, for AddCopyRuns.
    void KeepCopyRuns(CMftRecord* copy, CMftRecord* own);
    // The mirror's copy adds only what record 0 cannot prove: a run of the
    // table its records do not bear out (CTableMapProof) takes the place of
    // the copy's run for the same bytes of the table where the copy's
    // records bear that one out. What record 0's proven runs place stays.
    void AddCopyRuns();
    // Maps the mirror through its record ($MFTMirr).
    void MapMirror();
    // m_placed from the table's and the mirror's runs: sorted by position,
    // none overlapping another (the table's kept where they would).
    void PlaceRuns();
    // Whether a record of the placed run (among those near byte `offset`)
    // names another number whose place holds a record that names it and is
    // alike (HoldsSameFile): the run is then a copy of records kept elsewhere
    // (a stale table, one stored as a file), not where a header's number
    // is damaged. Kept per run.
    bool RunHoldsCopies(const PlacedRun& run, uint64_t offset);
    // The placed run holding byte `offset` of the volume, or null.
    const PlacedRun* PlacedAt(uint64_t offset) const;
    // Copies `length` bytes from byte `from` of a stream's value into `out`,
    // through its runs; false when a byte lies in no readable run.
    bool CopyStream(const std::vector<TableRun>& runs, uint64_t from, uint32_t length, uint8_t* out);
    // The record in `buffer` (its bytes from the record's first byte on);
    // asWritten as CMftRecord::Parse.
    CMftRecord* ParseRecord(CNtfsBuffer* buffer, uint64_t position, bool asWritten = false);
    // The record at a table position (record 0 or its copy), read on its own
    // past the cache; asWritten as CMftRecord::Parse.
    CMftRecord* ReadLoneRecord(uint64_t position, bool asWritten);
    // The record-size bytes at `offset`, read past the cache, into the buffer;
    // false when they cannot be read whole.
    bool CopyRecordBytes(uint64_t offset, CNtfsBuffer* buffer);
    // ReadRecord, through the cache or (alone) past it as ReadRecordAlone.
    CMftRecord* ReadRecordAt(uint64_t position, bool alone);
    static bool IsMftRecord(CMftRecord* record);
    // Whether a record read as record 0 (or its mirror's copy) maps the table:
    // its first $DATA piece's runs all lie on the volume, fill the piece's
    // clusters and begin at the table's first cluster (the boot sector's).
    bool MapsTable(CMftRecord* record) const;

    // Whether the table's runs, as written or as proven, and the mirror's
    // place byte `offset` at two places of the table (a run too long over
    // another run or the mirror). A place the proof took from a run (moved,
    // or contradicted) is none where the run now places the byte itself.
    bool MapsTwice(uint64_t offset) const;

    CNtfsBootSector m_bootSector;
    std::vector<TableRun> m_table;
    std::vector<TableRun> m_tableAsRead;  // m_table before the proof moved its runs
    TableRuns m_copyRuns;  // KeepCopyRuns
    // Whether m_table places a record: if not, the table is taken as
    // contiguous from its first cluster.
    bool m_mapped = false;
    std::vector<TableRun> m_mirror;  // the mirror's runs, cut to the records it holds
    std::vector<PlacedRun> m_placed;
    std::map<uint64_t, bool> m_copiesIn;  // RunHoldsCopies by the run's first byte on the volume
    uint64_t m_mftRecords = 0;
    uint64_t m_tableRecordAt = kNoPosition;
    bool m_tableWritten = false;
    std::unique_ptr<CLiveData> m_live;  // InsideLiveData, built on first use
    bool m_walking = false;             // WalkedRecord feeds m_live
};

// The letter's NTFS volume, from the process's volume registry (opened on first
// use, and afresh when the kept one no longer answers; null when it cannot be
// opened or holds a volume still answering that was opened as FAT32). dropCache
// reads its boot sector back and empties its block cache first.
CNtfsVolume* GetNtfsVolume(char letter, bool dropCache);
// A new, unopened NTFS volume: the registry's factory for the kind.
CVolumeDevice* NewNtfsVolume();
