#include "ClusterOwners.h"

#include <algorithm>
#include <queue>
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

// The stamps a claim keeps packed: FILETIMEs (100-ns units from 1601) from two
// days before 1980 on, as a scan gives them: the creation stamp in 10-ms
// units (its 10-ms byte added to whole seconds), the write stamp in seconds.
constexpr uint64_t kStampBase = 119598336000000000ull;  // 1979-12-30 00:00 UTC
constexpr uint64_t kCreatedUnit = 100000;               // 10 ms
constexpr uint64_t kModifiedUnit = 10000000;            // 1 s
constexpr uint64_t kMostCreated = (uint64_t(1) << 40) - 1;

// A stamp as a count of `unit` from kStampBase, one more (0: no stamp);
// false where it is not a whole count or the count would pass `most`.
bool PackStamp(uint64_t fileTime, uint64_t unit, uint64_t most, uint64_t* packed) {
    if (fileTime == 0) {
        *packed = 0;
        return true;
    }
    if (fileTime < kStampBase || (fileTime - kStampBase) % unit != 0) return false;
    const uint64_t count = (fileTime - kStampBase) / unit;
    if (count >= most) return false;
    *packed = count + 1;
    return true;
}

uint64_t UnpackStamp(uint64_t packed, uint64_t unit) { return packed == 0 ? 0 : kStampBase + (packed - 1) * unit; }

// A claim's file among m_files as the sweep below keeps it, its top bit set
// where the claim was reached by running on, the next where its first cluster
// is named by the entry and the rest reached by running on (one claim where
// two would cost 12 bytes more a row). A table of 28-byte claims never holds
// 2^30 of them.
constexpr uint32_t kRunOnTag = 0x80000000u;
constexpr uint32_t kFirstNamedTag = 0x40000000u;
constexpr uint32_t kFileOfTagged = ~(kRunOnTag | kFirstNamedTag);

}  // namespace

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

bool CClusterOwners::Pack(const Row& row, Claim* c) {
    static_assert(sizeof(Claim) == 28, "a claim is kept in 28 bytes");
    *c = Claim{};
    c->first = row.first;
    c->size = row.size;
    c->parent = row.parent;
    c->name = row.name;
    c->flags = row.folder ? kFolderClaim : 0;
    uint64_t created = 0, modified = 0;
    if (!PackStamp(row.created, kCreatedUnit, kMostCreated, &created) ||
        !PackStamp(row.modified, kModifiedUnit, UINT32_MAX, &modified) || row.attributes > UINT8_MAX)
        return false;
    c->modified = static_cast<uint32_t>(modified);
    c->createdLow = static_cast<uint32_t>(created);
    c->createdHigh = static_cast<uint8_t>(created >> 32);
    c->attributes = static_cast<uint8_t>(row.attributes);
    return true;
}

CClusterOwners::Claim CClusterOwners::ClaimOf(const Row& row) {
    Claim c;
    if (Pack(row, &c)) return c;
    c.flags |= kWideClaim;
    c.modified = static_cast<uint32_t>(m_wide.size());
    m_wide.push_back({row.created, row.modified, row.attributes});
    return c;
}

uint64_t CClusterOwners::CreatedOf(const Claim& c) const {
    if (c.flags & kWideClaim) return m_wide[c.modified].created;
    return UnpackStamp(uint64_t(c.createdHigh) << 32 | c.createdLow, kCreatedUnit);
}

uint64_t CClusterOwners::ModifiedOf(const Claim& c) const {
    return c.flags & kWideClaim ? m_wide[c.modified].modified : UnpackStamp(c.modified, kModifiedUnit);
}

uint32_t CClusterOwners::AttributesOf(const Claim& c) const {
    return c.flags & kWideClaim ? m_wide[c.modified].attributes : c.attributes;
}

// By the entry: the creation stamp first (when the entry was made), then the
// write stamp; the rest only to order files alike in their stamps. Two packed
// claims compare by their counts, which order as the stamps do. The marks the
// weighing sets on m_files are no part of the entry.
inline bool CClusterOwners::EntryBefore(const Claim& a, const Claim& b) const {
    if ((a.flags | b.flags) & kWideClaim) return WideEntryBefore(a, b);
    if (a.createdHigh != b.createdHigh) return a.createdHigh < b.createdHigh;
    if (a.createdLow != b.createdLow) return a.createdLow < b.createdLow;
    if (a.modified != b.modified) return a.modified < b.modified;
    if (a.first != b.first) return a.first < b.first;
    if (a.size != b.size) return a.size < b.size;
    if (a.attributes != b.attributes) return a.attributes < b.attributes;
    return (a.flags & kFolderClaim) < (b.flags & kFolderClaim);
}

