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
