// Who owns each cluster a FAT32 volume's rows read: every claim on a cluster
// weighed in one place, so that a file is told sound only where the bytes it
// is given are shown to be its own.
//
// The claims, strongest first:
//   - the chains of the live tree (the entries reached from the root through
//     live folders): a cluster one of them holds is that file's. A file of the
//     live tree loses a cluster only where a second live chain holds it too.
//     A row outside the live tree that is the same file as an entry of it (the
//     old short entry a rename leaves, a folder's copy: the whole entry alike
//     but the name, and a folder or a name in common, as a rename keeps one of
//     them) shares its chain;
//   - the FAT in use: an entry that is not zero gives the cluster to a file,
//     whether or not a live entry reaches it (a write cut before its entry, a
//     file whose entry alone was marked deleted, a live file behind a
//     directory sector that cannot be read or a damaged folder entry). A
//     cluster whose entry cannot be read cannot be shown free. The one
//     exemption is a row's own unfreed chain: from its first cluster, exactly
//     as many clusters as its size takes, ended by an end mark;
//   - every row outside the live tree (deleted rows, the deep scan's orphans),
//     on the clusters read for it that the FAT leaves to it (its own chain,
//     or clusters the FAT reads 0 for). Its entry names its first cluster and
//     its own unfreed chain; the clusters a read runs on to along the disk past
//     them are a guess. Where two files' rows claim a cluster:
//       - if either reaches it by running on, neither owns it: the volume
//         cannot tell a later file that overwrote an older one from a later
//         file written in pieces around it;
//       - else the one written later (by its creation stamp, then its write
//         stamp) owns it and the older loses it; where the stamps cannot order
//         them (alike, or either no real write time: empty, a clock's reset
//         default, later than the scan), neither owns it.
// The bytes of a cluster a row does not own are another file's, or may be.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "LiveClusterMap.h"

class CFat32Volume;
class CClusterChain;

class CClusterOwners {
public:
    // A catalogue row as the rule sees it: where its data start, how much of
    // it there is, and the stamps that tell one file from another.
    struct Row {
        uint32_t first = 0;
        uint32_t size = 0;
        uint64_t created = 0;   // FILETIME of the creation stamp, its 10-ms byte included
        uint64_t modified = 0;  // FILETIME of the write stamp
        uint32_t attributes = 0;
        uint32_t parent = 0;  // the cluster that identifies the folder listing it
        uint32_t name = 0;    // NameKey of its name
        bool folder = false;
        // The whole entry alike but the name and the folder.
        bool SameEntry(const Row& o) const {
            return first == o.first && size == o.size && created == o.created && modified == o.modified &&
                   attributes == o.attributes && folder == o.folder;
        }
        // The same file: the same entry, and the same folder or the same name
        // (a rename keeps one of them; a file written over another with the
        // same size and stamps elsewhere under another name is another file).
        bool SameFile(const Row& o) const { return SameEntry(o) && (parent == o.parent || name == o.name); }
        bool operator==(const Row& o) const { return SameEntry(o) && parent == o.parent && name == o.name; }
        // By the entry (SameEntry rows are neighbours), then folder and name.
        bool operator<(const Row& o) const;
    };

    // The key a row's name is compared by: case aside, and from its second
    // character (a deleted short entry has lost its first).
    static uint32_t NameKey(const wchar_t* name, size_t length);

    // Whether a stamp (FILETIME, UTC) can be a real write time at a scan
    // taken at `scanClock`: not empty, not a clock's reset default (the DOS
    // epoch, and the first of January a clock starts again from), not later
    // than the scan.
    static bool IsRealStamp(uint64_t stamp, uint64_t scanClock);
    // The clock the stamps are weighed against (FILETIME, UTC); the last
    // scan's start where none is set.
    void SetScanClock(uint64_t clock) { m_scanClock = clock; }

    // What Weigh answers for a row.
    struct Weighed {
        bool live = false;  // read as a live file (its chain must be whole)
        bool own = true;    // every cluster read for it is its own
    };

