/*
 * Adds a bounds-checked uint32 read to the FAT32 buffer.
 */
#include "FatBuffer.h"

CFatBuffer::~CFatBuffer() { Release(); }

bool CFatBuffer::ReadU32At(uint32_t offset, uint32_t* value) {
    // Subtracting only after offset <= Size() cannot underflow.
    if (!value || offset > Size() || 4 > Size() - offset) return false;
    SetPosition(offset);
    *value = ReadU32();
    return true;
}
