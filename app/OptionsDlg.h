#pragma once

#include "CComboBox.h"
#include "CDialog.h"

// The options: the default destination folder and three switches of Options.ini.
class COptionsDlg : public CDialog {
    DECLARE_DYNAMIC(COptionsDlg)
public:
    COptionsDlg(CWnd* pParent = nullptr);

    CString m_strDefaultPath;
    BOOL m_bWarnRecover;
    BOOL m_bHideEmptyFolder;
    BOOL m_bUseFilters;

    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

protected:
    afx_msg void OnBrowse();
    afx_msg void OnEditFilters();
    DECLARE_MESSAGE_MAP()
};

// TRUE when the dialog ended with OK and the settings were stored; the frame then
// takes over UseFilters and lists the current folder again.
BOOL RunOptionsDialog();
void AddComboItem(LPCWSTR lpszText, DWORD_PTR dwData, CComboBox& combo);
