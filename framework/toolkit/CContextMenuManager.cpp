/*
 * Keeps a list of names mapped to menu resource ids, and shows popup menus modally. The chosen
 * command is routed by this code itself instead of being posted by the menu.
 */
#include "CContextMenuManager.h"

#include "CCmdUI.h"
#include "CFrameWnd.h"
#include "CWnd.h"

CContextMenuManager* g_pContextMenuManager = nullptr;

BOOL CContextMenuManager::AddMenu(LPCWSTR lpszName, UINT uiMenuResId)
{
    // Null names and names already registered are refused; lookup is a linear scan in registration
    // order.
    if (!lpszName || GetMenuByName(lpszName)) return FALSE;
    m_menus.push_back({lpszName, uiMenuResId});
    return TRUE;
}

UINT CContextMenuManager::GetMenuByName(LPCWSTR lpszName) const
{
    for (const Entry& e : m_menus)
        if (e.name == lpszName) return e.id;
    // 0 means the name is not registered.
    return 0;
}

BOOL CContextMenuManager::ShowPopupMenu(HMENU hMenuPopup, int x, int y, CWnd* pWndOwner, BOOL bOwnMessage,
                                        BOOL bAutoDestroy, BOOL bRightAlign)
{
    // A popup needs a live owner window for TrackPopupMenu and for the command to go to.
    if (!hMenuPopup || !pWndOwner || !pWndOwner->m_hWnd) return FALSE;
    CWnd* pTarget = pWndOwner;
    if (!bOwnMessage) {
        CFrameWnd* pFrame = pWndOwner->GetTopLevelFrame();
        if (pFrame) pTarget = pFrame;
    }
    // Items are enabled, disabled or checked through the target's handlers before the menu
    // appears, so it shows their current state.
    UpdateMenuItemsCmdUI(hMenuPopup, pTarget, TRUE);
    UINT flags = TPM_RETURNCMD | TPM_RIGHTBUTTON | (bRightAlign ? TPM_RIGHTALIGN : TPM_LEFTALIGN);
    ::SetForegroundWindow(pWndOwner->m_hWnd);
    // The owner is brought to the foreground before tracking, and WM_NULL is posted after it, so a
    // click outside closes the menu. TPM_RETURNCMD makes the call return the chosen id (0 on
    // cancel) instead of posting WM_COMMAND.
    UINT nCmd = (UINT)::TrackPopupMenu(hMenuPopup, flags, x, y, 0, pWndOwner->m_hWnd, nullptr);
    ::PostMessageW(pWndOwner->m_hWnd, WM_NULL, 0, 0);
    if (bAutoDestroy) ::DestroyMenu(hMenuPopup);
    // Sent only for a real choice, and only after the menu may already have been destroyed.
    if (nCmd) pTarget->SendMessage(WM_COMMAND, nCmd, 0);
    return TRUE;
}
