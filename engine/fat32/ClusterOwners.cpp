#include "ClusterOwners.h"

#include <algorithm>
#include <set>
#include <tuple>
#include <utility>

#include "ClusterChain.h"
#include "Fat32Volume.h"
#include "FatDateTime.h"

namespace {

constexpr uint32_t kFirstDataCluster = 2;
constexpr uint32_t kEndMarks = 0x0FFFFFF8;  // 0x0FFFFFF8 to 0x0FFFFFFF end a chain

// How many clusters `size` bytes take.
uint32_t ClustersOf(uint32_t size, uint32_t bytesPerCluster) {
    return static_cast<uint32_t>((static_cast<uint64_t>(size) + bytesPerCluster - 1) / bytesPerCluster);
}

// The order of rows by their entries alone (name and folder aside).
bool EntryBefore(const CClusterOwners::Row& a, const CClusterOwners::Row& b) {
    return std::tie(a.created, a.modified, a.first, a.size, a.attributes, a.folder) <
           std::tie(b.created, b.modified, b.first, b.size, b.attributes, b.folder);
}

constexpr uint64_t kTicksPerHour = 36000000000ull;  // FILETIME counts 100 ns
constexpr uint64_t kTicksPerDay = 24 * kTicksPerHour;
constexpr int64_t kDaysFrom1601To1970 = 134774;
// A stamp is the writer's local time made UTC by the scanning machine's zone:
// the writer's own zone lay up to 14 hours east or 12 west of it.
constexpr uint64_t kZoneEast = 14 * kTicksPerHour, kZoneWest = 12 * kTicksPerHour;
// Before 1985 no FAT32 writer's clock ran: 1980-01-01, the DOS epoch, is what
// a writer without a clock stamps (and a clock before 1980 is made).
constexpr int kFirstRealYear = 1985;

// The civil year, month and day of a FILETIME (UTC).
void CivilOf(uint64_t fileTime, int* year, unsigned* month, unsigned* day) {
    const int64_t days = static_cast<int64_t>(fileTime / kTicksPerDay) - kDaysFrom1601To1970 + 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    *day = dayOfYear - (153 * mp + 2) / 5 + 1;
    *month = mp < 10 ? mp + 3 : mp - 9;
    *year = static_cast<int>(yearOfEra + era * 400 + (*month <= 2 ? 1 : 0));
}

}  // namespace

bool CClusterOwners::Row::operator<(const Row& o) const {
    if (EntryBefore(*this, o)) return true;
    if (EntryBefore(o, *this)) return false;
    return std::tie(parent, name) < std::tie(o.parent, o.name);
}

uint32_t CClusterOwners::NameKey(const wchar_t* name, size_t length) {
    uint32_t key = 2166136261u;  // FNV-1a
    for (size_t i = 1; i < length; ++i) {
        uint32_t c = static_cast<uint32_t>(name[i]);
        if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
        for (int b = 0; b < 4; ++b) {
            key ^= (c >> (8 * b)) & 0xFF;
            key *= 16777619u;
        }
    }
    return key;
}

