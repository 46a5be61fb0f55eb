#pragma once

#include <windows.h>
#include <wininet.h>

#include "CString.h"

// Service kinds AfxParseURL reports.
enum : DWORD {
    AFX_INET_SERVICE_UNK = 0x1000,
    AFX_INET_SERVICE_FTP = 0x0001,
    AFX_INET_SERVICE_HTTP = 0x0003,
    AFX_INET_SERVICE_HTTPS = 0x1008,
    AFX_INET_SERVICE_FILE = 0x1002
};

typedef WORD INTERNET_PORT;

// Splits an address into its service, server, object (the path with its query)
// and port (the scheme's default when the address names none). FALSE when the
// text is not an address (InternetCrackUrlW refuses it).
BOOL AfxParseURL(LPCWSTR pstrURL, DWORD& dwServiceType, CString& strServer, CString& strObject,
                 INTERNET_PORT& nPort);
