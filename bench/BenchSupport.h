// What the engine_bench commands share: the clock and row counters handed to
// the engine's listing and search as their callbacks.
#pragma once

#include <chrono>
#include <cstdint>

#include "Engine.h"

namespace bench {

inline double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
