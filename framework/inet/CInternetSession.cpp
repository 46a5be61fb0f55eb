/*
 * Opens the WinInet root handle that connections are built on. Each connection inherits the
 * session's context value, and the session converts to its handle so the connection can pass it to
 * InternetConnectW.
 */
#include "CInternetSession.h"

#include "CHttpConnection.h"
#include "CInternetException.h"

CInternetSession::CInternetSession(LPCWSTR pstrAgent, DWORD_PTR dwContext, DWORD dwAccessType, LPCWSTR pstrProxyName,
                                   LPCWSTR pstrProxyBypass, DWORD dwFlags)
    : m_dwContext(dwContext)
{
    m_hSession = ::InternetOpenW(pstrAgent, dwAccessType, pstrProxyName, pstrProxyBypass, dwFlags);
    if (!m_hSession) AfxThrowInternetException(dwContext);
}

CInternetSession::~CInternetSession() { Close(); }

BOOL CInternetSession::SetOption(DWORD dwOption, DWORD dwValue)
{
    // The value is passed as a 4-byte DWORD, so only DWORD-valued options fit here; the result is
    // InternetSetOptionW's own.
    return ::InternetSetOptionW(m_hSession, dwOption, &dwValue, sizeof(dwValue));
}

CHttpConnection* CInternetSession::GetHttpConnection(LPCWSTR pstrServer, INTERNET_PORT nPort, LPCWSTR pstrUserName,
                                                     LPCWSTR pstrPassword)
{
    // If the constructor throws, the language frees the memory and the exception reaches the
    // caller.
    return new CHttpConnection(this, pstrServer, nPort, pstrUserName, pstrPassword, m_dwContext);
}

void CInternetSession::Close()
{
    if (m_hSession) ::InternetCloseHandle(m_hSession);
    m_hSession = nullptr;
}
