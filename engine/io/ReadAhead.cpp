#include "ReadAhead.h"

#include "VolumeDevice.h"

bool CReadAhead::CanStart() const { return m_device && m_device->IsOpen() && m_announced.size() < m_depth; }

void CReadAhead::Start(uint64_t offset, uint32_t length) {
    if (!CanStart()) return;
    if (m_runPieces > 0 && offset != m_runOffset + m_runLength) Flush();
    if (m_runPieces == 0) m_runOffset = offset;
    m_runLength += length;
    ++m_runPieces;
    m_announced.push_back(offset);
    if (m_runPieces >= (m_depth > 1 ? m_depth / 2 : 1)) Flush();
}

void CReadAhead::Flush() {
    if (m_runPieces > 0 && m_device && m_device->IsOpen()) m_device->AdviseRead(m_runOffset, m_runLength);
    ForgetRun();
}

void CReadAhead::ForgetRun() {
    m_runOffset = 0;
    m_runLength = 0;
    m_runPieces = 0;
}

void CReadAhead::Taken(uint64_t offset) {
    // Pieces are read in the order they were announced; a read elsewhere drops
    // what was announced (the system simply has read more than was needed).
    if (!m_announced.empty() && offset == m_announced.front()) {
        m_announced.pop_front();
        // A piece wanted now that the system was not told of yet: the run is
        // given as it stands.
        if (m_runPieces > 0 && offset >= m_runOffset && offset - m_runOffset < m_runLength) Flush();
        return;
    }
    m_announced.clear();
    ForgetRun();
}
