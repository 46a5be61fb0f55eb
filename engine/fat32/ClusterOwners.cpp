#include "ClusterOwners.h"

#include <algorithm>
#include <set>
#include <tuple>
#include <utility>

#include "ClusterChain.h"
#include "Fat32Volume.h"

namespace {

constexpr uint32_t kFirstDataCluster = 2;
constexpr uint32_t kEndMarks = 0x0FFFFFF8;  // 0x0FFFFFF8 to 0x0FFFFFFF end a chain

// How many clusters `size` bytes take.
uint32_t ClustersOf(uint32_t size, uint32_t bytesPerCluster) {
    return static_cast<uint32_t>((static_cast<uint64_t>(size) + bytesPerCluster - 1) / bytesPerCluster);
}

// The creation stamp first (when the entry was made), then the write stamp.
bool WrittenBefore(const CClusterOwners::Row& a, const CClusterOwners::Row& b) {
    return std::tie(a.created, a.modified) < std::tie(b.created, b.modified);
}

}  // namespace

bool CClusterOwners::Row::operator<(const Row& o) const {
    return std::tie(created, modified, first, size, attributes, folder) <
           std::tie(o.created, o.modified, o.first, o.size, o.attributes, o.folder);
}

std::vector<CClusterOwners::Run> CClusterOwners::Walk(CClusterChain& chain, CFat32Volume* volume, uint32_t first,
                                                      uint32_t count, uint32_t* chainLength, bool* ownChain,
                                                      bool* firstFree) {
    std::vector<Run> runs;
    *chainLength = 0;
    *ownChain = false;
    *firstFree = false;
    const uint32_t end = volume->DataClusterEnd();
    if (count == 0 || first < kFirstDataCluster || first >= end || !chain.StartInData(volume, first)) return runs;
    auto add = [&runs](uint32_t cluster) {
        if (!runs.empty() && cluster - runs.back().first == runs.back().count)
            ++runs.back().count;
        else
            runs.push_back({cluster, 1});
    };
    add(first);
    uint32_t link = 0;
    const bool readable = chain.FatLink(first, &link);
    *firstFree = readable && link == 0;
    uint32_t done = 1;
    uint32_t cluster = first;
    while (done < count && chain.Next(cluster)) {
        add(cluster);
        ++done;
    }
    const uint32_t last = chain.CurrentCluster();
    if (readable && link != 0) {
        *chainLength = done;
        uint32_t lastLink = 0;
        *ownChain = done == count && chain.FatLink(last, &lastLink) && lastLink >= kEndMarks;
    }
    // On along the disk from the last cluster reached, as ReadFileData goes.
    for (uint32_t next = last; done < count; ++done) {
        if (next + 1ull >= end) break;
        ++next;
        add(next);
    }
    return runs;
}

std::vector<CClusterOwners::Run> CClusterOwners::LeftByFat(CClusterChain& chain, const std::vector<Run>& runs,
                                                           uint32_t chainLength, bool ownChain, uint64_t* count) {
    std::vector<Run> left;
    *count = 0;
    uint32_t index = 0;  // of the cluster among those read
    for (const Run& run : runs) {
        for (uint32_t i = 0; i < run.count; ++i, ++index) {
            const uint32_t cluster = run.first + i;
            uint32_t link = 0;
            const bool free = index < chainLength ? ownChain : chain.FatLink(cluster, &link) && link == 0;
            if (!free) continue;
            ++*count;
            if (!left.empty() && cluster - left.back().first == left.back().count)
                ++left.back().count;
            else
                left.push_back({cluster, 1});
        }
    }
    return left;
}

