#include "AttributeListEntry.h"

#include "ByteBuffer.h"

bool CAttributeListEntry::Parse(CByteBuffer* b) {
    const uint32_t start = b->Position();
    // 0x00 type, 0x04 entry length, 0x06 name length, 0x07 name offset,
    // 0x08 starting VCN, 0x10 file reference of the holding record, 0x18 id.
    type = b->ReadU32();
    entryLength = b->ReadU16();
    nameLength = b->ReadU8();
    nameOffset = b->ReadU8();
    startingVcn = b->ReadU64();
    baseFileReference = b->ReadU64();
    attributeId = b->ReadU16();
    // The name follows at 0x1A; it must lie inside the entry.
    name = nameLength && kMinLength + 2u * nameLength <= entryLength ? b->ReadUtf16(nameLength) : std::wstring();
    const uint32_t next = start + entryLength;
    b->SetPosition(next <= b->Size() && next >= start ? next : b->Size());
    return true;
}
