/*
 * Gives a button the text before the first newline of the string resource with its ID, or an empty
 * string if there is no such resource.
 */
#include "CRibbonButton.h"

CString CRibbonButton::GetDescription() const
{
    CString prompt;
    if (!prompt.LoadString(m_nID)) return CString();
    int nl = prompt.Find(L'\n');
    return nl >= 0 ? prompt.Left(nl) : prompt;
}
