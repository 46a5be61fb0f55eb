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
//     but the name) shares its chain;
//   - the FAT in use: an entry that is not zero gives the cluster to a file,
//     whether or not a live entry reaches it (a write cut before its entry, a
//     file whose entry alone was marked deleted, a live file behind a
//     directory sector that cannot be read or a damaged folder entry). A
//     cluster whose entry cannot be read cannot be shown free. The one
//     exemption is a row's own unfreed chain: from its first cluster, exactly
//     as many clusters as its size takes, ended by an end mark;
//   - every row outside the live tree (deleted rows, the deep scan's orphans),
//     on the clusters read for it that the FAT leaves to it (its own chain,
//     or clusters the FAT reads 0 for): where two files' rows claim a cluster, the
//     one written later (by its creation stamp, then its write stamp) owns it
//     and the older loses it; where the stamps are alike, neither owns it.
// The bytes of a cluster a row does not own are another file's, or may be.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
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
        bool folder = false;
        // The same file: the whole entry alike but the name.
        bool operator==(const Row& o) const {
            return first == o.first && size == o.size && created == o.created && modified == o.modified &&
                   attributes == o.attributes && folder == o.folder;
        }
    };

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
    // The same in steps, for rows read one at a time (a catalogue's query),
    // so that they are held once, as claims: the live tree first, with room
    // for as many rows outside it as `outsideRows` says (more may be added),
    // then each row outside, then the weighing of their claims.
    void BeginBuild(CFat32Volume* volume, std::vector<Row> liveTree, size_t outsideRows);
    void AddOutside(const Row& row);
    void EndBuild(CFat32Volume* volume);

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
    // A row as the table keeps it, in 20 bytes: where its data start, its
    // size, its stamps and its entry's attribute byte. The stamps a scan
    // gives (whole seconds from 1980 to 2107, the creation stamp's 10-ms byte
    // added) are kept as counts from two days before 1980, one more than the
    // count (0: no stamp), which order as the FILETIMEs do; any other row's
    // stamps and attributes are kept whole in m_wide, the claim naming their
    // place. A million deleted rows cost 20 MB so, where Row would cost 32.
    struct Claim {
        uint32_t first;
        uint32_t size;
        uint32_t modified;    // seconds; in a wide claim, its place in m_wide
        uint32_t createdLow;  // 10-ms units, bits 0-31
        uint8_t createdHigh;  // 10-ms units, bits 32-39
        uint8_t attributes;
        uint8_t flags;  // kFolderClaim, kWideClaim
        uint8_t unused;
    };
    struct WideStamps {
        uint64_t created;
        uint64_t modified;
        uint32_t attributes;
    };
    static constexpr uint8_t kFolderClaim = 1;
    static constexpr uint8_t kWideClaim = 2;
    // The row as a packed claim; false where its stamps or attributes must be kept whole.
    static bool Pack(const Row& row, Claim* claim);
    // The claim of a row (its stamps whole in m_wide where they must be).
    Claim ClaimOf(const Row& row);
    // The claim's fields as Row holds them.
    uint64_t CreatedOf(const Claim& c) const;
    uint64_t ModifiedOf(const Claim& c) const;
    uint32_t AttributesOf(const Claim& c) const;
    // Written before (the creation stamp, then the write stamp; the rest
    // only to order rows alike in them), and Row's sameness (Row::operator==),
    // on claims and on a claim and a row.
    bool Before(const Claim& a, const Claim& b) const;
    bool WideBefore(const Claim& a, const Claim& b) const;
    bool Before(const Claim& a, const Row& b) const;
    bool Same(const Claim& a, const Claim& b) const;
    bool Same(const Claim& a, const Row& b) const;
    // Alike in their stamps: neither was written after the other.
    bool SameStamps(const Claim& a, const Claim& b) const;
    // The row's claim among the sorted claims; their end where none is its.
    std::vector<Claim>::const_iterator Find(const std::vector<Claim>& claims, const Row& row) const;
    // Sorts the claims in Row's order, each file once.
    void SortOnce(std::vector<Claim>* claims) const;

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

    CLiveClusterMap m_live;
    bool m_weighable = false;       // the volume gives a cluster size: rows outside are weighed
    std::vector<Claim> m_liveRows;     // sorted, each once
    std::vector<Claim> m_files;        // the files outside the live tree, sorted, each once
    std::vector<WideStamps> m_wide;    // the stamps of the claims kept wide
    // Sorted, apart: the clusters some row outside claims. Grown and read in
    // blocks, so that building it never holds it twice.
    std::deque<Stretch> m_owned;
};
