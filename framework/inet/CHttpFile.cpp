/*
 * Sends one request on an owned request handle and reads back the answer's status code. The handle
 * is closed once, either here or in the destructor.
 */
#include "CHttpFile.h"

#include "CInternetException.h"

CHttpFile::~CHttpFile() { Close(); }

BOOL CHttpFile::SendRequest(LPCWSTR pstrHeaders, DWORD dwHeadersLen, LPVOID lpOptional, DWORD dwOptionalLen)
{
    // A length of 0 with headers becomes -1, which WinInet reads as a NUL-terminated string.
    if (pstrHeaders && dwHeadersLen == 0) dwHeadersLen = (DWORD)-1L;  // a NUL-terminated text
    if (!::HttpSendRequestW(m_hRequest, pstrHeaders, dwHeadersLen, lpOptional, dwOptionalLen))
        AfxThrowInternetException(m_dwContext);
    return TRUE;
}

BOOL CHttpFile::QueryInfoStatusCode(DWORD& dwStatusCode) const
{
    DWORD size = sizeof(dwStatusCode);
    // Reset first so that a failed query leaves 0 rather than the caller's old value.
    dwStatusCode = 0;
    return ::HttpQueryInfoW(m_hRequest, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &dwStatusCode, &size,
                            nullptr);
}

void CHttpFile::Close()
{
    if (m_hRequest) ::InternetCloseHandle(m_hRequest);
    m_hRequest = nullptr;
}