    // The live tree's entries (walked through the FAT in use) and the rows
    // outside it, whose claims are weighed against each other. Rows of one
    // file listed twice count once; a row outside that is the same file as a
    // live entry claims nothing of its own. Every walk is bounded as
    // CClusterChain::Next bounds it.
    void Build(CFat32Volume* volume, std::vector<Row> liveTree, const std::vector<Row>& outside);

    // For a row to be read: whether it is read as a live file (listed live,
    // and either of the live tree or with a first cluster the FAT gives to a
    // file: a row a format or a deletion left where no live folder leads is
    // read as a deleted file is), and whether every cluster read for it (the
    // clusters CClusterChain::ReadFileData reads: along the chain, then on
    // along the disk) is its own by the rule above. The FAT is read through
    // `chain` (set to read alone or not by its owner), whose window the
    // reading of the file's data that follows takes up where it holds the
    // file's first cluster.
    Weighed Weigh(CFat32Volume* volume, const Row& row, bool listedLive, CClusterChain& chain) const;
    Weighed Weigh(CFat32Volume* volume, const Row& row, bool listedLive) const;

    const CLiveClusterMap& LiveChains() const { return m_live; }
    // The memory the claims take.
    size_t Bytes() const;

private:
    // A run of clusters a file claims.
    struct Run {
        uint32_t first;
        uint32_t count;
    };
    // A stretch of clusters and the one file that owns it (kNobody where two
    // files' stamps are alike).
    struct Stretch {
        uint32_t first;
        uint32_t end;
        uint32_t owner;
    };
    static constexpr uint32_t kNobody = UINT32_MAX;

    // The clusters ReadFileData reads for a file of `count` clusters from
    // `first`, as runs; *chainLength gets how many of them the chain in the
    // FAT leads to (the first counted once its entry is not zero: 0 where it
    // is free or cannot be read), *ownChain whether that chain is the file's
    // own unfreed one (exactly `count` long, ended by an end mark),
    // *firstFree whether the FAT reads 0 for the first cluster.
    static std::vector<Run> Walk(CClusterChain& chain, CFat32Volume* volume, uint32_t first, uint32_t count,
                                 uint32_t* chainLength, bool* ownChain, bool* firstFree);
    // The clusters of `runs` (a walk's) the FAT in use leaves to the file:
    // along its chain only where the chain is its own, past it only where the
    // FAT reads 0 (not where it cannot be read). *count gets how many.
    static std::vector<Run> LeftByFat(CClusterChain& chain, const std::vector<Run>& runs, uint32_t chainLength,
                                      bool ownChain, uint64_t* count);
    bool IsLiveEntry(const Row& row) const;
    // The index of the row's file among m_files; kNobody where it claims nothing.
    uint32_t FileOf(const Row& row) const;
    // Whether the file owns every cluster of the run by the rows' claims.
    bool OwnsByClaims(uint32_t file, const Run& run) const;
    // The clusters of `left` (LeftByFat's) the entry itself names: its first
    // cluster, or its own unfreed chain. The rest it reaches by running on.
    static uint32_t NamedByEntry(const std::vector<Run>& runs, const std::vector<Run>& left, uint32_t chainLength,
                                 bool ownChain);
    // The rank of each of m_files (sorted) by when it was written: a later
    // rank only where the stamps show it was written later; *unordered gets
    // the files whose creation stamp is no real write time.
    std::vector<uint32_t> RanksByStamps(std::vector<bool>* unordered) const;
    // Who owns the clusters the files of `claiming` (rank, file) claim, of
    // whose claims `runOn` were reached by running on and `unordered` are of
    // files the stamps cannot order: a file alone owns what it claims; of two
    // or more, the latest by rank, and only where every claim is named by its
    // entry and the stamps order them all; else nobody.
    static uint32_t OwnerOf(const std::multiset<std::pair<uint32_t, uint32_t>>& claiming, size_t runOn,
                            size_t unordered);

    uint64_t m_scanClock = 0;
    CLiveClusterMap m_live;
    std::vector<Row> m_liveRows;   // sorted, each once
    std::vector<Row> m_files;      // the files outside the live tree, sorted, each once
    std::vector<Stretch> m_owned;  // sorted, apart: the clusters some row outside claims
};
