#include "FatDeepScanner.h"

#include "ClusterChain.h"
#include "Fat32Volume.h"
#include "FatBuffer.h"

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
    if (!start || !step || !done || !OpenVolume()) return false;
    const uint32_t end = endCluster != 0 ? endCluster : m_clusterCount;
    if (end <= firstCluster) return false;
    const uint32_t total = end - firstCluster;
    ResetWindow();
    start(total, 0, kScale, user);
    BeginTable();
    const uint32_t stepSize = total / kScale != 0 ? total / kScale : 1;
    uint32_t n = 0;
    for (uint32_t cluster = firstCluster; cluster < end; ++cluster) {
        ++n;
        if (n % stepSize == 0 && !step(n, 0, user)) break;
        ParseCluster(cluster);
    }
    m_pendingNames.clear();
    ResetWindow();
    EndTable();
    done(user);
    return true;
}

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
    CLfnAccumulator accumulator;
    auto pending = m_pendingNames.find(cluster);
    if (pending != m_pendingNames.end()) {
        for (const FatDirEntry& entry : pending->second) accumulator.Add(entry);
        m_pendingNames.erase(pending);
    }
    CFatBuffer fallback;
    uint32_t size = 0;
    const uint8_t* bytes = ClusterBytes(cluster, &fallback, &size);
    if (ParseEntries(bytes, size, accumulator, cluster) != ClusterEnd::Exhausted || accumulator.Count() == 0) return;
    const uint32_t next = LinkedCluster(cluster);
    if (next > cluster) m_pendingNames[next] = accumulator.Entries();
}

const uint8_t* CFatDeepScanner::ClusterBytes(uint32_t cluster, CFatBuffer* fallback, uint32_t* size) {
    *size = 0;
    if (!m_volume) return nullptr;
    const uint32_t clusterBytes = m_volume->BootSector().bytesPerCluster;
    if (cluster - m_windowFirst < m_windowCount) {
        *size = clusterBytes;
        return m_window.data() + static_cast<size_t>(cluster - m_windowFirst) * clusterBytes;
    }
    if (cluster - m_singleFirst < m_singleCount) {
        if (!ReadCluster(cluster, fallback)) return nullptr;
        *size = fallback->Size();
        return fallback->Data();
    }
    m_windowCount = 0;
    uint64_t offset = 0;
    if (!ClusterOffset(cluster, &offset)) return nullptr;
    // As many clusters from this one as fit the window and lie whole inside the
    // volume (cluster offsets grow by one cluster each).
    uint32_t count = clusterBytes < kWindowBytes ? kWindowBytes / clusterBytes : 1;
    uint64_t lastOffset = 0;
    while (count > 1 && (cluster > UINT32_MAX - (count - 1) || !ClusterOffset(cluster + count - 1, &lastOffset)))
        count = count / 2;
    const uint64_t length = static_cast<uint64_t>(count) * clusterBytes;
    if (length <= UINT32_MAX) {
        if (m_window.size() < length) m_window.resize(length);
        uint32_t got = 0;
        if (m_volume->ReadVolume(offset, m_window.data(), static_cast<uint32_t>(length), &got)) {
            m_windowFirst = cluster;
            m_windowCount = got / clusterBytes < count ? got / clusterBytes : count;
        }
    }
    m_singleFirst = cluster + m_windowCount;
    m_singleCount = count - m_windowCount;
    if (m_windowCount > 0) {
        *size = clusterBytes;
        return m_window.data();
    }
    // The window could not be read: this cluster alone, like any directory cluster.
    if (!ReadCluster(cluster, fallback)) return nullptr;
    *size = fallback->Size();
    return fallback->Data();
}

void CFatDeepScanner::ResetWindow() {
    m_windowCount = 0;
    m_singleCount = 0;
    std::vector<uint8_t>().swap(m_window);
}

bool CFatDeepScanner::HandleEntry(const FatEntryInfo& entry, const FatDirEntry&) {
    if (IsValidEntryName(&entry)) InsertEntry(&entry);
    return true;
}
