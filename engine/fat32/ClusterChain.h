// A walk along one FAT32 cluster chain through the first FAT, and the reading of
// a file's data cluster by cluster. Once a chain ends before the file does (a
// deleted file's entries are cleared), the clusters that follow on the disk are
// read instead.
#pragma once

#include <cstdint>
#include <vector>

#include "ClusterSet.h"
#include "Engine.h"
#include "DataChunk.h"

class CFat32Volume;
class CFatBuffer;

// Whether a FAT value links to a further cluster: not below 2, not the end marks
// 0x0FFFFFF8 and 0x0FFFFFFF, not 0xFFFFFFF0 or above.
bool IsNextClusterValue(uint32_t value);

class CClusterChain {
public:
    CClusterChain() = default;
    CClusterChain(const CClusterChain&) = delete;
    CClusterChain& operator=(const CClusterChain&) = delete;
    ~CClusterChain();

    // False when the first cluster is beyond the volume's cluster count.
    bool Start(CFat32Volume* volume, uint32_t firstCluster);
    bool StartAtRoot(CFat32Volume* volume);
    // Moves to the next cluster of the chain and stores it in `cluster`, which
    // must hold the current cluster on entry. The chain ends (false) at an end
    // mark, a link below 2 or at or beyond the cluster count (the low 28 bits of
    // an entry are the link), a link back to a cluster the walk has already
    // visited (a cluster linking to itself, or any loop), and an unreadable FAT.
    // So no walk takes more steps than the volume has clusters.
    bool Next(uint32_t& cluster);
    // Hands exactly `size` bytes of the file whose data begin at `firstSector`
    // to the callback, one run of clusters that follow each other on the disk
    // per call (at most 512 KiB). False for no data (size 0, sector 0,
    // a first cluster before the data area), an unreadable cluster, or a refusal
    // (which also sets g_bStopRecovery).
    bool ReadFileData(CFat32Volume* volume, uint64_t firstSector, uint32_t size, DataChunkCallback callback,
                      void* context);
    // Hands the first `length` bytes (at most a cluster) of a cluster to the callback.
    bool ReadCluster(uint32_t cluster, uint32_t length, DataChunkCallback callback, void* context);

    uint32_t CurrentCluster() const { return m_currentCluster; }

private:
    // Hands `length` bytes (more than count - 1 clusters, at most count) of the
    // clusters first .. first + count - 1 to the callback in one call.
    bool ReadRun(uint32_t first, uint32_t count, uint32_t length, DataChunkCallback callback, void* context);
    void LoadFatWindow(uint32_t cluster);
    void FreeFatWindow();
    bool WindowHolds(uint32_t cluster) const;

    CFat32Volume* m_volume = nullptr;
    CFatBuffer* m_fatWindow = nullptr;
    uint32_t m_windowStart = 0;
    uint32_t m_clusterCount = 0;
    uint32_t m_currentCluster = 0;
    uint32_t m_bytesPerCluster = 0;
    CClusterSet m_visited;
    std::vector<uint8_t> m_runBuffer;
};
