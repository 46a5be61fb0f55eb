#include "TipDlg.h"

#include <shellapi.h>

#include "resource.h"

const wchar_t kOnlineHelpAddress[] = L"https://www.tamsel.com/help/";

BEGIN_MESSAGE_MAP(CTipDlg, CDialog)
    ON_BN_CLICKED(IDC_TIP_HELP, OnHelp)
END_MESSAGE_MAP()

CTipDlg::CTipDlg(CWnd* pParent)
    : CDialog(IDD_TIP, pParent),
      m_strTip(L"第一步：先选择被删除文件所在的盘符。\r\n\r\n第二步：再选择快速扫描或深度扫描（强烈推荐）。\r\n\r\n"
               L"第三步：在扫描结果中，√选中需要恢复的文件，再点击恢复文件！\r\n\r\n如不会操作，请点击使用帮助！")
{
}

BOOL CTipDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_TIP_TEXT, m_strTip);
    return TRUE;
}

void CTipDlg::OnHelp()
{
    // Opened straight from here: the dialog also shows before (and without) a main window.
    ::ShellExecuteW(nullptr, L"open", kOnlineHelpAddress, nullptr, nullptr, SW_HIDE);
}
