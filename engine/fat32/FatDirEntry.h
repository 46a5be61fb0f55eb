// One 32-byte FAT directory entry, copied out of a directory cluster. Fields are
// read through little-endian getters at their on-disk offsets; the copy is always
// 32 bytes, so no read can leave it.
#pragma once

#include <cstdint>
#include <cstring>

class FatDirEntry {
public:
    static constexpr uint32_t kSize = 32;

    // Short (8.3) entry.
    static constexpr uint32_t kNameOffset = 0x00;         // 8 bytes base name, blank-padded
    static constexpr uint32_t kExtensionOffset = 0x08;    // 3 bytes extension, blank-padded
    static constexpr uint32_t kAttributesOffset = 0x0B;   // uint8 attribute bits
    static constexpr uint32_t kCaseOffset = 0x0C;         // uint8: 0x08 base, 0x10 extension in lower case
    static constexpr uint32_t kCreateTenthsOffset = 0x0D; // uint8 creation time, tenths of a second
    static constexpr uint32_t kCreateTimeOffset = 0x0E;   // uint16 DOS time
    static constexpr uint32_t kCreateDateOffset = 0x10;   // uint16 DOS date
    static constexpr uint32_t kAccessDateOffset = 0x12;   // uint16 DOS date
    static constexpr uint32_t kClusterHighOffset = 0x14;  // uint16 first cluster, high half
    static constexpr uint32_t kWriteTimeOffset = 0x16;    // uint16 DOS time
    static constexpr uint32_t kWriteDateOffset = 0x18;    // uint16 DOS date
    static constexpr uint32_t kClusterLowOffset = 0x1A;   // uint16 first cluster, low half
    static constexpr uint32_t kSizeOffset = 0x1C;         // uint32 file size in bytes

    // Long-name entry: 13 UTF-16 units in three runs.
    static constexpr uint32_t kLfnChars1Offset = 0x01;  // 5 units
    static constexpr uint32_t kLfnChars2Offset = 0x0E;  // 6 units
    static constexpr uint32_t kLfnChars3Offset = 0x1C;  // 2 units
    static constexpr uint32_t kLfnChecksumOffset = 0x0D;  // uint8 checksum of the short name

    static constexpr uint8_t kDeletedMark = 0xE5;  // first name byte of a deleted entry
    static constexpr uint8_t kEndMark = 0x00;      // first name byte: no entry here or after
    static constexpr uint8_t kAttrVolumeLabel = 0x08;
    static constexpr uint8_t kAttrDirectory = 0x10;
    static constexpr uint8_t kAttrLongName = 0x0F;

    FatDirEntry() { std::memset(bytes_, 0, kSize); }
    explicit FatDirEntry(const uint8_t* bytes) { std::memcpy(bytes_, bytes, kSize); }

    const uint8_t* Bytes() const { return bytes_; }
    uint8_t Byte(uint32_t offset) const { return bytes_[offset]; }
    uint16_t U16(uint32_t offset) const {
        return static_cast<uint16_t>(bytes_[offset] | (bytes_[offset + 1] << 8));
    }
    uint32_t U32(uint32_t offset) const {
        return static_cast<uint32_t>(bytes_[offset]) | (static_cast<uint32_t>(bytes_[offset + 1]) << 8) |
               (static_cast<uint32_t>(bytes_[offset + 2]) << 16) |
               (static_cast<uint32_t>(bytes_[offset + 3]) << 24);
    }

    uint8_t FirstByte() const { return bytes_[kNameOffset]; }
    uint8_t Attributes() const { return bytes_[kAttributesOffset]; }
    bool IsDeleted() const { return FirstByte() == kDeletedMark; }
    bool IsDirectory() const { return (Attributes() & kAttrDirectory) != 0; }
    bool IsLongName() const { return Attributes() == kAttrLongName; }
    uint32_t FirstCluster() const {
        return (static_cast<uint32_t>(U16(kClusterHighOffset)) << 16) | U16(kClusterLowOffset);
    }
    uint32_t FileSize() const { return U32(kSizeOffset); }
    // The checksum of the 11 name bytes that the entry's long-name entries carry.
    uint8_t ShortNameChecksum() const {
        uint8_t sum = 0;
        for (int i = 0; i < 11; ++i) sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + bytes_[i]);
        return sum;
    }
    // The 11 name bytes (base and extension) equal `name11`.
    bool NameIs(const char* name11) const { return std::memcmp(bytes_, name11, 11) == 0; }

private:
    uint8_t bytes_[kSize];
};
