// What a volume tells CRowIdRule of places: its table's map, its mirror and
// the records at their places, as CNtfsVolume answers.
#pragma once

#include "NtfsVolume.h"
#include "RowIdRule.h"

// Adapter that answers each IRecordPlaces query by forwarding it unchanged to the CNtfsVolume it
// holds; it keeps only a reference, so the volume must outlive every use of this object.
class CVolumePlaces final : public IRecordPlaces {
public:
    explicit CVolumePlaces(CNtfsVolume& volume) : m_volume(volume) {}

    bool MappedNumber(uint64_t position, uint64_t* number) override {
        return m_volume.MappedRecordNumber(position, number);
    }
    uint64_t PlaceOf(uint64_t number) override {
        // RecordPosition's "no position" result is handed back as is, so the two sentinels must be
        // equal; if they ever differ, the build stops here instead of a missing record reading as
        // a real place.
        static_assert(CNtfsVolume::kNoPosition == kNoPlace, "one value for no place");
        return m_volume.RecordPosition(number);
    }
    bool HeaderNumberDamaged(uint64_t position, uint32_t named) override {
        return m_volume.HeaderNumberDamaged(position, named);
    }
    bool NumberAtPlaceOf(uint32_t named, uint64_t position, uint32_t* there) override {
        return m_volume.NumberAtPlaceOf(named, position, there);
    }
    bool HoldsSameFile(uint32_t named, const wchar_t* name, uint64_t parentReference) override {
        return m_volume.HoldsSameFile(named, name, parentReference);
    }
    bool PlaceDecides(uint64_t position, uint64_t* number) override {
        return m_volume.PlaceDecides(position, number);
    }
    bool MirrorSlot(uint64_t position, uint32_t named) override { return m_volume.MirrorSlot(position, named); }
    bool TablePlace(uint64_t position) override { return m_volume.TablePlace(position); }
    bool InsideLiveData(uint64_t position) override { return m_volume.InsideLiveData(position); }

private:
    // Not owned: nothing here opens, copies or closes the volume.
    CNtfsVolume& m_volume;
};
