#include "ReadAhead.h"

CReadAhead::CReadAhead(char letter, uint32_t depth) : m_depth(depth), m_handle(platform::OpenVolume(letter)) {}

CReadAhead::~CReadAhead() {
    if (m_handle) platform::CloseVolume(m_handle);
}

void CReadAhead::Start(uint64_t offset, uint32_t length) {
    if (!CanStart()) return;
    platform::AdviseVolumeRead(m_handle, offset, length);
    m_announced.push_back(offset);
}

void CReadAhead::Taken(uint64_t offset) {
    // Pieces are read in the order they were announced; a read elsewhere drops
    // what was announced (the system simply has read more than was needed).
    if (!m_announced.empty() && offset == m_announced.front()) {
        m_announced.pop_front();
        return;
    }
    m_announced.clear();
}
