/*
 * Copies every field of an entry in one call, so a record decoded from a directory entry or filled
 * from a catalogue row is set without assigning members one by one.
 */
#include "FatEntryInfo.h"

void FatEntryInfo::Assign(const std::wstring& entryName, uint32_t entryId, uint32_t entryPid, uint64_t entrySize,
                          uint64_t entryCreated, uint64_t entryModified, uint64_t entryAccessed,
                          uint32_t entryAttributes, bool entryIsDeleted, uint64_t entryFirSector) {
    name = entryName;
    id = entryId;
    pid = entryPid;
    size = entrySize;
    created = entryCreated;
    modified = entryModified;
    accessed = entryAccessed;
    attributes = entryAttributes;
    isDeleted = entryIsDeleted;
    firSector = entryFirSector;
}
