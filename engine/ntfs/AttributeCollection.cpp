#include "AttributeCollection.h"

#include <algorithm>
#include <cwchar>
#include <memory>
#include <vector>

#include "AttributeContent.h"
#include "AttributeListEntry.h"
#include "MftRecord.h"
#include "NtfsAttribute.h"
#include "NtfsBootSector.h"
#include "NtfsBuffer.h"
#include "NtfsVolume.h"
#include "PlacedRuns.h"

namespace {

constexpr uint32_t kTypeAttributeList = 0x20;
constexpr uint32_t kTypeFileName = 0x30;
constexpr uint32_t kTypeData = 0x80;
constexpr uint64_t kRecordNumberMask = 0x0000FFFFFFFFFFFFull;

CNtfsAttribute* At(ListNode* node) { return static_cast<CNtfsAttribute*>(node->element); }

// Clusters the attribute's value occupies; its pieces together cover them.
uint64_t AllocatedClusters(const CNtfsAttribute& a, const CNtfsBootSector& g) {
    return a.allocatedSize >> g.clusterShift;
}

bool SameValue(const CNtfsAttribute& a, const CNtfsAttribute& b) { return a.type == b.type && a.name == b.name; }

}  // namespace

void CAttributeCollection::DeleteElement(void* element) {
    if (m_ownsElements && element) delete static_cast<CNtfsAttribute*>(element);
}

bool CAttributeCollection::ParseAll(CNtfsBuffer* bytes) {
    while (bytes->Position() < bytes->Size()) {
        std::unique_ptr<CNtfsAttribute> attribute(new CNtfsAttribute);
        CNtfsBuffer view;
        if (!bytes->SubBuffer(&view, bytes->Position(), bytes->Remaining())) return false;
        view.SetGeometry(bytes->Geometry());
        if (!attribute->Parse(&view)) return false;
        if (attribute->type == CNtfsAttribute::kEndMarker) return true;
        AddTail(attribute.release());
        bytes->SetPosition(bytes->Position() + view.Position());
    }
    return false;
}

CNtfsAttribute* CAttributeCollection::Find(uint32_t type) {
    for (ListNode* n = HeadNode(); n; n = n->next)
        if (At(n)->type == type) return At(n);
    return nullptr;
}

CNtfsAttribute* CAttributeCollection::FindById(uint32_t type, uint16_t id) {
    for (ListNode* n = HeadNode(); n; n = n->next)
        if (At(n)->type == type && At(n)->attributeId == id) return At(n);
    return nullptr;
}

CAttributeCollection CAttributeCollection::SelectByType(uint32_t type) {
    CAttributeCollection selection;
    selection.m_ownsElements = false;
    for (ListNode* n = HeadNode(); n; n = n->next)
        if (At(n)->type == type) selection.AddTail(At(n));
    return selection;
}

const CFileNameContent* CAttributeCollection::LongestFileName() {
    const CFileNameContent* best = nullptr;
    size_t bestLength = 0;
    for (ListNode* n = HeadNode(); n; n = n->next) {
        if (At(n)->type != kTypeFileName || !At(n)->Content()) continue;
        const CFileNameContent* content = static_cast<const CFileNameContent*>(At(n)->Content());
        const size_t length = std::wcslen(content->name);
        if (length > bestLength) {
            best = content;
            bestLength = length;
        }
    }
    return best;
}

std::wstring CAttributeCollection::LongestFileNameText() {
    const CFileNameContent* best = LongestFileName();
    return best ? std::wstring(best->name) : std::wstring();
}

