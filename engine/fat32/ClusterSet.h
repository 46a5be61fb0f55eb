// The clusters a chain walk has visited, kept as runs of consecutive clusters so
// that a contiguous or lightly fragmented chain costs a few entries.
#pragma once

#include <cstdint>
#include <map>

class CClusterSet {
public:
    void Clear() { m_runs.clear(); }
    bool Contains(uint32_t cluster) const;
    // Adds the cluster; false when it was already there.
    bool Add(uint32_t cluster);

private:
    std::map<uint32_t, uint32_t> m_runs;  // first cluster -> last cluster of a run
};
