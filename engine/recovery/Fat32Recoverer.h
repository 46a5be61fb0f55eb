// The recovery writer for FAT32: an entry's name, size, attributes and times
// come from its catalogue row, its data from the volume along its cluster chain
// (continued with the following clusters once the chain ends, as a deleted
// file's does). A folder is recreated with every catalogue row below it.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "FatEntryInfo.h"
#include "Recoverer.h"
#include "DataChunk.h"

class CFat32Volume;

class CFat32Recoverer : public CRecoverer {
public:
    bool Recover(char drive, uint32_t recordLow, uint32_t recordHigh, const wchar_t* destination,
                 RecoverFileCallback file, RecoverProgressCallback progress, NotifyCallback fileDone,
                 FileExistsCallback exists, void* user) override;
    uint32_t ReadToBuffer(char drive, uint32_t recordLow, uint32_t recordHigh, void** destination) override;

    // A file, or (folder bit 0x10) a folder with everything below it.
    bool RecoverItem(const FatEntryInfo* entry, const wchar_t* destination);
    bool RecoverFolder(const FatEntryInfo* entry, const wchar_t* destination);
    // The child callback of the folder loop: RecoverItem of the recoverer given as
    // context (a FolderLoop), after the check that the card is still the one scanned.
    static void RecoverChildThunk(const FatEntryInfo* child, const wchar_t* destination, void* context);

protected:
    CVolumeDevice* Device() const override;
    void UseDevice(CVolumeDevice* device) override;
    bool IsNtfs() const override { return false; }

private:
    // The entry's data to the callback. False, with ENGINE_ERR_DAMAGED_DATA,
    // for data handed on with zeros where they could not be read, cut at the
    // volume's end, read along a live file's broken chain (see
    // CClusterChain::ReadFileData), read from clusters not shown to be its
    // own (see CClusterOwners and ClusterOwnersOf: another file's chain, an
    // entry of the FAT that cannot be read, a row written later) and for a
    // size or first cluster no file can have; with ENGINE_ERR_VOLUME_CHANGED
    // when the volume went away during the read; without an error for a
    // refused chunk.
    bool ReadData(const FatEntryInfo& entry, DataChunkCallback callback, void* context);

    // Whether the entry's short directory entry still holds, at the place the
    // scan read it from, the name, first cluster, size and creation and write
    // times it held then (see CScannedIdentity): an entry freed, reused or
    // renamed since (or a clone's other entry at that place) fails it, and that
    // entry alone is refused with ENGINE_ERR_ENTRY_CHANGED.
    // The attribute byte, the case flags and the access date are left out: a
    // reading of the file, or a change of its archive bit, leaves it the same
    // file. True for an entry the scan remembered nothing of (a row not read
    // from a directory entry) and where the entry's sector cannot be read (what
    // the reading of its data then meets is its own answer).
    bool StillListedEntry(const FatEntryInfo& entry);
    // The kEntryBytes at the place, as the volume holds them now (read past
    // the cache: a clone answers with its own bytes). The directory bytes
    // around it are read once per recovery, a cluster at a time, and kept for
    // the entries after it: a folder's files are checked with one read of each
    // of its directory's clusters, not one per file. False when unreadable.
    bool ReadBackEntry(uint64_t place, uint8_t* bytes);

    // What the folder loop hands its child callback.
    struct FolderLoop {
        CFat32Recoverer* recoverer;
        int verdict;
    };

    CFat32Volume* m_volume = nullptr;
    // ReadBackEntry's blocks, by their offset on the volume, read from
    // m_volume: a new device (the card gone and back) reads them again.
    std::unordered_map<uint64_t, std::vector<uint8_t>> m_readBack;
    size_t m_readBackBytes = 0;
    // Whether the request is for one file by itself (see Recover).
    bool m_alone = false;
};