bool CAttributeCollection::MergeSplit(const CNtfsBootSector* geometry) {
    if (!geometry) return true;
    const CNtfsBootSector& g = *geometry;
    std::vector<CNtfsAttribute*> all;
    for (ListNode* n = HeadNode(); n; n = n->next) all.push_back(At(n));
    // The non-resident pieces of each value, in record order.
    std::vector<std::vector<CNtfsAttribute*>> values;
    for (CNtfsAttribute* a : all) {
        if (!a->nonResident) continue;
        auto value = std::find_if(values.begin(), values.end(),
                                  [a](const std::vector<CNtfsAttribute*>& v) { return SameValue(*v[0], *a); });
        if (value == values.end())
            values.push_back({a});
        else
            value->push_back(a);
    }
    std::vector<CNtfsAttribute*> joined, standIns;  // pieces joined into a head leave the collection
    for (std::vector<CNtfsAttribute*>& pieces : values) {
        // The head holds the value's sizes: the piece the list names at VCN 0
        // (whatever its header says), else the one whose header starts there,
        // else one with an allocation (later pieces carry none).
        auto pick = [&pieces](auto test) {
            auto it = std::find_if(pieces.begin(), pieces.end(), test);
            return it == pieces.end() ? nullptr : *it;
        };
        CNtfsAttribute* head = pick([](const CNtfsAttribute* p) { return p->listedVcn == 0; });
        if (!head) head = pick([](const CNtfsAttribute* p) { return p->startingVcn == 0; });
        if (!head) head = pick([](const CNtfsAttribute* p) { return p->allocatedSize != 0; });
        std::vector<CNtfsAttribute*> later;
        for (CNtfsAttribute* p : pieces)
            if (p != head) later.push_back(p);
        if (head) {
            // A value that came whole in one attribute maps what it maps: a
            // size beyond its runs is damage, not a lost piece, and is not
            // filled. A value the attribute list splits is, even when every
            // later piece is lost.
            if (later.empty() && head->startingVcn == 0 && !ListsLaterPieces(*head)) continue;
        } else {
            // Pieces whose first piece is lost (its extension record
            // unreadable or reused) still map clusters of the value; they are
            // joined behind a stand-in for it, which maps nothing. The sizes
            // lived in the lost piece: the stand-in claims the clusters up to
            // the furthest piece's end, and everything before the lowest
            // piece is a hole. Beside a resident value of the same name they
            // are dropped.
            const bool resident = std::any_of(all.begin(), all.end(), [&](const CNtfsAttribute* a) {
                return !a->nonResident && SameValue(*a, *pieces[0]);
            });
            uint64_t end = 0;
            for (const CNtfsAttribute* q : pieces)
                if (q->lastVcn >= q->startingVcn && q->lastVcn != ~uint64_t(0)) end = std::max(end, q->lastVcn + 1);
            if (!resident && end != 0 && end <= (~uint64_t(0) >> g.clusterShift)) {
                head = new CNtfsAttribute(*pieces[0]);
                head->runs.RemoveAll();
                head->startingVcn = 0;
                head->lastVcn = ~uint64_t(0);
                head->allocatedSize = head->realSize = head->initializedSize = end << g.clusterShift;
                head->listedVcn = CNtfsAttribute::kNotListed;
                head->firstHoleVcn = 0;
                standIns.push_back(head);
            }
        }
        if (head) {
            // The list's VCNs, of lost pieces too, and those it gave the pieces at hand.
            std::vector<uint64_t> listed = ListedVcns(*pieces[0]);
            for (const CNtfsAttribute* p : pieces)
                if (p->listedVcn != CNtfsAttribute::kNotListed) listed.push_back(p->listedVcn);
            std::sort(listed.begin(), listed.end());
            listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
            JoinPieces(head, later, listed, g);
        }
        joined.insert(joined.end(), later.begin(), later.end());
    }
    // The collection keeps its order without the joined pieces; stand-ins go last.
    m_ownsElements = false;
    RemoveAll();
    m_ownsElements = true;
    for (CNtfsAttribute* a : all)
        if (std::find(joined.begin(), joined.end(), a) == joined.end()) AddTail(a);
    for (CNtfsAttribute* a : standIns) AddTail(a);
    for (CNtfsAttribute* p : joined) delete p;
    return true;
}

bool CAttributeCollection::ListsLaterPieces(const CNtfsAttribute& a) const {
    if (m_listUnreadable) return true;
    for (const ListedPiece& p : m_listedPieces)
        if (p.vcn != 0 && p.type == a.type && p.name == a.name) return true;
    return false;
}

bool CAttributeCollection::ListNames(uint32_t type) const {
    return std::any_of(m_listedPieces.begin(), m_listedPieces.end(),
                       [type](const ListedPiece& p) { return p.type == type; });
}

