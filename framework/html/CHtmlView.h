#pragma once

#include <exdisp.h>
#include <ole2.h>

#include "CView.h"

class CBrowserSite;

// A view that shows web pages: it hosts the system's WebBrowser control,
// in place, filling the view. When the control cannot be created (no browser
// engine) the view stays empty and every navigation is ignored.
class CHtmlView : public CView {
    DECLARE_DYNAMIC(CHtmlView)
public:
    CHtmlView();
    ~CHtmlView() override;

    // Asks the control to show an address; the page loads asynchronously.
    void Navigate(LPCWSTR lpszURL, DWORD dwFlags = 0, LPCWSTR lpszTargetFrameName = nullptr,
                  LPCWSTR lpszHeaders = nullptr, LPVOID lpvPostData = nullptr, DWORD dwPostDataLen = 0);
    // The address the control shows or is loading; empty without a control.
    CString GetLocationURL() const;
    // The control, or none when it could not be created.
    IWebBrowser2* GetWebBrowser() const { return m_pBrowser; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(HDC hdc);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    DECLARE_MESSAGE_MAP()

private:
    BOOL CreateBrowser();
    void ReleaseBrowser();

    CBrowserSite* m_pSite = nullptr;
    IOleObject* m_pOleObject = nullptr;
    IWebBrowser2* m_pBrowser = nullptr;
};
