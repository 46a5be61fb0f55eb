#include <windows.h>

#include "Thread.h"
#include "YolApp.h"

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow)
{
    // theApp made itself the application when it was constructed.
    if (AfxGetApp() != &theApp) return -1;
    const int code = AfxWinMain(hInstance, hPrevInstance, lpCmdLine, nCmdShow);
    // A scan the closing frame gave up on may still be inside the engine. The
    // process ends here, which stops that thread before the static objects it
    // uses (the catalogue, the progress dialog, the scan texts) are destroyed.
    if (CThread::GetRunningThreadCount() > 0) ::ExitProcess((UINT)code);
    return code;
}
