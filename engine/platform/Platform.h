// The engine's only door to the operating system. Win32 and POSIX implement it;
// nothing else in the engine includes an OS header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// An open raw volume or output file; null when the open failed.
using Handle = void*;

// Opens the volume of a drive letter for reading only ("\\.\X:" on Windows; the
// image or device named by YOL_DRIVE_<X> on POSIX). Null when there is none.
Handle OpenVolume(char letter);
// Reads up to `length` bytes at byte `offset`. False on an I/O error; a read that
// runs past the end of the volume succeeds with the bytes that exist in *got.
bool ReadVolume(Handle volume, uint64_t offset, void* buffer, uint32_t length, uint32_t* got);
void CloseVolume(Handle volume);
// Whether the letter still names the volume this handle reads. A medium taken
// out and put back (or another one put in) is another volume: the handle keeps
// reading the old one, or fails. POSIX compares the file the handle holds with
// the one YOL_DRIVE_<X> names now; Windows invalidates a handle whose medium
// went away, so its reads fail, and there this is always true.
bool IsVolumeOf(Handle volume, char letter);
// Tells the system that this range of the volume will be read soon, so that it
// can read it ahead while the caller works (a hint: nothing when not supported).
void AdviseVolumeRead(Handle volume, uint64_t offset, uint64_t length);
// The volume label as the system reports it, NUL-terminated ANSI text; empty when
// it cannot be read. `capacity` includes the terminator.
void GetVolumeLabel(char letter, char* label, size_t capacity);

// Output files. `attributes` are Windows file-attribute bits; POSIX keeps what it can.
Handle CreateOutputFile(const std::wstring& path, uint32_t attributes);
bool WriteOutputFile(Handle file, const void* data, uint32_t length, uint32_t* written);
// FILETIME values (100 ns since 1601, UTC); 0 leaves that time alone.
bool SetOutputFileTimes(Handle file, uint64_t created, uint64_t accessed, uint64_t modified);
void CloseOutputFile(Handle file);
// Removes a closed output file, read-only or not; false when it stays.
bool RemoveOutputFile(const std::wstring& path);
bool CreateFolder(const std::wstring& path);
// True when the path exists; *isFolder tells whether it is a folder.
bool PathExists(const std::wstring& path, bool* isFolder);
// The size in bytes of the file at the path; false when there is none.
bool FileSize(const std::wstring& path, uint64_t* bytes);
// The room the file at the path takes on its file system (whole allocation
// units; less than its size where it is sparse or compressed, more where its
// last unit is part-filled); false when there is none or the system cannot tell.
bool OccupiedSize(const std::wstring& path, uint64_t* bytes);
// The bytes the caller may still write on the file system that holds the
// folder, and (when `unit` is given) the unit it hands out room in: a file
// takes its size rounded up to whole units. False when the system cannot tell.
bool FreeSpace(const std::wstring& folder, uint64_t* bytes, uint64_t* unit = nullptr);

// Text in the system ANSI code page (936 under our Wine prefix; on POSIX the
// iconv encoding named by YOL_ANSI_CODEPAGE, UTF-8 by default).
std::wstring AnsiToWide(const std::string& text);
std::string WideToAnsi(const std::wstring& text);
// Whether the ANSI code page is a double-byte one (936, 932, 949, 950): some
// bytes there begin a character of two. UTF-8 and the single-byte code pages
// have no such lead bytes.
bool AnsiHasLeadBytes();
// UTF-8, the catalogue's own encoding; invalid input becomes U+FFFD.
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);
// The same for `length` characters at `text`, into *out (its old contents are
// replaced, its memory reused: no allocation once it is large enough).
void WideToUtf8(const wchar_t* text, size_t length, std::string* out);
// Lower-cases ASCII and, where the system can, the ANSI code page's letters.
std::string LowerAnsi(const std::string& text);

// One diagnostic line (OutputDebugStringA; stderr on POSIX).
void DebugLine(const char* text);

// The current time as a FILETIME value (UTC).
uint64_t NowFileTime();
// A local time (as the FAT stores it) to UTC, both FILETIME values.
uint64_t LocalFileTimeToUtc(uint64_t localTime);

}  // namespace platform
