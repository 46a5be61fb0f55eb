/*
 * Replaces the global operator new and delete with malloc blocks that carry their size in a
 * header. Atomic tallies hold the live bytes, the live blocks and the peak, and a countdown makes
 * one chosen request fail. The throwing forms turn a null result into std::bad_alloc, while the
 * nothrow forms return null. The allocationcounter functions read and arm this shared state.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Each block carries its size in front of the bytes handed out, so that delete
// can count it off; the header keeps malloc's alignment for what follows.
constexpr size_t kHeader = alignof(std::max_align_t) > sizeof(size_t) ? alignof(std::max_align_t) : sizeof(size_t);

std::atomic<size_t> g_liveBytes{0};
std::atomic<size_t> g_liveBlocks{0};
std::atomic<size_t> g_peakBytes{0};
std::atomic<size_t> g_failSize{0};
std::atomic<unsigned> g_failCountdown{0};
std::atomic<bool> g_failed{false};

bool ShouldFail(size_t size) {
    // A countdown of 0 means disarmed, and only requests of exactly the armed size count down.
    // With FailNth(48, 2), the first 48-byte request goes through at count 1; the second reaches
    // 0, fails and sets g_failed. The count then stays 0, so nothing else fails.
    if (g_failCountdown.load() == 0 || size != g_failSize.load()) return false;
    if (--g_failCountdown != 0) return false;
    g_failed = true;
    return true;
}

void* Allocate(size_t size) {
    // The size check keeps size + kHeader from wrapping around.
    if (ShouldFail(size) || size > ~size_t(0) - kHeader) return nullptr;
    void* raw = std::malloc(size + kHeader);
    if (!raw) return nullptr;
    *static_cast<size_t*>(raw) = size;
    const size_t live = g_liveBytes += size;
    ++g_liveBlocks;
    size_t peak = g_peakBytes.load();
    // On a lost race compare_exchange_weak reloads peak, and the loop stops once peak is at least
    // live.
    while (live > peak && !g_peakBytes.compare_exchange_weak(peak, live)) {
    }
    return static_cast<char*>(raw) + kHeader;
}

void* AllocateOrThrow(size_t size) {
    void* p = Allocate(size);
    if (!p) throw std::bad_alloc();
    return p;
}

void Free(void* p) {
    if (!p) return;
    void* raw = static_cast<char*>(p) - kHeader;
    // The size comes from the header that Allocate wrote, not from the caller.
    g_liveBytes -= *static_cast<size_t*>(raw);
    --g_liveBlocks;
    std::free(raw);
}

}  // namespace

namespace allocationcounter {

size_t LiveBytes() { return g_liveBytes.load(); }
size_t LiveBlocks() { return g_liveBlocks.load(); }
size_t PeakBytes() { return g_peakBytes.load(); }
// Later PeakBytes values are then the most held since this call.
void ResetPeak() { g_peakBytes = g_liveBytes.load(); }

void FailNth(size_t size, unsigned nth) {
    // Clearing g_failed lets Failed() report only the newly armed failure.
    g_failed = false;
    g_failSize = size;
    g_failCountdown = nth;
}

void Disarm() { g_failCountdown = 0; }
bool Failed() { return g_failed.load(); }

}  // namespace allocationcounter

void* operator new(size_t size) { return AllocateOrThrow(size); }
void* operator new[](size_t size) { return AllocateOrThrow(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
// The sized forms ignore the passed size and use the header as the others do.
void operator delete(void* p, size_t) noexcept { Free(p); }
void operator delete[](void* p, size_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }
