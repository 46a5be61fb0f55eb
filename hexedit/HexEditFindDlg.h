#pragma once

#include "CButton.h"
#include "CDialog.h"

// The hex editor's find dialog. One instance lives for the whole run, so the
// text, the case flag and the direction carry over from one search (and one
// opening of the hex editor) to the next, even when the dialog was cancelled.
class CHexEditFindDlg : public CDialog {
    DECLARE_DYNAMIC(CHexEditFindDlg)
public:
    static CHexEditFindDlg& GetInstance();
    // Shows the dialog modally: true unless it was cancelled.
    static bool Run();
    static CString GetFindText() { return GetInstance().m_strFindText; }
    static bool IsCaseSensitive() { return GetInstance().m_bCaseSensitive != 0; }
    static int IsDirectionDown() { return GetInstance().m_nDirection; }

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;

    CString m_strFindText;
    int m_bCaseSensitive = FALSE;
    CButton m_btnOK;
    int m_nDirection = 1;  // index in the radio group: 0 up, 1 down

protected:
    CHexEditFindDlg();
    afx_msg void OnTextChange();
    DECLARE_MESSAGE_MAP()
};
