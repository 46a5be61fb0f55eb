// The ids a scan has given rows so far: one id is one row, so a record that
// claims an id another row holds gets one of its own (see CNtfsScanner).
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

class CClaimedIds {
public:
    // Claims `id`: false when it was claimed before.
    bool Claim(uint64_t id);
    void Clear();

private:
    // Ids below this are bits (8 MiB at most); the few above, a set.
    static constexpr uint64_t kBitIds = uint64_t(1) << 26;
    std::vector<uint64_t> m_bits;
    std::unordered_set<uint64_t> m_others;
};
