/*
 * Serves canned HTTP answers on a loopback port from a background thread, and collects
 * debug-output strings through a vectored exception handler. The server constructor binds and
 * listens before it starts Serve, which accepts one connection at a time and hands it to Answer.
 * The destructor closes the listener to end that loop. Recorded paths are shared between threads
 * under m_mutex, and captured debug lines sit in one global vector under g_debugMutex.
 */
#include "LocalHttpServer.h"

#include <windows.h>

namespace {

std::mutex g_debugMutex;
// Null outside a capture's lifetime, and the handler then drops what it sees.
std::vector<std::string>* g_debugLines = nullptr;

const DWORD kDbgPrint = 0x40010006;      // OutputDebugStringA's exception
const DWORD kDbgPrintWide = 0x4001000A;  // OutputDebugStringW's exception

}  // namespace

LocalHttpServer::LocalHttpServer()
{
    WSADATA wsa;
    if (::WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return;
    m_listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname reads back into addr and which is
    // then stored in m_port.
    addr.sin_port = 0;
    int len = sizeof(addr);
    if (m_listener == INVALID_SOCKET || ::bind(m_listener, (sockaddr*)&addr, sizeof(addr)) != 0 ||
        ::listen(m_listener, 8) != 0 || ::getsockname(m_listener, (sockaddr*)&addr, &len) != 0) {
        // On any failure the listener is left invalid, so Started() is false and no thread exists
        // to join.
        if (m_listener != INVALID_SOCKET) ::closesocket(m_listener);
        m_listener = INVALID_SOCKET;
        return;
    }
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

LocalHttpServer::~LocalHttpServer()
{
    if (m_listener != INVALID_SOCKET) {
        ::closesocket(m_listener);  // ends the accept loop
        m_listener = INVALID_SOCKET;
    }
    // Joined only after the close, which is what lets a blocked accept return.
    if (m_thread.joinable()) m_thread.join();
    ::WSACleanup();
}

std::wstring LocalHttpServer::Url(const wchar_t* path) const
{
    return L"http://127.0.0.1:" + std::to_wstring(m_port) + path;
}

std::vector<std::string> LocalHttpServer::Requests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void LocalHttpServer::Serve()
{
    for (;;) {
        SOCKET s = ::accept(m_listener, nullptr, nullptr);
        if (s == INVALID_SOCKET) return;
        Answer(s);
        ::closesocket(s);
    }
}

void LocalHttpServer::Answer(SOCKET s)
{
    std::string request;
    char buf[1024];
    // Reads until the blank line that ends the headers, or until at least 64 KiB has arrived. A
    // closed or failed recv drops the connection without recording a path.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        int n = ::recv(s, buf, sizeof(buf), 0);
        if (n <= 0) return;
        request.append(buf, (size_t)n);
    }
    // The path is the text between the first two spaces, e.g. "GET /ok?v=3 HTTP/1.1" gives
    // "/ok?v=3". With fewer than two spaces it is empty and gets a 404.
    size_t sp1 = request.find(' ');
    size_t sp2 = sp1 == std::string::npos ? sp1 : request.find(' ', sp1 + 1);
    std::string path = sp2 == std::string::npos ? "" : request.substr(sp1 + 1, sp2 - sp1 - 1);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(path);
    }
    std::string answer;
    if (path == "/ok" || path == "/target" || path.rfind("/ok?", 0) == 0)
        answer = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
    else if (path == "/moved")
        answer = "HTTP/1.1 302 Found\r\nLocation: /target\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    else
        answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    ::send(s, answer.data(), (int)answer.size(), 0);
    ::shutdown(s, SD_SEND);
}

// The port the system hands out is released at once, so nothing listens on it afterwards.
unsigned short LocalHttpServer::ClosedPort()
{
    WSADATA wsa;
    ::WSAStartup(MAKEWORD(2, 2), &wsa);
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof(addr);
    ::bind(s, (sockaddr*)&addr, sizeof(addr));
    ::getsockname(s, (sockaddr*)&addr, &len);
    ::closesocket(s);
    ::WSACleanup();
    return ntohs(addr.sin_port);
}

DebugOutputCapture::DebugOutputCapture()
{
    std::lock_guard<std::mutex> lock(g_debugMutex);
    g_debugLines = new std::vector<std::string>;
    m_handler = ::AddVectoredExceptionHandler(1, &DebugOutputCapture::Handler);
}

DebugOutputCapture::~DebugOutputCapture()
{
    ::RemoveVectoredExceptionHandler(m_handler);
    std::lock_guard<std::mutex> lock(g_debugMutex);
    delete g_debugLines;
    g_debugLines = nullptr;
}

std::vector<std::string> DebugOutputCapture::Lines()
{
    std::lock_guard<std::mutex> lock(g_debugMutex);
    return g_debugLines ? *g_debugLines : std::vector<std::string>();
}

LONG CALLBACK DebugOutputCapture::Handler(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD* r = info->ExceptionRecord;
    // Only the two debug-print codes with a string pointer in the second parameter are taken.
    // Every exception is still passed on to the next handler.
    if ((r->ExceptionCode != kDbgPrint && r->ExceptionCode != kDbgPrintWide) || r->NumberParameters < 2)
        return EXCEPTION_CONTINUE_SEARCH;
    std::string line;
    if (r->ExceptionCode == kDbgPrint) {
        line = (const char*)r->ExceptionInformation[1];
    } else {
        const wchar_t* w = (const wchar_t*)r->ExceptionInformation[1];
        // With length -1 the count includes the terminator, so the string gets n - 1 characters,
        // and an empty input leaves line empty.
        int n = ::WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
        if (n > 1) {
            line.resize((size_t)n - 1);
            ::WideCharToMultiByte(CP_UTF8, 0, w, -1, &line[0], n, nullptr, nullptr);
        }
    }
    std::lock_guard<std::mutex> lock(g_debugMutex);
    if (g_debugLines) g_debugLines->push_back(line);
    return EXCEPTION_CONTINUE_SEARCH;
}
