#include "Lznt1.h"

#include <cstring>

namespace {

constexpr size_t kChunkSize = 4096;
constexpr uint16_t kChunkCompressed = 0x8000;  // header bit 15
constexpr uint16_t kChunkLengthMask = 0x0FFF;  // header bits 0-11: chunk bytes - 1

// One compressed chunk into out[0, kChunkSize). Tokens come in groups of eight
// behind a flag byte: a 0 bit is a literal byte, a 1 bit a 2-byte back
// reference whose split between offset and length depends on how far into the
// chunk the output is.
bool DecompressChunk(const uint8_t* in, size_t inLength, uint8_t* out, size_t outLength) {
    size_t i = 0, o = 0;
    while (i < inLength && o < outLength) {
        const uint8_t flags = in[i++];
        for (int bit = 0; bit < 8 && i < inLength && o < outLength; ++bit) {
            if (!(flags & (1 << bit))) {
                out[o++] = in[i++];
                continue;
            }
            if (inLength - i < 2) return false;
            const uint16_t token = uint16_t(in[i] | in[i + 1] << 8);
            i += 2;
            if (o == 0) return false;  // nothing to refer back to
            uint32_t lengthBits = 12;
            for (size_t p = o - 1; p >= 0x10; p >>= 1) --lengthBits;
            const size_t offset = (token >> lengthBits) + 1;
            size_t length = (token & ((1u << lengthBits) - 1)) + 3;
            if (offset > o) return false;
            if (length > outLength - o) length = outLength - o;
            for (size_t k = 0; k < length; ++k, ++o) out[o] = out[o - offset];
        }
    }
    return true;
}

}  // namespace

bool Lznt1Decompress(const uint8_t* in, size_t inLength, uint8_t* out, size_t outLength, size_t* consumed) {
    Lznt1Stream stream;
    const bool whole = Lznt1Decompress(in, inLength, out, outLength, &stream);
    if (consumed) *consumed = stream.consumed;
    return whole;
}

bool Lznt1Decompress(const uint8_t* in, size_t inLength, uint8_t* out, size_t outLength, Lznt1Stream* stream) {
    size_t& i = stream->consumed;
    i = 0;
    stream->covered = 0;
    stream->shortRawEnd = outLength;
    for (size_t chunkStart = 0; chunkStart < outLength; chunkStart += kChunkSize) {
        if (inLength - i < 2) return true;
        const uint16_t header = uint16_t(in[i] | in[i + 1] << 8);
        if (header == 0) return true;  // end of the unit's data
        const size_t length = (header & kChunkLengthMask) + 1;
        if (length > inLength - i - 2) return false;
        const size_t room = outLength - chunkStart < kChunkSize ? outLength - chunkStart : kChunkSize;
        if (header & kChunkCompressed) {
            if (!DecompressChunk(in + i + 2, length, out + chunkStart, room)) return false;
        } else {
            std::memcpy(out + chunkStart, in + i + 2, length < room ? length : room);
            if (length < room && stream->shortRawEnd == outLength) stream->shortRawEnd = chunkStart + length;
        }
        i += 2 + length;
        stream->covered = chunkStart + room;
    }
    return true;
}
