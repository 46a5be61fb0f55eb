// A failing disk for tests and benchmarks, loaded with LD_PRELOAD: reads of
// given byte ranges of given image files fail with EIO, as a disk's
// unreadable sectors do. Any program can run over it (this build's, the build
// before's), and the program itself carries no test hook.
//
//   YOL_FAIL_READS=IMAGE:OFFSET+LENGTH[,OFFSET+LENGTH...][;IMAGE:...]
//
// Offsets and lengths in bytes (decimal, or hexadecimal with 0x). A pread or
// read of an image (the same file, by device and inode, whatever path opened
// it) fails whole when it touches any of its ranges. The variable is read
// again whenever it changes, so a test can move the damage between cases.
// With YOL_FAIL_READS_REPORT set, the number of reads it failed is printed to
// standard error when the program ends ("failing-reads: N reads failed"), so
// that any build's program can be measured over it; yol_failed_reads() gives
// the same number to a program that looks it up (dlsym).
// Under AddressSanitizer the preload comes before the sanitizer's runtime:
// run with ASAN_OPTIONS=verify_asan_link_order=0.
#include <dlfcn.h>
#include <errno.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct FailingImage {
    dev_t device;
    ino_t inode;
    std::vector<std::pair<uint64_t, uint64_t>> ranges;  // [begin, end)
};

std::string g_parsed;
bool g_parsedAny = false;
std::vector<FailingImage> g_images;
uint64_t g_failedReads = 0;

void Parse(const char* text) {
    g_images.clear();
    std::string all(text);
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find(';', at);
        if (end == std::string::npos) end = all.size();
        const std::string item = all.substr(at, end - at);
        at = end + 1;
        const size_t colon = item.rfind(':');
        if (colon == std::string::npos) continue;
        struct stat st;
        if (stat(item.substr(0, colon).c_str(), &st) != 0) continue;
        FailingImage image{st.st_dev, st.st_ino, {}};
        const char* p = item.c_str() + colon + 1;
        while (*p) {
            char* next = nullptr;
            const uint64_t offset = std::strtoull(p, &next, 0);
            if (next == p || *next != '+') break;
            p = next + 1;
            const uint64_t length = std::strtoull(p, &next, 0);
            if (next == p) break;
            image.ranges.emplace_back(offset, offset + length);
            p = *next == ',' ? next + 1 : next;
        }
        g_images.push_back(image);
    }
}

// Whether any damage is asked for at all.
bool Damaged() {
    const char* text = std::getenv("YOL_FAIL_READS");
    return text && *text;
}

// Whether a read of `length` bytes at `offset` of this descriptor must fail.
bool Fails(int fd, uint64_t offset, size_t length) {
    if (!Damaged()) return false;
    const char* text = std::getenv("YOL_FAIL_READS");
    if (!g_parsedAny || g_parsed != text) {
        g_parsed = text;
        g_parsedAny = true;
        Parse(text);
    }
    if (g_images.empty() || length == 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    for (const FailingImage& image : g_images) {
        if (image.device != st.st_dev || image.inode != st.st_ino) continue;
        // [offset, offset + length) meets [begin, end): each begins before the
        // other ends (a read that begins inside a range meets it too).
        for (const auto& r : image.ranges)
            if (offset < r.second && (r.first <= offset || r.first - offset < length)) return true;
    }
    return false;
}

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using PreadFunction = ssize_t (*)(int, void*, size_t, off_t);
using ReadFunction = ssize_t (*)(int, void*, size_t);

// The next definitions are looked up at the first call, not at load time:
// the sanitizer's runtime reads files before it is ready for anything.
ssize_t FailOrPread(bool large, int fd, void* buffer, size_t count, off_t offset) {
    static const PreadFunction pread64Next = Next<PreadFunction>("pread64");
    static const PreadFunction preadNext = Next<PreadFunction>("pread");
    if (offset >= 0 && Fails(fd, static_cast<uint64_t>(offset), count)) {
        ++g_failedReads;
        errno = EIO;
        return -1;
    }
    return (large ? pread64Next : preadNext)(fd, buffer, count, offset);
}

struct ExitReport {
    ~ExitReport() {
        const char* report = std::getenv("YOL_FAIL_READS_REPORT");
        if (!report || !*report) return;
        char line[64];
        const int n = std::snprintf(line, sizeof line, "failing-reads: %llu reads failed\n",
                                    static_cast<unsigned long long>(g_failedReads));
        if (n > 0) (void)!write(2, line, static_cast<size_t>(n));
    }
} g_exitReport;

}  // namespace

extern "C" {

unsigned long long yol_failed_reads() { return g_failedReads; }

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) { return FailOrPread(false, fd, buffer, count, offset); }

ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
    return FailOrPread(true, fd, buffer, count, offset);
}

ssize_t read(int fd, void* buffer, size_t count) {
    static const ReadFunction next = Next<ReadFunction>("read");
    if (Damaged()) {
        const off_t offset = lseek(fd, 0, SEEK_CUR);
        if (offset >= 0 && Fails(fd, static_cast<uint64_t>(offset), count)) {
            ++g_failedReads;
            errno = EIO;
            return -1;
        }
    }
    return next(fd, buffer, count);
}

}  // extern "C"
