#pragma once

#include "AfxInet.h"
#include "CObject.h"

// One HTTP request and its answer (a handle from HttpOpenRequestW, owned).
class CHttpFile : public CObject {
public:
    CHttpFile(HINTERNET hRequest, DWORD_PTR dwContext) : m_hRequest(hRequest), m_dwContext(dwContext) {}
    ~CHttpFile() override;
    CHttpFile(const CHttpFile&) = delete;
    CHttpFile& operator=(const CHttpFile&) = delete;

    // HttpSendRequestW; throws a CInternetException* on failure.
    BOOL SendRequest(LPCWSTR pstrHeaders = nullptr, DWORD dwHeadersLen = 0, LPVOID lpOptional = nullptr,
                     DWORD dwOptionalLen = 0);
    // The answer's status code (HttpQueryInfoW with HTTP_QUERY_STATUS_CODE).
    BOOL QueryInfoStatusCode(DWORD& dwStatusCode) const;
    virtual void Close();
    operator HINTERNET() const { return m_hRequest; }

private:
    HINTERNET m_hRequest;
    DWORD_PTR m_dwContext;
};
