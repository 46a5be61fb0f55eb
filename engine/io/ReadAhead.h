// Asks the system to read the next pieces of a volume ahead while the scan
// parses the pieces before them: a scan that reads the whole volume in order then
// waits for the device only where parsing is faster than reading. The engine
// starts no thread: the reading ahead is the system's, on a hint given through
// a handle of its own; the caller reads every piece itself.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/Platform.h"

class CReadAhead {
public:
    // Opens the letter's volume again and keeps up to `depth` pieces announced
    // ahead of the one being read. Without a handle nothing is announced.
    CReadAhead(char letter, uint32_t depth);
    ~CReadAhead();
    CReadAhead(const CReadAhead&) = delete;
    CReadAhead& operator=(const CReadAhead&) = delete;

    // Room for another piece to be announced.
    bool CanStart() const { return m_handle && m_announced.size() < m_depth; }
    // Announces `length` bytes at `offset`, after the pieces announced before.
    void Start(uint64_t offset, uint32_t length);
    // The piece at `offset` is being read now: it leaves the announced ones.
    void Taken(uint64_t offset);

private:
    const uint32_t m_depth;
    platform::Handle m_handle = nullptr;
    std::deque<uint64_t> m_announced;  // where the announced pieces start, oldest first
};
