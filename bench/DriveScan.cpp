/*
 * Parses the bench's drive-letter and depth arguments, reads a drive's boot sector to tell NTFS
 * from FAT32, and times the matching engine scan. ScanDrive calls ReadDriveKind first, so a drive
 * holding neither fails before any scan starts.
 */
#include "DriveScan.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "Engine.h"
#include "VolumeEnumeration.h"
#include "platform/Platform.h"

namespace {

// Do-nothing callbacks for the engine scans; the two bool ones answer true every time.
void OnStart(uint32_t, uint32_t, uint32_t, void*) {}
bool OnStep(uint32_t, uint32_t, void*) { return true; }
void OnDone(void*) {}
bool OnEnterFolder(const wchar_t*, void*) { return true; }

}  // namespace

char DriveLetterArgument(const char* text) {
    // Only one character counts: "g" gives 'G', while "1" or "gg" give 0.
    if (std::strlen(text) != 1) return 0;
    const char c = text[0];
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    return c >= 'A' && c <= 'Z' ? c : 0;
}

bool ScanDepthArgument(const char* text, bool* deep) {
    *deep = std::strcmp(text, "deep") == 0;
    return *deep || std::strcmp(text, "quick") == 0;
}

bool ReadDriveKind(char letter, bool* ntfs, uint64_t* rootId) {
    platform::Handle handle = OpenVolumeForRead(letter);
    if (!handle) return false;
    // A read shorter than 512 bytes counts as failure, and the handle is closed either way.
    uint8_t boot[512] = {};
    uint32_t got = 0;
    const bool read = platform::ReadVolume(handle, 0, boot, sizeof boot, &got) && got == sizeof boot;
    platform::CloseVolume(handle);
    if (!read) return false;
    VolumeRecord record;
    BuildVolumeRecord(boot, letter, &record);
    if (!record.valid) return false;
    *ntfs = record.isNTFS != 0;
    *rootId = record.rootId;
    return true;
}

bool ScanDrive(char letter, bool deep, ScannedDrive* drive) {
    if (!ReadDriveKind(letter, &drive->ntfs, &drive->rootId)) {
        std::fprintf(stderr, "engine_bench: drive %c holds no NTFS or FAT32 volume\n", letter);
        return false;
    }
    const bool ntfs = drive->ntfs;
    const auto begin = std::chrono::steady_clock::now();
    bool ok;
    // NTFS has one scan taking the depth flag; FAT32 has separate deep and quick scans.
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
