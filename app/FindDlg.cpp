/*
 * Runs the find dialog for a searchable list and reports misses. RunFindDialog shows CFindDlg,
 * stores its pattern and direction in the caller's variables, and asks the target to search from
 * the start. FindNext repeats a search from the last hit. Both show the not-found box through
 * ReportFindResult. FindMatchingRow is a row scan a target can use.
 */
#include "FindDlg.h"

#include "Helpers.h"
#include "resource.h"

namespace {

const wchar_t kNotFound[] = L"未找到指定文件.";
const wchar_t kAppName[] = L"Tamsel数据恢复";

BOOL ReportFindResult(BOOL bFound, CWnd* pOwner)
{
    if (!bFound) ::MessageBoxW(pOwner ? pOwner->m_hWnd : nullptr, kNotFound, kAppName, MB_OK);
    return bFound;
}

}  // namespace

// The two check boxes always start opposite: bDown 0 ticks only the up box.
CFindDlg::CFindDlg(const CString& strText, BYTE bDown, CWnd* pParent)
    : CDialog(IDD_FIND, pParent), m_bUp(bDown == 0), m_bDown(bDown != 0), m_strText(strText)
{
}

void CFindDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_FIND_UP, m_bUp);
    DDX_Check(pDX, IDC_FIND_DOWN, m_bDown);
    DDX_Text(pDX, IDC_FIND_TEXT, m_strText);
}

BOOL CFindDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    UpdateData(FALSE);
    if (CWnd* pEdit = GetDlgItem(IDC_FIND_TEXT)) {
        pEdit->SetFocus();
        pEdit->SendMessage(EM_SETSEL, 0, -1);
    }
    // FALSE because the edit box has already taken the focus, with all its text selected.
    return FALSE;
}

void CFindDlg::OnOK()
{
    UpdateData(TRUE);
    CDialog::OnOK();
}

int FindMatchingRow(const CString& strPattern, int nCount, int nStart, BOOL bDown,
                    const std::function<CString(int)>& getName)
{
    CString pattern = strPattern;
    pattern.MakeUpper();
    const int step = bDown ? 1 : -1;
    // Stops at either end without wrapping; an nStart outside 0..nCount-1 gives -1 at once.
    for (int i = nStart; i >= 0 && i < nCount; i += step) {
        CString name = getName(i);
        if (WildcardMatch(pattern, name.MakeUpper())) return i;
    }
    return -1;
}

BOOL RunFindDialog(CFindTarget& target, CString& strFind, BOOL& bDown, CWnd* pParent)
{
    CFindDlg dlg(strFind, bDown ? 1 : 0, pParent);
    if (dlg.DoModal() == IDCANCEL) return FALSE;
    strFind = dlg.GetText();
    strFind.MakeUpper();
    bDown = dlg.IsDown();
    if (strFind.IsEmpty()) return FALSE;
    return ReportFindResult(target.FindNextRow(strFind, FALSE, bDown, TRUE), pParent);
}

BOOL FindNext(CFindTarget& target, const CString& strFind, BOOL bDown, CWnd* pOwner)
{
    if (strFind.IsEmpty()) return FALSE;
    return ReportFindResult(target.FindNextRow(strFind, FALSE, bDown, FALSE), pOwner);
}
