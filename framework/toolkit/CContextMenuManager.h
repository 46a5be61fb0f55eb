#pragma once

#include <vector>

#include "CString.h"

class CWnd;

// The named popup menus of the program, and their display at a screen point.
class CContextMenuManager {
public:
    // Registers a menu resource under a name; its first popup is what shows.
    BOOL AddMenu(LPCWSTR lpszName, UINT uiMenuResId);
    UINT GetMenuByName(LPCWSTR lpszName) const;
    // Shows the popup at (x, y) after updating its items through the owner's
    // handlers (items nobody handles are greyed). The chosen command goes to the
    // owner itself (bOwnMessage) or to the owner's top frame. With bAutoDestroy
    // the menu is destroyed afterwards. FALSE when nothing could be shown.
    BOOL ShowPopupMenu(HMENU hMenuPopup, int x, int y, CWnd* pWndOwner, BOOL bOwnMessage = FALSE,
                       BOOL bAutoDestroy = TRUE, BOOL bRightAlign = FALSE);

private:
    struct Entry {
        CString name;
        UINT id;
    };
    std::vector<Entry> m_menus;
};

extern CContextMenuManager* g_pContextMenuManager;
