#pragma once

#include "CDialog.h"

// The program's online help page.
extern const wchar_t kOnlineHelpAddress[];

// The usage tips: the three steps of a recovery, with a link to the online help.
class CTipDlg : public CDialog {
public:
    CString m_strTip;
    CTipDlg(CWnd* pParent = nullptr);
    // Replaces the tip text before the dialog is shown.
    void SetText(const CString& strText) { m_strTip = strText; }
    BOOL OnInitDialog() override;

protected:
    afx_msg void OnHelp();
    DECLARE_MESSAGE_MAP()
};
