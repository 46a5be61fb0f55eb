#pragma once

#include "CWnd.h"
#include "Thread.h"

// Sent by the probe to its view when the information page answered; wParam and
// lParam are 0.
const UINT WM_INFOPAGE_REACHABLE = WM_USER + 1008;

// Probes the information page over HTTP once per Start and, when it answers,
// tells the view (synchronously), which then shows it.
class CWebpageThread : public CThread {
    DECLARE_DYNAMIC(CWebpageThread)
public:
    CWebpageThread(CWnd* pView, LPCWSTR lpszAddress);
    ~CWebpageThread() override;

    // TRUE when a GET of the address answers 200 or 302; a redirect is not followed.
    static BOOL ProbeUrl(LPCWSTR lpszAddress);
    // Waits, probes, and notifies the view when the page answered.
    void ProbeAndNotify();

protected:
    DWORD ThreadHandler() override;
    void RunJob() override { ProbeAndNotify(); }
    virtual void OnHandlerBegin() {}
    virtual void OnHandlerEnd() {}

private:
    CWnd* m_pView;
    LPCWSTR m_lpszAddress;
};