bool CClusterOwners::WideEntryBefore(const Claim& a, const Claim& b) const {
    const bool af = a.flags & kFolderClaim, bf = b.flags & kFolderClaim;
    return std::make_tuple(CreatedOf(a), ModifiedOf(a), a.first, a.size, AttributesOf(a), af) <
           std::make_tuple(CreatedOf(b), ModifiedOf(b), b.first, b.size, AttributesOf(b), bf);
}

bool CClusterOwners::EntryBefore(const Claim& a, const Row& b) const {
    const bool af = a.flags & kFolderClaim;
    return std::make_tuple(CreatedOf(a), ModifiedOf(a), a.first, a.size, AttributesOf(a), af) <
           std::make_tuple(b.created, b.modified, b.first, b.size, b.attributes, b.folder);
}

bool CClusterOwners::Before(const Claim& a, const Claim& b) const {
    if (EntryBefore(a, b)) return true;
    if (EntryBefore(b, a)) return false;
    return std::tie(a.parent, a.name) < std::tie(b.parent, b.name);
}

bool CClusterOwners::SameEntry(const Claim& a, const Claim& b) const {
    return a.first == b.first && a.size == b.size && (a.flags & kFolderClaim) == (b.flags & kFolderClaim) &&
           SameStamps(a, b) && AttributesOf(a) == AttributesOf(b);
}

bool CClusterOwners::SameEntry(const Claim& a, const Row& b) const {
    return a.first == b.first && a.size == b.size && ((a.flags & kFolderClaim) != 0) == b.folder &&
           CreatedOf(a) == b.created && ModifiedOf(a) == b.modified && AttributesOf(a) == b.attributes;
}

bool CClusterOwners::SameStamps(const Claim& a, const Claim& b) const {
    if (!((a.flags | b.flags) & kWideClaim))
        return a.createdLow == b.createdLow && a.createdHigh == b.createdHigh && a.modified == b.modified;
    return CreatedOf(a) == CreatedOf(b) && ModifiedOf(a) == ModifiedOf(b);
}

bool CClusterOwners::SameRank(const Claim& a, const Claim& b) const {
    if (SameStamps(a, b)) return true;
    // b's mark is its whole creation stamp's: one creation stamp, a write
    // stamp among them no real write time.
    return (b.flags & kWritesUntoldClaim) && CreatedOf(a) == CreatedOf(b);
}

void CClusterOwners::SortOnce(std::vector<Claim>* claims) const {
    std::sort(claims->begin(), claims->end(), [this](const Claim& a, const Claim& b) { return Before(a, b); });
    claims->erase(std::unique(claims->begin(), claims->end(),
                              [this](const Claim& a, const Claim& b) { return Same(a, b); }),
                  claims->end());
}

void CClusterOwners::MarkByStamps() {
    const uint64_t clock = m_scanClock != 0 ? m_scanClock : ScanTimeFileTime();
    // m_files is sorted by creation stamp, then write stamp. Files of one
    // creation stamp are told apart by their write stamps only where every
    // one of them is a real write time.
    for (size_t group = 0; group < m_files.size();) {
        const uint64_t created = CreatedOf(m_files[group]);
        size_t end = group;
        bool writesTell = true;
        for (; end < m_files.size() && CreatedOf(m_files[end]) == created; ++end)
            writesTell = writesTell && IsRealStamp(ModifiedOf(m_files[end]), clock);
        const uint8_t marks = static_cast<uint8_t>((IsRealStamp(created, clock) ? 0 : kUnorderedClaim) |
                                                   (writesTell ? 0 : kWritesUntoldClaim));
        for (size_t i = group; i < end; ++i) m_files[i].flags |= marks;
        group = end;
    }
}

void CClusterOwners::Build(CFat32Volume* volume, std::vector<Row> liveTree, const std::vector<Row>& outside) {
    BeginBuild(volume, std::move(liveTree), outside.size());
    for (const Row& r : outside) AddOutside(r);
    EndBuild(volume);
}

