#include "LiveClusterMap.h"

#include <algorithm>

#include "ClusterChain.h"
#include "Fat32Volume.h"

namespace {
constexpr uint32_t kLinkMask = 0x0FFFFFFF;  // the low 28 bits of a FAT32 entry
}  // namespace

void CLiveClusterMap::Build(CFat32Volume* volume, std::vector<LiveEntry> entries) {
    m_held.clear();
    m_shared.clear();
    m_anyShared = false;
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    if (!volume) return;
    const uint32_t end = volume->DataClusterEnd();
    const size_t words = (static_cast<size_t>(end) + 63) / 64;
    m_held.assign(words, 0);
    m_shared.assign(words, 0);
    // One walk per first cluster: the entries of one chain (a file and its
    // copy, sized alike or not) lead through it once.
    std::vector<uint32_t> firsts;
    firsts.reserve(entries.size());
    for (const LiveEntry& e : entries)
        if (firsts.empty() || firsts.back() != e.first) firsts.push_back(e.first);
    CClusterChain chain;
    for (const uint32_t first : firsts) {
        if (first < 2 || first >= end || !chain.Start(volume, first)) continue;
        uint32_t cluster = first;
        while (cluster < end) {
            uint32_t next = cluster;
            const bool more = chain.Next(next);
            // A cluster whose entry is 0 is given to no one: the chain that
            // leads into it is broken there (its own damage), and the bytes
            // left in it are no live file's.
            if (more || (next & kLinkMask) != 0) {
                if (Test(m_held, cluster)) {
                    Set(m_shared, cluster);
                    m_anyShared = true;
                } else {
                    Set(m_held, cluster);
                }
            }
            if (!more) break;
            cluster = next;
        }
    }
}
