// The byte buffer of the FAT32 reader.
#pragma once

#include "ByteBuffer.h"

class CFatBuffer : public CByteBuffer {
public:
    ~CFatBuffer() override;
    // See CNtfsBuffer::SubBuffer.
    bool SubBuffer(CFatBuffer* out, uint32_t offset, uint32_t n) const { return CutSubBuffer(out, offset, n); }
    // The uint32 at offset; the position then stands after it. False, position
    // unchanged, when the four bytes are not all inside.
    bool ReadU32At(uint32_t offset, uint32_t* value);
};
