// A FAT32 entry as the FAT32 recovery works with it: decoded from a directory
// entry by the scans, or filled from a catalogue row by the catalogue lookups.
#pragma once

#include <cstdint>
#include <string>

struct FatEntryInfo {
    std::wstring name;   // empty when the entry has none
    uint32_t id = 0;     // first cluster
    uint32_t pid = 0;    // cluster that identifies the parent folder
    uint64_t size = 0;
    uint64_t created = 0;   // FILETIME values, UTC
    uint64_t modified = 0;
    uint64_t accessed = 0;
    uint32_t attributes = 0;  // the attribute byte
    bool isDeleted = false;
    uint64_t firSector = 0;   // first sector of the data

    void Assign(const std::wstring& entryName, uint32_t entryId, uint32_t entryPid, uint64_t entrySize,
                uint64_t entryCreated, uint64_t entryModified, uint64_t entryAccessed, uint32_t entryAttributes,
                bool entryIsDeleted, uint64_t entryFirSector);
    uint32_t GetId() const { return id; }
};
