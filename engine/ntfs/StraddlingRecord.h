// A FILE record that straddles two runs of the table (clusters smaller than a
// record): its first clusters where its first byte lies, the rest wherever
// the next run begins. Where no map says where that is, the parts are put
// together only on evidence: the record that names the next number right
// after the first part, or clusters that complete the record's update
// sequence and attribute chain right before the record that names the next
// number. Else the record ends with its first cluster.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class CNtfsVolume;

namespace ntfsbytes {

// A record's first `first` bytes followed by strides made to fail the update
// sequence, so that its readers end it where its own bytes end: `size` when
// done, 0 when its update-sequence array does not lie in those bytes.
uint32_t CutAfter(uint8_t* bytes, uint32_t first, uint32_t size);
// A FILE record whose bytes from `readable` on could not be read, cut there
// (CutAfter): true when its bytes in use all lie before `readable`, else
// (its header names bytes it cannot show) false.
bool CutUnreadable(uint8_t* bytes, uint32_t readable, uint32_t size);
// Whether a record's `size` bytes as read, once fixed up, have every stride
// sound and a chain of attributes that ends (0xFFFFFFFF) within its bytes in
// use: bytes of another record's, or of no record's, spliced after its first
// part seldom pass both.
bool WholeRecord(const uint8_t* bytes, uint32_t size);

}  // namespace ntfsbytes

// The deep scan's records whose second half no map places, kept until the
// walk has seen where every record lies.
class CSecondHalves {
public:
    // Hands a completed record on: its bytes to parse (the reader fixes them
    // up in place), the same bytes as read, its position, and where they were
    // read (its first `first` bytes at its place, the rest from byte `rest`
    // of the volume; `first` the record's size: all at its place; `rest` 0:
    // it ends with its first part).
    using Insert = std::function<void(uint8_t* record, const uint8_t* raw, uint64_t position, uint32_t first,
                                      uint64_t rest)>;

    // Where the deep scan found a record of the NTFS 3.1 layout: its number,
    // its byte offset.
    void Numbered(uint32_t number, uint64_t at) { m_numbered.emplace_back(number, at); }
    // A record at `at` that no map places whole, read as the clusters after
    // its first (`raw`, `size` bytes). True when its bytes in use end in its
    // first stride, or when the record that follows it there (`next`, its
    // header, or null when not at hand) names the next number (the table
    // goes on there); else the record is kept for Place and false.
    bool Follows(const uint8_t* raw, uint32_t size, const uint8_t* next, uint64_t at);
    // The records kept by Follows, each handed to `insert` completed: its
    // first clusters (one or more, split at any cluster boundary) as found,
    // the rest from the clusters right before a record that names the next
    // number (the table's numbering puts them there), where they begin no
    // FILE record and the spliced record passes WholeRecord; else the clusters right after its first,
    // where the record read so passes WholeRecord and none of those clusters
    // begins a FILE record; else cut after its first cluster (CutAfter).
    // Forgets them all.
    void Place(CNtfsVolume* volume, const Insert& insert);

private:
    struct UnplacedRecord {
        uint64_t at;
        std::vector<uint8_t> raw;
    };
    std::vector<std::pair<uint32_t, uint64_t>> m_numbered;
    std::vector<UnplacedRecord> m_unplaced;
};
