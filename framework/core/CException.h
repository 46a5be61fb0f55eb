#pragma once

#include "AfxCore.h"
#include "CObject.h"
#include "CString.h"

// Base of the framework's exceptions. They are heap objects thrown by pointer;
// whoever catches one reports it if it wants and then calls Delete.
class CException : public CObject {
public:
    virtual BOOL GetErrorMessage(LPWSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const;
    // Shows the error text in the application's message box.
    virtual int ReportError(UINT nType = MB_OK, UINT nMessageID = 0) const;
    void Delete() { delete this; }
};

// Thrown after the user has already been told (a failed data exchange); reports nothing.
class CUserException : public CException {
public:
    int ReportError(UINT, UINT) const override { return 0; }
};

[[noreturn]] void AfxThrowUserException();

// Called inside a catch block of a window or dialog procedure, the last place an
// exception can stop before it would cross back into the system's code: tells
// the user once what failed (the message being handled) and why (the
// exception's text; "内存不足" for an allocation that failed), deletes a
// CException, and leaves a painting window validated so that the failure does
// not repeat at every repaint. A CUserException has been told already and shows
// nothing; an exception raised while such a report is open goes to the debug
// output only, so that one failure never becomes a cascade of boxes.
void AfxReportHandlerException(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

// The two halves of that report, for a failure caught where no window procedure
// is (a worker thread, a message loop):
// Inside a catch block: the reason of the exception being handled ("内存不足"
// for an allocation that failed; empty when it carries no text), and deletes a
// CException. FALSE for a CUserException, whose user has been told already.
BOOL AfxDescribeCurrentException(CString& strReason) noexcept;
// Tells the user once, in one message box: "<what>时出错：<reason>。操作没有完成。"
// (an empty reason reads "未知错误"). A failure that comes while such a box is
// open on this thread goes to the debug output only.
void AfxReportFailure(LPCWSTR lpszWhat, LPCWSTR lpszReason) noexcept;
