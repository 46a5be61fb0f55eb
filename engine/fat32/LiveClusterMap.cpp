#include "LiveClusterMap.h"

#include <algorithm>

#include "ClusterChain.h"
#include "Fat32Volume.h"

void CLiveClusterMap::Build(CFat32Volume* volume, std::vector<uint32_t> firstClusters) {
    m_held.clear();
    m_shared.clear();
    m_anyShared = false;
    if (!volume) return;
    const uint32_t end = volume->DataClusterEnd();
    const size_t words = (static_cast<size_t>(end) + 63) / 64;
    m_held.assign(words, 0);
    m_shared.assign(words, 0);
    std::sort(firstClusters.begin(), firstClusters.end());
    firstClusters.erase(std::unique(firstClusters.begin(), firstClusters.end()), firstClusters.end());
    CClusterChain chain;
    for (const uint32_t first : firstClusters) {
        if (first < 2 || first >= end || !chain.Start(volume, first)) continue;
        uint32_t cluster = first;
        do {
            if (cluster >= end) break;
            if (Test(m_held, cluster)) {
                Set(m_shared, cluster);
                m_anyShared = true;
            } else {
                Set(m_held, cluster);
            }
        } while (chain.Next(cluster));
    }
}
