// The FAT32 scan entry points.
#include "Engine.h"
#include "FatDeepScanner.h"
#include "FatQuickScanner.h"
#include "VolumeRegistry.h"

bool ScanFat32Quick(char drive, FolderEnterCallback enterFolder, void* user) {
    // A new scan asks the disk again for every sector that failed before.
    GetVolumeRegistry().ForgetFailedReads(drive);
    CFatQuickScanner scanner(drive);
    return scanner.Scan(enterFolder, user);
}

bool ScanFat32Deep(char drive, ScanStartCallback start, ScanStepCallback step, NotifyCallback done, void* user) {
    GetVolumeRegistry().ForgetFailedReads(drive);
    CFatDeepScanner scanner(drive);
    return scanner.Scan(start, step, done, user, 0, 0);
}
