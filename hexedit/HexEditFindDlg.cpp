#include "HexEditFindDlg.h"

#include "MessageMap.h"
#include "resource.h"

IMPLEMENT_DYNAMIC(CHexEditFindDlg, CDialog)

BEGIN_MESSAGE_MAP(CHexEditFindDlg, CDialog)
    ON_EN_CHANGE(IDC_HEX_FIND_TEXT, OnTextChange)
END_MESSAGE_MAP()

CHexEditFindDlg::CHexEditFindDlg() : CDialog(IDD_HEX_FIND, nullptr) {}

CHexEditFindDlg& CHexEditFindDlg::GetInstance()
{
    static CHexEditFindDlg instance;
    return instance;
}

bool CHexEditFindDlg::Run()
{
    // Modal over the window the user searches from (the hex editor), not only
    // over the program's main window.
    CHexEditFindDlg& dlg = GetInstance();
    HWND hActive = ::GetActiveWindow();
    dlg.m_pParentWnd = hActive ? CWnd::FromHandle(hActive) : nullptr;
    bool ok = dlg.DoModal() != IDCANCEL;
    dlg.m_pParentWnd = nullptr;
    return ok;
}

void CHexEditFindDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_HEX_FIND_TEXT, m_strFindText);
    DDX_Check(pDX, IDC_HEX_FIND_CASE, m_bCaseSensitive);
    DDX_Control(pDX, IDOK, m_btnOK);
    DDX_Radio(pDX, IDC_HEX_FIND_UP, m_nDirection);
}

BOOL CHexEditFindDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    OnTextChange();
    UpdateData(FALSE);
    return TRUE;
}

void CHexEditFindDlg::OnTextChange()
{
    UpdateData(TRUE);
    m_btnOK.EnableWindow(!m_strFindText.IsEmpty());
}

void CHexEditFindDlg::OnOK()
{
    UpdateData(TRUE);
    CDialog::OnOK();
}

void CHexEditFindDlg::OnCancel()
{
    UpdateData(TRUE);
    CDialog::OnCancel();
}
