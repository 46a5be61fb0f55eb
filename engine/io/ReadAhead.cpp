#include "ReadAhead.h"

#include <new>
#include <system_error>

CReadAhead::CReadAhead(char letter) {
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

void CReadAhead::Start(uint64_t offset, uint32_t length) {
    if (!m_handle) return;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_busy; });
    m_offset = offset;
    m_length = length;
    m_pending = true;
    m_busy = true;
    lock.unlock();
    m_changed.notify_all();
}

bool CReadAhead::Take(uint64_t offset, uint32_t length, std::vector<uint8_t>* bytes, uint32_t* got, bool* ok) {
    if (!m_handle) return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_pending || m_offset != offset || m_length != length) return false;
    m_changed.wait(lock, [this] { return !m_busy; });
    m_pending = false;
    bytes->swap(m_bytes);
    *got = m_got;
    *ok = m_ok;
    return true;
}

void CReadAhead::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_quit || m_busy; });
        if (m_quit) return;
        const uint64_t offset = m_offset;
        const uint32_t length = m_length;
        std::vector<uint8_t> bytes;
        bytes.swap(m_bytes);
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
        m_bytes.swap(bytes);
        m_ok = ok;
        m_got = ok ? got : 0;
        m_busy = false;
        m_changed.notify_all();
    }
}
