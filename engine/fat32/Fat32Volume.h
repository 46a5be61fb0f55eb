// A FAT32 volume: the raw device with its boot sector's geometry. Its buffers
// are always private copies of the bytes, never views of the cache.
#pragma once

#include <cstdint>

#include "Fat32BootSector.h"
#include "FatBuffer.h"
#include "VolumeDevice.h"

class CFat32Volume : public CVolumeDevice {
public:
    // Reads the 512 bytes at sector x 512 and parses them as the boot sector.
    bool ReadBootSector(uint64_t sector) override;
    // The buffer gets a copy of [offset, offset + length); false when it cannot
    // be read whole.
    bool ReadBytes(CFatBuffer* buffer, uint64_t offset, uint32_t length);
    // The same where sectors the volume fails to give do not fail the read:
    // they are zeros in the copy and their ranges (from `offset`) go to *lost.
    bool ReadBytes(CFatBuffer* buffer, uint64_t offset, uint32_t length, ByteRanges* lost);
    // That read past the cache (CVolumeDevice::ReadReadable).
    bool ReadBytesPastCache(CFatBuffer* buffer, uint64_t offset, uint32_t length, ByteRanges* lost);
    // The same read straight from the volume, past the cache: for bytes read
    // once (a directory cluster), where mapping a whole 512 KiB unit would cost
    // far more than the read itself.
    bool ReadUncached(CFatBuffer* buffer, uint64_t offset, uint32_t length);
    // `length` bytes of the FAT in use from the entry of `cluster` (ReadBytes,
    // or ReadBytesPastCache when `pastCache`). Where the FATs are mirrored, a
    // sector of it that the volume fails to give is read from the other FATs
    // in turn; only what no copy gives is zeros, with its ranges in *lost.
    // With mirroring off the other FATs are stale and are never read. False
    // when no byte of it can be read.
    bool ReadFatEntries(CFatBuffer* buffer, uint32_t cluster, uint32_t length, ByteRanges* lost, bool pastCache);
    // A new buffer filled by ReadBytes (the caller owns it), or null.
    CFatBuffer* NewBuffer(uint64_t offset, uint32_t length);

    const CFat32BootSector& BootSector() const { return m_bootSector; }
    // One past the last cluster that lies whole on the volume as its boot
    // sector describes it and that its FAT can name: no file's data lie at or
    // beyond it. A device that ends before it (a partial image of a failing
    // card) keeps this bound: its missing clusters are data that cannot be
    // read, not the end of the volume.
    uint32_t DataClusterEnd() const { return m_dataClusterEnd; }
    // The highest first cluster a directory entry may name: the boot sector's
    // cluster count as it declares it, as far as the FAT can name clusters.
    // A device that ends before the volume keeps it: a directory that lies
    // whole before the end lists every entry, wherever its data lie. (The
    // boot sector's cluster count is cut to the device, for the walks.)
    uint32_t EntryClusterLimit() const { return m_entryClusterLimit; }

protected:
    CFat32BootSector m_bootSector;
    uint32_t m_dataClusterEnd = 0;
    uint32_t m_entryClusterLimit = 0;
};

// The letter's FAT32 volume, from the process's volume registry (opened on first
// use, and afresh when the kept one no longer answers; null when it cannot be
// opened or holds a volume still answering that was opened as NTFS). dropCache
// reads its boot sector back and empties its block cache first.
CFat32Volume* GetFat32Volume(char letter, bool dropCache);
// A new, unopened FAT32 volume: the registry's factory for the kind.
CVolumeDevice* NewFat32Volume();
