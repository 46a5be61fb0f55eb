// The rule that gives a record found by an NTFS scan its row (CRowIdRule),
// case by case: each case says what the volume tells of the record's place
// (the map's number there, where the map puts the number the header names
// and what that place holds, the mirror's slots, a live file's data) and the
// row each scan must give. The scans over real volumes (NtfsScan*Test) show
// the same rule on the bytes; here every clause is held apart.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "RowIdRule.h"

namespace {

constexpr uint64_t kAt = 5000;     // the record's position
constexpr uint64_t kNumber = 40;   // the number the map gives kAt
constexpr uint32_t kOther = 70;    // another number the header may name
constexpr uint64_t kElsewhere = 9000;
constexpr uint64_t kNone = IRecordPlaces::kNoPlace;
constexpr uint64_t kOwn = CRowIdRule::kFirstUnnumberedId + kAt;
constexpr int64_t kNoRow = -1;

// What the volume answers, as one case gives it.
struct Places {
    int64_t mapped = -1;                   // the map's number at kAt; -1: none
    std::map<uint64_t, uint64_t> placeOf;  // number -> where the table's runs put it
    bool damaged = false;                  // the header is the damaged field
    int64_t there = -1;                    // the number the named number's place names; -1: none
    bool sameFile = false;                 // that place's record alike in name and parent
    int64_t decides = -1;                  // the map's number where its place decides; -1: it does not
    bool mirrorSlot = false;
    bool tablePlace = false;
    bool live = false;                     // kAt inside a live file's data

