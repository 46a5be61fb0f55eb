#pragma once

#include "CDialog.h"

// The usage tips: the three steps of a recovery, with a link to the online help.
class CTipDlg : public CDialog {
public:
    CString m_strTip;
    CTipDlg(CWnd* pParent = nullptr);
    BOOL OnInitDialog() override;

protected:
    afx_msg void OnHelp();
    DECLARE_MESSAGE_MAP()
};
