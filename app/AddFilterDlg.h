#pragma once

#include "CButton.h"
#include "MyDialog.h"

// Asks for one file extension, to add to or to change in a filter list.
class CAddFilterDlg : public CMyDialog {
    DECLARE_DYNAMIC(CAddFilterDlg)
public:
    CAddFilterDlg(bool bAdding, CString& strExtension, CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

protected:
    bool m_bAdding;
    CString m_strPrompt;
    CString& m_strExtension;
    CButton m_btnOK;

    afx_msg void OnTextChanged();
    DECLARE_MESSAGE_MAP()
};

// TRUE when the dialog ended with OK; strExtension then holds a valid extension
// without its leading dot.
BOOL RunAddFilterDialog(bool bAdding, CString& strExtension);
