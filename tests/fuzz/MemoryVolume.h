// A volume held in memory, for the fuzz harnesses: the device reads of the NTFS
// and FAT32 volumes come from a byte vector instead of an image file or a disk.
// Reads past its end give nothing, as a device's do.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "DataChunk.h"

template <typename Volume>
class MemoryVolume : public Volume {
public:
    explicit MemoryVolume(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    bool ReadVolume(uint64_t offset, void* destination, uint32_t length, uint32_t* got) override {
        *got = 0;
        if (offset >= m_bytes.size()) return true;
        const size_t n = static_cast<size_t>(std::min<uint64_t>(length, m_bytes.size() - offset));
        std::memcpy(destination, m_bytes.data() + offset, n);
        *got = static_cast<uint32_t>(n);
        return true;
    }

private:
    std::vector<uint8_t> m_bytes;
};

// A data-chunk sink that takes at most `limit` bytes and then refuses, so that
// no damaged size can make a harness run long.
struct ChunkSink {
    uint64_t taken = 0;
    uint64_t limit = 1 << 18;
    static bool Take(const void* data, uint32_t length, void* context) {
        ChunkSink* sink = static_cast<ChunkSink*>(context);
        // Touch the bytes, so that the sanitizers see a read of each.
        volatile uint8_t sum = 0;
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        for (uint32_t i = 0; i < length; i += 97) sum = static_cast<uint8_t>(sum + bytes[i]);
        if (length) sum = static_cast<uint8_t>(sum + bytes[length - 1]);
        sink->taken += length;
        return sink->taken <= sink->limit;
    }
};

// Little-endian stores into a layout the harness builds around the input.
inline void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
inline void Put64(std::vector<uint8_t>& b, size_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
