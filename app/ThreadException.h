#pragma once

#include "CException.h"
#include "CString.h"

class CThread;

// Why a thread operation failed.
enum ThreadErrorCode : int {
    THREAD_ERR_CREATE = 1,          // CreateThread failed in Start
    THREAD_ERR_ALREADY_STARTED = 2,  // Start on a live thread
    THREAD_ERR_TERMINATE = 3,       // TerminateThread failed in Kill
    THREAD_ERR_EVENT = 4,           // the notification event could not be made
    THREAD_ERR_POST = 5             // a command could not be posted
};

// Thrown by pointer to a heap object; the catcher reports it if it wants and
// calls Delete.
class CThreadException : public CException {
public:
    explicit CThreadException(CThread* pThread);
    CThreadException(CThread* pThread, const CString& strMessage, int nCode);
    CThreadException(CThread* pThread, UINT nIDMessage, int nCode);

    CThread* GetThread() const { return m_pThread; }
    void SetThread(CThread* pThread) { m_pThread = pThread; }
    int GetErrorCode() const { return m_nCode; }
    void SetErrorCode(int nCode) { m_nCode = nCode; }
    CString GetMessageText() const { return m_strMessage; }
    void SetMessageText(const CString& strMessage) { m_strMessage = strMessage; }
    void SetMessageText(UINT nIDMessage);

    // The message, for whoever reports the exception in its own words.
    BOOL GetErrorMessage(LPWSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;
    // The message (or the string resource nMessageID when not 0) in a message box.
    int ReportError(UINT nType = MB_OK, UINT nMessageID = 0) const override;

private:
    CThread* m_pThread;
    CString m_strMessage;
    int m_nCode;
};
