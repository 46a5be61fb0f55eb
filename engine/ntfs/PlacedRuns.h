// The clusters of a value as the pieces of a split attribute place them: runs
// keyed by their first VCN, none overlapping another. A piece takes only what
// no piece took before.
#pragma once

#include <cstdint>
#include <map>

#include "DataRun.h"

class CDataRunList;

class CPlacedRuns {
public:
    explicit CPlacedRuns(uint64_t clusters) : m_clusters(clusters) {}

    // The run's clusters from `vcn` on, within the value and where nothing
    // is placed yet; the parts of the run that land are cut to fit.
    void Place(const DataRun& run, uint64_t vcn);

    // The runs in VCN order, clusters nothing placed as sparse runs; the
    // first of those is the value's first hole.
    void Into(CDataRunList* list, uint64_t* firstHole) const;

private:
    static uint64_t EndOf(const std::pair<const uint64_t, DataRun>& placed) {
        return placed.first + placed.second.length;
    }
    uint64_t m_clusters;
    std::map<uint64_t, DataRun> m_runs;
};
