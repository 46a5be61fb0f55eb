// The few fields of a FILE record's header read from its bytes as they lie on
// the volume (before, or instead of, parsing it as a CMftRecord), and the
// little-endian getters the NTFS room reads raw bytes with.
#pragma once

#include <cstdint>
#include <cstring>

#include "MftRecord.h"

namespace ntfsbytes {

inline uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t Le64(const uint8_t* p) { return uint64_t(Le32(p)) | uint64_t(Le32(p + 4)) << 32; }

// 0x04: update-sequence array offset (2 bytes), untouched by the fix-up.
constexpr uint32_t kUpdateSequenceOffsetAt = 0x04;
// 0x2C: the record's number (4 bytes), in the NTFS 3.1 layout only.
constexpr uint32_t kRecordNumberAt = 0x2C;

// Whether a FILE record's header holds its number (CMftRecord::HasRecordNumberField):
// its update-sequence array begins at 0x30 or later, past the number.
inline bool HasRecordNumberField(const uint8_t* bytes) {
    return Le16(bytes + kUpdateSequenceOffsetAt) >= CMftRecord::kRecordNumberFieldEnd;
}

// Whether a record's first bytes are a FILE record's header that names the
// record's number (RecordNumber reads it).
inline bool NamesRecordNumber(const uint8_t* bytes) {
    return std::memcmp(bytes, "FILE", 4) == 0 && HasRecordNumberField(bytes);
}

inline uint32_t RecordNumber(const uint8_t* bytes) { return Le32(bytes + kRecordNumberAt); }

}  // namespace ntfsbytes
