#pragma once

#include <winsock2.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A small HTTP server on 127.0.0.1 for the probe's tests. It answers by path:
// "/ok" 200, "/moved" 302 to "/target", "/target" 200, anything else 404, and
// records every path it was asked for.
class LocalHttpServer {
public:
    LocalHttpServer();
    ~LocalHttpServer();
    bool Started() const { return m_listener != INVALID_SOCKET; }
    unsigned short Port() const { return m_port; }
    std::wstring Url(const wchar_t* path) const;
    std::vector<std::string> Requests();

    // A port on 127.0.0.1 that nothing listens on.
    static unsigned short ClosedPort();

private:
    void Serve();
    void Answer(SOCKET s);

    SOCKET m_listener = INVALID_SOCKET;
    unsigned short m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::string> m_requests;
};

// Collects the lines written with OutputDebugStringA/W on any thread while it lives.
class DebugOutputCapture {
public:
    DebugOutputCapture();
    ~DebugOutputCapture();
    std::vector<std::string> Lines();

private:
    static LONG CALLBACK Handler(EXCEPTION_POINTERS* info);
    void* m_handler;
};
