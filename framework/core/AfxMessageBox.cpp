#include "AfxMessageBox.h"

#include "CString.h"
#include "CWinApp.h"
#include "CWnd.h"

namespace {

// The window a message box belongs to: the enabled top-level window of the
// program that is active now, or the main window.
HWND MessageBoxOwner()
{
    HWND hActive = ::GetActiveWindow();
    if (hActive) return hActive;
    CWnd* pMain = AfxGetMainWnd();
    return pMain && pMain->m_hWnd && ::IsWindowEnabled(pMain->m_hWnd) ? pMain->m_hWnd : nullptr;
}

}  // namespace

int AfxMessageBox(LPCWSTR lpszText, UINT nType, UINT)
{
    CString caption;
    CWinApp* pApp = AfxGetApp();
    if (pApp) caption = pApp->m_strAppName;
    if (caption.IsEmpty()) caption.LoadString(AFX_IDS_APP_TITLE);
    if ((nType & MB_ICONMASK) == 0) {
        switch (nType & MB_TYPEMASK) {
        case MB_OK:
        case MB_OKCANCEL:
            nType |= MB_ICONEXCLAMATION;
            break;
        case MB_YESNO:
        case MB_YESNOCANCEL:
            nType |= MB_ICONQUESTION;
            break;
        default:
            break;
        }
    }
    return ::MessageBoxW(MessageBoxOwner(), lpszText, caption, nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    CString text;
    text.LoadString(nIDPrompt);
    return AfxMessageBox(text, nType, nIDHelp);
}
