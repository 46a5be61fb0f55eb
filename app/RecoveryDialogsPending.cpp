// Stand-ins until the destination dialog is merged: no destination, ask always.
#include "RecoveryDialogs.h"

BOOL SelectRecoverFolder(CString&, char) { return FALSE; }
int GetExistingFileMode() { return 2; }
