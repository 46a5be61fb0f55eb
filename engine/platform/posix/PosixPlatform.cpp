// POSIX platform: a drive letter maps to an image file or block device through
// the environment variable YOL_DRIVE_<LETTER>.
#include "platform/Platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ULL;  // 1970-01-01 in 100 ns since 1601
constexpr uint64_t kTicksPerSecond = 10000000ULL;
constexpr uint32_t kAttrReadOnly = 0x01;

struct VolumeFile { int fd; };
struct OutputFile { int fd; bool readOnly; };

std::string EnvName(const char* prefix, char letter) {
    std::string name(prefix);
    name.push_back(static_cast<char>(letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter));
    return name;
}

const char* AnsiEncoding() {
    const char* cp = std::getenv("YOL_ANSI_CODEPAGE");
    return cp && *cp ? cp : "UTF-8";
}

// The engine builds output paths the Windows way, with a backslash between
// names; a recovered name never holds a backslash or '/', so each backslash is
// a separator here.
std::string NativePath(const std::wstring& path) {
    std::string native = WideToUtf8(path);
    for (char& c : native)
        if (c == '\\') c = '/';
    return native;
}

bool AnsiIsUtf8() {
    const char* cp = AnsiEncoding();
    return strcasecmp(cp, "UTF-8") == 0 || strcasecmp(cp, "UTF8") == 0;
}

// Converts with iconv; unconvertible input becomes '?'.
std::string Convert(const char* to, const char* from, const char* data, size_t size) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
    std::string out;
    char buffer[1024];
    char* in = const_cast<char*>(data);
    size_t inLeft = size;
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof(buffer);
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, outPtr - buffer);
        if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
            // Skip one unconvertible input unit and mark it.
            const size_t unit = std::strcmp(from, "WCHAR_T") == 0 ? sizeof(wchar_t) : 1;
            if (inLeft < unit) break;
            in += unit;
            inLeft -= unit;
            if (std::strcmp(to, "WCHAR_T") == 0) {
                const wchar_t q = L'?';
                out.append(reinterpret_cast<const char*>(&q), sizeof(q));
            } else {
                out.push_back('?');
            }
        }
    }
    iconv_close(cd);
    return out;
}

// The label a FAT32 file system carries in its boot sector (0x47, 11 bytes).
void FatBootSectorLabel(const uint8_t* boot, char* label, size_t capacity) {
    if (std::memcmp(boot + 0x52, "FAT32   ", 8) != 0) return;
    std::string text(reinterpret_cast<const char*>(boot + 0x47), 11);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    if (text == "NO NAME") return;
    std::snprintf(label, capacity, "%s", text.c_str());
}

// The unit the file system at the folder hands out room in. statvfs tells
// its block, but a file system of clusters larger than its block (ext4 with
// bigalloc: 128 KiB clusters of 4 KiB blocks) takes a whole cluster for each
// file and reports only the block. A folder whose entries fit in one block
// takes one unit itself, so its st_blocks show the unit where they show more
// than the block; a folder of many entries, or one kept inside its inode
// (st_blocks 0), shows nothing more than the block.
uint64_t AllocationUnit(const std::string& folder, uint64_t block, uint64_t ioBlock) {
    constexpr uint64_t kMostUnit = uint64_t(32) << 20;  // exFAT's largest cluster
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_blocks <= 0 || st.st_size <= 0) return block;
    const uint64_t taken = static_cast<uint64_t>(st.st_blocks) * 512;
    const uint64_t oneBlock = ioBlock > block ? ioBlock : block;
    const bool power = (taken & (taken - 1)) == 0;
    if (static_cast<uint64_t>(st.st_size) > oneBlock || taken <= block || taken > kMostUnit || !power) return block;
    return taken;
}

}  // namespace

Handle OpenVolume(char letter) {
    const char* path = std::getenv(EnvName("YOL_DRIVE_", letter).c_str());
    if (!path || !*path) return nullptr;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    return new VolumeFile{fd};
}

