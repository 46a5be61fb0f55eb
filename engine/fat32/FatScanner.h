// What the quick and the deep FAT32 scan share: the volume, the tests that decide
// whether 32 bytes look like a real directory entry, the parsing of a directory
// cluster's entries and the insertion of an entry as a catalogue row.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "CacheBlock.h"
#include "FatDirEntry.h"
#include "FatEntryInfo.h"
#include "LfnAccumulator.h"
#include "ScanTable.h"

class CFat32Volume;
class CFatBuffer;

// A volume label (the bit long-name entries carry too), "." or "..".
bool IsSkippedEntry(const FatDirEntry& entry);

class CFatScanner {
public:
    explicit CFatScanner(char drive);
    virtual ~CFatScanner();
    CFatScanner(const CFatScanner&) = delete;
    CFatScanner& operator=(const CFatScanner&) = delete;

    // Takes the drive's FAT32 volume with its cache dropped; false when there is none.
    bool OpenVolume();
    // Attribute bits 0xC0 clear, no blank first, a folder's size a multiple of
    // 1024 up to 1 MiB, a first cluster within the volume as its boot sector
    // declares it (on a device cut short too); where dates are
    // checked, plausible dates and write time (a creation or access date of 0 and
    // a write stamp of 1980-01-01 00:00 pass).
    bool IsPlausibleEntry(const FatDirEntry& entry) const;
    // A folder entry whose first cluster begins with its own "." entry (same
    // creation date and time to the two seconds, same first cluster) followed by
    // the ".." folder entry; or a live one whose first sector cannot be read
    // (nothing says otherwise, and the rest of its entries are still there).
    bool IsRealDirectory(const FatDirEntry& entry);
    // Where dates are checked: the first of the 32-byte slots [i, entries) of
    // `bytes` that may be more than an entry that only ends a long-name run (an
    // end mark, a long-name entry, or a short entry whose attribute byte, first
    // cluster and dates may pass IsPlausibleEntry); `entries` when none may.
    // The slots passed over are garbage to the parsing of a cluster. Without
    // date checks, `i`.
    uint32_t NextSlotThatMayMatter(const uint8_t* bytes, uint32_t i, uint32_t entries) const;
    // One catalogue row; null does nothing.
    void InsertEntry(const FatEntryInfo* entry);
    // Whether a live folder starts at the cluster: the root's, or one the FAT
    // gives away (its entry is not free) that begins with a "." entry naming
    // it and a ".." entry. A deleted folder's clusters are freed, so one that
    // starts at such a cluster has lost it to the live folder made there since.
    bool StartsLiveFolder(uint32_t cluster);
    // The id a deleted folder's row takes when its first cluster belongs to a
    // live folder: above every cluster number, so that no row names it as its
    // parent and the deleted folder lists none of the live folder's entries.
    static constexpr uint32_t kFirstDisplacedFolderId = 0x10000000;

    uint64_t EntryCount() const { return m_entryCounter; }
    uint32_t ClusterCount() const { return m_clusterCount; }
    CFat32Volume* Volume() const { return m_volume; }

protected:
    // The drive's table dropped and a new one opened for inserting the rows
    // read from the volume, which the table remembers.
    void BeginTable();
    // The rows committed, then the post-scan clean-up with the root cluster as
    // root id; false when memory ran out on the way (see CScanTable::EndInsert).
    bool EndTable();
    // EndTable after a walk that ended early (walkedAll false) or not because
    // memory ran out; false, with the last error ENGINE_ERR_OUT_OF_MEMORY, when
    // memory ran out anywhere.
    bool EndTableAfterWalk(bool walkedAll);
    // The cluster's bytes; false (buffer empty) when it lies outside the volume
    // or not one of its sectors can be read. The slots of sectors that cannot
    // be read are passed over by a parse; their ranges go to *lost when asked.
    bool ReadCluster(uint32_t cluster, CFatBuffer* buffer, ByteRanges* lost = nullptr);
    // The byte offset of a cluster that lies whole inside the volume; false for
    // one outside it (the volume's last clusters, past its end, and 0 and 1).
    bool ClusterOffset(uint32_t cluster, uint64_t* offset) const;

    enum class ClusterEnd { EndMark, Stopped, Exhausted };
    // Parses the entries of one directory cluster (the bytes of cluster number
    // `cluster`) into the accumulator, which may hold the start of a long-name
    // run from the cluster before; each entry that passes goes to HandleEntry
    // with `parentId`, and the row it inserts remembers where its short entry
    // lies on the volume.
    ClusterEnd ParseEntries(const CFatBuffer& bytes, uint32_t cluster, CLfnAccumulator& accumulator,
                            uint32_t parentId);
    // The same over `size` bytes of a cluster (null or 0: an unreadable cluster).
    ClusterEnd ParseEntries(const uint8_t* bytes, uint32_t size, uint32_t cluster, CLfnAccumulator& accumulator,
                            uint32_t parentId);
    // A built entry of a parsed cluster; false stops parsing the cluster.
    virtual bool HandleEntry(const FatEntryInfo& entry, const FatDirEntry& shortEntry) = 0;

    // The entry's row, a deleted folder whose first cluster a live folder took
    // since under an id of its own (see kFirstDisplacedFolderId); true for such a folder.
    bool InsertEntryOrDisplaced(const FatEntryInfo& entry);

    uint64_t m_entryCounter = 0;
    CScanTable m_table;
    char m_drive;
    CFat32Volume* m_volume = nullptr;
    uint32_t m_entriesPerCluster = 0;
    uint32_t m_clusterCount = 0;
    // The highest first cluster an entry may name (CFat32Volume::EntryClusterLimit).
    uint32_t m_entryClusterLimit = 0;
    // False for a walk of the directory tree, whose entries are real by construction.
    bool m_checkDates = true;

private:
    // Whether the 32 bytes may be anything but an entry that only ends a
    // long-name run: an end mark, a long-name entry, or a short entry whose
    // attribute byte, first cluster and dates pass (see m_slotDates). Every
    // other slot is rejected by IsPlausibleEntry, so skipping it only clears
    // the run.
    bool MayMatter(const uint8_t* raw) const;

    // Fills m_slotDates for the year of this scan.
    void PrepareSlotFilter();
    // Two bits per DOS date: bit 0, a creation or access date IsPlausibleEntry
    // keeps; bit 1, a write date that a plausible write stamp may carry. The
    // deep scan reads every 32 bytes of the volume as an entry: a table beats
    // decoding the dates of each.
    std::vector<uint8_t> m_slotDates;
    int m_slotDatesYear = 0;  // the newest year m_slotDates accepts

    // The row of an entry under the given id, its first sector still that of its
    // first cluster; with the place and bytes of its short entry when the
    // parsing of a cluster hands it on (see m_shortEntry).
    void InsertEntryAs(const FatEntryInfo& entry, uint32_t id);
    // While HandleEntry runs: the short entry the built entry ends with and
    // its offset on the volume; not placed outside, or where the cluster's
    // place is not known.
    FatDirEntry m_shortEntry;
    bool m_shortEntryPlaced = false;
    uint64_t m_shortEntryOffset = 0;
    // StartsLiveFolder's answers of this scan.
    std::unordered_map<uint32_t, bool> m_liveFolderStarts;
    uint32_t m_displacedFolders = 0;
};
