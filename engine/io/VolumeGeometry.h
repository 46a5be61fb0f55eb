// What a buffer knows of the volume its bytes came from: the boot-sector object
// of that volume. Only NTFS has FILE records; the other file systems keep the
// defaults, so a byte position turns into record 0 at offset 0.
#pragma once

#include <cstdint>

class CNtfsBootSector;

class CVolumeGeometry {
public:
    virtual ~CVolumeGeometry() = default;
    // The NTFS boot sector this geometry is, or null for another file system.
    virtual const CNtfsBootSector* NtfsBootSector() const { return nullptr; }
    // log2 of the FILE record size, and the record size - 1.
    virtual uint32_t RecordShift() const { return 0; }
    virtual uint32_t RecordMask() const { return 0; }
};
