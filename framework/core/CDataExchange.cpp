/*
 * Moves values between dialog members and controls. Each DDX function asks PrepareCtrl for the
 * control, which also remembers it, so Fail can put focus back on the control whose value was
 * rejected. Writes into controls happen only when the value differs, and a value that fails
 * validation warns the user and ends the exchange with a CUserException.
 */
#include "CDataExchange.h"

#include <stdlib.h>

#include "AfxMessageBox.h"
#include "CException.h"
#include "CWnd.h"

HWND CDataExchange::PrepareCtrl(int nIDC)
{
    // Controls are looked up by ID among the dialog window's children.
    HWND hWnd = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
    if (!hWnd) {
        ::OutputDebugStringW(L"Data exchange: no control with this id\n");
        AfxThrowUserException();
    }
    // Remembered so Fail can return focus to the control that was read last.
    m_hWndLastControl = hWnd;
    return hWnd;
}

void CDataExchange::Fail()
{
    // With no control read yet, only the exception is thrown.
    if (m_hWndLastControl) {
        ::SetFocus(m_hWndLastControl);
        ::SendMessageW(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    AfxThrowUserException();
}

namespace {

CString ControlText(HWND hWnd)
{
    CString s;
    int n = ::GetWindowTextLengthW(hWnd);
    ::GetWindowTextW(hWnd, s.GetBuffer(n + 1), n + 1);
    s.ReleaseBuffer();
    return s;
}

// Writes only a changed text, so that a second exchange changes nothing and
// sends no change notification.
void SetControlText(HWND hWnd, const CString& text)
{
    if (ControlText(hWnd) != text) ::SetWindowTextW(hWnd, text);
}

}  // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) value = ControlText(hWnd);
    else SetControlText(hWnd, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        CString text = ControlText(hWnd);
        // Spaces around the number are trimmed before parsing, so " 42 " reads as 42.
        text.Trim();
        wchar_t* end = nullptr;
        long v = wcstol(text, &end, 10);
        // Anything left after the digits rejects the text: for "4x", end points at 'x'. A value
        // past the long range is clamped by wcstol and stored without warning.
        if (text.IsEmpty() || (end && *end)) {
            AfxMessageBox(L"请输入一个整数。", MB_OK | MB_ICONEXCLAMATION);
            pDX->Fail();
        }
        value = (int)v;
    } else {
        CString text;
        text.Format(L"%d", value);
        SetControlText(hWnd, text);
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value)
{
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        CString text = ControlText(hWnd);
        text.Trim();
        wchar_t* end = nullptr;
        unsigned long v = wcstoul(text, &end, 10);
        // A leading minus is rejected because wcstoul would accept "-1" and wrap it to the largest
        // unsigned value.
        if (text.IsEmpty() || text[0] == L'-' || (end && *end)) {
            AfxMessageBox(L"请输入一个正整数。", MB_OK | MB_ICONEXCLAMATION);
            pDX->Fail();
        }
        value = (UINT)v;
    } else {
        CString text;
        text.Format(L"%u", value);
        SetControlText(hWnd, text);
    }
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        // Reads the check state as the control reports it (0, 1, or 2 for an indeterminate box).
        value = (int)::SendMessageW(hWnd, BM_GETCHECK, 0, 0);
    } else if ((int)::SendMessageW(hWnd, BM_GETCHECK, 0, 0) != value) {
        ::SendMessageW(hWnd, BM_SETCHECK, (WPARAM)value, 0);
    }
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    // Stays -1 when no button in the group is checked.
    if (pDX->m_bSaveAndValidate) value = -1;
    int index = 0;
    // The group runs from the first button to the next control with WS_GROUP;
    // only its radio buttons are numbered, a label or box among them is not.
    for (HWND h = hWnd; h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        // The first button opens the group even though it carries WS_GROUP itself; any later
        // control with WS_GROUP ends it.
        if (h != hWnd && (::GetWindowLongW(h, GWL_STYLE) & WS_GROUP)) break;
        // Other controls inside the group are skipped and take no index, so with a label between
        // two buttons, the second button still gets index 1.
        if ((::SendMessageW(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) == 0) continue;
        if (pDX->m_bSaveAndValidate) {
            if (::SendMessageW(h, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
        } else {
            WPARAM want = index == value ? BST_CHECKED : BST_UNCHECKED;
            if ((WPARAM)::SendMessageW(h, BM_GETCHECK, 0, 0) != want) ::SendMessageW(h, BM_SETCHECK, want, 0);
        }
        ++index;
    }
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    // A control already attached is left alone, so repeated exchanges subclass it only once.
    if (rControl.m_hWnd) return;
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    rControl.SubclassWindow(hWnd);
}
