// The clusters that the live chains of a FAT32 volume hold, one bit each, and
// the clusters two of those chains both lead through (a cross-link: on a sound
// volume every cluster belongs to one file at most). Built by walking, through
// the FAT in use, the chain of every entry of the live tree (the entries
// reached from the root through live folders); a file whose chain passes a
// shared cluster cannot be told apart from the other file there, and a file
// outside the live tree (deleted, or found by a deep scan where no live folder
// leads) whose clusters a live chain holds finds that file's bytes there (see
// CClusterOwners, which weighs these claims with the others).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class CFat32Volume;

class CLiveClusterMap {
public:
    // An entry of the live tree: its first cluster and its size (0 for a folder).
    struct LiveEntry {
        uint32_t first;
        uint32_t size;
        bool operator<(const LiveEntry& o) const { return first != o.first ? first < o.first : size < o.size; }
        bool operator==(const LiveEntry& o) const { return first == o.first && size == o.size; }
    };

    // Walks the chain from each entry's first cluster (the entries of one
    // chain found twice start it once); a cluster whose FAT entry is 0 (a
    // chain broken into a free cluster) is held by none. Each walk is bounded
    // as CClusterChain::Next bounds it.
    void Build(CFat32Volume* volume, std::vector<LiveEntry> entries);
    // Whether two of the live chains walked lead through the cluster.
    bool Shared(uint32_t cluster) const { return Test(m_shared, cluster); }
    // Whether a live chain leads through the cluster.
    bool Held(uint32_t cluster) const { return Test(m_held, cluster); }
    bool AnyShared() const { return m_anyShared; }
    // The memory the map takes.
    size_t Bytes() const {
        return (m_held.capacity() + m_shared.capacity()) * sizeof(uint64_t);
    }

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
