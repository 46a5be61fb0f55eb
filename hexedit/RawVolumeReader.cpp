/*
 * Opens a drive letter's raw device for reading and fills a caller's buffer from a byte offset in
 * chunks of at most CHUNK bytes. Each chunk seeks to its own address, so a chunk the system
 * refuses becomes zeros and is counted without shifting the data of later chunks. Each Read resets
 * the failed-chunk count and the read end, so they describe only the last call. GetVolumeTotalSize
 * asks the system for the volume's total byte count by drive root.
 */
#include "RawVolumeReader.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

CRawVolumeReader::~CRawVolumeReader() { Close(); }

bool CRawVolumeReader::Open(char driveLetter)
{
    // Closing first keeps a second Open from leaking the handle of the first.
    Close();
    char path[] = "\\\\.\\C:";
    // Index 4 is the 'C' of the template, so the path becomes "\\.\X:" for drive X.
    path[4] = driveLetter;
    m_hVolume = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_hVolume == INVALID_HANDLE_VALUE) {
        char trace[96];
        snprintf(trace, sizeof trace, "Failed in call to CreateFile, GetLastError returned %lu\n", ::GetLastError());
        ::OutputDebugStringA(trace);
        return false;
    }
    return true;
}

void CRawVolumeReader::Close()
{
    if (m_hVolume != INVALID_HANDLE_VALUE) ::CloseHandle(m_hVolume);
    m_hVolume = INVALID_HANDLE_VALUE;
}

bool CRawVolumeReader::ReadBlock(void* buffer, uint32_t count, uint32_t& bytesRead)
{
    DWORD done = 0;
    BOOL ok = ::ReadFile(m_hVolume, buffer, count, &done, nullptr);
    bytesRead = done;
    return ok != FALSE;
}

int64_t CRawVolumeReader::Seek(int64_t distance, DWORD moveMethod)
{
    // SetFilePointer takes the high half through a pointer and writes the new position's high half
    // back into it.
    LONG high = (LONG)(distance >> 32);
    ::SetLastError(NO_ERROR);
    // Clearing the last error first matters because INVALID_SET_FILE_POINTER can also be the low
    // half of a real position; only a set error makes it a failure.
    DWORD low = ::SetFilePointer(m_hVolume, (LONG)(uint32_t)distance, &high, moveMethod);
    if (low == INVALID_SET_FILE_POINTER && ::GetLastError() != NO_ERROR) return -1;
    // low is a DWORD, so it joins the high half without sign extension.
    return ((int64_t)high << 32) | low;
}

int64_t CRawVolumeReader::Read(void* buffer, uint64_t offset, uint32_t length)
{
    // Reset before the early return, so a failed call also reports zero chunks and zero end.
    m_nFailedChunks = 0;
    m_nReadEnd = 0;
    if (length == 0 || Seek((int64_t)offset, FILE_BEGIN) == -1) {
        ::OutputDebugStringA("Failed in call to SetFilePointer!\n");
        return -1;
    }
    BYTE* out = static_cast<BYTE*>(buffer);
    int64_t total = 0;
    for (uint32_t done = 0; done < length;) {
        // For example, a length of 10 MiB gives chunks of 4, 4 and 2 MiB.
        const uint32_t count = std::min(CHUNK, length - done);
        // Every chunk seeks to its own address: after a refused read the file
        // position is not known, and the next chunk must not slide into this one's place.
        uint32_t got = 0;
        // The first chunk uses the seek made above; each later chunk seeks to offset + done.
        bool ok = (done == 0 || Seek((int64_t)(offset + done), FILE_BEGIN) != -1) && ReadBlock(out + done, count, got);
        if (!ok) {
            // A refused chunk is zeroed whole and adds nothing to total.
            memset(out + done, 0, count);
            ++m_nFailedChunks;
        } else {
            // Clamping keeps a count larger than asked from overrunning; a short read zero-fills
            // the rest of the chunk.
            got = std::min(got, count);
            if (got < count) memset(out + done + got, 0, count - got);
            total += got;
            // Only chunks that delivered bytes move the end. A later failed chunk never lowers it:
            // if chunk two gives 1 MiB, ReadEnd is 5 MiB.
            if (got > 0) m_nReadEnd = done + got;
        }
        done += count;
    }
    // Can be less than length, and is 0 rather than -1 when every chunk fails.
    return total;
}

bool GetVolumeTotalSize(char driveLetter, uint64_t& total)
{
    char root[] = "C:";
    root[0] = driveLetter;
    ULARGE_INTEGER available, totalBytes, freeBytes;
    // Only the total is used; the available and free counts are discarded.
    BOOL ok = ::GetDiskFreeSpaceExA(root, &available, &totalBytes, &freeBytes);
    if (ok) total = totalBytes.QuadPart;
    return ok != FALSE;
}
