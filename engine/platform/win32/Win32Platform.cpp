// Win32 platform: raw volumes through the device namespace, output files through
// the wide file calls, text through the ANSI code page.
#include "platform/Platform.h"

#include <windows.h>

namespace platform {
namespace {

constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

HANDLE AsHandle(Handle h) { return static_cast<HANDLE>(h); }

FILETIME ToFileTime(uint64_t value) {
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(value);
    ft.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return ft;
}

}  // namespace

Handle OpenVolume(char letter) {
    char path[] = "\\\\.\\C:";
    path[4] = letter;
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           0, nullptr);
    return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

bool ReadVolume(Handle volume, uint64_t offset, void* buffer, uint32_t length, uint32_t* got) {
    if (got) *got = 0;
    if (!volume || !buffer) return false;
    LONG high = static_cast<LONG>(offset >> 32);
    const DWORD low = SetFilePointer(AsHandle(volume), static_cast<LONG>(offset & 0xFFFFFFFFu), &high, FILE_BEGIN);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return false;
    DWORD read = 0;
    if (!ReadFile(AsHandle(volume), buffer, length, &read, nullptr)) return false;
    if (got) *got = read;
    return true;
}

// A volume handle belongs to the medium it was opened on: once that medium is
// taken out the system fails every read through it, also when a medium is put
// back, so the reads tell whether it still answers.
bool IsVolumeOf(Handle volume, char) { return volume != nullptr; }

// A raw volume handle has no read-ahead hint; the system's own caching of the
// device serves sequential reads.
void AdviseVolumeRead(Handle, uint64_t, uint64_t) {}

void CloseVolume(Handle volume) {
    if (volume) CloseHandle(AsHandle(volume));
}

void GetVolumeLabel(char letter, char* label, size_t capacity) {
    if (!label || capacity == 0) return;
    label[0] = '\0';
    char root[] = "C:\\";
    root[0] = letter;
    DWORD serial = 0;
    char fileSystem[10];
    GetVolumeInformationA(root, label, static_cast<DWORD>(capacity), &serial, nullptr, nullptr, fileSystem,
                          sizeof(fileSystem));
    label[capacity - 1] = '\0';
}

Handle CreateOutputFile(const std::wstring& path, uint32_t attributes) {
    DWORD flags = attributes & kKeptAttributes;
    if (flags == 0) flags = FILE_ATTRIBUTE_NORMAL;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, flags, nullptr);
    return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

bool WriteOutputFile(Handle file, const void* data, uint32_t length, uint32_t* written) {
    if (written) *written = 0;
    if (!file) return false;
    DWORD done = 0;
    const BOOL ok = WriteFile(AsHandle(file), data, length, &done, nullptr);
    if (written) *written = done;
    return ok && done == length;
}

bool SetOutputFileTimes(Handle file, uint64_t created, uint64_t accessed, uint64_t modified) {
    if (!file) return false;
    const FILETIME c = ToFileTime(created), a = ToFileTime(accessed), m = ToFileTime(modified);
    return SetFileTime(AsHandle(file), created ? &c : nullptr, accessed ? &a : nullptr,
                       modified ? &m : nullptr) != 0;
}

void CloseOutputFile(Handle file) {
    if (file) CloseHandle(AsHandle(file));
}

bool RemoveOutputFile(const std::wstring& path) {
    // A read-only file refuses to go until it is writable again.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return DeleteFileW(path.c_str()) != 0;
}

bool CreateFolder(const std::wstring& path) {
    return CreateDirectoryW(path.c_str(), nullptr) != 0;
}

bool FreeSpace(const std::wstring& folder, uint64_t* bytes, uint64_t* unit) {
    ULARGE_INTEGER available;
    if (!bytes || !GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return false;
    *bytes = available.QuadPart;
    if (!unit) return true;
    // The cluster: GetDiskFreeSpaceW takes the root of the volume, not any folder on it.
    *unit = 4096;
    wchar_t root[MAX_PATH + 1];
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
    if (GetVolumePathNameW(folder.c_str(), root, MAX_PATH + 1) &&
        GetDiskFreeSpaceW(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters) &&
        sectorsPerCluster != 0 && bytesPerSector != 0)
        *unit = static_cast<uint64_t>(sectorsPerCluster) * bytesPerSector;
    return true;
}

bool PathExists(const std::wstring& path, bool* isFolder) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if (isFolder) *isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return true;
}

bool FileSize(const std::wstring& path, uint64_t* bytes) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!bytes || !GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    *bytes = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

bool OccupiedSize(const std::wstring& path, uint64_t* bytes) {
    if (!bytes) return false;
    // The allocation size: whole clusters, the holes of a sparse file and
    // the saving of a compressed one left out.
    HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    FILE_STANDARD_INFO info;
    const bool told = GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof(info)) && !info.Directory &&
                      info.AllocationSize.QuadPart >= 0;
    CloseHandle(file);
    if (!told) return false;
    *bytes = static_cast<uint64_t>(info.AllocationSize.QuadPart);
    return true;
}

std::wstring AnsiToWide(const std::string& text) {
    if (text.empty()) return std::wstring();
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
    return out;
}

std::string WideToAnsi(const std::wstring& text) {
    if (text.empty()) return std::string();
    // Ask the converter for the size: with a UTF-8 ANSI code page one wide
    // character can take up to three bytes.
    const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

bool AnsiHasLeadBytes() {
    // A double-byte code page lists its lead-byte ranges, a pair of zeros
    // after the last; UTF-8 and the single-byte code pages list none.
    CPINFO info;
    return GetCPInfo(CP_ACP, &info) && (info.LeadByte[0] != 0 || info.LeadByte[1] != 0);
}

std::string LowerAnsi(const std::string& text) {
    std::string out(text);
    if (!out.empty()) CharLowerBuffA(&out[0], static_cast<DWORD>(out.size()));
    return out;
}

void DebugLine(const char* text) {
    if (text) OutputDebugStringA(text);
}

uint64_t NowFileTime() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

uint64_t LocalFileTimeToUtc(uint64_t localTime) {
    const FILETIME local = ToFileTime(localTime);
    FILETIME utc;
    if (!LocalFileTimeToFileTime(&local, &utc)) return localTime;
    return (static_cast<uint64_t>(utc.dwHighDateTime) << 32) | utc.dwLowDateTime;
}

}  // namespace platform
