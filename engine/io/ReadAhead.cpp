#include "ReadAhead.h"

#include <new>
#include <system_error>

CReadAhead::CReadAhead(char letter, uint32_t depth) : m_depth(depth ? depth : 1) {
    m_handle = platform::OpenVolume(letter);
    if (!m_handle) return;
    try {
        m_thread = std::thread(&CReadAhead::Run, this);
    } catch (const std::system_error&) {
        platform::CloseVolume(m_handle);
        m_handle = nullptr;
    }
}

CReadAhead::~CReadAhead() {
    if (m_thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    if (m_handle) platform::CloseVolume(m_handle);
}

bool CReadAhead::CanStart() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_handle && m_reads.size() < m_depth;
}

void CReadAhead::Start(uint64_t offset, uint32_t length) {
    if (!m_handle) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_reads.size() >= m_depth) return;
        m_reads.emplace_back();
        Read& read = m_reads.back();
        read.offset = offset;
        read.length = length;
        if (!m_spare.empty()) {
            read.bytes.swap(m_spare.back());
            m_spare.pop_back();
        }
    }
    m_changed.notify_all();
}

bool CReadAhead::Take(uint64_t offset, uint32_t length, std::vector<uint8_t>* bytes, uint32_t* got, bool* ok) {
    if (!m_handle) return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_reads.empty() || m_reads.front().offset != offset || m_reads.front().length != length) {
        // Out of order: nothing asked for is wanted any more. The read in
        // progress finishes into its own memory first.
        m_changed.wait(lock, [this] { return !m_reading; });
        for (Read& read : m_reads) m_spare.push_back(std::move(read.bytes));
        m_reads.clear();
        return false;
    }
    m_changed.wait(lock, [this] { return m_reads.front().done; });
    Read& read = m_reads.front();
    bytes->swap(read.bytes);
    *got = read.got;
    *ok = read.ok;
    m_spare.push_back(std::move(read.bytes));
    m_reads.pop_front();
    lock.unlock();
    m_changed.notify_all();
    return true;
}

void CReadAhead::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        Read* next = nullptr;
        m_changed.wait(lock, [this, &next] {
            if (m_quit) return true;
            for (Read& read : m_reads)
                if (!read.done) {
                    next = &read;
                    return true;
                }
            return false;
        });
        if (m_quit) return;
        // Deque elements stay where they are while others are added at the
        // back; the front is only taken once it is done, and the queue is only
        // cleared while nothing is being read.
        m_reading = true;
        const uint64_t offset = next->offset;
        const uint32_t length = next->length;
        std::vector<uint8_t> bytes;
        bytes.swap(next->bytes);
        lock.unlock();
        bool ok = false;
        uint32_t got = 0;
        try {
            if (bytes.size() < length) bytes.resize(length);
            ok = platform::ReadVolume(m_handle, offset, bytes.data(), length, &got);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
        lock.lock();
        next->bytes.swap(bytes);
        next->ok = ok;
        next->got = ok ? got : 0;
        next->done = true;
        m_reading = false;
        m_changed.notify_all();
    }
}
