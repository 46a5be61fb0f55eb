// What the drive-letter commands of engine_bench share: the drive letter
// argument and a quick or deep scan of whichever file system the drive holds.
#pragma once

#include <cstdint>

// A drive letter argument, upper-cased; 0 when it is not one letter.
char DriveLetterArgument(const char* text);
// "quick" or "deep"; false for anything else.
bool ScanDepthArgument(const char* text, bool* deep);

// Reads the drive's boot sector and classifies it as EnumerateVolumes does:
// false when it is neither NTFS nor FAT32.
bool ReadDriveKind(char letter, bool* ntfs, uint64_t* rootId);

struct ScannedDrive {
    bool ntfs = false;
    uint64_t rootId = 0;
    double seconds = 0;
};
// Scans the drive's NTFS or FAT32 volume into its catalogue table; false (with a
// message on stderr) when it holds neither or the scan fails.
bool ScanDrive(char letter, bool deep, ScannedDrive* drive);