bool ReadVolume(Handle volume, uint64_t offset, void* buffer, uint32_t length, uint32_t* got) {
    if (got) *got = 0;
    if (!volume || !buffer) return false;
    const int fd = static_cast<VolumeFile*>(volume)->fd;
    uint32_t done = 0;
    while (done < length) {
        const ssize_t n = pread(fd, static_cast<char*>(buffer) + done, length - done,
                                static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;  // end of the volume
        done += static_cast<uint32_t>(n);
    }
    if (got) *got = done;
    return true;
}

bool IsVolumeOf(Handle volume, char letter) {
    if (!volume) return false;
    const char* path = std::getenv(EnvName("YOL_DRIVE_", letter).c_str());
    if (!path || !*path) return false;
    // An image put back at the same path is a new file: the handle still reads
    // the one it opened, which may be gone from every folder.
    struct stat held, named;
    if (fstat(static_cast<VolumeFile*>(volume)->fd, &held) != 0 || stat(path, &named) != 0) return false;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

void AdviseVolumeRead(Handle volume, uint64_t offset, uint64_t length) {
    if (!volume || length == 0) return;
    const int fd = static_cast<VolumeFile*>(volume)->fd;
#if defined(RWF_NOWAIT)
    // The hint makes the system look up every page of the range, which costs a
    // scan of a volume already in memory a few per cent: a range whose first
    // and last bytes are in memory already (read without waiting) is left be.
    auto cached = [fd](uint64_t at) {
        char byte;
        struct iovec one = {&byte, 1};
        return preadv2(fd, &one, 1, static_cast<off_t>(at), RWF_NOWAIT) == 1;
    };
    if (cached(offset) && cached(offset + length - 1)) return;
#endif
    posix_fadvise(fd, static_cast<off_t>(offset), static_cast<off_t>(length), POSIX_FADV_WILLNEED);
}

void CloseVolume(Handle volume) {
    if (!volume) return;
    close(static_cast<VolumeFile*>(volume)->fd);
    delete static_cast<VolumeFile*>(volume);
}

void GetVolumeLabel(char letter, char* label, size_t capacity) {
    if (!label || capacity == 0) return;
    label[0] = '\0';
    // What GetVolumeInformationA answers on Windows: here an explicit setting,
    // else the label a FAT32 boot sector carries.
    const char* fixed = std::getenv(EnvName("YOL_LABEL_", letter).c_str());
    if (fixed) {
        std::snprintf(label, capacity, "%s", fixed);
        return;
    }
    Handle volume = OpenVolume(letter);
    if (!volume) return;
    uint8_t boot[512];
    uint32_t got = 0;
    if (ReadVolume(volume, 0, boot, sizeof(boot), &got) && got == sizeof(boot))
        FatBootSectorLabel(boot, label, capacity);
    CloseVolume(volume);
}

Handle CreateOutputFile(const std::wstring& path, uint32_t attributes) {
    const std::string native = NativePath(path);
    // Windows refuses to replace a read-only file; so do we, also when running
    // with the rights to write it anyway.
    struct stat st;
    if (stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) return nullptr;
    const int fd = open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    return new OutputFile{fd, (attributes & kAttrReadOnly) != 0};
}

bool WriteOutputFile(Handle file, const void* data, uint32_t length, uint32_t* written) {
    if (written) *written = 0;
    if (!file) return false;
    const int fd = static_cast<OutputFile*>(file)->fd;
    uint32_t done = 0;
    while (done < length) {
        const ssize_t n = write(fd, static_cast<const char*>(data) + done, length - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (n == 0) break;
        done += static_cast<uint32_t>(n);
    }
    if (written) *written = done;
    return done == length;
}

bool SetOutputFileTimes(Handle file, uint64_t /*created: POSIX keeps none*/, uint64_t accessed,
                        uint64_t modified) {
    if (!file) return false;
    auto toTimespec = [](uint64_t ft) {
        struct timespec ts;
        if (ft == 0) {
            ts.tv_sec = 0;
            ts.tv_nsec = UTIME_OMIT;
            return ts;
        }
        const int64_t ticks = static_cast<int64_t>(ft - kUnixEpochAsFileTime);
        int64_t sec = ticks / static_cast<int64_t>(kTicksPerSecond);
        int64_t rem = ticks % static_cast<int64_t>(kTicksPerSecond);
        if (rem < 0) { rem += kTicksPerSecond; --sec; }
        ts.tv_sec = static_cast<time_t>(sec);
        ts.tv_nsec = static_cast<long>(rem * 100);
        return ts;
    };
    const struct timespec times[2] = {toTimespec(accessed), toTimespec(modified)};
    return futimens(static_cast<OutputFile*>(file)->fd, times) == 0;
}

void CloseOutputFile(Handle file) {
    if (!file) return;
    OutputFile* out = static_cast<OutputFile*>(file);
    if (out->readOnly) fchmod(out->fd, 0444);
    close(out->fd);
    delete out;
}

bool RemoveOutputFile(const std::wstring& path) { return unlink(NativePath(path).c_str()) == 0; }

bool CreateFolder(const std::wstring& path) {
    return mkdir(NativePath(path).c_str(), 0777) == 0;
}

bool FreeSpace(const std::wstring& folder, uint64_t* bytes, uint64_t* unit) {
    const std::string native = NativePath(folder);
    struct statvfs st;
    if (!bytes || statvfs(native.c_str(), &st) != 0) return false;
    const uint64_t block = st.f_frsize ? st.f_frsize : st.f_bsize;
    const uint64_t blocks = st.f_bavail;
    *bytes = block != 0 && blocks > ~uint64_t(0) / block ? ~uint64_t(0) : blocks * block;
    if (unit) *unit = AllocationUnit(native, block, st.f_bsize);
    return true;
}

bool PathExists(const std::wstring& path, bool* isFolder) {
    struct stat st;
    if (stat(NativePath(path).c_str(), &st) != 0) return false;
    if (isFolder) *isFolder = S_ISDIR(st.st_mode);
    return true;
}

bool FileSize(const std::wstring& path, uint64_t* bytes) {
    struct stat st;
    if (!bytes || stat(NativePath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return false;
    *bytes = static_cast<uint64_t>(st.st_size);
    return true;
}

bool OccupiedSize(const std::wstring& path, uint64_t* bytes) {
    struct stat st;
    if (!bytes || stat(NativePath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_blocks < 0) return false;
    // st_blocks counts 512-byte units, whatever the file system's block.
    *bytes = static_cast<uint64_t>(st.st_blocks) * 512;
    return true;
}

std::wstring AnsiToWide(const std::string& text) {
    if (AnsiIsUtf8()) return Utf8ToWide(text);
    const std::string raw = Convert("WCHAR_T", AnsiEncoding(), text.data(), text.size());
    return std::wstring(reinterpret_cast<const wchar_t*>(raw.data()), raw.size() / sizeof(wchar_t));
}

std::string WideToAnsi(const std::wstring& text) {
    if (AnsiIsUtf8()) return WideToUtf8(text);
    return Convert(AnsiEncoding(), "WCHAR_T", reinterpret_cast<const char*>(text.data()),
                   text.size() * sizeof(wchar_t));
}

bool AnsiHasLeadBytes() {
    if (AnsiIsUtf8()) return false;
    // The answer for the encoding last asked about: the probe converts a few
    // hundred pairs, and the engine asks once per deleted name. (The engine
    // runs on one thread at a time.)
    static std::string s_encoding;
    static bool s_known = false;
    static bool s_leadBytes = false;
    const char* encoding = AnsiEncoding();
    if (s_known && s_encoding == encoding) return s_leadBytes;
    // A lead byte and a trail byte make one character; in a single-byte
    // encoding every byte is one. Trail bytes 0x40, 0x41 and 0xA1 are valid
    // after some lead byte in each of GBK, Shift JIS, UHC and Big5.
    bool found = false;
    for (int lead = 0x81; lead <= 0xFE && !found; ++lead) {
        for (const int trail : {0x40, 0x41, 0xA1}) {
            const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            if (Convert("WCHAR_T", encoding, pair, 2).size() == sizeof(wchar_t)) {
                found = true;
                break;
            }
        }
    }
    s_encoding = encoding;
    s_known = true;
    s_leadBytes = found;
    return found;
}

std::string LowerAnsi(const std::string& text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

void DebugLine(const char* text) {
    if (text) std::fputs(text, stderr);
}

uint64_t NowFileTime() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return kUnixEpochAsFileTime + static_cast<uint64_t>(ts.tv_sec) * kTicksPerSecond +
           static_cast<uint64_t>(ts.tv_nsec) / 100;
}

namespace {

// The UTC time of a local wall-clock time (seconds counted as if it were UTC).
bool LocalToUtc(time_t asIfUtc, time_t* utc) {
    struct tm parts;
    if (!gmtime_r(&asIfUtc, &parts)) return false;
    parts.tm_isdst = -1;
    *utc = mktime(&parts);
    return *utc != static_cast<time_t>(-1);
}

// mktime reads the zone again on every call (glibc looks at /etc/localtime
// each time), and a FAT32 scan converts three times per entry. The offset of
// each local hour is kept instead: when both ends of an hour convert with the
// same offset, every second between them does; an hour with a change of offset
// inside it is converted second by second. A change of TZ empties the table.
struct HourOffset {
    time_t hour = -1;
    bool uniform = false;
    time_t offset = 0;
};

bool UtcFromHourTable(time_t asIfUtc, time_t* utc) {
    constexpr time_t kHour = 3600;
    static thread_local HourOffset table[256];
    static thread_local std::string zone;
    const char* tz = std::getenv("TZ");
    const std::string currentZone = tz ? std::string("=") + tz : std::string();
    if (currentZone != zone) {
        zone = currentZone;
        for (HourOffset& entry : table) entry = HourOffset();
    }
    if (asIfUtc < 0) return LocalToUtc(asIfUtc, utc);
    const time_t hour = asIfUtc / kHour;
    HourOffset& entry = table[static_cast<size_t>(hour) % 256];
    if (entry.hour != hour) {
        time_t first = 0, last = 0;
        entry.hour = hour;
        entry.uniform = LocalToUtc(hour * kHour, &first) && LocalToUtc(hour * kHour + kHour - 1, &last) &&
                        first - hour * kHour == last - (hour * kHour + kHour - 1);
        entry.offset = first - hour * kHour;
    }
    if (!entry.uniform) return LocalToUtc(asIfUtc, utc);
    *utc = asIfUtc + entry.offset;
    return true;
}

}  // namespace

uint64_t LocalFileTimeToUtc(uint64_t localTime) {
    if (localTime < kUnixEpochAsFileTime) return localTime;
    const uint64_t ticks = localTime - kUnixEpochAsFileTime;
    const time_t asIfUtc = static_cast<time_t>(ticks / kTicksPerSecond);
    time_t utc = 0;
    if (!UtcFromHourTable(asIfUtc, &utc)) return localTime;
    return kUnixEpochAsFileTime + static_cast<uint64_t>(utc) * kTicksPerSecond + ticks % kTicksPerSecond;
}

}  // namespace platform
