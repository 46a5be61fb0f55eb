#include "CException.h"

#include <new>
#include <stdexcept>

#include <commctrl.h>

#include "AfxMessageBox.h"
#include "CString.h"

namespace {

// A report box is open on this thread: a further failure (a repaint behind the
// box, a timer) is not shown on top of it.
thread_local bool t_bReporting = false;

// Set on a window whose painting failed and was told.
const wchar_t kPaintFailureTold[] = L"AfxPaintFailureTold";

// What the window was doing when the exception came.
CString DescribeMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    CString what;
    switch (message) {
    case WM_COMMAND:
        what.Format(L"执行命令 %u", (unsigned)LOWORD(wParam));
        break;
    case WM_NOTIFY: {
        const NMHDR* pHeader = reinterpret_cast<const NMHDR*>(lParam);
        what.Format(L"处理控件 %u 的通知", pHeader ? (unsigned)pHeader->idFrom : 0u);
        break;
    }
    case WM_TIMER:
        what.Format(L"处理定时器 %u", (unsigned)wParam);
        break;
    case WM_PAINT:
        what = L"绘制窗口";
        break;
    case WM_INITDIALOG:
        what = L"打开对话框";
        break;
    default:
        what.Format(L"处理窗口消息 0x%04X", message);
        break;
    }
    return what;
}

// An exception's text is UTF-8 (ours and SQLite's), else the ANSI code page.
CString NarrowText(const char* text)
{
    if (!text || !*text) return CString();
    UINT codePage = CP_UTF8;
    int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (n <= 0) {
        codePage = CP_ACP;
        n = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    }
    if (n <= 1) return CString();
    CString out;
    LPWSTR buffer = out.GetBuffer(n);
    ::MultiByteToWideChar(codePage, 0, text, -1, buffer, n);
    out.ReleaseBuffer();
    return out;
}

}  // namespace

BOOL CException::GetErrorMessage(LPWSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    if (pnHelpContext) *pnHelpContext = 0;
    if (lpszError && nMaxError) *lpszError = 0;
    return FALSE;
}

int CException::ReportError(UINT nType, UINT nMessageID) const
{
    wchar_t text[512];
    if (GetErrorMessage(text, 512)) return AfxMessageBox(text, nType);
    CString fallback;
    if (nMessageID && fallback.LoadString(nMessageID)) return AfxMessageBox(fallback, nType);
    return AfxMessageBox(L"发生了一个未知错误。", nType);
}

void AfxThrowUserException() { throw new CUserException; }

BOOL AfxDescribeCurrentException(CString& strReason) noexcept
{
    try {
        try {
            throw;
        } catch (CException* e) {
            const bool bTold = dynamic_cast<CUserException*>(e) != nullptr;
            wchar_t text[512] = {};
            if (!bTold && e->GetErrorMessage(text, 512) && text[0]) strReason = text;
            e->Delete();
            return !bTold;
        } catch (const std::bad_alloc&) {
            strReason = L"内存不足";
        } catch (const std::exception& e) {
            strReason = NarrowText(e.what());
        } catch (...) {
        }
    } catch (...) {
        // No memory left even for the reason's text.
        ::OutputDebugStringW(L"The reason of an exception could not be taken\n");
    }
    return TRUE;
}

void AfxReportFailure(LPCWSTR lpszWhat, LPCWSTR lpszReason) noexcept
{
    try {
        CString reason = lpszReason ? lpszReason : L"";
        if (reason.IsEmpty()) reason = L"未知错误";
        CString text;
        text.Format(L"%s时出错：%s。操作没有完成。", lpszWhat ? lpszWhat : L"", reason.GetString());
        ::OutputDebugStringW(text + L"\n");
        if (t_bReporting) return;
        t_bReporting = true;
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        t_bReporting = false;
    } catch (...) {
        // Not even the report could be made (no memory left for its text).
        t_bReporting = false;
        ::OutputDebugStringW(L"A failure could not be reported\n");
    }
}

void AfxReportHandlerException(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    // Painting that failed would be asked for again at once, behind the box and
    // after it: it is told once for each window.
    bool bPaintToldBefore = false;
    if (message == WM_PAINT && hWnd) {
        ::ValidateRect(hWnd, nullptr);
        bPaintToldBefore = ::GetPropW(hWnd, kPaintFailureTold) != nullptr;
        ::SetPropW(hWnd, kPaintFailureTold, reinterpret_cast<HANDLE>(1));
    }
    CString reason;
    if (!AfxDescribeCurrentException(reason) || bPaintToldBefore) return;
    try {
        AfxReportFailure(DescribeMessage(message, wParam, lParam), reason);
    } catch (...) {
        ::OutputDebugStringW(L"An exception in a window procedure could not be reported\n");
    }
}
