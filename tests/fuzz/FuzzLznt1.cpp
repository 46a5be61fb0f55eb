// LZNT1: the input is one compression unit's stored bytes; the first byte
// picks the room the output has (up to the 64 KiB of a unit).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Lznt1.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t room = (static_cast<size_t>(data[0]) + 1) * 256;
    // Exactly the room, so that AddressSanitizer sees a write one past it.
    std::vector<uint8_t> out(room);
    Lznt1Decompress(data + 1, size - 1, out.data(), out.size());
    return 0;
}
