/*
 * Starts OLE on the calling thread and reports success as a BOOL.
 */
#include "AfxOle.h"

#include <ole2.h>

BOOL AfxOleInit()
{
    HRESULT hr = ::OleInitialize(nullptr);
    return SUCCEEDED(hr);
}
