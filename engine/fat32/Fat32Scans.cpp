// The FAT32 scan entry points.
#include "Engine.h"
#include "FatDeepScanner.h"
#include "FatQuickScanner.h"

bool ScanFat32Quick(char drive, FolderEnterCallback enterFolder, void* user) {
    CFatQuickScanner scanner(drive);
    return scanner.Scan(enterFolder, user);
}

bool ScanFat32Deep(char drive, ScanStartCallback start, ScanStepCallback step, NotifyCallback done, void* user) {
    CFatDeepScanner scanner(drive);
    return scanner.Scan(start, step, done, user, 0, 0);
}
