#pragma once

#include "CWnd.h"

// The date and time picker common control (SysDateTimePick32). Each method forwards to the control's message.
class CDateTimeCtrl : public CWnd {
    DECLARE_DYNAMIC(CDateTimeCtrl)
public:
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    DWORD GetTime(SYSTEMTIME* pTime) const { return (DWORD)SendMessage(DTM_GETSYSTEMTIME, 0, (LPARAM)pTime); }
    BOOL SetTime(const SYSTEMTIME* pTime) { return (BOOL)SendMessage(DTM_SETSYSTEMTIME, pTime ? GDT_VALID : GDT_NONE, (LPARAM)pTime); }
    BOOL SetFormat(LPCWSTR format) { return (BOOL)SendMessage(DTM_SETFORMATW, 0, (LPARAM)format); }
};
