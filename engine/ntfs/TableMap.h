// The master file table's map and its proof. The map is the runs of the
// table's $DATA (or of the mirror's), each a range of the value's bytes on the
// volume; the proof weighs each run by the records it places (a record names
// its own number in its header), moves a run that reads records a few places
// off back to where they are, and compares two maps (record 0's and the
// mirror's copy's) by the records where they part. One record's number never
// outweighs the records around it.
#pragma once

#include <cstdint>
#include <vector>

#include "NtfsBootSector.h"

class CNtfsAttribute;
class CVolumeDevice;

// One run of the table's (or the mirror's) bytes: `bytes` bytes from byte
// `streamByte` of its value lie at byte `volumeByte` of the volume, unless the
// run is a hole or lies outside the volume (not readable).
struct TableRun {
    uint64_t streamByte;
    uint64_t bytes;
    uint64_t volumeByte;
    bool readable;
    // The records of the run name other numbers and no place near makes
    // them right (CTableMapProof::Prove): its records are read one by one
    // (each checked by its own number), never gathered across it.
    bool contradicted = false;
    // Its records bear it out (Prove): a record there that names another
    // number has a damaged header, not another record's place.
    bool proven = false;
    // Prove's note of the bytes a move brought in at its head or tail, which
    // it then splits off as runs of their own, not proven.
    uint64_t unprovenHead = 0;
    uint64_t unprovenTail = 0;
};
using TableRuns = std::vector<TableRun>;

constexpr uint64_t kNoTablePlace = ~uint64_t(0);

// The runs of a non-resident attribute's value, their bytes counted from its
// starting VCN, in order; they end where a run's bytes no longer count in 64
// bits.
TableRuns TableRunsOf(CNtfsAttribute* attribute, const CNtfsBootSector& g);
// Where `runs` place record `number`'s first byte on the volume;
// kNoTablePlace where they place none that can be read (a hole, a run outside
// the volume or one its records contradict).
uint64_t TablePlaceOf(const TableRuns& runs, uint64_t number, const CNtfsBootSector& g);
// Records that the readable runs no records contradict map.
uint64_t TableReach(const TableRuns& runs, const CNtfsBootSector& g);
// Whether two maps give the same runs: alike in place, length, readability
// and contradiction.
bool SameRuns(const TableRuns& a, const TableRuns& b);
// Records that the runs their records bear out (TableRun::proven) map.
uint64_t ProvenReach(const TableRuns& runs, const CNtfsBootSector& g);

// The checks, reading record headers from the volume.
class CTableMapProof {
public:
    CTableMapProof(CVolumeDevice& volume, const CNtfsBootSector& g) : m_volume(volume), m_g(g) {}

    // The number the record whose first byte lies at byte `at` of the volume
    // names in its header: false when it names none (not read, no FILE
    // record, the NTFS 3.0 layout).
    bool NumberAt(uint64_t at, uint32_t* number);
    // Whether `named`, read in the header of a record at byte `at`, is no
    // evidence of where `runs` put records: a number past the table
    // (`records`, when known), or one whose own place in `runs` lies
    // elsewhere and holds record `named` (one record, two numbers: the one at
    // `at` has a damaged field): a record that names it, or, where a run its
    // records bear out (TableRun::proven) places it whole, a reserved record
    // no file uses (a FILE record naming 0 away from the table's first).
    bool NamesElsewhere(const TableRuns& runs, uint64_t records, uint32_t named, uint64_t at);
    // Checks each run of `runs` (a map of a table of `records` records, 0
    // when unknown) by the first record that begins in it: a record that
    // names its number proves the run. One that names another weighs no more
    // than the other records of the run: a few more are read, and when more
    // of them name their numbers than name others, the run is proven (the
    // one number is a damaged field). A number that NamesElsewhere tells
    // nothing. Where the others outweigh, a record that names number m
    // instead of n shows the run read m - n records off, and the run moves
    // back by that many records when the record read there names n; else the
    // run is contradicted. A run whose first record is no FILE record (never
    // used) or has no number (NTFS 3.0 layout), or whose records name only
    // numbers that tell nothing, stays as it is.
    void Prove(TableRuns* runs, uint64_t records);
    // The runs of a table's $DATA (`data`), proven.
    TableRuns ProvenRunsOf(CNtfsAttribute* data);
    // How far the records bear out `runs` rather than `other`, over the
    // records whose place the two give differently (at most a few of them):
    // for each, +1 where the record read where `runs` put record n names n,
    // -1 where it names another number; and where it holds no FILE record
    // (or `runs` place none there) -1 when the record where `other` puts n
    // names n: a map that puts table records on clusters of no record is
    // wrong there. A slot without a FILE record in both, or a record in the
    // NTFS 3.0 layout, tells nothing.
    int Bearing(const TableRuns& runs, const TableRuns& other);
    // Whether the mirror's copy's $DATA runs (`copy`), once proven and moved,
    // are borne out by the records better than record 0's (`own`) are (see
    // Bearing) and reach as many records; false when both give the same
    // places. Alike once proven, the copy whose runs stand as written (the
    // table's row and data are read through them).
    bool ProvesBetter(CNtfsAttribute* copy, CNtfsAttribute* own);

private:
    CVolumeDevice& m_volume;
    const CNtfsBootSector& m_g;
};