void CClusterOwners::Build(CFat32Volume* volume, std::vector<Row> liveTree, const std::vector<Row>& outside) {
    std::vector<CLiveClusterMap::LiveEntry> entries;
    entries.reserve(liveTree.size());
    for (const Row& r : liveTree) entries.push_back({r.first, r.folder ? 0 : r.size});
    m_live.Build(volume, std::move(entries));
    std::sort(liveTree.begin(), liveTree.end());
    liveTree.erase(std::unique(liveTree.begin(), liveTree.end()), liveTree.end());
    m_liveRows = std::move(liveTree);
    m_files.clear();
    m_owned.clear();
    if (!volume || volume->BootSector().bytesPerCluster == 0) return;
    for (const Row& r : outside)
        if (!IsLiveEntry(r)) m_files.push_back(r);
    std::sort(m_files.begin(), m_files.end());
    m_files.erase(std::unique(m_files.begin(), m_files.end()), m_files.end());

    // Files alike in their stamps share a rank: neither was written after the other.
    std::vector<uint32_t> rank(m_files.size());
    for (size_t i = 0; i < m_files.size(); ++i)
        rank[i] = i > 0 && !WrittenBefore(m_files[i - 1], m_files[i]) ? rank[i - 1] : static_cast<uint32_t>(i);

    // Each file's claim: the clusters read for it (a folder's, its first)
    // that the FAT leaves to it: a row does not claim what the FAT shows is
    // another file's.
    struct Edge {
        uint32_t at;
        bool opens;
        uint32_t file;
        bool operator<(const Edge& o) const { return at < o.at; }
    };
    std::vector<Edge> edges;
    const uint32_t bytesPerCluster = volume->BootSector().bytesPerCluster;
    CClusterChain chain;
    for (size_t i = 0; i < m_files.size(); ++i) {
        const Row& r = m_files[i];
        const uint32_t count = r.folder ? 1 : ClustersOf(r.size, bytesPerCluster);
        uint32_t chainLength = 0;
        bool ownChain = false, firstFree = false;
        const std::vector<Run> runs = Walk(chain, volume, r.first, count, &chainLength, &ownChain, &firstFree);
        uint64_t left = 0;
        for (const Run& run : LeftByFat(chain, runs, chainLength, ownChain, &left)) {
            edges.push_back({run.first, true, static_cast<uint32_t>(i)});
            edges.push_back({run.first + run.count, false, static_cast<uint32_t>(i)});
        }
    }
    std::sort(edges.begin(), edges.end());
    // The files that claim the clusters from one edge to the next, by rank:
    // the last one holds the latest stamps.
    std::multiset<std::pair<uint32_t, uint32_t>> claiming;
    for (size_t e = 0; e < edges.size();) {
        const uint32_t at = edges[e].at;
        for (; e < edges.size() && edges[e].at == at; ++e) {
            const std::pair<uint32_t, uint32_t> key{rank[edges[e].file], edges[e].file};
            if (edges[e].opens)
                claiming.insert(key);
            else
                claiming.erase(claiming.find(key));
        }
        if (claiming.empty() || e == edges.size()) continue;
        const auto latest = *claiming.rbegin();
        // Another file of the same rank: the stamps cannot tell which came last.
        const uint32_t owner =
            claiming.lower_bound({latest.first, 0})->second != latest.second ? kNobody : latest.second;
        if (!m_owned.empty() && m_owned.back().end == at && m_owned.back().owner == owner)
            m_owned.back().end = edges[e].at;
        else
            m_owned.push_back({at, edges[e].at, owner});
    }
}

bool CClusterOwners::IsLiveEntry(const Row& row) const {
    return std::binary_search(m_liveRows.begin(), m_liveRows.end(), row);
}

uint32_t CClusterOwners::FileOf(const Row& row) const {
    const auto found = std::lower_bound(m_files.begin(), m_files.end(), row);
    return found != m_files.end() && *found == row ? static_cast<uint32_t>(found - m_files.begin()) : kNobody;
}

bool CClusterOwners::OwnsByClaims(uint32_t file, const Run& run) const {
    const uint64_t runEnd = static_cast<uint64_t>(run.first) + run.count;
    auto it = std::upper_bound(m_owned.begin(), m_owned.end(), run.first,
                               [](uint32_t cluster, const Stretch& s) { return cluster < s.first; });
    if (it != m_owned.begin() && std::prev(it)->end > run.first) --it;
    for (; it != m_owned.end() && it->first < runEnd; ++it)
        if (it->owner != file) return false;
    return true;
}

CClusterOwners::Weighed CClusterOwners::Weigh(CFat32Volume* volume, const Row& row, bool listedLive) const {
    CClusterChain chain;
    return Weigh(volume, row, listedLive, chain);
}

CClusterOwners::Weighed CClusterOwners::Weigh(CFat32Volume* volume, const Row& row, bool listedLive,
                                              CClusterChain& chain) const {
    Weighed weighed;
    weighed.live = listedLive;
    if (!volume || row.folder || row.size == 0 || volume->BootSector().bytesPerCluster == 0) return weighed;
    uint32_t chainLength = 0;
    bool ownChain = false, firstFree = false;
    const std::vector<Run> runs =
        Walk(chain, volume, row.first, ClustersOf(row.size, volume->BootSector().bytesPerCluster), &chainLength,
             &ownChain, &firstFree);
    const bool liveEntry = IsLiveEntry(row);
    // Rows outside the live tree whose chain the FAT no longer holds (a quick
    // format or a deletion cleared it): their clusters in order, as a deleted
    // file's.
    if (listedLive && !liveEntry && firstFree) weighed.live = false;
    if (liveEntry) {
        // A file of the live tree (or the same file under another entry) owns
        // its chain but where a second live chain leads through it.
        for (const Run& run : runs)
            for (uint32_t i = 0; i < run.count && weighed.own; ++i) weighed.own = !m_live.Shared(run.first + i);
        return weighed;
    }
    // Along the chain the FAT holds, the clusters are this file's only where
    // the chain is its own; past it, only where the FAT reads 0.
    uint64_t read = 0, left = 0;
    for (const Run& run : runs) read += run.count;
    LeftByFat(chain, runs, chainLength, ownChain, &left);
    if (left != read) {
        weighed.own = false;
        return weighed;
    }
    const uint32_t file = FileOf(row);
    for (const Run& run : runs) {
        if (file != kNobody && !OwnsByClaims(file, run)) {
            weighed.own = false;
            return weighed;
        }
        for (uint32_t i = 0; i < run.count; ++i) {
            if (m_live.Held(run.first + i)) {
                weighed.own = false;
                return weighed;
            }
        }
    }
    return weighed;
}

size_t CClusterOwners::Bytes() const {
    return m_live.Bytes() + (m_liveRows.capacity() + m_files.capacity()) * sizeof(Row) +
           m_owned.capacity() * sizeof(Stretch);
}
