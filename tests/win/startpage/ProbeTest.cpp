/*
 * Checks that URLs split into service, server, object and port. Also checks that the webpage probe
 * accepts only http addresses and counts a reply as reachable only for 200 or 302.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "AfxInet.h"
#include "LocalHttpServer.h"
#include "WebpageThread.h"

namespace {

TEST(AfxParseURL, SplitsServiceServerObjectAndPort)
{
    struct Case {
        const wchar_t* url;
        BOOL ok;
        DWORD service;
        const wchar_t* server;
        const wchar_t* object;
        INTERNET_PORT port;
    } cases[] = {
        {L"http://example.com/info.asp?v=1&l=2052", TRUE, AFX_INET_SERVICE_HTTP, L"example.com", L"/info.asp?v=1&l=2052", 80},
        {L"http://127.0.0.1:8123/ok", TRUE, AFX_INET_SERVICE_HTTP, L"127.0.0.1", L"/ok", 8123},
        {L"http://example.com", TRUE, AFX_INET_SERVICE_HTTP, L"example.com", L"/", 80},
        {L"https://example.com/x", TRUE, AFX_INET_SERVICE_HTTPS, L"example.com", L"/x", 443},
        {L"ftp://example.com/x", TRUE, AFX_INET_SERVICE_FTP, L"example.com", L"/x", 21},
        {L"not an address", FALSE, AFX_INET_SERVICE_UNK, L"", L"", 0},
    };
    // For a parse that should succeed, every field must match, and the URL is printed with any
    // failure.
    for (const Case& c : cases) {
        DWORD service = 0;
        CString server, object;
        INTERNET_PORT port = 0;
        EXPECT_EQ(AfxParseURL(c.url, service, server, object, port), c.ok) << c.url;
        // A failed parse has only its return value checked.
        if (!c.ok) continue;
        EXPECT_EQ(service, c.service) << c.url;
        EXPECT_EQ(server, c.server) << c.url;
        EXPECT_EQ(object, c.object) << c.url;
        EXPECT_EQ(port, c.port) << c.url;
    }
}

TEST(WebpageThread, ProbeCountsOnly200And302AsReachable)
{
    LocalHttpServer server;
    ASSERT_TRUE(server.Started());
    // Nothing listens on this port, so its probe fails before reaching the server and adds no
    // recorded path.
    std::wstring closed = L"http://127.0.0.1:" + std::to_wstring(LocalHttpServer::ClosedPort()) + L"/ok";
    struct Case {
        std::wstring url;
        BOOL reachable;
    } cases[] = {
        {server.Url(L"/ok"), TRUE},
        {server.Url(L"/ok?lang=2052&v=3"), TRUE},
        {server.Url(L"/moved"), TRUE},
        {server.Url(L"/missing"), FALSE},
        {closed, FALSE},
    };
    for (const Case& c : cases) EXPECT_EQ(CWebpageThread::ProbeUrl(c.url.c_str()), c.reachable) << c.url.c_str();
    std::vector<std::string> asked = server.Requests();
    // Four paths, not five: each case that reached the server is recorded once, in the order
    // probed.
    EXPECT_EQ(asked, (std::vector<std::string>{"/ok", "/ok?lang=2052&v=3", "/moved", "/missing"}));
    // The redirect's target was never fetched.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "/target"), 0);
}

TEST(WebpageThread, AnAddressThatIsNotHttpIsRefusedWithADebugLine)
{
    const wchar_t* refused[] = {L"https://127.0.0.1/ok", L"ftp://127.0.0.1/ok", L"file:///C:/help.htm", L"nonsense"};
    for (const wchar_t* url : refused) {
        // A fresh capture per address, so each count covers only that address's probe.
        DebugOutputCapture debug;
        EXPECT_FALSE(CWebpageThread::ProbeUrl(url)) << url;
        std::vector<std::string> lines = debug.Lines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Error: can only use URLs beginning with http://"), 1) << url;
    }
}

}  // namespace
