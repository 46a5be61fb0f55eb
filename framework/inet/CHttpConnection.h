#pragma once

#include "AfxInet.h"
#include "CObject.h"

class CInternetSession;
class CHttpFile;

// A connection to one HTTP server (InternetConnectW). The constructor throws a
// CInternetException* when the connection handle cannot be made.
class CHttpConnection : public CObject {
public:
    CHttpConnection(CInternetSession* pSession, LPCWSTR pstrServer, INTERNET_PORT nPort, LPCWSTR pstrUserName,
                    LPCWSTR pstrPassword, DWORD_PTR dwContext);
    ~CHttpConnection() override;
    CHttpConnection(const CHttpConnection&) = delete;
    CHttpConnection& operator=(const CHttpConnection&) = delete;

    // A request (HttpOpenRequestW); the caller deletes it. Throws on failure.
    CHttpFile* OpenRequest(LPCWSTR pstrVerb, LPCWSTR pstrObjectName, LPCWSTR pstrReferer = nullptr,
                           DWORD_PTR dwContext = 1, LPCWSTR* ppstrAcceptTypes = nullptr,
                           LPCWSTR pstrVersion = nullptr, DWORD dwFlags = INTERNET_FLAG_EXISTING_CONNECT);
    virtual void Close();
    operator HINTERNET() const { return m_hConnection; }

private:
    HINTERNET m_hConnection = nullptr;
};
