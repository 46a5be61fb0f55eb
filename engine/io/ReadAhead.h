// Asks the system to read the next pieces of a volume ahead while the scan
// parses the pieces before them: a scan that reads the whole volume in order then
// waits for the device only where parsing is faster than reading. The engine
// starts no thread: the reading ahead is the system's, on a hint given through
// the volume's own handle; the caller reads every piece itself.
#pragma once

#include <cstdint>
#include <deque>

class CVolumeDevice;

class CReadAhead {
public:
    // Keeps up to `depth` pieces of the device announced ahead of the one being
    // read. A device that is not open gets no hints.
    CReadAhead(CVolumeDevice* device, uint32_t depth) : m_depth(depth), m_device(device) {}
    CReadAhead(const CReadAhead&) = delete;
    CReadAhead& operator=(const CReadAhead&) = delete;

    // Room for another piece to be announced.
    bool CanStart() const;
    // Announces `length` bytes at `offset`, after the pieces announced before.
    // Pieces that follow one another reach the system together, half the depth
    // at a time: each hint costs the system a look at the pages it names and a
    // call of its own.
    void Start(uint64_t offset, uint32_t length);
    // The piece at `offset` is being read now: it leaves the announced ones.
    void Taken(uint64_t offset);

private:
    // Gives the system the pieces gathered since the last hint.
    void Flush();
    // Drops the run gathered since the last hint without giving it.
    void ForgetRun();

    const uint32_t m_depth;
    CVolumeDevice* m_device;
    std::deque<uint64_t> m_announced;  // where the announced pieces start, oldest first
    // The run of consecutive announced pieces not yet given to the system.
    uint64_t m_runOffset = 0;
    uint64_t m_runLength = 0;
    uint32_t m_runPieces = 0;
};
