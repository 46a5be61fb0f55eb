// Reads the next pieces of a volume on a thread of its own, with a handle of
// its own, while the scan parses the pieces before them: a scan that reads the
// whole volume in order then waits for the device only where parsing is faster
// than reading, and a stretch that is slow to parse (the master file table, a
// folder-rich area) overlaps the reading of the stretches after it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Platform.h"

class CReadAhead {
public:
    // Opens the letter's volume again and keeps up to `depth` reads asked for
    // and not taken. Without a handle (or a thread) nothing is read ahead:
    // every Take answers false and the caller reads by itself.
    CReadAhead(char letter, uint32_t depth);
    ~CReadAhead();
    CReadAhead(const CReadAhead&) = delete;
    CReadAhead& operator=(const CReadAhead&) = delete;

    // Room for another read to be asked for.
    bool CanStart() const;
    // Asks for `length` bytes at `offset`, after the reads asked for before.
    void Start(uint64_t offset, uint32_t length);
    // When the oldest read asked for is this one: waits for it, swaps its bytes
    // into *bytes, sets *got and *ok (the read succeeded) and answers true.
    // Otherwise every read asked for is dropped and the answer is false (the
    // caller then reads the range itself).
    bool Take(uint64_t offset, uint32_t length, std::vector<uint8_t>* bytes, uint32_t* got, bool* ok);

private:
    struct Read {
        uint64_t offset = 0;
        uint32_t length = 0;
        bool done = false;
        bool ok = false;
        uint32_t got = 0;
        std::vector<uint8_t> bytes;
    };
    void Run();

    const uint32_t m_depth;
    platform::Handle m_handle = nullptr;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_quit = false;
    bool m_reading = false;  // the thread works on m_reads.front()'s first undone read
    std::deque<Read> m_reads;
    std::vector<std::vector<uint8_t>> m_spare;  // memory of reads taken, for the next ones
};
