// The two steps of EnumerateVolumes, open for tests.
#pragma once

#include <cstdint>

#include "Engine.h"
#include "platform/Platform.h"

platform::Handle OpenVolumeForRead(char letter);
// Fills a record from a boot sector: NTFS before FAT32, label fetched for every record.
void BuildVolumeRecord(const uint8_t bootSector[512], char letter, VolumeRecord* record);
