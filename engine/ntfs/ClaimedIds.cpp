/*
 * Claim records each id once, as a bit below kBitIds or in a set above it; Clear forgets all.
 */
#include "ClaimedIds.h"

#include <cstddef>

bool CClaimedIds::Claim(uint64_t id) {
    if (id >= kBitIds) return m_others.insert(id).second;
    const size_t word = size_t(id >> 6);
    // Grows by half again, e.g. word 100 gives 151 words.
    if (word >= m_bits.size()) m_bits.resize(word + 1 + (word >> 1), 0);
    const uint64_t bit = uint64_t(1) << (id & 63);
    if (m_bits[word] & bit) return false;
    m_bits[word] |= bit;
    return true;
}

void CClaimedIds::Clear() {
    m_bits.clear();
    m_others.clear();
}
