// engine_bench request <L> ntfs|fat32 [COUNT]: the cost of asking the volume
// registry for a letter's volume, as every scan, recovery and read of an entry
// does: without dropCache (the letter still names the device, no read) and with
// it (sector 0 read back past the cache, and the cache emptied); then, after a
// quick scan of the letter, the check every RecoverEntry and ReadEntryData
// makes first (CheckScannedVolume: the boot sector the scan remembered, kept
// in memory, compared with sector 0 read back through the registry).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BenchCommands.h"
#include "BenchSupport.h"
#include "DriveScan.h"
#include "Fat32Volume.h"
#include "NtfsVolume.h"

namespace {

void OnStart(uint32_t, uint32_t, uint32_t, void*) {}
bool OnStep(uint32_t, uint32_t, void*) { return true; }
void OnDone(void*) {}
bool OnFolder(const wchar_t*, void*) { return true; }

bool Ask(char letter, bool ntfs, bool dropCache) {
    return ntfs ? GetNtfsVolume(letter, dropCache) != nullptr : GetFat32Volume(letter, dropCache) != nullptr;
}

}  // namespace

int BenchRequest(int argc, char** argv) {
    const char letter = argc > 3 ? DriveLetterArgument(argv[2]) : 0;
    if (!letter || (std::strcmp(argv[3], "ntfs") != 0 && std::strcmp(argv[3], "fat32") != 0)) {
        std::fprintf(stderr, "usage: engine_bench request <L> ntfs|fat32 [COUNT]\n");
        return 2;
    }
    const bool ntfs = std::strcmp(argv[3], "ntfs") == 0;
    const long count = argc > 4 ? std::atol(argv[4]) : 100000;
    if (count <= 0 || !Ask(letter, ntfs, true)) {
        std::fprintf(stderr, "request: no %s volume on %c\n", argv[3], letter);
        return 1;
    }
    for (bool dropCache : {false, true}) {
        const auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < count; ++i)
            if (!Ask(letter, ntfs, dropCache)) return 1;
        std::printf("request_%s_us: %.3f\n", dropCache ? "drop_cache" : "plain", bench::Since(start) * 1e6 / count);
    }
    const bool scanned = ntfs ? ScanNtfsVolume(letter, OnStart, OnStep, OnDone, nullptr, false)
                              : ScanFat32Quick(letter, OnFolder, nullptr);
    if (!scanned) {
        std::fprintf(stderr, "request: the quick scan of %c failed\n", letter);
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i)
        if (!CheckScannedVolume(letter, ntfs)) return 1;
    std::printf("identity_check_us: %.3f\n", bench::Since(start) * 1e6 / count);
    return 0;
}
