/*
 * Walks a range of clusters in ascending order, parses each one as directory entries through
 * ParseEntries, and inserts the plausible entries into the table. Cluster bytes come from windows
 * of consecutive clusters read at once, and a read-ahead is asked for the windows that follow.
 * Ownership is worked out along the way: a directory's first cluster claims the rest of its chain,
 * through m_chainOwners for clusters not yet read and through m_lateClaims for clusters already
 * read. Long names cut off at a cluster's end are carried forward in m_pendingNames, or are
 * finished after the walk by CompleteLateNames when the chain runs backward.
 */
#include "FatDeepScanner.h"

#include <algorithm>

#include "ClusterChain.h"
#include "Fat32Volume.h"
#include "FatBuffer.h"
#include "ReadAhead.h"

// A null entry is invalid. Each character is tested on its own, so an empty name passes.
bool IsValidEntryName(const FatEntryInfo* entry) {
    if (!entry) return false;
    for (wchar_t c : entry->name) {
        if (static_cast<uint32_t>(c) <= 0x1E) return false;
        switch (c) {
            case L'"': case L'*': case L'/': case L':': case L'<': case L'>': case L'?': case L'\\': case L'|':
                return false;
            default:
                break;
        }
    }
    return true;
}

bool CFatDeepScanner::Scan(ScanStartCallback start, ScanStepCallback step, NotifyCallback done, void* user,
                           uint32_t firstCluster, uint32_t endCluster) {
    // OpenVolume runs before the range is worked out, because it sets m_clusterCount, which an end
    // of 0 stands for.
    if (!start || !step || !done || !OpenVolume()) return false;
    const uint32_t end = endCluster != 0 ? endCluster : m_clusterCount;
    if (end <= firstCluster) return false;
    const uint32_t total = end - firstCluster;
    ResetWindow();
    // State left by an earlier scan is dropped here; m_pendingNames is emptied at the end of each
    // scan instead.
    m_chainOwners.clear();
    m_lateClaims.clear();
    m_ownedClusters.clear();
    m_lateNames.clear();
    m_namedFolderStarts.clear();
    m_firstRead = firstCluster;
    // The read-ahead lives in this stack frame, and m_readAhead is set back to null before the
    // frame ends, so a later ParseCluster call outside Scan never reaches it.
    CReadAhead readAhead(m_volume, kReadAheadWindows);
    m_requestCluster = 0;
    m_readAhead = &readAhead;
    start(total, 0, kScale, user);
    BeginTable();
    // Example: 2500 clusters give a step of 2, so step runs before the 2nd, 4th, 6th cluster and
    // so on; with fewer than 1000 clusters it runs before every cluster. A false from step breaks
    // out before that cluster is parsed, and the lambda still returns normally.
    const uint32_t stepSize = total / kScale != 0 ? total / kScale : 1;
    uint32_t n = 0;
    const bool walkedAll = CScanTable::WalkUntilOutOfMemory([&] {
        for (uint32_t cluster = firstCluster; cluster < end; ++cluster) {
            ++n;
            if (n % stepSize == 0 && !step(n, 0, user)) break;
            ParseCluster(cluster);
        }
    });
    // Also after a walk stopped early: the clusters read so far.
    const bool movedAll = CScanTable::WalkUntilOutOfMemory([&] {
        // The order matters: CompleteLateNames finds each row's parent through ParentAfterMoves,
        // which assumes MoveLateClaims has already moved the rows.
        MoveLateClaims();
        CompleteLateNames();
    });
    m_pendingNames.clear();
    m_chainOwners.clear();
    m_lateClaims.clear();
    // Swapping with an empty vector releases its memory, which clear alone would keep.
    std::vector<std::pair<uint32_t, uint32_t>>().swap(m_ownedClusters);
    m_lateNames.clear();
    m_namedFolderStarts.clear();
    m_readAhead = nullptr;
    ResetWindow();
    const bool complete = EndTableAfterWalk(walkedAll && movedAll);
    done(user);
    return complete;
}

// A chain that cannot start, or that ends at `cluster`, gives 0; callers treat 0 as no link.
uint32_t CFatDeepScanner::LinkedCluster(uint32_t cluster) {
    CClusterChain chain;
    uint32_t next = cluster;
    if (!chain.Start(m_volume, cluster) || !chain.Next(next)) return 0;
    return next;
}