void CClusterOwners::BeginBuild(CFat32Volume* volume, std::vector<Row> liveTree, size_t outsideRows) {
    {
        std::vector<CLiveClusterMap::LiveEntry> entries;
        entries.reserve(liveTree.size());
        for (const Row& r : liveTree) entries.push_back({r.first, r.folder ? 0 : r.size});
        m_live.Build(volume, std::move(entries));
    }
    m_wide.clear();
    m_liveRows.clear();
    m_liveRows.reserve(liveTree.size());
    for (const Row& r : liveTree) m_liveRows.push_back(ClaimOf(r));
    std::vector<Row>().swap(liveTree);
    SortOnce(&m_liveRows);
    m_files.clear();
    m_owned.clear();
    m_weighable = volume && volume->BootSector().bytesPerCluster != 0;
    if (m_weighable) m_files.reserve(outsideRows);
}

void CClusterOwners::AddOutside(const Row& row) {
    if (m_weighable && !IsLiveEntry(row)) m_files.push_back(ClaimOf(row));
}

void CClusterOwners::EndBuild(CFat32Volume* volume) {
    if (!m_weighable) return;
    SortOnce(&m_files);
    // Rows of one file (a rename's two entries, both outside) count once.
    size_t kept = 0;
    for (size_t i = 0, group = 0; i < m_files.size(); ++i) {
        if (kept == 0 || !SameEntry(m_files[kept - 1], m_files[i])) group = kept;
        bool again = false;
        for (size_t k = group; k < kept && !again; ++k) again = SameFile(m_files[k], m_files[i]);
        if (!again) m_files[kept++] = m_files[i];
    }
    m_files.resize(kept);
    // Files whose stamps cannot order them are alike, or unordered.
    MarkByStamps();

    // Each file's claim: the clusters read for it (a folder's, its first)
    // that the FAT leaves to it: a row does not claim what the FAT shows is
    // another file's. Those its entry names apart from those it reaches by
    // running on. Kept in blocks and let go of block by block as the
    // stretches are drawn from them.
    struct Claimed {
        uint32_t first;
        uint32_t end;
        uint32_t file;  // kRunOnTag, kFirstNamedTag
    };
    std::deque<Claimed> claimed;
    const uint32_t bytesPerCluster = volume->BootSector().bytesPerCluster;
    CClusterChain chain;
    for (size_t i = 0; i < m_files.size(); ++i) {
        const Claim& r = m_files[i];
        const uint32_t count = r.flags & kFolderClaim ? 1 : ClustersOf(r.size, bytesPerCluster);
        uint32_t chainLength = 0;
        bool ownChain = false, firstFree = false;
        const std::vector<Run> runs = Walk(chain, volume, r.first, count, &chainLength, &ownChain, &firstFree);
        uint64_t leftCount = 0;
        const std::vector<Run> left = LeftByFat(chain, runs, chainLength, ownChain, &leftCount);
        uint32_t named = NamedByEntry(runs, left, chainLength, ownChain);
        const auto claim = [&claimed, i](uint32_t from, uint32_t n, uint32_t tag) {
            if (n == 0) return;
            claimed.push_back({from, from + n, static_cast<uint32_t>(i) | tag});
        };
        for (const Run& run : left) {
            const uint32_t firm = std::min(named, run.count);
            if (firm == 1 && run.count > 1) {
                claim(run.first, run.count, kFirstNamedTag);
            } else {
                claim(run.first, firm, 0);
                claim(run.first + firm, run.count - firm, kRunOnTag);
            }
            named -= firm;
        }
    }
    std::sort(claimed.begin(), claimed.end(), [](const Claimed& a, const Claimed& b) { return a.first < b.first; });
    // The files that claim the clusters from one edge to the next, by their
    // place among m_files (sorted by their stamps first): the last one holds
    // the latest stamps. The claims still open, by where they end; how many
    // of those were reached by running on, and are of unordered files.
    std::multiset<uint32_t> claiming;
    size_t runOnClaims = 0, unorderedClaims = 0;
    const auto tally = [this, &claiming, &runOnClaims, &unorderedClaims](uint32_t tagged, bool opens) {
        const uint32_t file = tagged & kFileOfTagged;
        const size_t runOn = (tagged & kRunOnTag) != 0, unordered = (m_files[file].flags & kUnorderedClaim) != 0;
        if (opens) {
            claiming.insert(file);
            runOnClaims += runOn;
            unorderedClaims += unordered;
        } else {
            claiming.erase(claiming.find(file));
            runOnClaims -= runOn;
            unorderedClaims -= unordered;
        }
    };
    // An open claim: where it ends, its tagged file, and where a claim whose
    // first cluster alone is named runs on to past it (0: nowhere).
    struct Open {
        uint32_t end;
        uint32_t tagged;
        uint32_t runsOnTo;
        bool operator>(const Open& o) const { return end > o.end; }
    };
    std::priority_queue<Open, std::vector<Open>, std::greater<Open>> open;
    while (!claimed.empty() || !open.empty()) {
        const uint32_t at = open.empty() || (!claimed.empty() && claimed.front().first < open.top().end)
                                ? claimed.front().first
                                : open.top().end;
        while (!open.empty() && open.top().end == at) {
            const Open closing = open.top();
            open.pop();
            tally(closing.tagged, false);
            if (closing.runsOnTo != 0) {
                const uint32_t runOn = (closing.tagged & kFileOfTagged) | kRunOnTag;
                tally(runOn, true);
                open.push({closing.runsOnTo, runOn, 0});
            }
        }
        for (; !claimed.empty() && claimed.front().first == at; claimed.pop_front()) {
            const Claimed& c = claimed.front();
            if (c.file & kFirstNamedTag) {
                tally(c.file & kFileOfTagged, true);
                open.push({c.first + 1, c.file & kFileOfTagged, c.end});
            } else {
                tally(c.file, true);
                open.push({c.end, c.file, 0});
            }
        }
        if (claiming.empty()) continue;
        const uint32_t next =
            !claimed.empty() && claimed.front().first < open.top().end ? claimed.front().first : open.top().end;
        const uint32_t owner = OwnerOf(claiming, runOnClaims, unorderedClaims);
        if (!m_owned.empty() && m_owned.back().end == at && m_owned.back().owner == owner)
            m_owned.back().end = next;
        else
            m_owned.push_back({at, next, owner});
    }
}

