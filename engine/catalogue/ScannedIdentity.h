// What a scan saw of the volume its rows were read from, kept per drive beside
// the catalogue so that the reads of a row's data can tell the volume, and the
// row's own entry, from what the letter holds now:
//   - the boot sector (kBootSectorBytes), which holds the volume's geometry and
//     serial number;
//   - by record position, the sequence number each listed FILE record bore (a
//     record freed and used again since bears another);
//   - by row record, the raw bytes of a directory entry the row was read from
//     and the entry's place on the volume. The catalogue keeps them as bytes;
//     what they mean is the reader's business (the FAT32 recovery);
//   - by record position, where the scan took a FILE record's bytes from
//     other than the record's own place and the table's map (the NTFS deep
//     scan's records that begin in one run of the table and end elsewhere
//     than the map says): a few rows, so kept as they come.
//
// Threading: one writer, the scan, from Begin until Seal (the scan's thread);
// readers only after Seal, and reading never changes the record, so the
// readers (the main thread's recoveries) need no lock. The catalogue's own
// rule serialises the two: no recovery runs while the drive is being scanned.
//
// What the readers work out from the rows and the volume (the recovery's
// caches: see CScannedDerived) is kept with the record and goes with it: a new
// scan of the drive, its table dropped or the catalogue opened anew forget it.
// Only the readers (the main thread, after Seal) fill it, take it and drop it,
// one at a time as the application serialises the entry points; no scan of
// the drive runs meanwhile, so it needs no lock either.
//
// Memory: a scan of millions of rows keeps millions of these, inside a 32-bit
// address space. The sequence numbers are packed with their position into 8
// bytes a row; the entries take 40 bytes a row in blocks of kEntriesPerBlock,
// so the store never copies itself to grow and never asks for one big block.
// Seal sorts the sequence numbers and gives back what was reserved beyond the
// rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The readers' own record kept with a scanned identity; opaque to the
// catalogue, which only destroys it.
class CScannedDerived {
public:
    virtual ~CScannedDerived() = default;
};

class CScannedIdentity {
public:
    static constexpr size_t kBootSectorBytes = 512;
    static constexpr size_t kEntryBytes = 32;
    static constexpr size_t kEntriesPerBlock = 4096;

    explicit CScannedIdentity(const uint8_t* bootSector);
    CScannedIdentity(const CScannedIdentity&) = delete;
    CScannedIdentity& operator=(const CScannedIdentity&) = delete;

    // The scan's side, until Seal (after it they add nothing).
    void AddSequence(uint64_t position, uint16_t sequence);
    // Records count from 1; a record without an entry remembers none. place is
    // the entry's byte offset on the volume (never 0: the boot sector lies there).
    void AddEntry(uint64_t record, uint64_t place, const uint8_t* bytes);
    // A record at `position` read as its first `first` bytes at its place
    // and the rest from byte `rest` of the volume; `first` the record's size:
    // all its bytes at its place; `rest` 0: it ends with its first part.
    void AddGathered(uint64_t position, uint32_t first, uint64_t rest);
    // The scan has ended: sorted and shrunk for the readers. Without memory
    // to shrink into, the reserve stays.
    void Seal() noexcept;
    bool Sealed() const { return m_sealed; }

    // The readers' side (after Seal).
    const uint8_t* BootSector() const { return m_bootSector; }
    // False when none is remembered for the position.
    bool SequenceAt(uint64_t position, uint16_t* sequence) const;
    // The entry's kEntryBytes bytes and its place; null when none is remembered.
    const uint8_t* EntryOf(uint64_t record, uint64_t* place) const;
    // As AddGathered was told for the position; false when the scan read the
    // record at its place through the map (nothing remembered).
    bool GatheredAt(uint64_t position, uint32_t* first, uint64_t* rest) const;

    // What the two maps hold on the heap, reserve included (bytes).
    size_t HeapBytes() const;

private:
    struct Entry {
        uint64_t place;  // 0: no entry remembered for the record
        uint8_t bytes[kEntryBytes];
    };
    // Position (48 bits: 2^48 records of 1 KiB is 256 PiB) above the sequence
    // number (16 bits), so that the packed values sort by position.
    static constexpr int kPositionShift = 16;
    static constexpr uint64_t kLargestPosition = (uint64_t(1) << 48) - 1;

    struct Gathered {
        uint64_t position;
        uint64_t rest;
        uint32_t first;
    };

    uint8_t m_bootSector[kBootSectorBytes];
    std::vector<uint64_t> m_sequences;
    std::vector<Gathered> m_gathered;  // by position after Seal
    std::vector<std::unique_ptr<Entry[]>> m_entryBlocks;
    uint64_t m_entryCount = 0;  // records 1..m_entryCount have a slot
    size_t m_lastBlockSize = kEntriesPerBlock;  // slots allocated in the last block
    bool m_sealed = false;
};

// The per-drive records. A letter in either case names one drive.
// A scan starts its drive's record afresh (the one before is forgotten, and
// the readers' record kept with it) with the boot sector it read; null only
// forgets.
CScannedIdentity* BeginScannedIdentity(char drive, const uint8_t* bootSector);
// The scan's own access to the record it began (the writer); null when none
// is kept.
CScannedIdentity* ScannedIdentityToWrite(char drive);
// The drive's record for its readers; null when none is kept (not scanned since the catalogue
// was made, or its table dropped).
const CScannedIdentity* ScannedIdentityOf(char drive);
// The boot sector the drive's table was read from, as the scan read it; null
// when no record is kept.
const uint8_t* ScannedVolumeOf(char drive);
// The readers' record kept with the drive's record (see above): null until
// kept, and while no record is kept. It is no part of what the scan saw, so
// keeping one leaves the record as it is; without a record nothing is kept.
CScannedDerived* ScannedDerivedOf(char drive);
void KeepScannedDerived(char drive, std::unique_ptr<CScannedDerived> derived);
// The catalogue opened anew: no table, so no record, survives it.
void ForgetScannedIdentities();
