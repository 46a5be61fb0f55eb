// The bytes this process holds from malloc, now and at their highest since the
// last mark, counted by the program's own malloc (HeapCount.cpp: every
// allocation of the engine, the C++ library and SQLite passes through it).
// Under the sanitizers, whose malloc the bench cannot stand in front of,
// nothing is counted.
#pragma once

#include <cstddef>

namespace bench {

bool HeapCounted();
// The bytes held now (malloc's usable sizes).
size_t HeapInUse();
// The most held since the last HeapMarkPeak (which sets it to what is held now).
size_t HeapPeak();
void HeapMarkPeak();

}  // namespace bench
