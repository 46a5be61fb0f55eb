/*
 * Decodes the value of a resident NTFS attribute into typed fields. CreateAttributeContent picks
 * the class for a type code, and its Parse reads from a buffer that starts at the value. The raw
 * kinds and the attribute list keep only a view of the bytes. GetAttributeTypeName builds a
 * short-lived object only to ask its name.
 */
#include "AttributeContent.h"

#include <algorithm>
#include <memory>

namespace {

// A view of the bytes from the buffer's position to its end.
bool CutRest(CByteBuffer* buffer, CNtfsBuffer* view) {
    // Contents are parsed from the NTFS reader's buffers only.
    const CNtfsBuffer* source = static_cast<const CNtfsBuffer*>(buffer);
    return source->SubBuffer(view, buffer->Position(), buffer->Remaining());
}

}  // namespace

bool CAttributeContent::Parse(CByteBuffer*) { return true; }

bool CRawAttributeContent::Parse(CByteBuffer* buffer) {
    const CNtfsBuffer* source = static_cast<const CNtfsBuffer*>(buffer);
    // The view spans the whole buffer from offset 0, not from the position, so a raw value keeps
    // every byte the buffer holds.
    source->SubBuffer(&view, 0, buffer->Size());
    return true;
}

bool CAttributeListContent::Parse(CByteBuffer* buffer) { return CutRest(buffer, &view); }

bool CStandardInformationContent::Parse(CByteBuffer* b) {
    // 48 bytes in the first NTFS versions, 72 since NTFS 3.0.
    if (b->Remaining() < 48) return false;
    created = b->ReadU64();
    modified = b->ReadU64();
    mftChanged = b->ReadU64();
    accessed = b->ReadU64();
    fileAttributes = b->ReadU32();
    maximumVersions = b->ReadU32();
    versionNumber = b->ReadU32();
    classId = b->ReadU32();
    // These 24 bytes exist only in the 72-byte form (48 + 24). A 48-byte value leaves these four
    // fields at 0.
    if (b->Remaining() >= 24) {
        ownerId = b->ReadU32();
        securityId = b->ReadU32();
        quotaCharged = b->ReadU64();
        updateSequenceNumber = b->ReadU64();
    }
    return true;
}

bool CFileNameContent::Parse(CByteBuffer* b) {
    parentReference = b->ReadU64();
    created = b->ReadU64();
    modified = b->ReadU64();
    mftChanged = b->ReadU64();
    accessed = b->ReadU64();
    allocatedSize = b->ReadU64();
    realSize = b->ReadU64();
    flags = b->ReadU32();
    reparseValue = b->ReadU32();
    const uint8_t length = b->ReadU8();
    nameSpace = b->ReadU8();
    const std::wstring text = b->ReadUtf16(length);
    // The length is one byte, so at most 255 units; capping at 255 keeps the terminator inside the
    // 256-unit array, e.g. 255 units puts the 0 at name[255].
    const size_t n = std::min<size_t>(text.size(), 255);
    std::copy(text.begin(), text.begin() + n, name);
    name[n] = 0;
    return true;
}

bool CObjectIdContent::Parse(CByteBuffer* b) {
    objectId = b->ReadGuidText();
    return true;
}

bool CVolumeNameContent::Parse(CByteBuffer* b) {
    // ReadUtf16 takes at most 2045 units.
    volumeName = b->ReadUtf16(static_cast<uint16_t>(std::min<uint32_t>(b->Size() / 2, 2045)));
    return true;
}

bool CVolumeInformationContent::Parse(CByteBuffer* b) {
    // A value shorter than 8 bytes leaves the position at its end.
    b->SetPosition(std::min<uint32_t>(8, b->Size()));  // 8 reserved bytes
    majorVersion = b->ReadU8();
    minorVersion = b->ReadU8();
    flags = b->ReadU16();
    return true;
}

CAttributeContent* CreateAttributeContent(uint32_t typeCode) {
    switch (typeCode) {
    case 0x10: return new CStandardInformationContent;
    case 0x20: return new CAttributeListContent;
    case 0x30: return new CFileNameContent;
    case 0x40: return new CObjectIdContent;
    case 0x50: return new CSecurityDescriptorContent;
    case 0x60: return new CVolumeNameContent;
    case 0x70: return new CVolumeInformationContent;
    case 0x80: return new CDataContent;
    case 0x90: return new CIndexRootContent;
    case 0xA0: return new CIndexAllocationContent;
    case 0xB0: return new CBitmapContent;
    default: return nullptr;
    }
}

std::string GetAttributeTypeName(uint32_t typeCode) {
    // The object is freed on return; a null from an unknown code gives "(Unknown)".
    std::unique_ptr<CAttributeContent> content(CreateAttributeContent(typeCode));
    return content ? content->Name() : "(Unknown)";
}