std::vector<uint64_t> CAttributeCollection::ListedVcns(const CNtfsAttribute& a) const {
    std::vector<uint64_t> vcns;
    for (const ListedPiece& p : m_listedPieces)
        if (p.type == a.type && p.name == a.name) vcns.push_back(p.vcn);
    std::sort(vcns.begin(), vcns.end());
    vcns.erase(std::unique(vcns.begin(), vcns.end()), vcns.end());
    return vcns;
}

void CAttributeCollection::JoinPieces(CNtfsAttribute* head, const std::vector<CNtfsAttribute*>& later,
                                      const std::vector<uint64_t>& listed, const CNtfsBootSector& g) {
    const uint64_t allocated = AllocatedClusters(*head, g);
    const uint64_t kNotListed = CNtfsAttribute::kNotListed;
    struct Piece {
        const CNtfsAttribute* attribute;
        uint64_t at;  // where its runs go
        bool sound;
    };
    std::vector<Piece> pieces;
    auto judge = [&](const CNtfsAttribute* p, bool isHead) {
        const uint64_t mapped = p->runs.TotalClusters();
        // The head is the piece at VCN 0, whatever its header says.
        const uint64_t expected = isHead ? 0 : p->listedVcn;
        const bool fills = p->lastVcn != ~uint64_t(0) && p->lastVcn >= p->startingVcn &&
                           mapped == p->lastVcn - p->startingVcn + 1;
        const bool agrees = expected == kNotListed || expected == p->startingVcn;
        Piece piece{p, p->startingVcn, fills && agrees && p->lastVcn < allocated};
        if (piece.sound) return piece;
        // The list's range for the piece ends where it places the next one.
        uint64_t next = allocated;
        if (expected != kNotListed) {
            auto after = std::upper_bound(listed.begin(), listed.end(), expected);
            if (after != listed.end()) next = std::min(next, *after);
        }
        if (isHead)
            piece.at = 0;
        else if (expected != kNotListed && expected < next && mapped == next - expected)
            piece.at = expected;
        else if (!fills && expected != kNotListed)
            piece.at = expected;
        return piece;
    };
    pieces.push_back(judge(head, true));
    for (const CNtfsAttribute* p : later) pieces.push_back(judge(p, false));
    // Of sound pieces that overlap (a list damaged alike), the first keeps its clusters.
    std::vector<Piece*> sound;
    for (Piece& p : pieces)
        if (p.sound) sound.push_back(&p);
    std::stable_sort(sound.begin(), sound.end(), [](const Piece* x, const Piece* y) { return x->at < y->at; });
    uint64_t claimedEnd = 0;  // one past the last VCN of the sound pieces kept so far
    for (Piece* p : sound) {
        if (p->at < claimedEnd) {
            p->sound = false;
            continue;
        }
        claimedEnd = p->attribute->lastVcn + 1;
    }
    // Sound pieces first, then the doubtful ones by where they go.
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& x, const Piece& y) {
        return x.sound != y.sound ? x.sound : x.at < y.at;
    });
    CPlacedRuns placed(allocated);
    for (const Piece& p : pieces) {
        if (!p.sound && p.at < allocated) head->firstDoubtVcn = std::min(head->firstDoubtVcn, p.at);
        uint64_t vcn = p.at;
        for (ListNode* n = p.attribute->runs.HeadNode(); n && vcn < allocated; n = n->next) {
            const DataRun& run = *static_cast<const DataRun*>(n->element);
            placed.Place(run, vcn);
            vcn = run.length > ~uint64_t(0) - vcn ? ~uint64_t(0) : vcn + run.length;
        }
    }
    CDataRunList runs;
    placed.Into(&runs, &head->firstHoleVcn);
    head->runs.CopyRuns(runs);
    head->startingVcn = 0;
    head->lastVcn = allocated - 1;  // all ones when nothing is allocated
}

