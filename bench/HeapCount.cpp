#include "HeapCount.h"

#include <atomic>

#if defined(__SANITIZE_ADDRESS__) || !defined(__GLIBC__)

namespace bench {
bool HeapCounted() { return false; }
size_t HeapInUse() { return 0; }
size_t HeapPeak() { return 0; }
void HeapMarkPeak() {}
}  // namespace bench

#else

#include <malloc.h>

#include <cerrno>
#include <cstring>

// glibc's own allocator under its internal names: the functions below stand in
// front of it for the whole process (the executable's malloc is the one the
// shared libraries bind to) and count what each block's usable size is.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

std::atomic<size_t> g_inUse{0};
std::atomic<size_t> g_peak{0};

void Took(void* p) {
    if (!p) return;
    const size_t size = malloc_usable_size(p);
    const size_t now = g_inUse.fetch_add(size, std::memory_order_relaxed) + size;
    size_t peak = g_peak.load(std::memory_order_relaxed);
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void Gave(void* p) {
    if (p) g_inUse.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
}

}  // namespace

extern "C" {

void* malloc(size_t n) {
    void* p = __libc_malloc(n);
    Took(p);
    return p;
}

void* calloc(size_t n, size_t size) {
    void* p = __libc_calloc(n, size);
    Took(p);
    return p;
}

void* realloc(void* old, size_t n) {
    Gave(old);
    void* p = __libc_realloc(old, n);
    // A failed realloc leaves the old block held; a zero size frees it.
    if (p)
        Took(p);
    else if (old && n != 0)
        Took(old);
    return p;
}

void free(void* p) {
    Gave(p);
    __libc_free(p);
}

void* memalign(size_t alignment, size_t n) {
    void* p = __libc_memalign(alignment, n);
    Took(p);
    return p;
}

void* aligned_alloc(size_t alignment, size_t n) { return memalign(alignment, n); }

int posix_memalign(void** out, size_t alignment, size_t n) {
    void* p = __libc_memalign(alignment, n);
    if (!p) return ENOMEM;
    Took(p);
    *out = p;
    return 0;
}

}  // extern "C"

namespace bench {
bool HeapCounted() { return true; }
size_t HeapInUse() { return g_inUse.load(std::memory_order_relaxed); }
size_t HeapPeak() { return g_peak.load(std::memory_order_relaxed); }
void HeapMarkPeak() { g_peak.store(g_inUse.load(std::memory_order_relaxed), std::memory_order_relaxed); }
}  // namespace bench

#endif
