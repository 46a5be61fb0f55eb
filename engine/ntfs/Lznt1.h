// LZNT1, the compression of NTFS compressed attributes.
#pragma once

#include <cstddef>
#include <cstdint>

// Decompresses one compression unit's compressed bytes into `out` (outLength
// bytes, which the caller zero-fills: chunks that are missing or decompress
// short leave zeros). Chunks are 4096 bytes uncompressed, each behind a 2-byte
// header. False for a malformed stream (a back reference before the start of
// its chunk, a chunk running past the input); what was decoded stays in out.
// *consumed (when given) gets the input bytes the chunks took, up to where the
// stream ended (an end mark, the input's end, the unit filled, or a
// malformed chunk).
bool Lznt1Decompress(const uint8_t* in, size_t inLength, uint8_t* out, size_t outLength,
                     size_t* consumed = nullptr);

// What a unit's stream held, for telling a writer's habits from damage.
struct Lznt1Stream {
    size_t consumed = 0;  // input bytes the chunks took, as above
    size_t covered = 0;   // output bytes the chunks stand for: 4096 a chunk, to outLength
    // The end (in the output) of the first chunk stored uncompressed with fewer
    // than 4096 bytes, outLength when there is none: a writer stores a chunk
    // uncompressed whole, so the bytes after it up to the chunk's end are lost.
    size_t shortRawEnd = 0;
};
bool Lznt1Decompress(const uint8_t* in, size_t inLength, uint8_t* out, size_t outLength, Lznt1Stream* stream);
