/*
 * Runs dialogs from template resources, either modal through DoModal or modeless through Create.
 * Both go through CreateIndirect, which brackets CreateDialogParamW with the creation hook. That
 * lets AfxDlgProc find the CDialog by its handle when WM_INITDIALOG arrives. DoModal disables the
 * owner's root window and pumps messages until m_bContinueModal falls. EndDialog lowers it, and so
 * does PostNcDestroy when the window is destroyed. UpdateData runs DoDataExchange under a
 * notification lockout and turns a thrown CException into a report and FALSE.
 */
#include "CDialog.h"

#include "AfxResource.h"
#include "CException.h"
#include "CWinApp.h"

// Bracket a window creation so that the new window can be found by its handle, as AfxDlgProc does
// with FromHandlePermanent.
void AfxHookWindowCreate(CWnd* pWnd);
void AfxUnhookWindowCreate();

IMPLEMENT_DYNAMIC(CDialog, CWnd)

namespace {

// The modal loop's first look at a message, which runs outside any window
// procedure (a window's PreTranslateMessage may do real work: a find behind a
// key). What it throws is told here and the message counts as handled, so the
// dialog stays up and its owner comes back when it ends.
BOOL PreTranslateInLoop(HWND hWndStop, MSG* pMsg)
{
    try {
        return CWnd::WalkPreTranslateTree(hWndStop, pMsg);
    } catch (...) {
        AfxReportHandlerException(pMsg->hwnd, pMsg->message, pMsg->wParam, pMsg->lParam);
    }
    // Reached only after a caught exception: TRUE keeps the failed message from being translated
    // and dispatched again.
    return TRUE;
}

}  // namespace

// IDOK and IDCANCEL, which dialog navigation sends for Enter and Esc, reach the virtual OnOK and
// OnCancel, so a subclass decides how the dialog ends.
BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnIdOk)
    ON_COMMAND(IDCANCEL, OnIdCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM)
{
    // FALSE for every other message lets the system's default dialog handling run.
    if (message != WM_INITDIALOG) return FALSE;
    CDialog* pDlg = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hWnd));
    // Without an attached CDialog, TRUE still lets the system give focus to the first control.
    if (!pDlg) return TRUE;
    try {
        return pDlg->OnInitDialog();
    } catch (...) {
        // An exception must not cross back into the system's dialog code; it is reported and the
        // dialog still comes up.
        AfxReportHandlerException(hWnd, WM_INITDIALOG, 0, 0);
        return TRUE;
    }
}

BOOL CDialog::CreateIndirect(HWND hWndOwner)
{
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateDialogParamW(AfxGetResourceHandle(), MAKEINTRESOURCEW(m_nIDTemplate), hWndOwner,
                                     AfxDlgProc, 0);
    // Unhooked whether or not creation succeeded, so a failed dialog does not leave the hook set
    // for the next window.
    AfxUnhookWindowCreate();
    return hWnd != nullptr;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    m_nIDTemplate = nIDTemplate;
    m_pParentWnd = pParentWnd;
    // Non-modal, so EndDialog hides the window instead of ending a loop.
    m_bModal = FALSE;
    return CreateIndirect(pParentWnd ? pParentWnd->m_hWnd : nullptr);
}

INT_PTR CDialog::DoModal()
{
    HWND hOwner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    if (!hOwner && AfxGetMainWnd()) hOwner = AfxGetMainWnd()->m_hWnd;
    // The root of a child parent is taken, because disabling a view would not block input to its
    // frame. For example, a view inside a frame yields the frame.
    if (hOwner) hOwner = ::GetAncestor(hOwner, GA_ROOT);
    // Re-enabling at the end restores only what this call changed, so an owner that was already
    // disabled stays disabled.
    BOOL bOwnerWasEnabled = hOwner && ::IsWindowEnabled(hOwner);

    m_bModal = TRUE;
    // The result stays -1 when the loop ends without EndDialog, for example when the window is
    // destroyed or WM_QUIT arrives.
    m_nModalResult = -1;
    m_bContinueModal = TRUE;
    if (bOwnerWasEnabled) ::EnableWindow(hOwner, FALSE);
    if (!CreateIndirect(hOwner)) {
        if (bOwnerWasEnabled) ::EnableWindow(hOwner, TRUE);
        m_bModal = FALSE;
        return -1;
    }
    // OnInitDialog may already have called EndDialog; such a dialog is never shown.
    if (m_bContinueModal) ::ShowWindow(m_hWnd, SW_SHOWNORMAL);

    // The modal loop: the dialog's family gets the first look at each message
    // (keyboard navigation through IsDialogMessage).
    MSG msg;
    while (m_bContinueModal && m_hWnd) {
        if (!::GetMessageW(&msg, nullptr, 0, 0)) {
            ::PostQuitMessage((int)msg.wParam);
            m_nModalResult = -1;
            break;
        }
        if (!PreTranslateInLoop(m_hWnd, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    // The owner comes back before the dialog goes, so that it gets the activation.
    if (bOwnerWasEnabled) ::EnableWindow(hOwner, TRUE);
    // Activation is handed back explicitly while the dialog is still up, so it does not move to
    // some other program's window.
    if (hOwner && ::GetActiveWindow() == m_hWnd) ::SetActiveWindow(hOwner);
    if (m_hWnd) {
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
        DestroyWindow();
    }
    m_bModal = FALSE;
    return m_nModalResult;
}

void CDialog::EndDialog(int nResult)
{
    m_nModalResult = nResult;
    // The result is stored first. WM_NULL wakes a GetMessageW that may be blocked, so the loop
    // sees the lowered flag at once.
    if (m_bModal) {
        m_bContinueModal = FALSE;
        ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
    } else if (m_hWnd) {
        ::ShowWindow(m_hWnd, SW_HIDE);
    }
}

void CDialog::PostNcDestroy()
{
    // A dialog destroyed from elsewhere also ends its modal loop.
    m_bContinueModal = FALSE;
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // A refused value leaves the dialog open.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    if (!m_hWnd) return FALSE;
    CDataExchange dx(this, bSaveAndValidate);
    // The previous lockout is restored afterwards, so a nested UpdateData hands back the outer
    // call's lockout.
    HWND hOldLockout = CWnd::SetNotifyLockout(m_hWnd);
    BOOL bOK = FALSE;
    try {
        DoDataExchange(&dx);
        bOK = TRUE;
    } catch (CException* e) {
        e->ReportError();
        e->Delete();
    }
    CWnd::SetNotifyLockout(hOldLockout);
    return bOK;
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    // Only keyboard messages go through dialog navigation (Tab, arrows, Enter, Esc); everything
    // else is left to normal dispatch.
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) return ::IsDialogMessageW(m_hWnd, pMsg);
    return FALSE;
}

int CDialog::PumpWaitingMessages(HWND hDialog, int nMax, UINT nQueues)
{
    MSG msg;
    int handled = 0;
    while (handled < nMax && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | nQueues)) {
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage((int)msg.wParam);
            break;
        }
        ++handled;
        // Counted before this check. IsWindow guards against a handled message having destroyed
        // the dialog.
        if (hDialog && ::IsWindow(hDialog) && ::IsDialogMessageW(hDialog, &msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return handled;
}
