#pragma once

#include "CDialog.h"

// The base of the program's dialogs: the close box is greyed (Cancel and Esc still cancel).
class CMyDialog : public CDialog {
    DECLARE_DYNAMIC(CMyDialog)
public:
    CMyDialog(UINT nIDTemplate, CWnd* pParent = nullptr) : CDialog(nIDTemplate, pParent) {}
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override { CDialog::DoDataExchange(pDX); }

protected:
    DECLARE_MESSAGE_MAP()
};
