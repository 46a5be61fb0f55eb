/*
 * Holds four settings, read when the dialog is built and exchanged with its controls. They are
 * written back only when OK validates, after CheckSettingsWritable. Browse and Edit Filters act
 * while the dialog stays open.
 */
#include "OptionsDlg.h"

#include "FilterDlg.h"
#include "Helpers.h"
#include "Settings.h"
#include "resource.h"

IMPLEMENT_DYNAMIC(COptionsDlg, CDialog)

BEGIN_MESSAGE_MAP(COptionsDlg, CDialog)
    ON_BN_CLICKED(IDOK, OnIdOk)
    ON_BN_CLICKED(IDC_OPTIONS_BROWSE, OnBrowse)
    ON_BN_CLICKED(IDC_OPTIONS_EDIT_FILTERS, OnEditFilters)
END_MESSAGE_MAP()

COptionsDlg::COptionsDlg(CWnd* pParent)
    : CDialog(IDD_OPTIONS, pParent),
      m_strDefaultPath(GetDefaultPath()),
      m_bWarnRecover(GetWarnRecover()),
      m_bHideEmptyFolder(GetHideEmptyFolder()),
      m_bUseFilters(GetUseFilters())
{
}

void COptionsDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_OPTIONS_PATH, m_strDefaultPath);
    DDX_Check(pDX, IDC_OPTIONS_WARN_RECOVER, m_bWarnRecover);
    DDX_Check(pDX, IDC_OPTIONS_HIDE_EMPTY, m_bHideEmptyFolder);
    DDX_Check(pDX, IDC_OPTIONS_USE_FILTERS, m_bUseFilters);
}

void COptionsDlg::OnBrowse()
{
    // BrowseForFolder writes at most MAX_PATH characters and does not offer a
    // start folder (DefaultPath may be hand-edited to any length) that it cannot hold.
    wchar_t path[1024] = L"";
    // Reads the controls first, so a path typed by hand becomes the browser's start folder.
    UpdateData(TRUE);
    // If browsing is cancelled, the field keeps its text.
    if (!BrowseForFolder(m_hWnd, path, m_strDefaultPath)) return;
    m_strDefaultPath = path;
    UpdateData(FALSE);
}

void COptionsDlg::OnEditFilters() { EditFilters(); }

void COptionsDlg::OnOK()
{
    // A failed validation keeps the dialog open and stores nothing.
    if (!UpdateData(TRUE)) return;
    CheckSettingsWritable();
    SetDefaultPath(m_strDefaultPath);
    SetWarnRecover(m_bWarnRecover);
    SetHideEmptyFolder(m_bHideEmptyFolder);
    SetUseFilters(m_bUseFilters);
    CDialog::OnOK();
}

BOOL RunOptionsDialog()
{
    COptionsDlg dlg;
    return dlg.DoModal() == IDOK;
}

void AddComboItem(LPCWSTR lpszText, DWORD_PTR dwData, CComboBox& combo)
{
    // The data is set on the index that AddString answers, because in a sorted combo the new item
    // need not be last.
    int nIndex = combo.AddString(lpszText);
    combo.SetItemData(nIndex, dwData);
}
