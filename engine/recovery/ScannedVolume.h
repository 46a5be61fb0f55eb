// The check every read of a row's data makes first: the rows of a drive's
// catalogue describe the volume they were read from, and a card swapped for
// another since the scan (or taken out) must not have its bytes written under
// the first card's names.
#pragma once

// Whether the drive letter holds, now, the volume its catalogue table was read
// from, as the kind of volume the caller takes it for: its boot sector is read
// back through the volume registry (the letter opened afresh when its kept
// device no longer answers) and compared with the one the scan remembered
// (geometry and serial number, see IsSameVolume). True when the catalogue
// remembers no volume for the letter (nothing was scanned there since it was
// made), so no row of it can describe another volume.
bool IsScannedVolumeThere(char drive, bool isNTFS);
