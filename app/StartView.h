#pragma once

#include "CHtmlView.h"
#include "WebpageThread.h"

// The name under which a saved tab layout keeps the start page.
extern const wchar_t kStartPageTabName[];

// The start page: a web view titled "起始页" that shows the help page shipped
// inside the program. It owns the probe of the information page; the probe,
// when started and answered, makes the view show that page.
class CStartView : public CHtmlView {
    DECLARE_DYNCREATE(CStartView)
public:
    CStartView();
    ~CStartView() override;

    // The help page inside the program file (the "res:" address of its HTML resource).
    static CString GetHelpPageAddress();
    static CString GetHomePageAddress() { return GetHelpPageAddress(); }
    // The information page the probe asks for.
    static LPCWSTR GetInfoPageAddress();

    void OnInitialUpdate() override;
    BOOL NavigateHome();
    CWebpageThread& GetProbe() { return m_probe; }

protected:
    afx_msg void OnDestroy();
    afx_msg LRESULT OnInfoPageReachable(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    CThreadHost<CWebpageThread> m_probe;
};
