#pragma once

#include "CDialog.h"
#include "HyperLink.h"

// The About box: the product line, the legal notice and the maker's web address
// as a link that opens the address it shows.
class CAboutDlg : public CDialog {
public:
    enum : int { kHeight = 110 };

    CAboutDlg();
    BOOL OnInitDialog() override;

    CHyperLink m_wndWebsite;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
