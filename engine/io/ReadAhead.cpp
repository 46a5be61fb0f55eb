#include "ReadAhead.h"

#include "VolumeDevice.h"

bool CReadAhead::CanStart() const { return m_device && m_device->IsOpen() && m_announced.size() < m_depth; }

void CReadAhead::Start(uint64_t offset, uint32_t length) {
    if (!CanStart()) return;
    m_device->AdviseRead(offset, length);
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
