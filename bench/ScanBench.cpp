// engine_bench scan <L> quick|deep: scans the volume mapped to letter L
// (YOL_DRIVE_<L>), its kind from its boot sector.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "BenchCommands.h"
#include "Engine.h"
#include "ScanTable.h"
#include "platform/Platform.h"

namespace {

bool OnFolder(const wchar_t*, void*) { return true; }
void OnStart(uint32_t, uint32_t, uint32_t, void*) {}
bool OnStep(uint32_t, uint32_t, void*) { return true; }
void OnDone(void*) {}

// "FAT32" or "NTFS" from the volume's boot sector; empty when neither.
std::string VolumeKind(char letter) {
    platform::Handle volume = platform::OpenVolume(letter);
    if (!volume) return std::string();
    uint8_t boot[512] = {};
    uint32_t got = 0;
    const bool read = platform::ReadVolume(volume, 0, boot, sizeof(boot), &got) && got == sizeof(boot);
    platform::CloseVolume(volume);
    if (!read) return std::string();
    if (std::memcmp(boot + 3, "NTFS    ", 8) == 0) return "NTFS";
    if (std::memcmp(boot + 0x52, "FAT32   ", 8) == 0) return "FAT32";
    return std::string();
}

int64_t Count(CScanTable& table, const char* where) {
    return table.Database().ExecScalar(table.Sql((std::string("select count(*) from [%c] where ") + where).c_str()));
}

int Scan(char letter, bool deep) {
    const std::string kind = VolumeKind(letter);
    if (kind != "FAT32") {
        std::fprintf(stderr, "engine_bench: drive %c holds no volume this benchmark scans (%s)\n", letter,
                     kind.empty() ? "none" : kind.c_str());
        return 1;
    }
    const auto begin = std::chrono::steady_clock::now();
    const bool ok = deep ? ScanFat32Deep(letter, OnStart, OnStep, OnDone, nullptr)
                         : ScanFat32Quick(letter, OnFolder, nullptr);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (!ok) {
        std::fprintf(stderr, "engine_bench: the scan of drive %c failed\n", letter);
        return 1;
    }
    CScanTable table(letter);
    std::printf("kind: %s\n", kind.c_str());
    std::printf("rows: %lld\n", static_cast<long long>(Count(table, "1")));
    std::printf("deleted: %lld\n", static_cast<long long>(Count(table, "isDeleted=1")));
    std::printf("folders: %lld\n", static_cast<long long>(Count(table, "isDir<>0")));
    std::printf("seconds: %.3f\n", seconds);
    return 0;
}

}  // namespace

int BenchScan(int argc, char** argv) {
    if (argc == 4 && std::strlen(argv[2]) == 1 &&
        (std::strcmp(argv[3], "quick") == 0 || std::strcmp(argv[3], "deep") == 0)) {
        char letter = argv[2][0];
        if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
        return Scan(letter, std::strcmp(argv[3], "deep") == 0);
    }
    std::fprintf(stderr, "usage: engine_bench scan <L> quick|deep\n");
    return 2;
}
