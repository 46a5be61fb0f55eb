#pragma once

#include <windows.h>

#include <stdint.h>

// Reads a local volume raw through its device path "\\.\X:", read-only.
// Reads go in chunks of 4 MiB, each at its own address; a chunk the system
// refuses is left as zeros and counted, so the chunks after it still land where
// they belong.
class CRawVolumeReader {
public:
    static constexpr uint32_t CHUNK = 0x400000;

    CRawVolumeReader() = default;
    CRawVolumeReader(const CRawVolumeReader&) = delete;
    CRawVolumeReader& operator=(const CRawVolumeReader&) = delete;
    virtual ~CRawVolumeReader();

    bool Open(char driveLetter);
    void Close();
    bool IsOpen() const { return m_hVolume != INVALID_HANDLE_VALUE; }
    // One ReadFile at the current position.
    virtual bool ReadBlock(void* buffer, uint32_t count, uint32_t& bytesRead);
    // SetFilePointer with both halves: the new position, or -1.
    virtual int64_t Seek(int64_t distance, DWORD moveMethod);
    // Reads length bytes from offset into buffer: the sum of the bytes read, or -1
    // when the first seek fails or length is 0.
    int64_t Read(void* buffer, uint64_t offset, uint32_t length);

    // Of the last Read: the chunks that failed (left as zeros) and the end of the
    // last byte delivered, counted from the start of the buffer.
    uint32_t FailedChunks() const { return m_nFailedChunks; }
    uint32_t ReadEnd() const { return m_nReadEnd; }

protected:
    HANDLE m_hVolume = INVALID_HANDLE_VALUE;
    uint32_t m_nFailedChunks = 0;
    uint32_t m_nReadEnd = 0;
};

// The total size in bytes of the volume with that drive letter.
bool GetVolumeTotalSize(char driveLetter, uint64_t& total);