    Places& Mapped(int64_t number) { mapped = number; return *this; }
    Places& Put(uint64_t number, uint64_t position) { placeOf[number] = position; return *this; }
    Places& Damaged() { damaged = true; return *this; }
    Places& There(int64_t number) { there = number; return *this; }
    Places& Same() { sameFile = true; return *this; }
    Places& Decides(int64_t number) { decides = number; return *this; }
    Places& Mirror() { mirrorSlot = true; return *this; }
    Places& Table() { tablePlace = true; return *this; }
    Places& Live() { live = true; return *this; }
};

class CTablePlaces final : public IRecordPlaces {
public:
    explicit CTablePlaces(const Places& p) : m_p(p) {}
    bool MappedNumber(uint64_t position, uint64_t* number) override {
        if (position != kAt || m_p.mapped < 0) return false;
        *number = uint64_t(m_p.mapped);
        return true;
    }
    uint64_t PlaceOf(uint64_t number) override {
        const auto at = m_p.placeOf.find(number);
        return at == m_p.placeOf.end() ? kNone : at->second;
    }
    bool HeaderNumberDamaged(uint64_t, uint32_t) override { return m_p.damaged; }
    bool NumberAtPlaceOf(uint32_t named, uint64_t position, uint32_t* there) override {
        if (m_p.there < 0 || PlaceOf(named) == kNone || PlaceOf(named) == position) return false;
        *there = uint32_t(m_p.there);
        return true;
    }
    bool HoldsSameFile(uint32_t, const wchar_t* name, uint64_t) override { return m_p.sameFile && name; }
    bool PlaceDecides(uint64_t, uint64_t* number) override {
        if (m_p.decides < 0) return false;
        *number = uint64_t(m_p.decides);
        return true;
    }
    bool MirrorSlot(uint64_t, uint32_t) override { return m_p.mirrorSlot; }
    bool TablePlace(uint64_t) override { return m_p.tablePlace; }
    bool InsideLiveData(uint64_t) override { return m_p.live; }

private:
    const Places& m_p;
};

bool NameOf(void*, const wchar_t** name, uint64_t* parent) {
    *name = L"file.txt";
    *parent = 5;
    return true;
}

TEST(RowIdRule, EachScanGivesTheRowThePlacesTell) {
    struct Case {
        const char* what;
        bool numbered;  // NTFS 3.1 layout
        uint32_t header;
        Places places;
        uint64_t deepId;
        bool deepCopy;
        // The quick scan's id, reading the record where the map puts its
        // number at kAt (kNumber where no map does); kNoRow: no row.
        int64_t quickId;
    };
    const std::vector<Case> cases = {
        {"names the number the map gives its place", true, kNumber,
         Places().Mapped(40).Put(kNumber, kAt), kNumber, false, kNumber},
        {"3.0 layout where the table puts it", false, 0, Places().Mapped(40).Put(kNumber, kAt), kNumber, false,
         kNumber},
        {"3.0 layout where the mirror puts it: a copy", false, 0, Places().Mapped(40).Put(kNumber, kElsewhere), kNumber, true,
         kNumber},
        {"3.0 layout no map places", false, 0, Places(), kOwn, false, kNumber},
        {"the mirror's slot for the number it names", true, 1, Places().Mirror(), 1, true, 1},
        {"a damaged header in a run its records bear out", true, kOther,
         Places().Mapped(40).Put(kNumber, kAt).Damaged(), kNumber, false, kNumber},
        {"the map puts the named number here too: read again under it", true, kOther,
         Places().Mapped(40).Put(kOther, kAt), kOther, false, kNoRow},
        {"alike the record at its number's place: a copy", true, kOther,
         Places().Put(kOther, kElsewhere).There(kOther).Same(), kOther, true, kNoRow},
        {"unlike it, where the map's place decides: the map's number", true, kOther,
         Places().Mapped(40).Put(kOther, kElsewhere).There(kOther).Decides(40), kNumber, false, kNumber},
        {"unlike it, where nothing decides: an id of its own", true, kOther,
         Places().Mapped(40).Put(kOther, kElsewhere).There(kOther), kOwn, false, kNoRow},
        {"the named number has no place: the header's number stands", true, kOther, Places().Mapped(40), kOther, false,
         kOther},
        {"a chain of damage: the named place names yet another number, the map's place decides", true, kOther,
         Places().Mapped(40).Put(kOther, kElsewhere).There(kOther + 1).Decides(40), kNumber, false, kNumber},
        {"inside a live file's data, no map places it: another volume's", true, kOther,
         Places().Live(), kOwn, false, kOther},
        {"inside a live file's data and alike a host record (an image of this volume)", true, kOther,
         Places().Put(kOther, kElsewhere).There(kOther).Same().Live(), kOwn, false, kNoRow},
        {"inside a live file's data where a map places another number (a run pointed at the file)", true, kOther,
         Places().Mapped(40).Put(kNumber, kAt).Live(), kOwn, false, kOther},
        {"inside a live file's data where the map places it: the map's", true, kNumber,
         Places().Mapped(40).Put(kNumber, kAt).Live(), kNumber, false, kNumber},
        {"names 0 at the table's place: row 0", true, 0, Places().Table(), 0, true, 0},
        {"names 0 where a map places 0 (the mirror's copy)", true, 0, Places().Mapped(0), 0, true, 0},
        {"names 0 anywhere else (a stored table): an id of its own", true, 0, Places(), kOwn, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTablePlaces places(c.places);
        CRowIdRule rule(places);
        const SeenRecord seen{kAt, c.numbered, c.header, 5, L"file.txt"};
        const CRowIdRule::Row deep = rule.Deep(seen);
        EXPECT_EQ(deep.id, c.deepId);
        EXPECT_EQ(deep.copy, c.deepCopy);
        EXPECT_EQ(deep.pid, deep.id == kOwn ? CRowIdRule::kUnnumberedParent : 5u);
        uint64_t id = 0;
        const uint64_t number = c.places.mapped >= 0 ? uint64_t(c.places.mapped) : kNumber;
        const bool listed = rule.Quick(seen, number, &NameOf, nullptr, &id);
        EXPECT_EQ(listed ? int64_t(id) : kNoRow, c.quickId);
    }
}

// One id, one row: a second record claiming an id gets one of its own, but the
// same record read twice at one place (a run too long maps that place under
// two numbers) is one row, whichever number the walk read it under first.
TEST(RowIdRule, OneIdIsOneRowAndOnePlaceReadTwiceIsThatRow) {
    using Reading = CRowIdRule::Reading;
    using Claimed = CRowIdRule::Claimed;
    struct Claim {
        uint64_t id;
        uint64_t position;
        Reading reading;
        Claimed claimed;
    };
    struct Case {
        const char* what;
        std::vector<Claim> claims;
    };
    const Places places = Places().Mapped(40).Put(kNumber, kAt).Put(kOther, kElsewhere);
    const std::vector<Case> cases = {
        {"a second record at another place", {{kNumber, kAt, Reading::kAtItsNumber, Claimed::kFirst},
                                               {kNumber, 7, Reading::kOffItsNumber, Claimed::kTaken}}},
        {"read off its number first, then at its number's place: the same record",
         {{kOther, kElsewhere, Reading::kOffItsNumber, Claimed::kFirst},
          {kOther, kElsewhere, Reading::kAtItsNumber, Claimed::kSameRow}}},
        {"read at its number first, then again off it at the same place",
         {{kNumber, kAt, Reading::kAtItsNumber, Claimed::kFirst},
          {kNumber, kAt, Reading::kOffItsNumber, Claimed::kSameRow}}},
        {"read off its number, then another record at the number's place",
         {{kOther, 7, Reading::kOffItsNumber, Claimed::kFirst},
          {kOther, kElsewhere, Reading::kAtItsNumber, Claimed::kTaken}}},
        {"the deep scan meets each place once", {{kNumber, kAt, Reading::kOnce, Claimed::kFirst},
                                                 {kNumber, kAt, Reading::kOnce, Claimed::kTaken}}},
        {"ids of records' own are never taken",
         {{kOwn, kAt, Reading::kOnce, Claimed::kFirst}, {kOwn, kAt, Reading::kOnce, Claimed::kFirst}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTablePlaces table(places);
        CRowIdRule rule(table);
        for (const Claim& claim : c.claims)
            EXPECT_EQ(int(rule.Claim(claim.id, claim.position, claim.reading)), int(claim.claimed));
        rule.Clear();
        EXPECT_EQ(int(rule.Claim(c.claims[0].id, c.claims[0].position, c.claims[0].reading)), int(Claimed::kFirst));
    }
}

}  // namespace
