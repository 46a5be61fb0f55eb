#pragma once

#include "AfxCore.h"
#include "CObject.h"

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
