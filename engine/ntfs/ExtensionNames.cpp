#include "ExtensionNames.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace {

constexpr uint64_t kNumberMask = 0x0000FFFFFFFFFFFFull;  // a reference's record number

uint64_t Reference(uint64_t number, uint16_t sequence) { return uint64_t(sequence) << 48 | (number & kNumberMask); }

// The sequence number a record had before it was freed: freeing a record moves
// its number on (skipping 0), while its extension records keep naming it by
// the old one.
uint16_t SequenceBeforeFree(uint16_t sequence) { return sequence > 1 ? uint16_t(sequence - 1) : uint16_t(0xFFFF); }

}  // namespace

void CExtensionNames::AddBase(const NtfsScanRow& row, uint64_t position, uint64_t id) {
    Pending base;
    const NtfsFileInfo& info = row.info;
    if (row.hasName) {
        base.name = info.name;
        base.parentReference = info.parentReference;
        base.flags = info.flags;
    }
    base.size = info.size;
    base.created = info.created;
    base.modified = info.modified;
    base.accessed = info.accessed;
    base.firstSector = info.firstSector;
    base.recordNumber = info.recordNumber;
    base.position = position;
    base.id = id;
    base.recordFlags = row.recordFlags;
    base.sequenceNumber = row.sequenceNumber;
    base.hasData = row.hasData;
    m_bases.push_back(std::move(base));
}

void CExtensionNames::AddExtension(const NtfsScanRow& row, uint64_t number) {
    if (!row.baseReference || (!row.hasName && !row.hasData)) return;
    Lent& lent = m_lent[row.baseReference];
    const NtfsFileInfo& info = row.info;
    // The longest name wins; among names of the same length the one in the
    // lowest record (the row holds its record's first longest name), and the
    // lower text should two copies of one record both be met.
    const size_t length = row.hasName ? std::wcslen(info.name) : 0;
    if (length > 0 &&
        (length > lent.name.size() ||
         (length == lent.name.size() &&
          (number < lent.nameRecord || (number == lent.nameRecord && lent.name.compare(info.name) > 0))))) {
        lent.name = info.name;
        lent.nameRecord = number;
        lent.parentReference = info.parentReference;
        lent.flags = info.flags;
    }
    // The unnamed stream's first piece before a named stream's.
    if (row.hasData && (!lent.hasData || (lent.dataNamed && !row.dataNamed))) {
        lent.hasData = true;
        lent.dataNamed = row.dataNamed;
        lent.size = info.size;
        lent.firstSector = info.firstSector;
    }
}

const CExtensionNames::Lent* CExtensionNames::LentTo(const Pending& base) const {
    auto found = m_lent.find(Reference(base.id, base.sequenceNumber));
    if (found == m_lent.end() && !(base.recordFlags & CMftRecord::kFlagInUse))
        found = m_lent.find(Reference(base.id, SequenceBeforeFree(base.sequenceNumber)));
    return found == m_lent.end() ? nullptr : &found->second;
}

bool CExtensionNames::Complete(const Pending& base, NtfsFileInfo* info) const {
    const Lent* lent = LentTo(base);
    // The base record's own names come first, as its attributes do.
    const bool lentName = lent && lent->name.size() > base.name.size();
    const std::wstring& name = lentName ? lent->name : base.name;
    if (name.empty()) return false;
    *info = NtfsFileInfo();
    const size_t length = std::min(name.size(), sizeof info->name / sizeof info->name[0] - 1);
    std::memcpy(info->name, name.data(), length * sizeof(wchar_t));
    info->parentReference = lentName ? lent->parentReference : base.parentReference;
    info->flags = lentName ? lent->flags : base.flags;
    info->size = base.size;
    info->firstSector = base.firstSector;
    if (!base.hasData && lent && lent->hasData) {
        info->size = lent->size;
        if (lent->firstSector >= 0) info->firstSector = lent->firstSector;
    }
    info->created = base.created;
    info->modified = base.modified;
    info->accessed = base.accessed;
    info->recordNumber = base.recordNumber;
    return true;
}
