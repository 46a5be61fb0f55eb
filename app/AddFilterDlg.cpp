/*
 * Runs the modal prompt for one filter extension. The member is a reference to the caller's
 * string, so every exchange, including the one on each keystroke, writes straight into it. OK
 * stays disabled while the trimmed text is empty. OnOK strips one leading dot, checks the result
 * against CFilterDlg's rule, lower-cases it and only then closes.
 */
#include "AddFilterDlg.h"

#include "FilterDlg.h"
#include "resource.h"

IMPLEMENT_DYNAMIC(CAddFilterDlg, CMyDialog)

BEGIN_MESSAGE_MAP(CAddFilterDlg, CMyDialog)
    ON_BN_CLICKED(IDOK, OnIdOk)
    ON_EN_CHANGE(IDC_ADD_FILTER_TEXT, OnTextChanged)
END_MESSAGE_MAP()

CAddFilterDlg::CAddFilterDlg(bool bAdding, CString& strExtension, CWnd* pParent)
    : CMyDialog(IDD_ADD_FILTER, pParent),
      m_bAdding(bAdding),
      m_strPrompt(L"输入要加入的文件扩展名(比如,.tmp):"),
      m_strExtension(strExtension)
{
}

void CAddFilterDlg::DoDataExchange(CDataExchange* pDX)
{
    CMyDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_ADD_FILTER_PROMPT, m_strPrompt);
    DDX_Text(pDX, IDC_ADD_FILTER_TEXT, m_strExtension);
    DDX_Control(pDX, IDOK, m_btnOK);
}

BOOL CAddFilterDlg::OnInitDialog()
{
    CMyDialog::OnInitDialog();
    SetWindowText(m_bAdding ? L"添加文件扩展名过滤器" : L"修改文件扩展名过滤器");
    m_strExtension.Trim();
    m_btnOK.EnableWindow(!m_strExtension.IsEmpty());
    return TRUE;
}

void CAddFilterDlg::OnTextChanged()
{
    UpdateData(TRUE);
    CString text = m_strExtension;
    // Trims a copy, so the box keeps the user's spaces while typing; text of only blanks still
    // disables OK.
    m_btnOK.EnableWindow(!text.Trim().IsEmpty());
}

void CAddFilterDlg::OnOK()
{
    UpdateData(TRUE);
    m_strExtension.Trim();
    // Only one leading dot is removed: "..tmp" becomes ".tmp", which then fails the check below.
    if (!m_strExtension.IsEmpty() && m_strExtension[0] == L'.') m_strExtension = m_strExtension.Mid(1);
    // Shows the trimmed, dot-free text before the check, so a refused entry is selected as it was
    // judged.
    UpdateData(FALSE);
    // The extension goes into the listing's query between quotes: only a short
    // word of letters and digits is taken.
    if (!CFilterDlg::IsValidExtension(m_strExtension)) {
        CString text;
        text.Format(L"扩展名只能由字母和数字组成,最长 %d 个字符.", CFilterDlg::kMaxExtensionLength);
        MessageBox(text, nullptr, MB_OK | MB_ICONERROR);
        if (CWnd* pEdit = GetDlgItem(IDC_ADD_FILTER_TEXT)) {
            pEdit->SetFocus();
            pEdit->SendMessage(EM_SETSEL, 0, -1);
        }
        return;
    }
    // Lower-cased only after it passed; the exchange below puts it back in the box, so the box and
    // the string agree if the base OnOK reads the box again.
    m_strExtension.MakeLower();
    UpdateData(FALSE);
    CMyDialog::OnOK();
}

BOOL RunAddFilterDialog(bool bAdding, CString& strExtension)
{
    // strExtension is the dialog's own storage, so it carries any edit exchanged before the dialog
    // closed.
    CAddFilterDlg dlg(bAdding, strExtension);
    return dlg.DoModal() == IDOK;
}