// A long name whose entries run over the end of a directory cluster ends in the
// cluster the FAT links it to. Clusters are read in order, so a run is carried
// forward to that cluster when it comes later; a deleted folder's links are gone,
// and its names are built from what each cluster holds.
void CFatDeepScanner::ParseCluster(uint32_t cluster) {
    // The accumulator begins with the long-name entries left at the end of the previous cluster in
    // the FAT chain, when that cluster was read earlier in this walk.
    CLfnAccumulator accumulator;
    auto pending = m_pendingNames.find(cluster);
    if (pending != m_pendingNames.end()) {
        for (const FatDirEntry& entry : pending->second) accumulator.Add(entry);
        m_pendingNames.erase(pending);
    }
    // A directory's later clusters hold no "." entry: only the chain from its
    // first cluster tells whose entries they are.
    uint32_t parentId = cluster;
    auto owner = m_chainOwners.find(cluster);
    if (owner != m_chainOwners.end()) {
        parentId = owner->second;
        m_chainOwners.erase(owner);
    }
    CFatBuffer fallback;
    uint32_t size = 0;
    const uint8_t* bytes = ClusterBytes(cluster, &fallback, &size);
    // A cluster that some chain claimed is a directory cluster; any other cluster is one only when
    // it starts a directory, and it then claims the rest of its own chain.
    bool directoryCluster = parentId != cluster;
    if (directoryCluster) {
        // Clusters are read in ascending order, so each push keeps m_ownedClusters sorted, as
        // FindOwned's binary search needs.
        m_ownedClusters.emplace_back(cluster, parentId);
    } else if (IsDirectoryStart(cluster, bytes, size) || StartsNamedFolderUnread(cluster, bytes)) {
        directoryCluster = true;
        m_ownedClusters.emplace_back(cluster, cluster);
        ClaimChain(cluster);
    }
    // Only a cluster parsed to its last slot with long-name entries left over carries a name
    // onward; an end mark or a stop abandons the run.
    if (ParseEntries(bytes, size, cluster, accumulator, parentId) != ClusterEnd::Exhausted || accumulator.Count() == 0) return;
    const uint32_t next = LinkedCluster(cluster);
    // Back to a cluster already read: only along a directory's chain (at most
    // one per directory cluster), not for every fragment of file data.
    if (next > cluster)
        m_pendingNames[next] = accumulator.Entries();
    else if (directoryCluster && next >= m_firstRead && next != 0)
        m_lateNames.emplace_back(next, accumulator.Entries());
}

bool CFatDeepScanner::StartsNamedFolderUnread(uint32_t cluster, const uint8_t* bytes) {
    if (m_namedFolderStarts.count(cluster) == 0) return false;
    // A null pointer means no byte of the cluster could be read, so the folder entry that named it
    // is taken at its word.
    if (!bytes) return true;
    CFatBuffer again;
    ByteRanges lost;
    // The cluster is read again on its own to learn which sectors failed; it counts only when a
    // lost range overlaps the first two slots, where "." and ".." stand.
    return ReadCluster(cluster, &again, &lost) && RangesMeet(lost, 0, 2 * FatDirEntry::kSize);
}

bool CFatDeepScanner::IsDirectoryStart(uint32_t cluster, const uint8_t* bytes, uint32_t size) const {
    if (m_volume && cluster == m_volume->BootSector().rootCluster) return true;
    if (!bytes || size < 2 * FatDirEntry::kSize) return false;
    const FatDirEntry dot(bytes);
    const FatDirEntry dotDot(bytes + FatDirEntry::kSize);
    return dot.NameIs(".          ") && dot.IsDirectory() && dot.FirstCluster() == cluster &&
           dotDot.NameIs("..         ") && dotDot.IsDirectory();
}

void CFatDeepScanner::ClaimChain(uint32_t first) {
    // A directory holds at most 65536 entries of 32 bytes: a longer chain is
    // damage, and following it further would only hand out clusters of others.
    constexpr uint32_t kLargestDirectoryBytes = 65536 * FatDirEntry::kSize;
    const uint32_t clusterBytes = m_volume->BootSector().bytesPerCluster;
    // Example: with 4096-byte clusters the limit is 2097152 / 4096 = 512 clusters, the first one
    // included; clusters of 2 MiB or more give a limit of 1, and then no further cluster is
    // claimed.
    const uint32_t limit = clusterBytes < kLargestDirectoryBytes ? kLargestDirectoryBytes / clusterBytes : 1;
    CClusterChain chain;
    if (!chain.Start(m_volume, first)) return;
    uint32_t cluster = first;
    for (uint32_t n = 1; n < limit && chain.Next(cluster);) {
        ++n;
        // emplace leaves an existing key alone, so the first directory to claim a cluster keeps
        // it.
        if (cluster > first) {
            m_chainOwners.emplace(cluster, first);
        } else if (cluster >= m_firstRead && cluster != first && !FindOwned(cluster)) {
            m_lateClaims.emplace(cluster, first);
        }
    }
}

