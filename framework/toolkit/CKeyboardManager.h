#pragma once

#include "CString.h"

class CFrameWnd;

// Reads the keyboard shortcuts of the frames' accelerator tables.
class CKeyboardManager {
public:
    // The shortcut of a command in the frame's accelerators ("Ctrl+N"); FALSE without one.
    BOOL FindDefaultAccelerator(UINT uiCmd, CString& str, CFrameWnd* pWndFrame) const;
};

extern CKeyboardManager* g_pKeyboardManager;
