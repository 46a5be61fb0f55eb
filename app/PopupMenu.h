#pragma once

#include <windows.h>

class CWnd;

// Shows the first popup of a menu resource at a screen point through the
// context-menu manager; the owner receives the chosen command itself.
BOOL ShowContextMenu(WORD nMenuID, int x, int y, CWnd* pOwner);
// A plain popup at the cursor, its items updated through the owner's handlers.
UINT TrackMenuAtCursor(HMENU hMenu, CWnd* pOwner);
UINT ShowMenuAtCursor(UINT nMenuID, int nSubMenu, CWnd* pOwner);
// Updates the items of a menu (and its sub-menus) through the target's
// handlers; items without a handler are left as they are.
void UpdateMenuCommandUI(CWnd* pTarget, HMENU hMenu);
