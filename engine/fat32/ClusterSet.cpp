/*
 * Keeps cluster numbers as disjoint, non-touching runs in a map from first to last cluster, so Add
 * merges neighbouring runs and Contains checks one run.
 */
#include "ClusterSet.h"

#include <iterator>

bool CClusterSet::Contains(uint32_t cluster) const {
    auto it = m_runs.upper_bound(cluster);
    if (it == m_runs.begin()) return false;
    --it;
    return cluster <= it->second;
}

bool CClusterSet::Add(uint32_t cluster) {
    if (Contains(cluster)) return false;
    auto after = m_runs.upper_bound(cluster);
    // Testing UINT32_MAX first stops cluster + 1 from wrapping round to 0.
    const bool joinsNext = after != m_runs.end() && cluster != UINT32_MAX && after->first == cluster + 1;
    if (after != m_runs.begin()) {
        auto before = std::prev(after);
        if (before->second + 1 == cluster) {
            // With runs 3-4 and 6-8, adding 5 widens 3-4 to 3-8 and drops 6-8.
            before->second = joinsNext ? after->second : cluster;
            if (joinsNext) m_runs.erase(after);
            return true;
        }
    }
    if (joinsNext) {
        const uint32_t last = after->second;
        m_runs.erase(after);
        m_runs[cluster] = last;
    } else {
        m_runs[cluster] = cluster;
    }
    return true;
}
