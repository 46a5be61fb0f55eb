// The FAT32 quick scan: the directory tree from the root cluster, each directory
// along its cluster chain, descending into every sub-folder that proves to be a
// real directory (deleted ones included).
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "Engine.h"
#include "FatScanner.h"

class CFatQuickScanner : public CFatScanner {
public:
    // Deeper folders are inserted but not entered.
    static constexpr size_t kMaxDepth = 256;

    explicit CFatQuickScanner(char drive) : CFatScanner(drive) { m_checkDates = false; }

    // False when the callback is null or the volume is not FAT32. Otherwise the
    // table is rebuilt and the result is true, also when the callback cut the walk short;
    // false, with the rows found so far kept and the last error ENGINE_ERR_OUT_OF_MEMORY,
    // when memory ran out.
    bool Scan(FolderEnterCallback enterFolder, void* user);
    void WalkDirectory(uint32_t firstCluster);
    // Parses one cluster of a directory; the accumulator carries a long-name run
    // over from the directory's previous cluster.
    ClusterEnd ParseDirectoryCluster(uint32_t cluster, uint32_t directoryCluster, CLfnAccumulator& accumulator);

protected:
    bool HandleEntry(const FatEntryInfo& entry, const FatDirEntry& shortEntry) override;

private:
    FolderEnterCallback m_enterFolder = nullptr;
    void* m_user = nullptr;
    // First clusters of the directories from the root down to the one being walked.
    std::vector<uint32_t> m_path;
    // Sub-folders already entered from the cluster being parsed.
    std::set<uint32_t>* m_enteredHere = nullptr;
};
