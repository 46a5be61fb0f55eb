// The clusters that the live chains of a FAT32 volume hold, one bit each, and
// the clusters two of those chains both lead through (a cross-link: on a sound
// volume every cluster belongs to one file at most). Built by walking, through
// the FAT in use, the chain of every live entry a scan listed; a file whose
// chain passes a shared cluster cannot be told apart from the other file there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CFat32Volume;

class CLiveClusterMap {
public:
    // Walks the chain from each first cluster given (repeats count once: the
    // rows of one entry found twice start one chain). Each walk is bounded as
    // CClusterChain::Next bounds it.
    void Build(CFat32Volume* volume, std::vector<uint32_t> firstClusters);
    // Whether two of the live chains walked lead through the cluster.
    bool Shared(uint32_t cluster) const { return Test(m_shared, cluster); }
    bool AnyShared() const { return m_anyShared; }
    // The memory the two bitmaps take.
    size_t Bytes() const { return (m_held.capacity() + m_shared.capacity()) * sizeof(uint64_t); }

private:
    static bool Test(const std::vector<uint64_t>& bits, uint32_t cluster) {
        return cluster / 64 < bits.size() && (bits[cluster / 64] >> (cluster % 64) & 1) != 0;
    }
    static void Set(std::vector<uint64_t>& bits, uint32_t cluster) {
        bits[cluster / 64] |= uint64_t{1} << (cluster % 64);
    }

    std::vector<uint64_t> m_held;    // a live chain holds the cluster
    std::vector<uint64_t> m_shared;  // a second live chain holds it too
    bool m_anyShared = false;
};
