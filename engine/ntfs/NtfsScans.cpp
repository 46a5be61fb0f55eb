// The NTFS scan entry point.
#include "Engine.h"
#include "NtfsScanner.h"

bool ScanNtfsVolume(char drive, ScanStartCallback start, ScanStepCallback step, NotifyCallback done, void* user,
                    bool deep) {
    CNtfsScanner scanner(drive);
    return deep ? scanner.DeepScan(start, step, done, user) : scanner.QuickScan(start, step, done, user);
}
