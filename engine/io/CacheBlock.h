// One block of a volume's cache: whole 512 KiB units read from the volume.
#pragma once

#include <cstdint>

#include "BufferRefList.h"

struct CCacheBlock {
    uint64_t start = 0;       // byte offset on the volume, a multiple of 512 KiB
    uint32_t length = 0;      // bytes of memory, a whole number of units
    uint32_t valid = 0;       // bytes the volume had for it; the rest is zeros
    uint8_t* memory = nullptr;  // freed by CVolumeDevice::FreeBlockMemory
    CBufferRefList buffers;   // the buffers viewing this memory
};
