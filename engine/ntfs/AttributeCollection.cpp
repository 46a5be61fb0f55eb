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
    // Later pieces (non-resident, starting VCN not 0) leave the collection;
    // everything else goes back in the old order.
    std::vector<CNtfsAttribute*> all, pieces;
    for (ListNode* n = HeadNode(); n; n = n->next) all.push_back(At(n));
    m_ownsElements = false;
    RemoveAll();
    m_ownsElements = true;
    for (CNtfsAttribute* a : all) {
        if (a->nonResident && a->startingVcn != 0)
            pieces.push_back(a);
        else
            AddTail(a);
    }
    // Pieces whose first piece is lost (its extension record unreadable or
    // reused) still map clusters of the value; they are joined behind a
    // stand-in for it, which maps nothing. The sizes lived in the lost piece:
    // the stand-in claims the clusters up to the furthest piece's end, and
    // everything before the lowest piece is a hole.
    for (const CNtfsAttribute* p : pieces) {
        bool based = false;
        for (ListNode* n = HeadNode(); n && !based; n = n->next) based = SameValue(*At(n), *p);
        if (based) continue;
        uint64_t end = 0;
        for (const CNtfsAttribute* q : pieces)
            if (SameValue(*p, *q) && q->lastVcn >= q->startingVcn && q->lastVcn != ~uint64_t(0))
                end = std::max(end, q->lastVcn + 1);
        if (end == 0 || end > (~uint64_t(0) >> g.clusterShift)) continue;
        CNtfsAttribute* standIn = new CNtfsAttribute(*p);
        standIn->runs.RemoveAll();
        standIn->startingVcn = 0;
        standIn->lastVcn = ~uint64_t(0);
        standIn->allocatedSize = standIn->realSize = standIn->initializedSize = end << g.clusterShift;
        standIn->firstHoleVcn = 0;
        AddTail(standIn);
    }
    for (ListNode* n = HeadNode(); n; n = n->next) {
        CNtfsAttribute& a = *At(n);
        if (!a.nonResident) continue;
        std::vector<CNtfsAttribute*> own;
        for (CNtfsAttribute*& p : pieces) {
            if (p && SameValue(a, *p)) {
                own.push_back(p);
                p = nullptr;
            }
        }
        // A value that came whole in one attribute maps what it maps: a size
        // beyond its runs is damage, not a lost piece, and is not filled. A
        // value the attribute list splits is, even when every later piece is
        // lost.
        if (own.empty() && !ListsLaterPieces(a)) continue;
        std::stable_sort(own.begin(), own.end(), [](const CNtfsAttribute* x, const CNtfsAttribute* y) {
            return x->startingVcn < y->startingVcn;
        });
        JoinPieces(&a, own, g);
        for (CNtfsAttribute* p : own) delete p;
    }
    for (CNtfsAttribute* p : pieces) delete p;
    return true;
}

bool CAttributeCollection::ListsLaterPieces(const CNtfsAttribute& a) const {
    for (const ListedPiece& p : m_listedPieces)
        if (p.type == a.type && p.name == a.name) return true;
    return false;
}

void CAttributeCollection::JoinPieces(CNtfsAttribute* a, const std::vector<CNtfsAttribute*>& later,
                                      const CNtfsBootSector& g) {
    const uint64_t allocated = AllocatedClusters(*a, g);
    std::vector<const CNtfsAttribute*> order(1, a);
    order.insert(order.end(), later.begin(), later.end());
    // Every piece's runs go to its own starting VCN, whatever the pieces
    // before it mapped: damaged VCNs or runs of one piece cost that piece's
    // clusters, never move another's.
    CDataRunList joined;
    uint64_t end = 0;  // clusters placed so far, from VCN 0
    for (size_t i = 0; i < order.size(); ++i) {
        const CNtfsAttribute& p = *order[i];
        const uint64_t start = i == 0 ? 0 : p.startingVcn;
        if (start >= allocated) break;  // the rest lie beyond the value too
        // The next piece's start bounds this one: runs reaching past it are cut there.
        const uint64_t bound = i + 1 < order.size() ? std::min(allocated, order[i + 1]->startingVcn) : allocated;
        if (start > end) {
            joined.Add(end, start - end);
            a->firstHoleVcn = std::min(a->firstHoleVcn, end);
        }
        const uint64_t mapped = p.runs.TotalClusters();
        end = start + joined.AppendAt(p.runs, start, bound - start);
        // Runs that disagree with the piece's VCNs, or reach into the next
        // piece, leave it open which of the two is damaged: the clusters
        // placed from here on may be another's.
        const bool claimed = p.lastVcn >= start && p.lastVcn != ~uint64_t(0);
        if (!claimed || mapped != p.lastVcn - start + 1) a->firstDoubtVcn = std::min(a->firstDoubtVcn, start);
        if (mapped > bound - start && bound < allocated) a->firstDoubtVcn = std::min(a->firstDoubtVcn, bound);
    }
    if (end < allocated) {
        joined.Add(end, allocated - end);
        a->firstHoleVcn = std::min(a->firstHoleVcn, end);
    }
    a->runs.CopyRuns(joined);
    a->lastVcn = allocated - 1;  // all ones when nothing is allocated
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
    for (CNtfsAttribute* list : lists) {
        if (!list->LoadValue(volume) || !list->Content()) return false;
        const CNtfsBuffer& value = static_cast<const CAttributeListContent*>(list->Content())->view;
        uint32_t offset = 0;
        while (offset < value.Size()) {
            CNtfsBuffer rest;
            if (!value.SubBuffer(&rest, offset, value.Size() - offset)) break;
            CAttributeListEntry entry;
            entry.Parse(&rest);
            // A damaged entry length would stall or derail the walk: stop there.
            if (entry.entryLength < CAttributeListEntry::kMinLength || entry.entryLength > value.Size() - offset)
                break;
            offset += entry.entryLength;
            if (entry.startingVcn != 0) m_listedPieces.push_back(ListedPiece{entry.type, entry.name});
            const uint64_t holder = entry.baseFileReference & kRecordNumberMask;
            // The base record's own attributes are here already; with no number
            // for the base, no extension record can be shown to belong to it.
            if (!known || holder == base || !wanted(entry)) continue;
            std::unique_ptr<CMftRecord> record(volume->ReadRecordByNumber(holder));
            if (!record || (record->baseRecordReference & kRecordNumberMask) != base) continue;
            // Taken over whole: header, runs, and the value of a resident one
            // (the names of a file with many hard links live there).
            if (CNtfsAttribute* found = record->attributes.FindById(entry.type, entry.attributeId)) {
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
    if (!AddListedAttributes(volume, [](const CAttributeListEntry&) { return true; }, true)) return false;
    return MergeSplit(&volume->BootSector());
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
