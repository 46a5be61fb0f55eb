/*
 * Builds a value's cluster map from the pieces of a split attribute. Place lays a run's clusters
 * only into gaps earlier pieces left, clipped to the value's length, and Into lists the map in VCN
 * order with sparse runs for the gaps.
 */
#include "PlacedRuns.h"

#include <algorithm>
#include <iterator>

#include "DataRunList.h"

void CPlacedRuns::Place(const DataRun& run, uint64_t vcn) {
    if (vcn >= m_clusters) return;
    const uint64_t end = vcn + std::min(run.length, m_clusters - vcn);
    uint64_t at = vcn;
    auto next = m_runs.upper_bound(at);
    // A run starting at or before vcn may already cover it: with 0–10 placed, placing vcn 5 for 10
    // clusters begins at 10 and lands 10–15.
    if (next != m_runs.begin()) at = std::max(at, EndOf(*std::prev(next)));
    while (at < end) {
        if (next != m_runs.end() && next->first <= at) {
            at = std::max(at, EndOf(*next));
            ++next;
            continue;
        }
        // Stop at the next placed run, so no part overlaps it.
        const uint64_t stop = next != m_runs.end() ? std::min(end, next->first) : end;
        DataRun part = run;
        part.vcn = at;
        part.length = stop - at;
        if (!run.sparse) {
            // An LCN that would wrap lies outside every volume: it reads as lost.
            const uint64_t offset = at - vcn;
            part.lcn = run.lcn > ~uint64_t(0) - offset ? ~uint64_t(0) : run.lcn + offset;
        }
        m_runs.emplace(at, part);
        at = stop;
    }
}

// firstHole is only ever lowered, so the caller sets it first.
void CPlacedRuns::Into(CDataRunList* list, uint64_t* firstHole) const {
    uint64_t at = 0;
    for (const auto& placed : m_runs) {
        if (placed.first > at) {
            list->Add(at, placed.first - at);
            *firstHole = std::min(*firstHole, at);
        }
        list->AddTail(new DataRun(placed.second));
        at = EndOf(placed);
    }
    if (at < m_clusters) {
        list->Add(at, m_clusters - at);
        *firstHole = std::min(*firstHole, at);
    }
}
