// The check every read of a row's data makes first: the rows of a drive's
// catalogue describe the volume they were read from, and a card swapped for
// another since the scan (or taken out) must not have its bytes written under
// the first card's names.
#pragma once

class CVolumeDevice;

// Whether the drive letter holds, now, the volume its catalogue table was read
// from, as the kind of volume the caller takes it for: its sector 0 is read
// back through the volume registry (the letter opened afresh when its kept
// device no longer answers) and compared with the boot sector the scan
// remembered (geometry and serial number, see IsSameVolume). True when the
// catalogue remembers no volume for the letter (nothing was scanned there since
// it was made), so no row of it can describe another volume. *now (when given)
// gets the device the registry holds for the letter after the check, null when
// it was not asked: a device found dead is replaced there, and whoever held it
// takes the new one.
bool IsScannedVolumeThere(char drive, bool isNTFS, CVolumeDevice** now = nullptr);
