// The rule that gives an NTFS record found by a scan its row: the id it is
// listed under, its parent id, and whether it takes an id at all. Both scans
// ask here, the quick scan for a record it read where the table's map puts a
// number, the deep scan for a record it found anywhere on the volume.
//
// What weighs, in this order:
//   - the mirror's slots: the mirror's first records are copies of the
//     records they name, in their order (they share those rows);
//   - a live file's data: a record found inside a file's data (a volume
//     stored as a file) that no map places is another volume's: an id of its
//     own in the lost-files folder, never a host id, never a copy of a host
//     record;
//   - the map's place: a header number the map contradicts is the record's
//     own unless the header is the damaged field (a run its records bear
//     out); a number whose place holds a record naming it makes this record
//     a copy of that one (alike in name and parent) or a damaged number where
//     the map's place decides; a number whose place holds a record naming
//     another number does not vouch for it either, and the map's place
//     decides there too;
//   - row 0 is the table's own record and its copies (the table's first
//     cluster, the copy the table was mapped from, what a map places as 0);
//   - one id, one row: a second record claiming an id another row holds gets
//     an id of its own, unless it is the same record read again at the same
//     place (the quick scan reads a place twice where a run is too long).
// Rows of records no map numbers hang under kUnnumberedParent with ids past
// it (kFirstUnnumberedId + position): the clean-up gathers them in the
// lost-files folder.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "ClaimedIds.h"

// What the volume tells of places: answered from the table's map, the mirror
// and the records at those places (CNtfsVolume), or by a test's table.
class IRecordPlaces {
public:
    virtual ~IRecordPlaces() = default;
    // The number the table's or the mirror's runs give a record beginning at
    // `position` (CNtfsVolume::MappedRecordNumber).
    virtual bool MappedNumber(uint64_t position, uint64_t* number) = 0;
    // Where the table's runs put record `number` (CNtfsVolume::RecordPosition);
    // kNoPlace when nowhere.
    virtual uint64_t PlaceOf(uint64_t number) = 0;
    // Whether `named`, in the header of the record at `position`, is a
    // damaged field (CNtfsVolume::HeaderNumberDamaged).
    virtual bool HeaderNumberDamaged(uint64_t position, uint32_t named) = 0;
    // The number in the header of the record at the place the table's runs
    // give `named`, when that place is not `position` and holds a record
    // naming a number; false otherwise.
    virtual bool NumberAtPlaceOf(uint32_t named, uint64_t position, uint32_t* there) = 0;
    // Whether the record at `named`'s place has this longest name and parent
    // (CNtfsVolume::HoldsSameFile).
    virtual bool HoldsSameFile(uint32_t named, const wchar_t* name, uint64_t parentReference) = 0;
    // The map's number for `position` where the map's place decides
    // (CNtfsVolume::PlaceDecides).
    virtual bool PlaceDecides(uint64_t position, uint64_t* number) = 0;
    // Whether `position` is the mirror's slot for record `named` (one of the
    // first four, at the cluster the boot sector gives).
    virtual bool MirrorSlot(uint64_t position, uint32_t named) = 0;
    // Whether `position` is where the table's own record lies: the copy the
    // table was mapped from, or the table's first cluster.
    virtual bool TablePlace(uint64_t position) = 0;
    // Whether a record at `position` lies inside a live file's data (CLiveData).
    virtual bool InsideLiveData(uint64_t position) = 0;

    static constexpr uint64_t kNoPlace = ~uint64_t(0);
};

// A record as a scan met it.
struct SeenRecord {
    uint64_t position;
    bool hasNumberField;    // NTFS 3.1 layout: the header names the record's number
    uint32_t headerNumber;  // ... that number
    uint64_t parentReference;
    const wchar_t* name;  // its longest name; null when it holds none
};

class CRowIdRule {
public:
    static constexpr uint64_t kUnnumberedParent = uint64_t(1) << 48;
    static constexpr uint64_t kFirstUnnumberedId = kUnnumberedParent + 1;

    struct Row {
        uint64_t id;
        uint64_t pid;
        // A copy of a record (the mirror's, an old one alike): the row shares
        // that record's id and claims nothing.
        bool copy;
    };
    // What a claim of an id comes to (Claim).
    enum class Claimed {
        kFirst,    // the id is the record's
        kSameRow,  // the same record at the same place holds it already: no second row
        kTaken,    // another record holds it: the record gets an id of its own
    };
    // The name of a record the quick scan met, asked for only where it
    // weighs (it needs the record parsed): false when it cannot be told.
    using NameOf = bool (*)(void* context, const wchar_t** name, uint64_t* parentReference);

    explicit CRowIdRule(IRecordPlaces& places) : m_places(places) {}

    // The deep scan's row of a record found at its position.
    Row Deep(const SeenRecord& record);
    // The quick scan's id for the record read where the map puts `number`;
    // false: no row (the walk reads it again under its own number, or it is
    // a copy of the record at its number's place, or nothing tells which
    // record it is).
    bool Quick(const SeenRecord& record, uint64_t number, NameOf nameOf, void* context, uint64_t* id);

    // How a scan reads the place of a record it claims an id for.
    enum class Reading {
        // The deep scan: every place once, so no claim is the same record's.
        kOnce,
        // The quick scan, the id the number the map gives the place: the
        // place of a number the map gives twice is read twice.
        kAtItsNumber,
        // The quick scan, another id (the header's own number): where such a
        // claim lies is kept, for the place read again under its number.
        kOffItsNumber,
    };
    // One id, one row: claims `id` (ids from kUnnumberedParent on are every
    // record's own) for the record at `position`.
    Claimed Claim(uint64_t id, uint64_t position, Reading reading);
    // Whether the record is another volume's: it lies inside a live file's
    // data where no map places this volume's record of its number. Its data
    // outside the record are then not read from its own clusters (the
    // recovery flags them).
    static bool Foreign(IRecordPlaces& places, const SeenRecord& record);
    // An id of a record's own, in the lost-files folder.
    static Row Own(uint64_t position) { return {kFirstUnnumberedId + position, kUnnumberedParent, false}; }
    void Clear();

private:
    IRecordPlaces& m_places;
    CClaimedIds m_ids;
    std::unordered_map<uint64_t, uint64_t> m_offMap;  // id -> position, of claims off the map's number
};
