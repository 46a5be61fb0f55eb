// The NTFS scan entry point.
#include "Engine.h"
#include "NtfsScanner.h"
#include "VolumeRegistry.h"

bool ScanNtfsVolume(char drive, ScanStartCallback start, ScanStepCallback step, NotifyCallback done, void* user,
                    bool deep) {
    // A new scan asks the disk again for every sector that failed before.
    GetVolumeRegistry().ForgetFailedReads(drive);
    CNtfsScanner scanner(drive);
    return deep ? scanner.DeepScan(start, step, done, user) : scanner.QuickScan(start, step, done, user);
}
