/*
 * Decodes little-endian values at a moving position and decides whether the bytes are owned or
 * viewed. Each fixed-width read asks Has whether the width fits in what remains, so a short read
 * returns 0 without moving. Attach, CopyFrom and Release keep one rule that MakePrivate and
 * CutSubBuffer build on: with a device the bytes are a registered view, without one they are owned
 * and freed with delete[].
 */
#include "ByteBuffer.h"

#include <cstring>
#include <vector>

#include "TextHelpers.h"
#include "VolumeDevice.h"

CByteBuffer::~CByteBuffer() { Release(); }

uint8_t CByteBuffer::ReadU8() {
    if (!Has(1)) return 0;
    return m_data[m_position++];
}

uint16_t CByteBuffer::ReadU16() {
    if (!Has(2)) return 0;
    const uint8_t* p = m_data + m_position;
    m_position += 2;
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t CByteBuffer::ReadU32() {
    if (!Has(4)) return 0;
    const uint8_t* p = m_data + m_position;
    m_position += 4;
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t CByteBuffer::ReadU64() {
    // Checking all eight bytes first means the two 32-bit reads both succeed; with five bytes left
    // neither runs and the position stays put.
    if (!Has(8)) return 0;
    const uint64_t low = ReadU32();
    const uint64_t high = ReadU32();
    return low | (high << 32);
}

bool CByteBuffer::ReadBytes(void* destination, uint32_t n) {
    if (!m_data || !destination) return false;
    const uint32_t remaining = m_size - m_position;
    // With 3 bytes left and n = 5, three bytes are copied and two zeroed, and the position stops
    // at the end.
    const uint32_t copied = n < remaining ? n : remaining;
    std::memcpy(destination, m_data + m_position, copied);
    if (copied < n) std::memset(static_cast<uint8_t*>(destination) + copied, 0, n - copied);
    m_position += copied;
    return true;
}

std::wstring CByteBuffer::ReadUtf16(uint16_t n) {
    constexpr uint32_t kMaxUnits = 2045;  // the text buffer holds 2046 units with its terminator
    if (n == 0) return std::wstring();
    if (!m_data) return std::wstring();
    // Only whole units that are all inside the buffer are taken.
    uint32_t units = n < kMaxUnits ? n : kMaxUnits;
    // An odd byte count drops the last byte: 7 bytes left gives 3 units even when n is larger.
    if (units > Remaining() / 2) units = Remaining() / 2;
    std::vector<uint8_t> bytes(units * 2u, 0);
    const uint32_t start = m_position;
    if (units) ReadBytes(bytes.data(), units * 2u);
    // The whole text is stepped over, even the part beyond what was taken.
    const uint32_t step = 2u * n;
    // The step is compared with what is left rather than added, so the position cannot pass
    // m_size: start 100, size 110 and n 10 give step 20 and position 110.
    m_position = step < m_size - start ? start + step : m_size;
    std::vector<uint16_t> text;
    for (uint32_t i = 0; i < units; ++i) {
        const uint16_t unit = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        if (unit == 0) break;
        text.push_back(unit);
    }
    return Utf16ToWide(text.data(), text.size());
}

std::string CByteBuffer::ReadGuidText() {
    uint16_t w[8];
    for (uint16_t& v : w) v = ReadU16();
    return FormatStringA("{%x%x-%x-%x-%x-%x%x%x}", w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}

void CByteBuffer::Attach(uint8_t* data, uint32_t size, uint64_t diskOffset, CVolumeDevice* device) {
    // Releasing first hands the previous bytes back to their device or frees them before the new
    // ones are taken; the geometry is not reset.
    Release();
    m_data = data;
    m_size = size;
    m_diskOffset = diskOffset;
    m_device = device;
    m_position = 0;
    if (m_device) m_device->AttachBuffer(this);
}

void CByteBuffer::CopyFrom(const void* source, uint32_t n, uint64_t diskOffset) {
    uint8_t* copy = nullptr;
    if (n > 0) {
        copy = new uint8_t[n];
        std::memcpy(copy, source, n);
    }
    Attach(copy, n, diskOffset, nullptr);
}

void CByteBuffer::Release() {
    if (m_device) {
        m_device->DetachBuffer(this);
        m_device = nullptr;
    } else {
        delete[] m_data;
    }
    m_data = nullptr;
    m_size = 0;
    m_position = 0;
}

void CByteBuffer::MakePrivate() {
    if (!m_device) return;
    const uint32_t position = m_position;
    // CopyFrom copies the bytes before its Attach releases the view, so reading from m_data here
    // is still valid.
    CopyFrom(m_data, m_size, m_diskOffset);
    m_position = position;
}

bool CByteBuffer::SetPosition(uint32_t position) {
    if (position > m_size) return false;
    m_position = position;
    return true;
}

bool CByteBuffer::CutSubBuffer(CByteBuffer* out, uint32_t offset, uint32_t n) const {
    // n is checked against m_size - offset rather than offset + n, which could wrap; the geometry
    // is copied because Attach and CopyFrom leave it alone.
    if (!out || out == this || offset > m_size || n > m_size - offset) return false;
    if (m_device) out->Attach(m_data + offset, n, m_diskOffset + offset, m_device);
    else out->CopyFrom(m_data + offset, n, m_diskOffset + offset);
    out->m_geometry = m_geometry;
    return true;
}
