#include "FatQuickScanner.h"

#include <algorithm>

#include "ClusterChain.h"
#include "Fat32Volume.h"
#include "FatBuffer.h"

bool CFatQuickScanner::Scan(FolderEnterCallback enterFolder, void* user) {
    if (!enterFolder || !OpenVolume()) return false;
    m_enterFolder = enterFolder;
    m_user = user;
    BeginTable();
    const bool walkedAll =
        CScanTable::WalkUntilOutOfMemory([&] { WalkDirectory(m_volume->BootSector().rootCluster); });
    return EndTableAfterWalk(walkedAll);
}

void CFatQuickScanner::WalkDirectory(uint32_t firstCluster) {
    CClusterChain chain;
    if (!chain.Start(m_volume, firstCluster)) return;
    m_path.push_back(firstCluster);
    // The chain ends where a damaged FAT leads it back to one of its own clusters.
    CLfnAccumulator accumulator;
    uint32_t cluster = firstCluster;
    do {
        ParseDirectoryCluster(cluster, firstCluster, accumulator);
    } while (chain.Next(cluster));
    m_path.pop_back();
}

CFatScanner::ClusterEnd CFatQuickScanner::ParseDirectoryCluster(uint32_t cluster, uint32_t directoryCluster,
                                                                CLfnAccumulator& accumulator) {
    CFatBuffer bytes;
    ReadCluster(cluster, &bytes);
    std::set<uint32_t> entered;
    std::set<uint32_t>* outer = m_enteredHere;
    m_enteredHere = &entered;
    const ClusterEnd end = ParseEntries(bytes, cluster, accumulator, directoryCluster);
    m_enteredHere = outer;
    if (end == ClusterEnd::Stopped) accumulator.Clear();
    return end;
}

bool CFatQuickScanner::HandleEntry(const FatEntryInfo& entry, const FatDirEntry& shortEntry) {
    // A deleted folder whose cluster a live folder took is not entered: what
    // stands there are the live folder's entries, read when the walk reaches it.
    if (InsertEntryOrDisplaced(entry)) return true;
    const uint32_t folder = shortEntry.FirstCluster();
    if (folder == 0 || !IsRealDirectory(shortEntry) || m_enteredHere->count(folder)) return true;
    // A folder that leads back to a directory above it would be walked for ever;
    // and no real tree is this deep.
    if (std::find(m_path.begin(), m_path.end(), folder) != m_path.end() || m_path.size() >= kMaxDepth)
        return true;
    m_enteredHere->insert(folder);
    if (!m_enterFolder(entry.name.c_str(), m_user)) return false;
    WalkDirectory(folder);
    return true;
}