void CFatDeepScanner::MoveLateClaims() {
    if (m_lateClaims.empty() || !m_table.IsInserting()) return;
    std::vector<std::pair<uint64_t, uint64_t>> moves;
    moves.reserve(m_lateClaims.size());
    // Each pair is a cluster and its directory's first cluster, in the map's ascending order of
    // cluster.
    for (const auto& claim : m_lateClaims) moves.emplace_back(claim.first, claim.second);
    m_table.MoveChildren(moves);
}

const std::pair<uint32_t, uint32_t>* CFatDeepScanner::FindOwned(uint32_t cluster) const {
    auto owned = std::lower_bound(
        m_ownedClusters.begin(), m_ownedClusters.end(), cluster,
        [](const std::pair<uint32_t, uint32_t>& entry, uint32_t value) { return entry.first < value; });
    // This relies on m_ownedClusters being ascending and holding each cluster only once.
    return owned != m_ownedClusters.end() && owned->first == cluster ? &*owned : nullptr;
}

uint32_t CFatDeepScanner::ParentAfterMoves(uint32_t cluster) const {
    // An owned cluster keeps its parent, because a late claim never moves it.
    if (const auto* owned = FindOwned(cluster)) return owned->second;
    auto claim = m_lateClaims.find(cluster);
    return claim != m_lateClaims.end() ? claim->second : cluster;
}

bool CFatDeepScanner::FirstEntry(const uint8_t* bytes, uint32_t size, const std::vector<FatDirEntry>& carried,
                                 uint32_t parentId, FatEntryInfo* entry) {
    CLfnAccumulator accumulator;
    for (const FatDirEntry& e : carried) accumulator.Add(e);
    FatEntryInfo found;
    // No attribute byte can widen to UINT32_MAX, so this value shows that nothing was captured.
    found.attributes = UINT32_MAX;  // none built yet
    // While m_capture is set, HandleEntry stores the first built entry and returns false, which
    // stops ParseEntries there without inserting anything.
    m_capture = &found;
    ParseEntries(bytes, size, 0, accumulator, parentId);
    m_capture = nullptr;
    if (found.attributes == UINT32_MAX) return false;
    *entry = found;
    return true;
}

void CFatDeepScanner::CompleteLateNames() {
    if (m_lateNames.empty() || !m_table.IsInserting()) return;
    for (const auto& late : m_lateNames) {
        CFatBuffer cluster;
        // Each cluster is read again on its own with ReadCluster.
        if (!ReadCluster(late.first, &cluster)) continue;
        // RenameChild needs the parent id the row carries after MoveLateClaims in order to find
        // it.
        const uint32_t parentId = ParentAfterMoves(late.first);
        FatEntryInfo inserted, whole;
        // The same short entry both times: the carried entries only add to its name.
        if (!FirstEntry(cluster.Data(), cluster.Size(), {}, parentId, &inserted) ||
            !FirstEntry(cluster.Data(), cluster.Size(), late.second, parentId, &whole))
            continue;
        // Equal names need no rename; any mismatch or invalid name leaves the row as it was
        // inserted.
        if (inserted.name == whole.name || !IsValidEntryName(&inserted) || !IsValidEntryName(&whole) ||
            inserted.id != whole.id || inserted.modified != whole.modified || inserted.size != whole.size)
            continue;
        m_table.RenameChild(parentId, inserted.id, inserted.name.c_str(), whole.name.c_str());
    }
}

