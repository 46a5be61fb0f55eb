#pragma once

#include "AfxCore.h"

// Carries one command's enabled state, check mark and text from its update
// handler to whatever shows the command: a menu item by default; bars derive
// their own kind and override the setters.
class CCmdUI {
public:
    UINT m_nID = 0;
    UINT m_nIndex = 0;
    HMENU m_hMenu = nullptr;     // the menu holding the item, when it is a menu item
    HMENU m_hSubMenu = nullptr;  // the item's own popup, when it has one
    CWnd* m_pOther = nullptr;    // the control showing the command, when it is not a menu
    UINT m_nIndexMax = 0;
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;

    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCTSTR lpszText);

    // Asks the target's handlers. An update handler that sets nothing leaves the
    // command as it is; then, when bDisableIfNoHndler is set, the command is
    // enabled exactly when some target in the route handles it.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
};

// Updates every item of a menu and of its sub-menus through the target's
// update handlers (DoUpdate with bDisableIfNoHndler for each item).
void UpdateMenuItemsCmdUI(HMENU hMenu, CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
