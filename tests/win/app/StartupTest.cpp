#include <gtest/gtest.h>

#include <stdio.h>

#include "WinTestSupport.h"
#include "YolApp.h"
#include "MainFrm.h"

namespace {

TEST(Startup, Debug)
{
    theApp.InitModule(::GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW);
    BOOL ok = theApp.InitInstance();
    theApp.PumpWaitingMessages();
    CMainFrame* f = GetMainFrame();
    CRect rc, sb, rb, cl;
    f->GetWindowRect(&rc);
    f->m_wndStatusBar.GetWindowRect(&sb);
    f->m_wndRibbonBar.GetWindowRect(&rb);
    ::GetWindowRect(f->m_hWndMDIClient, &cl);
    printf("init=%d zoomed=%d frame=%ld,%ld,%ld,%ld sb=%ld,%ld,%ld,%ld vis=%d rb=%ld,%ld,%ld,%ld cl=%ld,%ld,%ld,%ld\n", ok, f->IsZoomed(), rc.left, rc.top, rc.right, rc.bottom,
           sb.left, sb.top, sb.right, sb.bottom, f->m_wndStatusBar.IsWindowVisible(), rb.left, rb.top, rb.right, rb.bottom, cl.left, cl.top, cl.right, cl.bottom);
}

}  // namespace
