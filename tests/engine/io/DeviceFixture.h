// A volume device on drive M (the offsets image: every 8-byte word holds its own
// offset) that records every read it makes and can be told to fail them, all
// or those meeting given ranges.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "VolumeDevice.h"

struct Read {
    uint64_t offset;
    uint32_t length;
    bool operator==(const Read& o) const { return offset == o.offset && length == o.length; }
};

class CountingDevice : public CVolumeDevice {
public:
    bool ReadBootSector(uint64_t) override { return true; }
    bool ReadVolume(uint64_t offset, void* destination, uint32_t length, uint32_t* got) override {
        reads.push_back({offset, length});
        bool meetsBad = false;
        for (const Read& bad : badRanges)
            meetsBad = meetsBad || (offset < bad.offset + bad.length && bad.offset < offset + length);
        if (failReads || meetsBad) {
            if (got) *got = 0;
            return false;
        }
        return CVolumeDevice::ReadVolume(offset, destination, length, got);
    }
    void UseSectorSize(uint32_t bytes) { SetSectorSize(bytes); }
    std::vector<Read> reads;
    bool failReads = false;
    std::vector<Read> badRanges;  // reads that meet one of them fail, as a disk's bad sectors do
};

constexpr char kOffsetsDrive = 'M';

inline uint64_t OffsetsImageSize() {
    return std::strtoull(fixtures::ReadTable("infra/offsets.tsv").Find("image", "offsets.img", "size").c_str(),
                         nullptr, 10);
}

// The bytes the offsets image holds at [offset, offset + length).
inline std::vector<uint8_t> Expected(uint64_t offset, uint32_t length) {
    std::vector<uint8_t> bytes(length);
    for (uint32_t i = 0; i < length; ++i) {
        const uint64_t at = offset + i;
        bytes[i] = static_cast<uint8_t>((at & ~7ull) >> (8 * (at & 7)));
    }
    return bytes;
}
