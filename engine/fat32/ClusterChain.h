// A walk along one FAT32 cluster chain through the FAT in use, and the reading of
// a file's data cluster by cluster. Once a chain ends before the file does (a
// deleted file's entries are cleared), the clusters that follow on the disk are
// read instead.
#pragma once

#include <cstdint>
#include <vector>

#include "CacheBlock.h"
#include "ClusterSet.h"
#include "Engine.h"
#include "DataChunk.h"

class CFat32Volume;
class CFatBuffer;

// Whether a FAT value links to a further cluster: not below 2, not the end marks
// 0x0FFFFFF8 and 0x0FFFFFFF, not 0xFFFFFFF0 or above.
bool IsNextClusterValue(uint32_t value);

// What ReadFileData found, besides the bytes it handed on.
enum class FileDataState {
    kSound,       // every byte read where the entry and, for a live file, its whole chain put it
    kDamaged,     // zeros for what could not be read, a first cluster or size the volume cannot
                  // hold, or a live file's chain that is not whole and consistent
    kVolumeGone,  // the volume went away or changed during the read: the file stopped there
};

class CClusterChain {
public:
    CClusterChain() = default;
    CClusterChain(const CClusterChain&) = delete;
    CClusterChain& operator=(const CClusterChain&) = delete;
    ~CClusterChain();

    // False when the first cluster is beyond the volume's cluster count.
    bool Start(CFat32Volume* volume, uint32_t firstCluster);
    bool StartAtRoot(CFat32Volume* volume);
    // Start bounded as ReadFileData bounds its walk: by the clusters the volume
    // holds whole and its FAT can name. False for a first cluster past them.
    bool StartInData(CFat32Volume* volume, uint32_t firstCluster);
    // Moves to the next cluster of the chain and stores it in `cluster`, which
    // must hold the current cluster on entry. The chain ends (false) at an end
    // mark, a link below 2 or at or beyond the cluster count (the low 28 bits of
    // an entry are the link), a link back to a cluster the walk has already
    // visited (a cluster linking to itself, or any loop), and an unreadable FAT.
    // So no walk takes more steps than the volume has clusters. Where the chain
    // ends at an entry, `cluster` gets that entry's value.
    bool Next(uint32_t& cluster);
    // Hands the `size` bytes of the file whose data begin at `firstSector` to
    // the callback, one run of clusters that follow each other on the disk per
    // call (at most 512 KiB): along the chain in the FAT in use, then on along
    // the clusters that follow the last one reached (a deleted file's chain is
    // cleared). Clusters (or sectors) that cannot be read go out as zeros and
    // the file goes on; no byte comes from beyond the volume's last cluster, so
    // a size the chain and the clusters after it cannot hold gives less. For a
    // live file the chain must be whole: as long as the size, ended by an end
    // mark, and the same in the second FAT when the FATs are mirrored. State()
    // tells what was found.
    // True only when every byte went out and the state is sound. False for no
    // data (size 0; no first cluster on the volume, which is damage), damage,
    // a volume gone (the read stops there), or a refusal (which also sets
    // g_bStopRecovery).
    bool ReadFileData(CFat32Volume* volume, uint64_t firstSector, uint32_t size, DataChunkCallback callback,
                      void* context, bool live = false);
    FileDataState State() const { return m_state; }
    // Whether ReadFileData handed on bytes and not one of them was read from
    // the volume (all zeros for sectors that failed or lie past the device's
    // end): nothing of the file is there.
    bool NothingRead() const { return m_handedBytes != 0 && m_lostBytes >= m_handedBytes; }
    // Makes the next ReadFileData read past the cache its windows of the FAT
    // and, for a file of one cluster, its data: for one file asked for by
    // itself, whose few entries and one cluster would each cost a 512 KiB
    // unit (the cache is emptied for every request). The one-cluster runs of
    // a fragmented file still go through the cache, as they often lie close.
    void ReadAlone() { m_alone = true; }
    // Hands the first `length` bytes (at most a cluster) of a cluster to the callback.
    bool ReadCluster(uint32_t cluster, uint32_t length, DataChunkCallback callback, void* context);

    uint32_t CurrentCluster() const { return m_currentCluster; }
    // The cluster's entry in the FAT in use (its low 28 bits); false where the
    // entry cannot be read (its window, or the sector of it that holds it).
    // Moves the window of the FAT: a walk goes on from CurrentCluster().
    bool FatLink(uint32_t cluster, uint32_t* link);

private:
    // Start's work with the bound of cluster numbers given.
    void Begin(CFat32Volume* volume, uint32_t firstCluster, uint32_t clusterEnd);
    // Hands `length` bytes (more than count - 1 clusters, at most count) of the
    // clusters first .. first + count - 1 to the callback in one call; what
    // cannot be read goes out as zeros. False for a refusal or a volume gone.
    bool ReadRun(uint32_t first, uint32_t count, uint32_t length, DataChunkCallback callback, void* context);
    // Reads [offset, offset + length) again where a whole read failed (see
    // CVolumeDevice::ReadSalvaged); what the device does not give is zeros,
    // counted in m_lostBytes where it lies in the first `handed` bytes.
    void Salvage(uint64_t offset, uint8_t* out, uint32_t length, uint32_t handed);
    bool Hand(const uint8_t* data, uint32_t length, DataChunkCallback callback, void* context);
    // Whether the chain stops at the current cluster: its entry is an end mark.
    bool EndsHere();
    // Notes whether the second FAT's entry of the current cluster says what the first's does.
    void CompareMirror(uint32_t value);
    void LoadFatWindow(uint32_t cluster);
    void FreeFatWindow();
    bool WindowHolds(uint32_t cluster) const;

    CFat32Volume* m_volume = nullptr;
    CFatBuffer* m_fatWindow = nullptr;
    CFatBuffer* m_mirrorWindow = nullptr;  // the same entries of the second FAT, when compared
    // The windows' bytes in sectors the volume failed to give (zeros).
    ByteRanges m_fatLost;
    ByteRanges m_mirrorLost;
    uint32_t m_windowStart = 0;
    uint32_t m_clusterCount = 0;
    uint32_t m_currentCluster = 0;
    uint32_t m_bytesPerCluster = 0;
    bool m_checkMirror = false;
    bool m_alone = false;
    bool m_oneClusterAlone = false;  // the file ReadFileData reads fits in a cluster, and m_alone
    bool m_mirrorDiffers = false;
    FileDataState m_state = FileDataState::kSound;
    uint64_t m_handedBytes = 0;  // by the last ReadFileData
    uint64_t m_lostBytes = 0;    // of those, the bytes the volume did not give
    CClusterSet m_visited;
    std::vector<uint8_t> m_runBuffer;
};
