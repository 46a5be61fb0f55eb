// The hex editor's window as the tests find it: its caption starts with the
// editor's title (a path or a range may follow).
#pragma once

#include <windows.h>

#include <string>

#include "WinTestSupport.h"

// Read without a message, so that the guard may ask from its own thread.
inline bool IsHexEditorWindow(HWND hWnd) { return StoredWindowText(hWnd).rfind(L"十六进制编辑器", 0) == 0; }
