// One block of a volume's cache: whole 512 KiB units read from the volume.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "BufferRefList.h"

// Byte ranges [first, second) inside a block or a mapped range.
using ByteRanges = std::vector<std::pair<uint32_t, uint32_t>>;

inline bool RangeMeets(const std::pair<uint32_t, uint32_t>& r, uint32_t at, uint32_t length) {
    return r.second > at && r.first < uint64_t(at) + length;
}

// Whether any of the ranges meets [at, at + length).
inline bool RangesMeet(const ByteRanges& ranges, uint32_t at, uint32_t length) {
    for (const auto& r : ranges)
        if (RangeMeets(r, at, length)) return true;
    return false;
}

// The ranges that meet [at, at + length), cut to it and made relative to `at`.
inline void RangesWithin(const ByteRanges& ranges, uint32_t at, uint32_t length, ByteRanges* out) {
    for (const auto& r : ranges) {
        if (!RangeMeets(r, at, length)) continue;
        const uint32_t from = r.first > at ? r.first - at : 0;
        const uint32_t to = r.second - at < length ? r.second - at : length;
        out->emplace_back(from, to);
    }
}

// How many bytes of [0, end) the ranges cover (they do not overlap).
inline uint64_t RangeBytesBefore(const ByteRanges& ranges, uint32_t end) {
    uint64_t bytes = 0;
    for (const auto& r : ranges)
        if (r.first < end) bytes += (r.second < end ? r.second : end) - r.first;
    return bytes;
}

struct CCacheBlock {
    uint64_t start = 0;       // byte offset on the volume, a multiple of 512 KiB
    uint32_t length = 0;      // bytes of memory, a whole number of units
    uint32_t valid = 0;       // bytes the volume had for it; the rest is zeros
    uint8_t* memory = nullptr;  // freed by CVolumeDevice::FreeBlockMemory
    CBufferRefList buffers;   // the buffers viewing this memory
    // Sectors the volume failed to give, in order: zeros in memory, never data.
    // Empty unless the block's read failed and it was read sector by sector.
    ByteRanges lost;

    // The lost ranges that meet [at, at + length) of the block, relative to `at`.
    void LostWithin(uint32_t at, uint32_t length, ByteRanges* out) const { RangesWithin(lost, at, length, out); }
    bool Loses(uint32_t at, uint32_t length) const { return RangesMeet(lost, at, length); }
};
