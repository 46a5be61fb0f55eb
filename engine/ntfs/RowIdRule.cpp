#include "RowIdRule.h"

namespace {

// The record-number part of a file reference (its low 48 bits).
uint64_t NumberOf(uint64_t reference) { return reference & 0x0000FFFFFFFFFFFFull; }

}  // namespace

bool CRowIdRule::Foreign(IRecordPlaces& places, const SeenRecord& record) {
    // Inside a live file's data, where no map places a record of this volume
    // (or a map places another number there: a run of it pointed at the
    // file), the record is another volume's. Its number is that volume's, and
    // its likeness to a host record proves nothing (an image of this very
    // volume holds its records as they were).
    uint64_t mapped = 0;
    const bool placed = places.MappedNumber(record.position, &mapped);
    if (placed && (!record.hasNumberField || mapped == record.headerNumber)) return false;
    // Where the table's runs put the number it names (a run too long over
    // another, mapping one place twice) it is the table's own.
    if (record.hasNumberField && places.PlaceOf(record.headerNumber) == record.position) return false;
    return places.InsideLiveData(record.position);
}

CRowIdRule::Row CRowIdRule::Deep(const SeenRecord& record) {
    Row row{record.headerNumber, NumberOf(record.parentReference), false};
    uint64_t mapped = 0;
    const bool placed = m_places.MappedNumber(record.position, &mapped);
    if (!record.hasNumberField) {
        // The NTFS 3.0 layout names no number: the map's place gives it, and
        // a record the mirror places is a copy of the table's.
        if (!placed) return Own(record.position);
        row.id = mapped;
        row.copy = m_places.PlaceOf(mapped) != record.position;
        return row;
    }
    // The mirror's first records are copies of the records they name in
    // their order also where no map places them (record 1 or the table
    // unreadable): they share those rows, never taking ids of their own.
    if (m_places.MirrorSlot(record.position, record.headerNumber)) {
        row.copy = true;
        return row;
    }
    if (Foreign(m_places, record)) return Own(record.position);
    uint32_t there = 0;
    if (placed && mapped != record.headerNumber &&
        m_places.HeaderNumberDamaged(record.position, record.headerNumber)) {
        // A number the map contradicts, in a run its records bear out: the
        // header is the damaged field.
        row.id = mapped;
    } else if (record.headerNumber != 0 && m_places.PlaceOf(record.headerNumber) != record.position &&
               m_places.NumberAtPlaceOf(record.headerNumber, record.position, &there)) {
        uint64_t decided = 0;
        if (there == record.headerNumber) {
            // The number's place holds a record that names it: this one is a
            // copy of that record (the mirror's, an old one), its row under
            // the same id; or its number is damaged, where the map's place
            // decides; else it is a second record claiming the number.
            if (m_places.HoldsSameFile(record.headerNumber, record.name, record.parentReference)) {
                row.copy = true;
                return row;
            }
            if (!m_places.PlaceDecides(record.position, &decided) || decided == record.headerNumber)
                return Own(record.position);
            row.id = decided;
        } else if (m_places.PlaceDecides(record.position, &decided)) {
            // The named place names another number: a chain of damage.
            row.id = decided;
        }
    }
    if (row.id != 0) return row;
    // Row 0 is the table's own record: the one at the table's first cluster
    // (or the copy the table was mapped from) and the copies the maps place as
    // record 0 (the mirror's). Any other record that names 0 (the table of a
    // volume stored as a file) would merge with it into one row whose size
    // and data could be the other table's: it gets an id of its own.
    if (m_places.TablePlace(record.position) || (placed && mapped == 0)) {
        row.copy = true;
        return row;
    }
    return Own(record.position);
}

bool CRowIdRule::Quick(const SeenRecord& record, uint64_t number, NameOf nameOf, void* context, uint64_t* id) {
    *id = number;
    if (!record.hasNumberField || record.headerNumber == uint32_t(number)) return true;
    // The map read another record here (a run of it wrong, or a stale
    // record): never a row under the map's number. The record is listed under
    // its own, as the deep scan lists it, unless the map puts that number
    // here too, where the walk reads it again under it; or unless the number
    // is the record's damaged field (one number against the records around
    // it), where the map decides.
    if (m_places.PlaceOf(record.headerNumber) == record.position) return false;
    if (m_places.HeaderNumberDamaged(record.position, record.headerNumber)) return true;
    uint32_t there = 0;
    if (m_places.NumberAtPlaceOf(record.headerNumber, record.position, &there)) {
        uint64_t decided = 0;
        if (there == record.headerNumber) {
            // The place the map gives that number holds a record that names
            // it: that number's row. This one is a copy of it (alike: a stale
            // copy, a record of a table stored as a file), no row; or its
            // number is damaged, where the map's place decides; else nothing
            // tells which record it is, no row.
            const wchar_t* name = nullptr;
            uint64_t parent = 0;
            if (!nameOf(context, &name, &parent)) return false;
            if (m_places.HoldsSameFile(record.headerNumber, name, parent)) return false;
            return m_places.PlaceDecides(record.position, &decided) && decided == number;
        }
        // The named place names another number (a chain of damage): the
        // map's place decides where it can.
        if (m_places.PlaceDecides(record.position, &decided) && decided == number) return true;
    }
    *id = record.headerNumber;
    return true;
}

CRowIdRule::Claimed CRowIdRule::Claim(uint64_t id, uint64_t position, Reading reading) {
    if (id >= kUnnumberedParent) return Claimed::kFirst;
    if (m_ids.Claim(id)) {
        if (reading == Reading::kOffItsNumber) m_offMap[id] = position;
        return Claimed::kFirst;
    }
    if (reading == Reading::kOnce) return Claimed::kTaken;
    // Where the holder lies: kept when it was claimed off its number, else
    // the number's place, where the quick scan read it.
    const auto kept = m_offMap.find(id);
    const uint64_t holder = kept != m_offMap.end() ? kept->second : m_places.PlaceOf(id);
    return holder == position ? Claimed::kSameRow : Claimed::kTaken;
}

void CRowIdRule::Clear() {
    m_ids.Clear();
    m_offMap.clear();
}
