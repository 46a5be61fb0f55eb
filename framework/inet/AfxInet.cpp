/*
 * Splits a URL with WinINet's InternetCrackUrlW into a service type, host, object path with extra
 * info, and port. Every output is reset first, so a FALSE return leaves them empty or zero.
 */
#include "AfxInet.h"

BOOL AfxParseURL(LPCWSTR pstrURL, DWORD& dwServiceType, CString& strServer, CString& strObject,
                 INTERNET_PORT& nPort)
{
    dwServiceType = AFX_INET_SERVICE_UNK;
    strServer.Empty();
    strObject.Empty();
    nPort = 0;
    if (!pstrURL || !*pstrURL) return FALSE;

    wchar_t host[INTERNET_MAX_HOST_NAME_LENGTH + 1] = L"";
    wchar_t path[INTERNET_MAX_PATH_LENGTH + 1] = L"";
    wchar_t extra[INTERNET_MAX_PATH_LENGTH + 1] = L"";
    URL_COMPONENTSW uc = {};
    uc.dwStructSize = sizeof(uc);
    uc.lpszHostName = host;
    uc.dwHostNameLength = INTERNET_MAX_HOST_NAME_LENGTH + 1;
    uc.lpszUrlPath = path;
    uc.dwUrlPathLength = INTERNET_MAX_PATH_LENGTH + 1;
    uc.lpszExtraInfo = extra;
    uc.dwExtraInfoLength = INTERNET_MAX_PATH_LENGTH + 1;
    if (!::InternetCrackUrlW(pstrURL, 0, 0, &uc)) return FALSE;

    switch (uc.nScheme) {
    case INTERNET_SCHEME_HTTP: dwServiceType = AFX_INET_SERVICE_HTTP; break;
    case INTERNET_SCHEME_HTTPS: dwServiceType = AFX_INET_SERVICE_HTTPS; break;
    case INTERNET_SCHEME_FTP: dwServiceType = AFX_INET_SERVICE_FTP; break;
    case INTERNET_SCHEME_FILE: dwServiceType = AFX_INET_SERVICE_FILE; break;
    // Other schemes still return TRUE, with the unknown service type.
    default: dwServiceType = AFX_INET_SERVICE_UNK; break;
    }
    strServer = host;
    strObject = path;
    strObject += extra;
    if (strObject.IsEmpty()) strObject = L"/";
    nPort = uc.nPort;
    return TRUE;
}
