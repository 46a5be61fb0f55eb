/*
 * Wraps a common-controls tooltip window with themed colours and an optional icon. Create makes
 * the popup, sets font, width and colours, and records the control's own margins. AddTool
 * registers subclassing tools whose text joins label and description. The reflected notifications
 * work as a cycle: TTN_SHOW records the tool and widens the left margin for the icon MeasureIcon
 * reports, NM_CUSTOMDRAW paints that icon through PaintIcon after the text, and TTN_POP clears the
 * tool. Each show starts again from the margins recorded at creation, so the widening never adds
 * up.
 */
#include "CThemedToolTipCtrl.h"

#include "CDC.h"
#include "CVisualManager.h"

IMPLEMENT_DYNCREATE(CThemedToolTipCtrl, CWnd)

BEGIN_MESSAGE_MAP(CThemedToolTipCtrl, CWnd)
    ON_NOTIFY_REFLECT(TTN_SHOW, OnShow)
    ON_NOTIFY_REFLECT(TTN_POP, OnPop)
    ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
END_MESSAGE_MAP()

BOOL CThemedToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle)
{
    if (!CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | dwStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                  CW_USEDEFAULT, CW_USEDEFAULT, pParentWnd ? pParentWnd->m_hWnd : nullptr, nullptr))
        return FALSE;
    // The control's default margins, read once; OnShow adds the icon room to these.
    SendMessage(TTM_GETMARGIN, 0, (LPARAM)&m_rcMargin);
    CVisualManager* vm = CVisualManager::GetInstance();
    SetFont(vm->GetFont());
    // Derived from the parameters: the default 200 gives 300 pixels. Setting a maximum width also
    // lets the tip break lines at the "\r\n" AddTool inserts.
    SendMessage(TTM_SETMAXTIPWIDTH, 0, m_params.m_nMaxDescrWidth + 100);
    if (m_params.m_bVislManagerTheme) {
        SendMessage(TTM_SETTIPBKCOLOR, vm->m_clrTooltipBack);
        SendMessage(TTM_SETTIPTEXTCOLOR, vm->m_clrText);
    }
    return TRUE;
}

BOOL CThemedToolTipCtrl::AddTool(CWnd* pWnd, UINT_PTR nIDTool, const RECT& rect, LPCWSTR lpszLabel,
                                 LPCWSTR lpszDescription)
{
    CString text(lpszLabel);
    // The description is added only when descriptions are enabled, it is not empty, and it differs
    // from the label: label "Copy" with description "Copy" shows just "Copy".
    if (m_params.m_bDrawDescription && lpszDescription && *lpszDescription && text != lpszDescription)
        text += CString(L"\r\n") + lpszDescription;
    TTTOOLINFOW ti = {};
    ti.cbSize = sizeof(ti);
    // With TTF_SUBCLASS the control watches pWnd's mouse messages itself; the tool is the
    // rectangle, named by uId.
    ti.uFlags = TTF_SUBCLASS;
    ti.hwnd = pWnd->m_hWnd;
    ti.uId = nIDTool;
    ti.rect = rect;
    ti.lpszText = const_cast<LPWSTR>((LPCWSTR)text);
    return (BOOL)SendMessage(TTM_ADDTOOLW, 0, (LPARAM)&ti);
}

void CThemedToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool)
{
    TTTOOLINFOW ti = {};
    ti.cbSize = sizeof(ti);
    // A tool is found by the same window and id pair AddTool used.
    ti.hwnd = pWnd->m_hWnd;
    ti.uId = nIDTool;
    SendMessage(TTM_DELTOOLW, 0, (LPARAM)&ti);
}

// The tip is measured after this notification: an icon widens the left margin.
void CThemedToolTipCtrl::OnShow(NMHDR* pNMHDR, LRESULT* pResult)
{
    // idFrom carries the uId the tool was added with.
    m_nCurrentTool = pNMHDR->idFrom;
    m_sizeIcon = MeasureIcon();
    RECT margin = m_rcMargin;
    // Example: a 16 × 16 icon widens the left margin by 20 pixels.
    if (m_sizeIcon.cx > 0) margin.left += m_sizeIcon.cx + kIconGap;
    SendMessage(TTM_SETMARGIN, 0, (LPARAM)&margin);
    *pResult = 0;
}

void CThemedToolTipCtrl::OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult)
{
    NMTTCUSTOMDRAW* pDraw = reinterpret_cast<NMTTCUSTOMDRAW*>(pNMHDR);
    *pResult = CDRF_DODEFAULT;
    // Without an icon the control draws alone and asks for no post-paint notification.
    if (m_sizeIcon.cx <= 0 || m_sizeIcon.cy <= 0) return;
    if (pDraw->nmcd.dwDrawStage == CDDS_PREPAINT) {
        *pResult = CDRF_NOTIFYPOSTPAINT;
    } else if (pDraw->nmcd.dwDrawStage == CDDS_POSTPAINT) {
        CRect rc;
        GetClientRect(&rc);
        // The icon sits kIconGap from the top-left corner: 16 × 16 gives (4, 4) to (20, 20),
        // inside the widened margin.
        CRect rcIcon(rc.left + kIconGap, rc.top + kIconGap, rc.left + kIconGap + m_sizeIcon.cx,
                     rc.top + kIconGap + m_sizeIcon.cy);
        PaintIcon(CDC::FromHandle(pDraw->nmcd.hdc), rcIcon);
    }
}

void CThemedToolTipCtrl::OnPop(NMHDR*, LRESULT* pResult)
{
    m_nCurrentTool = 0;
    *pResult = 0;
}
