// The bytes this process holds from malloc, now and at their highest since the
// last mark, counted by engine_bench's own malloc (HeapCount.cpp: every
// allocation of the engine, the C++ library and SQLite passes through it)
// where the process was started with YOL_BENCH_HEAP=1. Under the sanitizers,
// whose malloc the bench cannot stand in front of, nothing is counted.
#pragma once

#include <cstddef>

namespace bench {

// Whether this process counts; whether it could (started with YOL_BENCH_HEAP=1).
bool HeapCounted();
bool HeapCountable();
// The bytes held now (malloc's usable sizes).
size_t HeapInUse();
// The most held since the last HeapMarkPeak (which sets it to what is held now).
size_t HeapPeak();
void HeapMarkPeak();

}  // namespace bench
