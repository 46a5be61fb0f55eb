/*
 * Writes the fixed text of a resource exception into a caller's buffer, and throws a newly
 * allocated one.
 */
#include "CResourceException.h"

#include <wchar.h>

BOOL CResourceException::GetErrorMessage(LPWSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    if (pnHelpContext) *pnHelpContext = 0;
    if (!lpszError || !nMaxError) return FALSE;
    wcsncpy(lpszError, L"系统资源不足。", nMaxError - 1);
    // wcsncpy does not end a text that fills nMaxError - 1 slots, so the last slot is set to NUL
    // here.
    lpszError[nMaxError - 1] = 0;
    return TRUE;
}

void AfxThrowResourceException() { throw new CResourceException; }
