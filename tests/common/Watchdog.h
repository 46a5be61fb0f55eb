// A bound on a statement that may never end, for death-test children (Linux):
// the child ends with kWatchdogExit when the statement runs longer than the time
// limit or the process grows by more than the memory limit, so a fault that
// spins fails its test instead of hanging the suite or filling the memory.
#pragma once

#if defined(__linux__)
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace fixtures {

constexpr int kWatchdogExit = 97;

// Resident bytes of this process (/proc/self/statm counts 4 KiB pages).
inline uint64_t ResidentBytes() {
    unsigned long long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    if (std::fscanf(f, "%llu %llu", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
    return uint64_t(resident) * 4096;
}

// Starts the bound; call it in the child just before the statement.
inline void StartWatchdog(std::chrono::milliseconds limit = std::chrono::seconds(20),
                          uint64_t growth = uint64_t(256) << 20) {
    const uint64_t base = ResidentBytes();
    std::thread([base, limit, growth] {
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (ResidentBytes() > base + growth || std::chrono::steady_clock::now() - start > limit)
                std::_Exit(kWatchdogExit);
        }
    }).detach();
}

}  // namespace fixtures
#endif
