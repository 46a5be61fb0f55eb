// A FILE record that straddles two runs of the table (clusters smaller than a
// record): its first half where its first byte lies, its second half wherever
// the next run begins. Where no map says where that is, the halves are put
// together only on evidence: the record that names the next number right
// after the first half, or a second half that completes the record's update
// sequence and attribute chain right before the record that names the next
// number. Else the record ends with its first half.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class CNtfsVolume;

// A record's first `first` bytes followed by strides made to fail the update
// sequence, so that its readers end it where its own bytes end: `size` when
// done, 0 when its update-sequence array does not lie in those bytes.
uint32_t CutAfter(uint8_t* bytes, uint32_t first, uint32_t size);
// Whether a record's `size` bytes as read, once fixed up, have every stride
// sound and a chain of attributes that ends (0xFFFFFFFF) within its bytes in
// use: bytes of another record's, or of no record's, spliced after its first
// part seldom pass both.
bool WholeRecord(const uint8_t* bytes, uint32_t size);

// The deep scan's records whose second half no map places, kept until the
// walk has seen where every record lies.
class CSecondHalves {
public:
    // Hands a completed record on: its bytes to parse (the reader fixes them
    // up in place), the same bytes as read, its position.
    using Insert = std::function<void(uint8_t* record, const uint8_t* raw, uint64_t position)>;

    // Where the deep scan found a record of the NTFS 3.1 layout: its number,
    // its byte offset.
    void Numbered(uint32_t number, uint64_t at) { m_numbered.emplace_back(number, at); }
    // A record at `at` that no map places whole, read as the clusters after
    // its first (`raw`, `size` bytes), whose bytes in use reach its second
    // half. True when the record that follows it there (`next`, its header,
    // or null when not at hand) names the next number (the table goes on
    // there), else the record is kept for Place and false.
    bool Follows(const uint8_t* raw, uint32_t size, const uint8_t* next, uint64_t at);
    // The records kept by Follows, each handed to `insert` with the second
    // half that the table's numbering puts after its first (the sector
    // before the record that names the next number), or the sector after it,
    // whichever ends with its update-sequence number and completes its
    // attributes; else cut at its first half. Forgets them all.
    void Place(CNtfsVolume* volume, const Insert& insert);

private:
    struct UnplacedRecord {
        uint64_t at;
        std::vector<uint8_t> raw;
    };
    std::vector<std::pair<uint32_t, uint64_t>> m_numbered;
    std::vector<UnplacedRecord> m_unplaced;
};
