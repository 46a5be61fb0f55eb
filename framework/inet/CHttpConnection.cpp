/*
 * Wraps a WinInet connection handle created under a session's handle and hands out request objects
 * on it. Each failing WinInet call becomes a thrown CInternetException* that carries the caller's
 * context value.
 */
#include "CHttpConnection.h"

#include "CHttpFile.h"
#include "CInternetException.h"
#include "CInternetSession.h"

CHttpConnection::CHttpConnection(CInternetSession* pSession, LPCWSTR pstrServer, INTERNET_PORT nPort,
                                 LPCWSTR pstrUserName, LPCWSTR pstrPassword, DWORD_PTR dwContext)
{
    m_hConnection = ::InternetConnectW(*pSession, pstrServer, nPort, pstrUserName, pstrPassword,
                                       INTERNET_SERVICE_HTTP, 0, dwContext);
    // The throw leaves the constructor, so no object exists and the destructor never runs for this
    // failure.
    if (!m_hConnection) AfxThrowInternetException(dwContext);
}

CHttpConnection::~CHttpConnection() { Close(); }

CHttpFile* CHttpConnection::OpenRequest(LPCWSTR pstrVerb, LPCWSTR pstrObjectName, LPCWSTR pstrReferer,
                                        DWORD_PTR dwContext, LPCWSTR* ppstrAcceptTypes, LPCWSTR pstrVersion,
                                        DWORD dwFlags)
{
    // A null verb falls back to GET; the other pointers go to WinInet as given.
    HINTERNET hRequest = ::HttpOpenRequestW(m_hConnection, pstrVerb ? pstrVerb : L"GET", pstrObjectName, pstrVersion,
                                            pstrReferer, ppstrAcceptTypes, dwFlags, dwContext);
    if (!hRequest) AfxThrowInternetException(dwContext);
    return new CHttpFile(hRequest, dwContext);
}

void CHttpConnection::Close()
{
    if (m_hConnection) ::InternetCloseHandle(m_hConnection);
    // Cleared so that a second Close, or the destructor after an explicit Close, does nothing.
    m_hConnection = nullptr;
}
