/*
 * Creates the tooltip window and registers, removes or retexts tools in it. Each tool is named by
 * the same owner-window and ID pair, built in one helper.
 */
#include "CToolTipCtrl.h"

IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle)
{
    // A topmost popup, so the tips show above other windows; the control places itself.
    return CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | dwStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT, pParentWnd ? pParentWnd->m_hWnd : nullptr, nullptr);
}

namespace {
TTTOOLINFOW MakeToolInfo(CWnd* pWnd, UINT_PTR nIDTool)
{
    TTTOOLINFOW ti = {};
    ti.cbSize = sizeof(ti);
    ti.hwnd = pWnd ? pWnd->m_hWnd : nullptr;
    // With no ID, the tool is the owner window itself, named by its handle and subclassed so the
    // control sees its mouse messages directly.
    ti.uId = nIDTool ? nIDTool : (UINT_PTR)ti.hwnd;
    if (!nIDTool) ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    return ti;
}
}  // namespace

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCWSTR text, LPCRECT rect, UINT_PTR nIDTool)
{
    TTTOOLINFOW ti = MakeToolInfo(pWnd, nIDTool);
    // A tool with an ID is an area of pWnd, which is also subclassed, so no relaying is needed.
    if (nIDTool) ti.uFlags |= TTF_SUBCLASS;
    if (rect) ti.rect = *rect;
    // A null text asks the control to request the text from the owner each time through a
    // notification.
    ti.lpszText = const_cast<LPWSTR>(text ? text : LPSTR_TEXTCALLBACKW);
    return (BOOL)SendMessage(TTM_ADDTOOLW, 0, (LPARAM)&ti);
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool)
{
    TTTOOLINFOW ti = MakeToolInfo(pWnd, nIDTool);
    // The same hwnd and uId as AddTool used, so the control finds that tool.
    SendMessage(TTM_DELTOOLW, 0, (LPARAM)&ti);
}

void CToolTipCtrl::UpdateTipText(LPCWSTR text, CWnd* pWnd, UINT_PTR nIDTool)
{
    TTTOOLINFOW ti = MakeToolInfo(pWnd, nIDTool);
    ti.lpszText = const_cast<LPWSTR>(text);
    SendMessage(TTM_UPDATETIPTEXTW, 0, (LPARAM)&ti);
}
