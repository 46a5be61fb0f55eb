#pragma once

#include "CDataExchange.h"
#include "CWnd.h"

// A dialog from a template resource: modal through DoModal (the dialog's own
// loop, with the owner disabled meanwhile) or modeless through Create.
class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog() = default;
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);

    virtual INT_PTR DoModal();
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    void EndDialog(int nResult);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* pDX);
    // Exchanges data with the controls; FALSE when a value was refused. Nested
    // calls are allowed, and control notifications caused by the exchange do not
    // reach the dialog.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // TRUE while a modal dialog has not been ended.
    BOOL ContinueModal() const { return m_bContinueModal; }
    // Handles up to nMax messages waiting on this thread's queue, those for
    // hDialog through its dialog navigation, while a long operation runs on the
    // main thread. A WM_QUIT is put back for the program's own loop. Answers how
    // many messages were handled. nQueues (PM_QS_* flags, 0 for all) limits the
    // kinds of messages taken: PM_QS_INPUT | PM_QS_POSTMESSAGE answers a click or
    // a key without painting anything that waits to be painted.
    static int PumpWaitingMessages(HWND hDialog, int nMax, UINT nQueues = 0);

    UINT m_nIDHelp = 0;
    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;

protected:
    BOOL m_bModal = FALSE;
    BOOL m_bContinueModal = FALSE;
    int m_nModalResult = -1;
    BOOL CreateIndirect(HWND hWndOwner);
    void PostNcDestroy() override;

    afx_msg void OnIdOk() { OnOK(); }
    afx_msg void OnIdCancel() { OnCancel(); }
    friend INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
