#pragma once

#include <windows.h>

// A message box owned by the active top-level window of the program, captioned
// with the application's name (string resource 57344).
int AfxMessageBox(LPCWSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);
