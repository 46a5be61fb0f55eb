// SHA-256 (FIPS 180-4), for comparing data read from a volume with a manifest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fixtures {

class Sha256 {
public:
    Sha256();
    void Update(const void* data, size_t length);
    // Lower-case hexadecimal digest; the object is spent afterwards.
    std::string HexDigest();

private:
    void Block(const uint8_t* block);
    uint32_t m_state[8];
    uint8_t m_buffer[64];
    size_t m_used = 0;
    uint64_t m_length = 0;
};

}  // namespace fixtures
