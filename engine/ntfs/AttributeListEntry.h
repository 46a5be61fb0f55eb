// One entry of an $ATTRIBUTE_LIST value: which record holds which attribute
// (or which piece of it).
#pragma once

#include <cstdint>
#include <string>

class CByteBuffer;

class CAttributeListEntry {
public:
    // Entries are at least this long: the fields before the name.
    static constexpr uint16_t kMinLength = 0x1A;

    // Reads the entry at the buffer's position and moves the position to the
    // next entry (at most to the end).
    bool Parse(CByteBuffer* buffer);

    uint32_t type = 0;
    uint16_t entryLength = 0;
    uint8_t nameLength = 0;
    uint8_t nameOffset = 0;
    uint64_t startingVcn = 0;
    uint64_t baseFileReference = 0;
    uint16_t attributeId = 0;
    std::wstring name;
};
