#include "DriveScan.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "Engine.h"
#include "platform/Platform.h"

namespace {

void OnStart(uint32_t, uint32_t, uint32_t, void*) {}
bool OnStep(uint32_t, uint32_t, void*) { return true; }
void OnDone(void*) {}
bool OnEnterFolder(const wchar_t*, void*) { return true; }

}  // namespace

char DriveLetterArgument(const char* text) {
    if (std::strlen(text) != 1) return 0;
    const char c = text[0];
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    return c >= 'A' && c <= 'Z' ? c : 0;
}

bool ScanDepthArgument(const char* text, bool* deep) {
    *deep = std::strcmp(text, "deep") == 0;
    return *deep || std::strcmp(text, "quick") == 0;
}

bool ScanDrive(char letter, bool deep, ScannedDrive* drive) {
    // The kind and root folder from the boot sector, as EnumerateVolumes decides them.
    uint8_t boot[512] = {};
    platform::Handle handle = platform::OpenVolume(letter);
    uint32_t got = 0;
    const bool read = handle && platform::ReadVolume(handle, 0, boot, sizeof boot, &got) && got == sizeof boot;
    if (handle) platform::CloseVolume(handle);
    const bool ntfs = read && std::memcmp(boot + 3, "NTFS    ", 8) == 0;
    const bool fat32 = read && std::memcmp(boot + 0x52, "FAT32   ", 8) == 0;
    if (!ntfs && !fat32) {
        std::fprintf(stderr, "engine_bench: drive %c holds no NTFS or FAT32 volume\n", letter);
        return false;
    }
    drive->ntfs = ntfs;
    drive->rootId = ntfs ? 5
                         : uint64_t(boot[0x2C]) | uint64_t(boot[0x2D]) << 8 | uint64_t(boot[0x2E]) << 16 |
                               uint64_t(boot[0x2F]) << 24;
    const auto begin = std::chrono::steady_clock::now();
    bool ok;
    if (ntfs)
        ok = ScanNtfsVolume(letter, OnStart, OnStep, OnDone, nullptr, deep);
    else if (deep)
        ok = ScanFat32Deep(letter, OnStart, OnStep, OnDone, nullptr);
    else
        ok = ScanFat32Quick(letter, OnEnterFolder, nullptr);
    drive->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (!ok) std::fprintf(stderr, "engine_bench: the scan of drive %c failed\n", letter);
    return ok;
}
