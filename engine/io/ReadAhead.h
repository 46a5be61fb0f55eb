// Reads the next piece of a volume on a thread of its own, with a handle of its
// own, while the scan parses the piece before it: a scan that reads the whole
// volume in order then waits for the device only where parsing is faster than
// reading. One read is in flight at a time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Platform.h"

class CReadAhead {
public:
    // Opens the letter's volume again; without a handle (or a thread) every
    // Take answers false and the caller reads by itself.
    explicit CReadAhead(char letter);
    ~CReadAhead();
    CReadAhead(const CReadAhead&) = delete;
    CReadAhead& operator=(const CReadAhead&) = delete;

    // Starts reading `length` bytes at `offset` (a read not taken yet is dropped
    // first).
    void Start(uint64_t offset, uint32_t length);
    // When the read in flight is the one asked for: waits for it, swaps its
    // bytes into *bytes, sets *got and answers whether it succeeded. False, with
    // nothing changed, for any other range (the caller then reads it itself).
    bool Take(uint64_t offset, uint32_t length, std::vector<uint8_t>* bytes, uint32_t* got, bool* ok);

private:
    void Run();

    platform::Handle m_handle = nullptr;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_quit = false;
    bool m_pending = false;  // a read was asked for and not taken
    bool m_busy = false;     // the thread has not finished it
    uint64_t m_offset = 0;
    uint32_t m_length = 0;
    bool m_ok = false;
    uint32_t m_got = 0;
    std::vector<uint8_t> m_bytes;
};
