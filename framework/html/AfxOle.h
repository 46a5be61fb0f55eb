#pragma once

#include <windows.h>

// OLE for the calling thread (apartment threaded); FALSE when it cannot start.
BOOL AfxOleInit();
