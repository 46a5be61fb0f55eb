/*
 * Loads menu resources and shows them as popups, either through the context menu manager or with
 * TrackPopupMenu at the cursor after updating their command UI from the owner.
 */
#include "PopupMenu.h"

#include "AfxResource.h"
#include "CCmdUI.h"
#include "CContextMenuManager.h"
#include "CWnd.h"

BOOL ShowContextMenu(WORD nMenuID, int x, int y, CWnd* pOwner)
{
    HMENU hMenu = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nMenuID));
    if (!hMenu) {
        ::OutputDebugStringW(L"ShowContextMenu: no such menu\n");
        return FALSE;
    }
    HMENU hPopup = ::GetSubMenu(hMenu, 0);
    // Detaching the popup keeps DestroyMenu on the bar from destroying it too.
    if (hPopup) ::RemoveMenu(hMenu, 0, MF_BYPOSITION);  // the manager destroys it after use
    ::DestroyMenu(hMenu);
    if (!hPopup || !g_pContextMenuManager) {
        // Without the manager nothing else would destroy the detached popup.
        if (hPopup) ::DestroyMenu(hPopup);
        return FALSE;
    }
    return g_pContextMenuManager->ShowPopupMenu(hPopup, x, y, pOwner, TRUE, TRUE, FALSE);
}

void UpdateMenuCommandUI(CWnd* pTarget, HMENU hMenu)
{
    UpdateMenuItemsCmdUI(hMenu, pTarget, FALSE);
}

UINT TrackMenuAtCursor(HMENU hMenu, CWnd* pOwner)
{
    if (pOwner) UpdateMenuCommandUI(pOwner, hMenu);
    POINT pt;
    ::GetCursorPos(&pt);
    HWND hOwner = pOwner ? pOwner->m_hWnd : nullptr;
    // Bringing the owner to the foreground first, and posting WM_NULL afterwards, lets the menu
    // close when the user clicks elsewhere.
    if (hOwner) ::SetForegroundWindow(hOwner);
    // Without TPM_RETURNCMD the chosen command reaches the owner as WM_COMMAND, and the result
    // only reports success or failure.
    UINT result = (UINT)::TrackPopupMenu(hMenu, TPM_RIGHTBUTTON, pt.x, pt.y, 0, hOwner, nullptr);
    if (hOwner) ::PostMessageW(hOwner, WM_NULL, 0, 0);
    return result;
}

UINT ShowMenuAtCursor(UINT nMenuID, int nSubMenu, CWnd* pOwner)
{
    HMENU hMenu = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nMenuID));
    if (!hMenu) return 0;
    HMENU hSub = ::GetSubMenu(hMenu, nSubMenu);
    UINT result = hSub ? TrackMenuAtCursor(hSub, pOwner) : 0;
    ::DestroyMenu(hMenu);
    return result;
}