template <typename Wanted>
bool CAttributeCollection::AddListedAttributes(CNtfsVolume* volume, Wanted wanted, bool removeLists) {
    if (!volume) return false;
    std::vector<CNtfsAttribute*> lists;
    for (ListNode* n = HeadNode(); n; n = n->next)
        if (At(n)->type == kTypeAttributeList) lists.push_back(At(n));
    const bool known = m_recordNumber != kNoRecordNumber;
    const uint64_t base = m_recordNumber & kRecordNumberMask;
    // The names taken, with the record each lies in and its place there.
    struct LentName {
        uint64_t record;
        int32_t place;
        ListNode* node;
    };
    std::vector<LentName> names;
    std::vector<CNtfsAttribute*> own;  // the base record's attributes
    for (ListNode* n = HeadNode(); n; n = n->next) own.push_back(At(n));
    for (CNtfsAttribute* list : lists) {
        if (!list->LoadValue(volume) || !list->Content()) return false;
        const CNtfsBuffer& value = static_cast<const CAttributeListContent*>(list->Content())->view;
        uint32_t offset = 0;
        while (offset < value.Size()) {
            CNtfsBuffer rest;
            if (!value.SubBuffer(&rest, offset, value.Size() - offset)) break;
            CAttributeListEntry entry;
            entry.Parse(&rest);
            // A damaged entry length would stall or derail the walk: stop
            // there. What the entries after it named is lost.
            if (entry.entryLength < CAttributeListEntry::kMinLength || entry.entryLength > value.Size() - offset) {
                m_listUnreadable = true;
                break;
            }
            offset += entry.entryLength;
            m_listedPieces.push_back(ListedPiece{entry.type, entry.name, entry.startingVcn});
            const uint64_t holder = entry.baseFileReference & kRecordNumberMask;
            // The base record's own attributes are here already; with no number
            // for the base, no extension record can be shown to belong to it.
            if (known && holder == base) {
                for (CNtfsAttribute* a : own)
                    if (a->type == entry.type && a->attributeId == entry.attributeId &&
                        a->listedVcn == CNtfsAttribute::kNotListed)
                        a->listedVcn = entry.startingVcn;
            }
            if (!known || holder == base || !wanted(entry)) continue;
            std::unique_ptr<CMftRecord> record(volume->ReadRecordByNumber(holder));
            if (!record || (record->baseRecordReference & kRecordNumberMask) != base) continue;
            // Taken over whole: header, runs, and the value of a resident one
            // (the names of a file with many hard links live there).
            if (CNtfsAttribute* found = record->attributes.FindById(entry.type, entry.attributeId)) {
                found->listedVcn = entry.startingVcn;
                const int32_t place = record->attributes.IndexOfSame(found, true);
                AddTail(record->attributes.DetachAt(place));
                if (entry.type == kTypeFileName) names.push_back({holder, place, TailNode()});
            }
        }
        if (removeLists) RemoveSame(list);
    }
    // The names go in by the record they lie in, then in that record's order,
    // whatever order the list gives: of names of equal length LongestFileName
    // keeps the first, which is then the one the deep scan chooses too.
    std::vector<ListNode*> slots;
    for (const LentName& name : names) slots.push_back(name.node);
    std::stable_sort(names.begin(), names.end(), [](const LentName& a, const LentName& b) {
        return a.record != b.record ? a.record < b.record : a.place < b.place;
    });
    std::vector<void*> ordered;
    for (const LentName& name : names) ordered.push_back(name.node->element);
    for (size_t i = 0; i < slots.size(); ++i) slots[i]->element = ordered[i];
    return true;
}

bool CAttributeCollection::LoadAttributeList(CNtfsVolume* volume) {
    if (!volume) return false;
    const bool read = AddListedAttributes(volume, [](const CAttributeListEntry&) { return true; }, true);
    // The list names pieces beyond the base record: when it cannot be read,
    // what they held is lost, not absent, and stands as zeros.
    if (!read) m_listUnreadable = true;
    MergeSplit(&volume->BootSector());
    return read;
}

bool CAttributeCollection::LoadListedNames(CNtfsVolume* volume) {
    return AddListedAttributes(
        volume,
        [this](const CAttributeListEntry& entry) {
            return entry.type == kTypeFileName ||
                   (entry.type == kTypeData && entry.startingVcn == 0 && !Find(kTypeData));
        },
        false);
}