bool CClusterOwners::IsRealStamp(uint64_t stamp, uint64_t scanClock) {
    if (stamp == 0 || stamp > scanClock || stamp < kZoneWest) return false;
    // A clock reset (a camera's battery changed, a board without one) starts
    // again from the first of January of a year the writer chose (2000, its
    // firmware's) and runs on from there: a stamp on that day, in any zone
    // the writer may have been in, tells nothing of when it was written.
    for (const uint64_t at : {stamp - kZoneWest, stamp, stamp + kZoneEast}) {
        int year = 0;
        unsigned month = 0, day = 0;
        CivilOf(at, &year, &month, &day);
        if (year < kFirstRealYear || (month == 1 && day == 1)) return false;
    }
    return true;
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

uint32_t CClusterOwners::NamedByEntry(const std::vector<Run>& runs, const std::vector<Run>& left,
                                      uint32_t chainLength, bool ownChain) {
    if (ownChain) return chainLength;
    return !left.empty() && !runs.empty() && left.front().first == runs.front().first ? 1 : 0;
}

std::vector<uint32_t> CClusterOwners::RanksByStamps(std::vector<bool>* unordered) const {
    const uint64_t clock = m_scanClock != 0 ? m_scanClock : ScanTimeFileTime();
    std::vector<uint32_t> rank(m_files.size());
    unordered->assign(m_files.size(), false);
    // m_files is sorted by creation stamp, then write stamp. Files of one
    // creation stamp are told apart by their write stamps only where every
    // one of them is a real write time; else they share a rank.
    for (size_t group = 0; group < m_files.size();) {
        size_t end = group;
        bool writesTell = true;
        for (; end < m_files.size() && m_files[end].created == m_files[group].created; ++end)
            writesTell = writesTell && IsRealStamp(m_files[end].modified, clock);
        const bool realCreation = IsRealStamp(m_files[group].created, clock);
        for (size_t i = group; i < end; ++i) {
            (*unordered)[i] = !realCreation;
            const bool later = i == group || (writesTell && m_files[i - 1].modified < m_files[i].modified);
            rank[i] = later ? static_cast<uint32_t>(i) : rank[i - 1];
        }
        group = end;
    }
    return rank;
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
    // Rows of one file (a rename's two entries, both outside) count once.
    size_t kept = 0;
    for (size_t i = 0, group = 0; i < m_files.size(); ++i) {
        if (kept == 0 || !m_files[kept - 1].SameEntry(m_files[i])) group = kept;
        bool again = false;
        for (size_t k = group; k < kept && !again; ++k) again = m_files[k].SameFile(m_files[i]);
        if (!again) m_files[kept++] = m_files[i];
    }
    m_files.resize(kept);

    // Files whose stamps cannot order them share a rank, or are unordered.
    std::vector<bool> unordered;
    const std::vector<uint32_t> rank = RanksByStamps(&unordered);

    // Each file's claim: the clusters read for it (a folder's, its first)
    // that the FAT leaves to it: a row does not claim what the FAT shows is
    // another file's.
    struct Edge {
        uint32_t at;
        bool opens;
        bool runOn;  // reached by running on past what the entry names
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
        uint64_t leftCount = 0;
        const std::vector<Run> left = LeftByFat(chain, runs, chainLength, ownChain, &leftCount);
        uint32_t named = NamedByEntry(runs, left, chainLength, ownChain);
        const auto claim = [&edges, i](uint32_t from, uint32_t n, bool runOn) {
            if (n == 0) return;
            edges.push_back({from, true, runOn, static_cast<uint32_t>(i)});
            edges.push_back({from + n, false, runOn, static_cast<uint32_t>(i)});
        };
        for (const Run& run : left) {
            const uint32_t firm = std::min(named, run.count);
            claim(run.first, firm, false);
            claim(run.first + firm, run.count - firm, true);
            named -= firm;
        }
    }
    std::sort(edges.begin(), edges.end());
    // The files that claim the clusters from one edge to the next, by rank:
    // the last one holds the latest stamps.
    std::multiset<std::pair<uint32_t, uint32_t>> claiming;
    size_t runOnClaims = 0, unorderedClaims = 0;
    for (size_t e = 0; e < edges.size();) {
        const uint32_t at = edges[e].at;
        for (; e < edges.size() && edges[e].at == at; ++e) {
            const Edge& edge = edges[e];
            const std::pair<uint32_t, uint32_t> key{rank[edge.file], edge.file};
            if (edge.opens) {
                claiming.insert(key);
                runOnClaims += edge.runOn;
                unorderedClaims += unordered[edge.file];
            } else {
                claiming.erase(claiming.find(key));
                runOnClaims -= edge.runOn;
                unorderedClaims -= unordered[edge.file];
            }
        }
        if (claiming.empty() || e == edges.size()) continue;
        const uint32_t owner = OwnerOf(claiming, runOnClaims, unorderedClaims);
        if (!m_owned.empty() && m_owned.back().end == at && m_owned.back().owner == owner)
            m_owned.back().end = edges[e].at;
        else
            m_owned.push_back({at, edges[e].at, owner});
    }
}

uint32_t CClusterOwners::OwnerOf(const std::multiset<std::pair<uint32_t, uint32_t>>& claiming, size_t runOn,
                                 size_t unordered) {
    const auto latest = *claiming.rbegin();
    // One file's claims alone (a chain that runs back into itself claims twice).
    if (claiming.begin()->second == latest.second) return latest.second;
    // A read run on into another file's claim, or stamps that order nothing:
    // neither file can be shown to own the cluster.
    if (runOn != 0 || unordered != 0) return kNobody;
    // Another file of the same rank: the stamps cannot tell which came last.
    return claiming.lower_bound({latest.first, 0})->second != latest.second ? kNobody : latest.second;
}

bool CClusterOwners::IsLiveEntry(const Row& row) const {
    auto it = std::lower_bound(m_liveRows.begin(), m_liveRows.end(), row, EntryBefore);
    for (; it != m_liveRows.end() && it->SameEntry(row); ++it)
        if (it->SameFile(row)) return true;
    return false;
}

uint32_t CClusterOwners::FileOf(const Row& row) const {
    auto it = std::lower_bound(m_files.begin(), m_files.end(), row, EntryBefore);
    for (; it != m_files.end() && it->SameEntry(row); ++it)
        if (it->SameFile(row)) return static_cast<uint32_t>(it - m_files.begin());
    return kNobody;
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