const uint8_t* CFatDeepScanner::ClusterBytes(uint32_t cluster, CFatBuffer* fallback, uint32_t* size) {
    *size = 0;
    if (!m_volume) return nullptr;
    const uint32_t clusterBytes = m_volume->BootSector().bytesPerCluster;
    // The unsigned wrap makes one test cover both bounds: with a window starting at 100 and
    // holding 64 clusters, cluster 130 gives 30 and is inside, while 99 gives a huge value and is
    // not.
    if (cluster - m_windowFirst < m_windowCount) {
        *size = clusterBytes;
        return m_window.data() + static_cast<size_t>(cluster - m_windowFirst) * clusterBytes;
    }
    // These are the clusters that the last window's read did not cover: they are read one at a
    // time.
    if (cluster - m_singleFirst < m_singleCount) {
        if (!ReadCluster(cluster, fallback)) return nullptr;
        *size = fallback->Size();
        return fallback->Data();
    }
    // The count is cleared first, so a failed read leaves no stale window behind.
    m_windowCount = 0;
    uint64_t offset = 0;
    uint32_t count = 0;
    if (!WindowAt(cluster, &offset, &count)) return nullptr;
    const uint64_t length = static_cast<uint64_t>(count) * clusterBytes;
    // ReadWindow takes a 32-bit length.
    if (length <= UINT32_MAX) {
        uint32_t got = 0;
        if (ReadWindow(cluster, offset, count, &got)) {
            m_windowFirst = cluster;
            // Only whole clusters count: asking for 64 clusters of 4096 bytes and getting 100000
            // bytes gives 24 clusters, and the other 40 become the single range.
            m_windowCount = got / clusterBytes < count ? got / clusterBytes : count;
        }
    }
    m_singleFirst = cluster + m_windowCount;
    m_singleCount = count - m_windowCount;
    if (m_windowCount > 0) {
        *size = clusterBytes;
        // The pointer stays valid only until the next window read, which may resize m_window.
        return m_window.data();
    }
    // The window could not be read: this cluster alone, like any directory cluster.
    if (!ReadCluster(cluster, fallback)) return nullptr;
    *size = fallback->Size();
    return fallback->Data();
}

bool CFatDeepScanner::WindowAt(uint32_t cluster, uint64_t* offset, uint32_t* count) const {
    if (!ClusterOffset(cluster, offset)) return false;
    // As many clusters from this one as fit the window and lie whole inside the
    // volume (cluster offsets grow by one cluster each).
    const uint32_t clusterBytes = m_volume->BootSector().bytesPerCluster;
    // Example: 256 KiB windows of 4096-byte clusters hold 64 clusters; with ten clusters left in
    // the volume the count halves to 32, then 16, then 8. A count of 1 always passes, since
    // `cluster` itself was already checked.
    uint32_t n = clusterBytes < kWindowBytes ? kWindowBytes / clusterBytes : 1;
    uint64_t lastOffset = 0;
    while (n > 1 && (cluster > UINT32_MAX - (n - 1) || !ClusterOffset(cluster + n - 1, &lastOffset))) n = n / 2;
    *count = n;
    return true;
}

bool CFatDeepScanner::ReadWindow(uint32_t cluster, uint64_t offset, uint32_t count, uint32_t* got) {
    const uint32_t clusterBytes = m_volume->BootSector().bytesPerCluster;
    const uint32_t length = count * clusterBytes;
    bool ok = false;
    if (m_readAhead) m_readAhead->Taken(offset);
    // m_window only grows, so later windows of the same or smaller size reuse its memory.
    if (m_window.size() < length) m_window.resize(length);
    ok = m_volume->ReadVolume(offset, m_window.data(), length, got);
    // The windows that the walk needs next, read while this one is parsed.
    if (m_requestCluster <= cluster && cluster <= UINT32_MAX - count) m_requestCluster = cluster + count;
    uint64_t nextOffset = 0;
    uint32_t nextCount = 0;
    // Requests are sized by WindowAt just like the walk's own windows, so they begin at the
    // clusters the walk reads next. The loop stops when the read-ahead cannot start another read,
    // when the volume ends, or when the request cluster wrapped to 0.
    while (m_readAhead && m_requestCluster != 0 && m_readAhead->CanStart() &&
           WindowAt(m_requestCluster, &nextOffset, &nextCount) && uint64_t(nextCount) * clusterBytes <= UINT32_MAX) {
        m_readAhead->Start(nextOffset, nextCount * clusterBytes);
        m_requestCluster = m_requestCluster <= UINT32_MAX - nextCount ? m_requestCluster + nextCount : 0;
    }
    return ok;
}

void CFatDeepScanner::ResetWindow() {
    m_windowCount = 0;
    m_singleCount = 0;
    // Swapping with an empty vector frees the window's memory between scans.
    std::vector<uint8_t>().swap(m_window);
}

bool CFatDeepScanner::HandleEntry(const FatEntryInfo& entry, const FatDirEntry& shortEntry) {
    if (m_capture) {
        *m_capture = entry;
        // Returning false stops ParseEntries after this first entry.
        return false;
    }
    // An entry with an invalid name is dropped, but the parse goes on.
    if (!IsValidEntryName(&entry)) return true;
    InsertEntryOrDisplaced(entry);
    // Recorded so that, when the walk later reaches this cluster and cannot read its "." entries,
    // StartsNamedFolderUnread still takes it as the start of a folder.
    if (!entry.isDeleted && shortEntry.IsDirectory() && shortEntry.FirstCluster() >= 2)
        m_namedFolderStarts.insert(shortEntry.FirstCluster());
    return true;
}
