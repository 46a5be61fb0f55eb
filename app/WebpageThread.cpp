/*
 * Runs the information-page probe on a worker thread. The constructor sets the base class's
 * notification and synchronization modes and a 45-second kill wait. The handler runs the base
 * command loop between two overridable hooks, and each job calls ProbeAndNotify. ProbeAndNotify
 * waits three seconds unless a stop is requested, then probes the address with ProbeUrl. When the
 * page answers and no stop has come, it sends the view WM_INFOPAGE_REACHABLE while still holding
 * the thread's lock.
 */
#include "WebpageThread.h"

#include "AfxInet.h"
#include "CHttpConnection.h"
#include "CHttpFile.h"
#include "CInternetException.h"
#include "CInternetSession.h"

IMPLEMENT_DYNAMIC(CWebpageThread, CThread)

namespace {

const DWORD kProbeDelayMs = 3000;
// Long enough for a connect that times out twice (20 s each, 1 s apart): a
// probe inside WinInet is waited for rather than terminated.
const DWORD kProbeKillWaitMs = 45000;
const wchar_t kAgent[] = L"Internet Exporer";
const wchar_t kHeaders[] = L"Accept: text/*\r\nUser-Agent: Internet Exporer\r\n";

}  // namespace

CWebpageThread::CWebpageThread(CWnd* pView, LPCWSTR lpszAddress)
    : CThread(0, 0), m_pView(pView), m_lpszAddress(lpszAddress)
{
    m_strClassName = L"CWebpageThread";
    m_bNotificationMode = TRUE;
    m_bSynchronized = TRUE;
    SetKillWait(kProbeKillWaitMs);
}

CWebpageThread::~CWebpageThread() { Shutdown(); }

DWORD CWebpageThread::ThreadHandler()
{
    OnHandlerBegin();
    DWORD result = RunCommandLoop();
    OnHandlerEnd();
    return result;
}

void CWebpageThread::ProbeAndNotify()
{
    Lock();
    // The order of the tests matters: a stop during the 3 s delay skips the probe, and a stop that
    // arrives during the probe suppresses the message.
    if (!WaitForStopRequest(kProbeDelayMs) && ProbeUrl(m_lpszAddress) && !IsStopRequested() && m_pView) {
        // The view's thread starts the navigation before this returns.
        ::SendMessageW(m_pView->m_hWnd, WM_INFOPAGE_REACHABLE, 0, 0);
    }
    Unlock();
}

BOOL CWebpageThread::ProbeUrl(LPCWSTR lpszAddress)
{
    DWORD dwService = 0;
    CString strServer, strObject;
    INTERNET_PORT nPort = 0;
    // Only the HTTP service passes, so any address that AfxParseURL reads as another service is
    // refused before a session is opened.
    if (!AfxParseURL(lpszAddress, dwService, strServer, strObject, nPort) || dwService != AFX_INET_SERVICE_HTTP) {
        ::OutputDebugStringA("Error: can only use URLs beginning with http://");
        return FALSE;
    }

    CInternetSession* pSession = nullptr;
    CHttpConnection* pConnection = nullptr;
    CHttpFile* pFile = nullptr;
    BOOL bReachable = FALSE;
    try {
        pSession = new CInternetSession(kAgent, 1, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        // A 20 s connect timeout, a 1 s back-off and one retry give the worst case that the 45 s
        // kill wait is sized for.
        pSession->SetOption(INTERNET_OPTION_CONNECT_TIMEOUT, 20000);
        pSession->SetOption(INTERNET_OPTION_CONNECT_BACKOFF, 1000);
        pSession->SetOption(INTERNET_OPTION_CONNECT_RETRIES, 1);
        pConnection = pSession->GetHttpConnection(strServer, nPort, nullptr, nullptr);
        pFile = pConnection->OpenRequest(L"GET", strObject, nullptr, 1, nullptr, nullptr,
                                         INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_AUTO_REDIRECT);
        pFile->SendRequest(kHeaders, (DWORD)wcslen(kHeaders), nullptr, 0);
        DWORD dwStatus = 0;
        if (pFile->QueryInfoStatusCode(dwStatus)) bReachable = dwStatus == HTTP_STATUS_OK || dwStatus == HTTP_STATUS_REDIRECT;
    } catch (CInternetException* e) {
        e->Delete();
        bReachable = FALSE;
    }
    delete pFile;
    delete pConnection;
    delete pSession;
    return bReachable;
}