uint32_t CClusterOwners::OwnerOf(const std::multiset<uint32_t>& claiming, size_t runOn, size_t unordered) const {
    const uint32_t latest = *claiming.rbegin();
    // One file's claims alone (a chain that runs back into itself claims twice).
    if (*claiming.begin() == latest) return latest;
    // A read run on into another file's claim, or stamps that order nothing:
    // neither file can be shown to own the cluster.
    if (runOn != 0 || unordered != 0) return kNobody;
    // The file before it among the claims, alike in its stamps: the stamps
    // cannot tell which came last.
    return SameRank(m_files[*std::prev(claiming.lower_bound(latest))], m_files[latest]) ? kNobody : latest;
}

std::vector<CClusterOwners::Claim>::const_iterator CClusterOwners::Find(const std::vector<Claim>& claims,
                                                                       const Row& row) const {
    Claim packed;
    auto it = Pack(row, &packed)
                  ? std::lower_bound(claims.begin(), claims.end(), packed,
                                     [this](const Claim& a, const Claim& b) { return EntryBefore(a, b); })
                  : std::lower_bound(claims.begin(), claims.end(), row,
                                     [this](const Claim& c, const Row& r) { return EntryBefore(c, r); });
    // The rows of the entry are neighbours; the file's, in its folder or under its name.
    for (; it != claims.end() && SameEntry(*it, row); ++it)
        if (SameFile(*it, row)) return it;
    return claims.end();
}

bool CClusterOwners::IsLiveEntry(const Row& row) const {
    return Find(m_liveRows, row) != m_liveRows.end();
}

uint32_t CClusterOwners::FileOf(const Row& row) const {
    const auto found = Find(m_files, row);
    return found != m_files.end() ? static_cast<uint32_t>(found - m_files.begin()) : kNobody;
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
    return m_live.Bytes() + (m_liveRows.capacity() + m_files.capacity()) * sizeof(Claim) +
           m_wide.capacity() * sizeof(WideStamps) + m_owned.size() * sizeof(Stretch);
}
