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
#include <deque>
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
    // A row as the table keeps it, in 28 bytes: where its data start, its
    // size, its stamps, its entry's attribute byte, its folder and name key.
    // The stamps a scan gives (whole seconds from 1980 to 2107, the creation
    // stamp's 10-ms byte added) are kept as counts from two days before 1980,
    // one more than the count (0: no stamp), which order as the FILETIMEs do
    // and give them back exactly; any other row's stamps and attributes are
    // kept whole in m_wide, the claim naming their place. A million deleted
    // rows cost 28 MB so, where Row would cost 40.
    struct Claim {
        uint32_t first;
        uint32_t size;
        uint32_t modified;    // seconds; in a wide claim, its place in m_wide
        uint32_t createdLow;  // 10-ms units, bits 0-31
        uint32_t parent;
        uint32_t name;
        uint8_t createdHigh;  // 10-ms units, bits 32-39
        uint8_t attributes;
        uint8_t flags;  // kFolderClaim, kWideClaim; among m_files, kUnorderedClaim, kWritesUntoldClaim
        uint8_t unused;
    };
    struct WideStamps {
        uint64_t created;
        uint64_t modified;
        uint32_t attributes;
    };
    static constexpr uint8_t kFolderClaim = 1;
    static constexpr uint8_t kWideClaim = 2;
    // Set as the claims outside are weighed: the creation stamp is no real
    // write time; the write stamps of the files of this creation stamp are
    // not all real write times (so they order none of them).
    static constexpr uint8_t kUnorderedClaim = 4;
    static constexpr uint8_t kWritesUntoldClaim = 8;
    // The row as a packed claim; false where its stamps or attributes must be kept whole.
    static bool Pack(const Row& row, Claim* claim);
    // The claim of a row (its stamps whole in m_wide where they must be).
    Claim ClaimOf(const Row& row);
    // The claim's fields as Row holds them.
    uint64_t CreatedOf(const Claim& c) const;
    uint64_t ModifiedOf(const Claim& c) const;
    uint32_t AttributesOf(const Claim& c) const;
    // By the entry alone (the creation stamp, then the write stamp, then the
    // rest), so that the rows of one entry are neighbours; Before then orders
    // them by folder and name. On claims and on a claim and a row.
    bool EntryBefore(const Claim& a, const Claim& b) const;
    bool WideEntryBefore(const Claim& a, const Claim& b) const;
    bool EntryBefore(const Claim& a, const Row& b) const;
    bool Before(const Claim& a, const Claim& b) const;
    // Row::SameEntry, Row::SameFile and Row::operator== on claims and on a claim and a row.
    bool SameEntry(const Claim& a, const Claim& b) const;
    bool SameEntry(const Claim& a, const Row& b) const;
    bool SameFile(const Claim& a, const Claim& b) const {
        return SameEntry(a, b) && (a.parent == b.parent || a.name == b.name);
    }
    bool SameFile(const Claim& a, const Row& b) const {
        return SameEntry(a, b) && (a.parent == b.parent || a.name == b.name);
    }
    bool Same(const Claim& a, const Claim& b) const {
        return SameEntry(a, b) && a.parent == b.parent && a.name == b.name;
    }
    // Alike in their stamps: neither was written after the other.
    bool SameStamps(const Claim& a, const Claim& b) const;
    // The stamps cannot tell which of two files (a before b among m_files)
    // was written later: one creation stamp, and one write stamp or write
    // stamps of that creation stamp that are not all real write times.
    bool SameRank(const Claim& a, const Claim& b) const;
    // The first claim of the row's file among the sorted claims (the same
    // entry, and its folder or its name); their end where none is its.
    std::vector<Claim>::const_iterator Find(const std::vector<Claim>& claims, const Row& row) const;
    // Sorts the claims in Before's order, each row once.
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
    // The clusters of `left` (LeftByFat's) the entry itself names: its first
    // cluster, or its own unfreed chain. The rest it reaches by running on.
    static uint32_t NamedByEntry(const std::vector<Run>& runs, const std::vector<Run>& left, uint32_t chainLength,
                                 bool ownChain);
    // Marks each of m_files (sorted) whose creation stamp is no real write
    // time (kUnorderedClaim), and the files of one creation stamp whose write
    // stamps are not all real write times (kWritesUntoldClaim): a later file
    // only where the stamps show it was written later.
    void MarkByStamps();
    // Who owns the clusters the files of `claiming` (by their place among
    // m_files, sorted by their stamps first) claim, of whose claims `runOn`
    // were reached by running on and `unordered` are of files the stamps
    // cannot order: a file alone owns what it claims; of two or more, the
    // latest, and only where every claim is named by its entry, the stamps
    // order them all and the one before it is not alike in its stamps
    // (neighbours among m_files); else nobody.
    uint32_t OwnerOf(const std::multiset<uint32_t>& claiming, size_t runOn, size_t unordered) const;

    uint64_t m_scanClock = 0;
    CLiveClusterMap m_live;
    bool m_weighable = false;        // the volume gives a cluster size: rows outside are weighed
    std::vector<Claim> m_liveRows;   // sorted, each once
    std::vector<Claim> m_files;      // the files outside the live tree, sorted, each once
    std::vector<WideStamps> m_wide;  // the stamps of the claims kept wide
    // Sorted, apart: the clusters some row outside claims. Grown and read in
    // blocks, so that building it never holds it twice.
    std::deque<Stretch> m_owned;
};
