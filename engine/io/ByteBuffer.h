// A little-endian reader over a run of bytes with a read position. A read that
// would pass the end yields 0 and leaves the position where it was, so a
// truncated structure decodes as zeros.
//
// The bytes are either the buffer's own or a view of a volume's cache block; a
// viewing buffer is registered with its block and takes a private copy before
// the cache drops that block.
#pragma once

#include <cstdint>
#include <string>

class CVolumeDevice;
class CVolumeGeometry;

class CByteBuffer {
public:
    CByteBuffer() = default;
    CByteBuffer(const CByteBuffer&) = delete;
    CByteBuffer& operator=(const CByteBuffer&) = delete;
    virtual ~CByteBuffer();

    uint8_t ReadU8();
    uint16_t ReadU16();
    uint32_t ReadU32();
    uint64_t ReadU64();
    // Copies n bytes from the position: what remains is copied, the rest of the
    // destination's n bytes is zero-filled; the position moves at most to the end.
    // False when there are no bytes or no destination.
    bool ReadBytes(void* destination, uint32_t n);
    // n UTF-16 units, up to the first zero unit; at most 2045 units are taken.
    // The position moves 2n bytes on, at most to the end.
    std::wstring ReadUtf16(uint16_t n);
    // Sixteen bytes as eight 16-bit values in "{%x%x-%x-%x-%x-%x%x%x}".
    std::string ReadGuidText();

    // Takes the bytes; with a device the bytes are a view of its cache and the
    // buffer registers with the block holding them, else the buffer owns them
    // (they must come from new uint8_t[]).
    void Attach(uint8_t* data, uint32_t size, uint64_t diskOffset, CVolumeDevice* device);
    void CopyFrom(const void* source, uint32_t n, uint64_t diskOffset);
    void Release();
    // A viewing buffer takes a private copy of its bytes, keeping its position.
    void MakePrivate();

    const uint8_t* Data() const { return m_data; }
    uint32_t Size() const { return m_size; }
    uint32_t Position() const { return m_position; }
    // Moves the read position; false (and no move) beyond the end.
    bool SetPosition(uint32_t position);
    uint32_t Remaining() const { return m_size - m_position; }
    uint64_t DiskOffset() const { return m_diskOffset; }
    CVolumeDevice* Device() const { return m_device; }
    bool IsView() const { return m_device != nullptr; }
    const CVolumeGeometry* Geometry() const { return m_geometry; }
    void SetGeometry(const CVolumeGeometry* geometry) { m_geometry = geometry; }

protected:
    // Cuts [offset, offset + n) into out: a view of the same block when this
    // buffer is a view, a private copy otherwise. False when out is null or the
    // range is not inside the bytes.
    bool CutSubBuffer(CByteBuffer* out, uint32_t offset, uint32_t n) const;

private:
    bool Has(uint32_t width) const { return width <= m_size - m_position; }

    uint8_t* m_data = nullptr;
    uint32_t m_size = 0;
    uint32_t m_position = 0;
    uint64_t m_diskOffset = 0;
    CVolumeDevice* m_device = nullptr;
    const CVolumeGeometry* m_geometry = nullptr;
};
