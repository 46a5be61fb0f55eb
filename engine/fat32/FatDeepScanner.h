// The FAT32 deep scan: every cluster of the volume read as if it were a directory
// cluster, keeping the entries that look genuine. It finds entries of folders the
// tree no longer reaches.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <memory>
#include <vector>

#include "Engine.h"
#include "FatScanner.h"

// False for a name holding a control character up to 0x1E or one of " * / : < > ? \ |.
bool IsValidEntryName(const FatEntryInfo* entry);

class CFatDeepScanner : public CFatScanner {
public:
    static constexpr uint32_t kScale = 1000;

    explicit CFatDeepScanner(char drive) : CFatScanner(drive) {}

    // Reads clusters [firstCluster, endCluster) (an end of 0: the volume's cluster
    // count). False, calling nothing, when a callback is null, the volume is not
    // FAT32 or the range is empty. Otherwise start(total, 0, 1000), step(n, 0)
    // before the n-th cluster whenever n is a multiple of max(1, total / 1000)
    // (false stops), the rows committed and cleaned up, done, and true; false
    // instead (after done, with the rows found so far kept and the last error
    // ENGINE_ERR_OUT_OF_MEMORY) when memory ran out.
    bool Scan(ScanStartCallback start, ScanStepCallback step, NotifyCallback done, void* user,
              uint32_t firstCluster, uint32_t endCluster);
    // Parses one cluster. Its entries' parent id is the directory whose chain
    // leads to it from the directory's first cluster read earlier in the scan
    // (the root's chain from the root cluster); for any other cluster, the
    // cluster itself, until a directory whose first cluster comes later claims
    // it (see MoveLateClaims).
    void ParseCluster(uint32_t cluster);

protected:
    bool HandleEntry(const FatEntryInfo& entry, const FatDirEntry& shortEntry) override;

private:
    // The cluster the FAT links `cluster` to, or 0.
    uint32_t LinkedCluster(uint32_t cluster);
    // Whether the cluster's bytes are the first cluster of a directory: the
    // root cluster, or a cluster that begins with a "." entry naming the cluster
    // itself followed by "..".
    bool IsDirectoryStart(uint32_t cluster, const uint8_t* bytes, uint32_t size) const;
    // Whether the cluster is the first cluster a live folder's entry read
    // earlier names, and its "." entries cannot be read (bytes null: nothing
    // of it could): it begins that folder all the same, whose later clusters
    // the FAT still leads to.
    bool StartsNamedFolderUnread(uint32_t cluster, const uint8_t* bytes);
    // Gives the other clusters of the directory chain from `first` the directory
    // as their entries' parent, where no other directory claimed them first:
    // those not read yet through m_chainOwners, those read already (a
    // fragmented directory that grew into a lower, freed cluster) through
    // m_lateClaims.
    void ClaimChain(uint32_t first);
    // Moves the rows of the late-claimed clusters under their directories.
    void MoveLateClaims();
    // Gives the first entry of each cluster in m_lateNames the whole long name
    // its run carried from the cluster before it in the chain (after the moves).
    void CompleteLateNames();
    // The first entry ParseEntries builds from the bytes after the run of
    // `carried`; false when it builds none.
    bool FirstEntry(const uint8_t* bytes, uint32_t size, const std::vector<FatDirEntry>& carried,
                    uint32_t parentId, FatEntryInfo* entry);
    // The parent id the cluster's entries have after the moves.
    uint32_t ParentAfterMoves(uint32_t cluster) const;
    // The cluster's entry of m_ownedClusters, or null.
    const std::pair<uint32_t, uint32_t>* FindOwned(uint32_t cluster) const;
    // The bytes of a cluster (*size of them), from a window of consecutive
    // clusters read at once: the scan reads every cluster once, in order, so it
    // reads the volume in large pieces past the cache. A cluster the window
    // cannot hold (its window's read failed or came short) is read alone into
    // `fallback`. Null (size 0) when the cluster cannot be read.
    const uint8_t* ClusterBytes(uint32_t cluster, CFatBuffer* fallback, uint32_t* size);
    void ResetWindow();
    // The window of `count` clusters from `cluster`: its offset and length, with
    // count halved until the window lies whole inside the volume. False when
    // `cluster` itself does not.
    bool WindowAt(uint32_t cluster, uint64_t* offset, uint32_t* count) const;
    // Reads the window at `offset` into m_window, from the read-ahead when it
    // holds it; then asks the read-ahead for the window after it.
    bool ReadWindow(uint32_t cluster, uint64_t offset, uint32_t count, uint32_t* got);

    // Small enough that a window is still in the processor's nearer caches
    // when its slots are looked at right after its read (1 MiB windows were
    // looked at measurably slower).
    static constexpr uint32_t kWindowBytes = 0x40000;  // 256 KiB
    std::vector<uint8_t> m_window;
    class CReadAhead* m_readAhead = nullptr;  // during Scan
    static constexpr uint32_t kReadAheadWindows = 32;  // 8 MiB
    uint32_t m_requestCluster = 0;  // the first cluster of the next window to ask for (0: none)
    uint32_t m_windowFirst = 0;
    uint32_t m_windowCount = 0;
    // Clusters whose window read failed: read one by one.
    uint32_t m_singleFirst = 0;
    uint32_t m_singleCount = 0;

    // Long-name entries left at the end of a cluster, waiting for the cluster the
    // FAT links it to (a later one, not yet read), where their short entry stands.
    std::map<uint32_t, std::vector<FatDirEntry>> m_pendingNames;
    // Clusters not yet read that a directory's chain leads to: the directory's
    // first cluster, the parent id of their entries. A chain that runs back to
    // a cluster already read goes to m_lateClaims instead.
    std::map<uint32_t, uint32_t> m_chainOwners;
    // Clusters already read that a later directory's chain leads to: the
    // directory's first cluster. Their entries went in with the cluster as
    // their parent id, and are moved under the directory after the walk.
    std::map<uint32_t, uint32_t> m_lateClaims;
    // The clusters read so far whose entries went in with a parent id other
    // than the cluster (a chain had claimed them), with that parent id, and the
    // directories' first clusters, with themselves: a late claim leaves them
    // where they are. Ascending, as read.
    std::vector<std::pair<uint32_t, uint32_t>> m_ownedClusters;
    // Long-name entries left at the end of a directory's cluster whose FAT link
    // leads back to a cluster already read: that cluster, and the entries. Its first entry
    // went in with the name its own part of the run gave.
    std::vector<std::pair<uint32_t, std::vector<FatDirEntry>>> m_lateNames;
    // The first clusters the live folders' entries read so far name.
    std::set<uint32_t> m_namedFolderStarts;
    // While FirstEntry parses: where HandleEntry puts the first entry built.
    FatEntryInfo* m_capture = nullptr;
    uint32_t m_firstRead = 0;  // the first cluster of this scan's range
};
