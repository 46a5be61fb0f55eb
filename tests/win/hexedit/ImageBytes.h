// Bytes of a fixture image, read straight from its file: what the mapped volume must show.
#pragma once

#include <windows.h>

#include <stdint.h>
#include <stdio.h>

#include <vector>

#include "Fixtures.h"

inline std::vector<BYTE> ImageBytes(const char* image, uint64_t offset, uint32_t length)
{
    std::vector<BYTE> bytes(length);
    FILE* f = fopen(fixtures::Path(image).c_str(), "rb");
    if (!f) return {};
    _fseeki64(f, (long long)offset, SEEK_SET);
    bytes.resize(fread(bytes.data(), 1, length, f));
    fclose(f);
    return bytes;
}
