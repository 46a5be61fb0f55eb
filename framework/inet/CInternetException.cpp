/*
 * Turns a WinInet or system error number into readable text, and throws failures as heap-allocated
 * CInternetException pointers.
 */
#include "CInternetException.h"

#include <wininet.h>

BOOL CInternetException::GetErrorMessage(LPWSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    if (pnHelpContext) *pnHelpContext = 0;
    // With no buffer there is nothing to write, but the help context is still zeroed.
    if (!lpszError || !nMaxError) return FALSE;
    *lpszError = 0;
    // WinInet's own errors (12000-12175) have their texts in wininet.dll.
    DWORD flags = FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
    HMODULE hInet = nullptr;
    if (m_dwError >= INTERNET_ERROR_BASE && m_dwError <= INTERNET_ERROR_LAST) {
        hInet = ::GetModuleHandleW(L"wininet.dll");
        // If wininet.dll is not loaded, the system message table is asked instead.
        if (hInet) flags = FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_HMODULE;
    }
    return ::FormatMessageW(flags, hInet, m_dwError, 0, lpszError, nMaxError, nullptr) != 0;
}

void AfxThrowInternetException(DWORD_PTR dwContext, DWORD dwError)
{
    // GetLastError is only meaningful if no other call came in between, so callers throw straight
    // after the failing WinInet call.
    throw new CInternetException(dwError ? dwError : ::GetLastError(), dwContext);
}
