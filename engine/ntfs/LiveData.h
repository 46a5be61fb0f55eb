// Where the volume's live files keep their data: the clusters that the
// non-resident $DATA attributes of the records in use in the table map. A
// FILE record found there lies inside a file (a disk image, a backup, a
// virtual disk kept on the volume): it is another volume's record, whose
// numbers are that volume's and whose runs name that volume's clusters.
//
// The table's own files are left out: $MFT's data are this volume's records,
// $MFTMirr's the copies of its first ones, and the other system files (the
// first 16 records) hold no file of the user's. A record is taken as the
// table's only where its header names the number its place in the map gives
// (the NTFS 3.0 layout has no number there and is taken as placed), so a run
// of the map pointed at a stored image lends that image's runs nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class CNtfsVolume;

class CLiveData {
public:
    // Reads the table through its map (as the quick scan does: pieces of
    // whole records, a record that ends in another run gathered through the
    // runs); records that cannot be read lend nothing. Where nothing maps the
    // table, its first run as far as it can be told: the records from the
    // table's first cluster (the boot sector's) on, each naming its number,
    // up to a piece that holds none.
    // `walkedTo`: the deep scan walked the volume up to that byte, handing
    // every table record it met there to AddRecord; only the table's records
    // from there on are read.
    void Build(CNtfsVolume& volume, uint64_t walkedTo = 0);
    // The same from the record-size bytes of one record of the table, read
    // where the map places record `number`: false when they are no FILE
    // record naming that number.
    bool AddRecord(const uint8_t* bytes, uint32_t size, uint64_t number, uint32_t clusterShift,
                   uint64_t totalClusters);
    // Sorts and joins the ranges once every record is added; records added
    // afterwards are not kept.
    void Seal();
    bool Sealed() const { return m_sealed; }

    // Whether byte `offset` of the volume lies in a live file's data.
    bool Holds(uint64_t offset) const;
    // Ranges kept (joined), for the cost's measure.
    size_t Ranges() const { return m_ranges.size(); }

private:
    void BuildContiguous(CNtfsVolume& volume);

    std::vector<std::pair<uint64_t, uint64_t>> m_ranges;  // [first byte, end byte)
    std::vector<uint8_t> m_record;  // AddRecord's fixed-up copy
    bool m_sealed = false;
};
