#pragma once

#include <windows.h>

// The module whose resources (strings, menus, dialogs, bitmaps) the framework loads.
HINSTANCE AfxGetResourceHandle();
HINSTANCE AfxGetInstanceHandle();
