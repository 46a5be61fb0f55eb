/*
 * Builds and reports the exception a thread operation throws. Each constructor records the thread
 * and an error code, and takes its message from a string or a string resource. The two overrides
 * hand that message to a caller's buffer or show it in a message box.
 */
#include "ThreadException.h"

#include "AfxMessageBox.h"

CThreadException::CThreadException(CThread* pThread) : m_pThread(pThread), m_nCode(0) {}

CThreadException::CThreadException(CThread* pThread, const CString& strMessage, int nCode)
    : m_pThread(pThread), m_strMessage(strMessage), m_nCode(nCode)
{
}

CThreadException::CThreadException(CThread* pThread, UINT nIDMessage, int nCode) : m_pThread(pThread), m_nCode(nCode)
{
    m_strMessage.LoadString(nIDMessage);
}

void CThreadException::SetMessageText(UINT nIDMessage)
{
    m_strMessage.Empty();
    m_strMessage.LoadString(nIDMessage);
}

BOOL CThreadException::GetErrorMessage(LPWSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    if (pnHelpContext) *pnHelpContext = 0;
    if (!lpszError || !nMaxError) return FALSE;
    // The copy is cut to nMaxError - 1 characters plus the terminator. The result is FALSE for an
    // empty message even though the buffer was written.
    lstrcpynW(lpszError, m_strMessage.GetString(), (int)nMaxError);
    return !m_strMessage.IsEmpty();
}

int CThreadException::ReportError(UINT nType, UINT nMessageID) const
{
    CString text = m_strMessage;
    if (nMessageID != 0) text.LoadString(nMessageID);
    return AfxMessageBox(text, nType);
}
