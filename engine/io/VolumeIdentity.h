// What tells one volume from another by its boot sector: its file system, its
// geometry and its serial number. A card formatted afresh gets a new serial
// number even when its size and layout stay the same; the same card taken out
// and put back keeps all of them.
#pragma once

#include <cstdint>

#include "VolumeRegistry.h"

// The file system a boot sector (512 bytes) announces: "NTFS    " at 0x03
// first, then "FAT32   " at 0x52. False when it announces neither. The one
// test of a boot sector's kind: the volume enumeration classifies by it too.
bool BootSectorKind(const uint8_t* bootSector, VolumeKind* kind);

// Whether two boot sectors (512 bytes each, either may be null) are those of
// one volume: both of one kind, with the same layout and serial number. The
// bytes a system rewrites on a volume it mounts (the FAT32 dirty flags) or a
// relabelling changes (the FAT32 label copy), and the boot code, play no part.
bool IsSameVolume(const uint8_t* first, const uint8_t* second);
