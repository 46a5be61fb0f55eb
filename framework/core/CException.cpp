#include "CException.h"

#include "AfxMessageBox.h"
#include "CString.h"

BOOL CException::GetErrorMessage(LPWSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    if (pnHelpContext) *pnHelpContext = 0;
    if (lpszError && nMaxError) *lpszError = 0;
    return FALSE;
}

int CException::ReportError(UINT nType, UINT nMessageID) const
{
    wchar_t text[512];
    if (GetErrorMessage(text, 512)) return AfxMessageBox(text, nType);
    CString fallback;
    if (nMessageID && fallback.LoadString(nMessageID)) return AfxMessageBox(fallback, nType);
    return AfxMessageBox(L"发生了一个未知错误。", nType);
}

void AfxThrowUserException() { throw new CUserException; }
