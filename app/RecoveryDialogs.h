#pragma once

#include "CString.h"

// The destination dialog's two answers the recovery needs (until the dialog is in).
BOOL SelectRecoverFolder(CString& strPath, char chSourceDrive);
int GetExistingFileMode();
