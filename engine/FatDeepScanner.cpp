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
    CFatBuffer bytes;
    ReadCluster(cluster, &bytes);
    if (ParseEntries(bytes, accumulator, cluster) != ClusterEnd::Exhausted || accumulator.Count() == 0) return;
    const uint32_t next = LinkedCluster(cluster);
    if (next > cluster) m_pendingNames[next] = accumulator.Entries();
}

bool CFatDeepScanner::HandleEntry(const FatEntryInfo& entry, const FatDirEntry&) {
    if (IsValidEntryName(&entry)) InsertEntry(&entry);
    return true;
}
