/*
 * Fills a FatEntryInfo either from a short directory entry or from given values, and reads an
 * entry's data along its cluster chain.
 */
#include "FatEntryInfo.h"

#include "ClusterChain.h"
#include "FatDateTime.h"

// record and firSector keep whatever values they held before; only Assign sets firSector.
void FatEntryInfo::FromDirEntry(const std::wstring& entryName, const FatDirEntry& entry, uint32_t parentCluster) {
    name = entryName;
    id = entry.FirstCluster();
    pid = parentCluster;
    isDeleted = entry.IsDeleted();
    // A stamp that names no real moment is stored as 0.
    FatTimeToFileTime(entry.U16(FatDirEntry::kCreateDateOffset), entry.U16(FatDirEntry::kCreateTimeOffset),
                      &created);
    FatTimeToFileTime(entry.U16(FatDirEntry::kWriteDateOffset), entry.U16(FatDirEntry::kWriteTimeOffset),
                      &modified);
    // Only the day of the last access is kept: midnight, local time.
    FatTimeToFileTime(entry.U16(FatDirEntry::kAccessDateOffset), 0, &accessed);
    size = entry.FileSize();
    attributes = entry.Attributes();
}

void FatEntryInfo::Assign(const std::wstring& entryName, uint32_t entryId, uint32_t parentId, uint64_t entrySize,
                          uint64_t createdTime, uint64_t modifiedTime, uint64_t accessedTime,
                          uint32_t attributeBits, bool deleted, uint64_t firstSector) {
    name = entryName;
    id = entryId;
    pid = parentId;
    size = entrySize;
    created = createdTime;
    modified = modifiedTime;
    accessed = accessedTime;
    attributes = attributeBits;
    isDeleted = deleted;
    firSector = firstSector;
}

bool FatEntryInfo::ReadData(CFat32Volume* volume, DataChunkCallback callback, void* context) const {
    CClusterChain chain;
    // The size is cut to its low 32 bits, and !isDeleted tells ReadFileData whether the chain is
    // expected to be whole.
    return chain.ReadFileData(volume, firSector, static_cast<uint32_t>(size), callback, context, !isDeleted);
}
