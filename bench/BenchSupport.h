// What the engine_bench commands share: the clock and row counters handed to
// the engine's listing and search as their callbacks.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Engine.h"

namespace bench {

inline double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What this process has read so far through read system calls (Linux's
// /proc/self/io: rchar, the bytes, and syscr, the calls); false where the
// file cannot be read. A scan's difference is what it read of the volume: the
// catalogue lives in memory, and read-ahead hints read nothing themselves.
inline bool ProcessReads(uint64_t* bytes, uint64_t* calls) {
    FILE* io = std::fopen("/proc/self/io", "r");
    if (!io) return false;
    char line[128];
    bool haveBytes = false, haveCalls = false;
    unsigned long long value = 0;
    while (std::fgets(line, sizeof line, io)) {
        if (std::sscanf(line, "rchar: %llu", &value) == 1) {
            *bytes = value;
            haveBytes = true;
        } else if (std::sscanf(line, "syscr: %llu", &value) == 1) {
            *calls = value;
            haveCalls = true;
        }
    }
    std::fclose(io);
    return haveBytes && haveCalls;
}

// Counts the rows a listing or a search hands over.
struct Counter {
    uint64_t rows = 0;
};
inline void OnListStart(int, int, void*) {}
inline bool OnListRow(const FileRow*, int, bool, void* user) {
    ++static_cast<Counter*>(user)->rows;
    return true;
}
inline void OnListDone(void*) {}
inline bool OnSearchRow(const FileRow*, void* user) {
    ++static_cast<Counter*>(user)->rows;
    return true;
}

}  // namespace bench
