// The test program's own operator new and delete: they count the bytes the
// program holds and the most it held, and can be told to fail one chosen
// allocation with std::bad_alloc, so that a test can measure what an operation
// keeps at once and what it leaves behind when memory runs out.
//
// Linking AllocationCounter.cpp into a test program replaces the global
// (throwing and nothrow, single and array) forms for the whole program.
#pragma once

#include <cstddef>

namespace allocationcounter {

// Bytes held now through operator new, and in how many blocks.
size_t LiveBytes();
size_t LiveBlocks();
// The most bytes held at once since the last ResetPeak.
size_t PeakBytes();
void ResetPeak();

// From now on, the nth allocation (1 for the next one) of exactly `size` bytes
// throws std::bad_alloc; the others go through. Disarm() forgets it.
void FailNth(size_t size, unsigned nth);
void Disarm();
// Whether the armed failure has happened.
bool Failed();

// Arms on construction, disarms on destruction.
class FailingAllocation {
public:
    FailingAllocation(size_t size, unsigned nth) { FailNth(size, nth); }
    ~FailingAllocation() { Disarm(); }
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;
};

}  // namespace allocationcounter
