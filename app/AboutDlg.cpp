/*
 * Shows the About box: the web address control is bound, turned into a link to the text it already
 * shows, and the window is given a fixed height.
 */
#include "AboutDlg.h"

#include "resource.h"

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

void CAboutDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ABOUT_WEBSITE, m_wndWebsite);
}

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CString strAddress;
    m_wndWebsite.GetWindowText(strAddress);
    m_wndWebsite.SetURL(strAddress);

    CRect rcClient;
    GetClientRect(&rcClient);
    // Keeps the current client width and sets the outer window height to kHeight.
    SetWindowPos(nullptr, 0, 0, rcClient.Width(), kHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}
