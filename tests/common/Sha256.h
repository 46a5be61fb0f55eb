// SHA-256, for comparing what the engine reads with the fixture manifests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class Sha256 {
public:
    Sha256();
    void Update(const void* data, size_t length);
    // Lower-case hexadecimal digest; the object is spent afterwards.
    std::string HexDigest();

private:
    void Block(const uint8_t* block);
    uint32_t m_state[8];
    uint8_t m_pending[64];
    size_t m_pendingLength = 0;
    uint64_t m_totalLength = 0;
};
