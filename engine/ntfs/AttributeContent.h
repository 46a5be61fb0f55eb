// The decoded value of a resident NTFS attribute, one class per attribute type.
// The raw kinds keep a view of the value's bytes ($DATA is how a resident
// file's data are recovered).
#pragma once

#include <cstdint>
#include <string>

#include "NtfsBuffer.h"

class CAttributeContent {
public:
    virtual ~CAttributeContent() = default;
    virtual std::string Name() const = 0;
    // `buffer` is positioned at the start of the value and ends at its end.
    virtual bool Parse(CByteBuffer* buffer);
};

class CRawAttributeContent : public CAttributeContent {
public:
    bool Parse(CByteBuffer* buffer) override;
    CNtfsBuffer view;
};

class CStandardInformationContent : public CAttributeContent {
public:
    std::string Name() const override { return "$STANDARD_INFORMATION"; }
    bool Parse(CByteBuffer* buffer) override;
    uint64_t created = 0, modified = 0, mftChanged = 0, accessed = 0;
    uint32_t fileAttributes = 0, maximumVersions = 0, versionNumber = 0, classId = 0;
    uint32_t ownerId = 0, securityId = 0;
    uint64_t quotaCharged = 0, updateSequenceNumber = 0;
};

class CAttributeListContent : public CAttributeContent {
public:
    std::string Name() const override { return "$ATTRIBUTE_LIST"; }
    bool Parse(CByteBuffer* buffer) override;
    CNtfsBuffer view;
};

class CFileNameContent : public CAttributeContent {
public:
    std::string Name() const override { return "$FILE_NAME"; }
    bool Parse(CByteBuffer* buffer) override;
    uint64_t parentReference = 0;
    uint64_t created = 0, modified = 0, mftChanged = 0, accessed = 0;
    uint64_t allocatedSize = 0, realSize = 0;
    uint32_t flags = 0, reparseValue = 0;
    uint8_t nameSpace = 0;
    wchar_t name[256] = {};
};

class CObjectIdContent : public CAttributeContent {
public:
    std::string Name() const override { return "$OBJECT_ID"; }
    bool Parse(CByteBuffer* buffer) override;
    std::string objectId;
};

class CSecurityDescriptorContent : public CRawAttributeContent {
public:
    std::string Name() const override { return "$SECURITY_DESCRIPTOR"; }
};

class CVolumeNameContent : public CAttributeContent {
public:
    std::string Name() const override { return "$VOLUME_NAME"; }
    bool Parse(CByteBuffer* buffer) override;
    std::wstring volumeName;
};

class CVolumeInformationContent : public CAttributeContent {
public:
    std::string Name() const override { return "$VOLUME_INFORMATION"; }
    bool Parse(CByteBuffer* buffer) override;
    uint8_t majorVersion = 0, minorVersion = 0;
    uint16_t flags = 0;
};

class CDataContent : public CRawAttributeContent {
public:
    std::string Name() const override { return "$DATA"; }
};

class CIndexRootContent : public CRawAttributeContent {
public:
    std::string Name() const override { return "$INDEX_ROOT"; }
};

class CIndexAllocationContent : public CRawAttributeContent {
public:
    std::string Name() const override { return "$INDEX_ALLOCATION"; }
};

class CBitmapContent : public CRawAttributeContent {
public:
    std::string Name() const override { return "$BITMAP"; }
};

// A new content object for the type code (owned by the caller), null for a
// type without one.
CAttributeContent* CreateAttributeContent(uint32_t typeCode);
// The type's name, "(Unknown)" for other codes.
std::string GetAttributeTypeName(uint32_t typeCode);
