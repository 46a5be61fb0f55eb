// A decoded FAT32 directory entry: what the scans insert as a catalogue row and
// what the FAT32 recovery reads a file's data from.
#pragma once

#include <cstdint>
#include <string>

#include "Engine.h"
#include "FatDirEntry.h"
#include "DataChunk.h"

class CFat32Volume;

struct FatEntryInfo {
    std::wstring name;  // empty when the entry has none
    uint32_t id = 0;    // first cluster
    uint32_t pid = 0;   // cluster that identifies the parent folder
    uint64_t size = 0;
    uint64_t created = 0;  // FILETIME values, UTC
    uint64_t modified = 0;
    uint64_t accessed = 0;
    uint32_t attributes = 0;  // the attribute byte
    bool isDeleted = false;
    uint64_t firSector = 0;  // first sector of the data on the volume
    uint64_t record = 0;     // the catalogue row's record; 0 for an entry not read from one

    // Fills every field from a short entry; the name is decoded by the caller.
    void FromDirEntry(const std::wstring& entryName, const FatDirEntry& entry, uint32_t parentCluster);
    void Assign(const std::wstring& entryName, uint32_t entryId, uint32_t parentId, uint64_t entrySize,
                uint64_t createdTime, uint64_t modifiedTime, uint64_t accessedTime, uint32_t attributeBits,
                bool deleted, uint64_t firstSector);
    // Hands the entry's data (the low 32 bits of its size) to the callback, one
    // cluster at a time, along its cluster chain and on along the disk once the
    // chain ends (a deleted file's chain is cleared); a live file's chain must
    // be whole (see CClusterChain::ReadFileData).
    bool ReadData(CFat32Volume* volume, DataChunkCallback callback, void* context) const;
    uint32_t GetId() const { return id; }
};
