#pragma once

#include "CException.h"

// A system resource (a stock object, a window class, a GDI handle) could not be had.
class CResourceException : public CException {
public:
    BOOL GetErrorMessage(LPWSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;
};

[[noreturn]] void AfxThrowResourceException();
