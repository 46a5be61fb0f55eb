/*
 * Connects the CProgress drawing engine to a progress control window. The window's own messages
 * for range, position, step, colours, text and font are answered from the engine's state, and each
 * change that alters the picture ends in an invalidation so that WM_PAINT redraws the client area
 * through Draw. Before the window exists, style changes go to the engine's own field; afterwards
 * the window style holds the bits that GetBarStyle reads. One timer steps the position for the
 * snake, another shifts the gradient, and an optional tooltip shows the position through the same
 * formatter as the bar text.
 */
#include "ProgressCtrlX.h"

#include "CDC.h"

void CProgressCtrlX::ModifyBarStyle(DWORD dwRemove, DWORD dwAdd)
{
    // Without a window the bits go to the engine's field. Once the window exists, GetBarStyle
    // reads the window style, so the change must be made there.
    if (!m_hWnd) {
        CProgress::ModifyBarStyle(dwRemove, dwAdd);
        return;
    }
    ModifyStyle(dwRemove, dwAdd, 0);
    Invalidate(FALSE);
}

void CProgressCtrlX::Repaint()
{
    // Before the window exists nothing is invalidated; its first WM_PAINT draws the current state
    // anyway.
    if (m_hWnd) Invalidate(FALSE);
}

int CProgressCtrlX::StepIt()
{
    int old = CProgress::StepIt();
    Repaint();
    return old;
}

int CProgressCtrlX::SetPos(int nPos)
{
    int old = CProgress::SetPos(nPos);
    Repaint();
    return old;
}

int CProgressCtrlX::OffsetPos(int nDelta)
{
    int old = CProgress::OffsetPos(nDelta);
    Repaint();
    return old;
}

void CProgressCtrlX::ShowPercent()
{
    // Percent text and the snake are not used together here. The step timer is stopped before the
    // snake style is cleared, so no further snake steps arrive.
    if (IsSnake()) {
        StopStepTimer();
        SetSnake(FALSE);
    }
    // The engine keeps only the font handle, so m_font must stay alive while the bar uses it. The
    // old font is deleted and the handle is replaced straight away.
    m_font.DeleteObject();
    LOGFONTW lf = {};
    lf.lfHeight = 18;
    lf.lfWeight = FW_BOLD;
    wcscpy_s(lf.lfFaceName, L"Arial");
    m_font.CreateFontIndirect(&lf);
    SetFont((HFONT)m_font.m_hObject);
    ShowPercentText(TRUE);
}

UINT_PTR CProgressCtrlX::StartSnake(UINT nInterval)
{
    // The snake style must be set before the timer starts, because StartStepTimer refuses to start
    // unless IsSnake is true.
    HideText();
    SetSnake(TRUE);
    return StartStepTimer(nInterval);
}

UINT_PTR CProgressCtrlX::StartStepTimer(UINT nInterval)
{
    // Returns 0 (no timer) without a window or outside snake mode. Any earlier timer with the same
    // id is killed, so a new interval replaces it.
    if (!m_hWnd || !IsSnake()) return 0;
    KillTimer(TIMER_STEP);
    return SetTimer(TIMER_STEP, nInterval);
}

BOOL CProgressCtrlX::StopStepTimer() { return m_hWnd ? KillTimer(TIMER_STEP) : FALSE; }

UINT_PTR CProgressCtrlX::StartAnimation(UINT nInterval, int nStep)
{
    if (!m_hWnd) return 0;
    // The step is stored before the timer starts; each TIMER_ANIMATE tick passes it to Animate.
    m_nAnimationStep = nStep;
    KillTimer(TIMER_ANIMATE);
    return SetTimer(TIMER_ANIMATE, nInterval);
}

BOOL CProgressCtrlX::StopAnimation() { return m_hWnd ? KillTimer(TIMER_ANIMATE) : FALSE; }

void CProgressCtrlX::SetFont(HFONT hFont)
{
    CProgress::SetFont(hFont);
    Repaint();
}

BOOL CProgressCtrlX::SetTooltipFormat(LPCWSTR lpszFormat, DWORD dwMode)
{
    // Needs the window, because the tooltip is created with this control as its parent and as its
    // only tool.
    if (!m_hWnd) return FALSE;
    m_strTooltipFormat = lpszFormat ? lpszFormat : L"";
    // Only the text-mode bits of dwMode are kept. They become the style of the draw info that
    // UpdateTooltip formats with.
    m_dwTooltipMode = dwMode & PBS_X_TEXT_MODE;
    // A non-empty format with a text mode turns the tooltip on, creating it on first use.
    // Otherwise an existing tooltip is only deactivated, and FALSE means there was none.
    if (!m_strTooltipFormat.IsEmpty() && m_dwTooltipMode != 0) {
        if (!m_tooltip.m_hWnd) {
            if (!m_tooltip.Create(this, TTS_ALWAYSTIP | TTS_NOPREFIX)) return FALSE;
            // A single tool for the whole control with id 0, the id that UpdateTooltip updates.
            m_tooltip.AddTool(this, L"", nullptr, 0);
            UpdateTooltip(GetPos());
        }
        m_tooltip.Activate(TRUE);
        return TRUE;
    }
    if (m_tooltip.m_hWnd) {
        m_tooltip.Activate(FALSE);
        return TRUE;
    }
    return FALSE;
}

void CProgressCtrlX::UpdateTooltip(int nPos)
{
    if (!m_tooltip.m_hWnd) return;
    // No DC or rectangle is needed: the info only feeds the formatter with the given position and
    // the current range.
    ProgressDrawInfo info{nullptr, m_dwTooltipMode, CRect(0, 0, 0, 0), nPos, m_nLower, m_nUpper};
    CString text = FormatText(info, m_strTooltipFormat, GetTextValue(info));
    // An empty result leaves the previous tip text showing.
    if (!text.IsEmpty()) m_tooltip.UpdateTipText(text, this, 0);
}

BOOL CProgressCtrlX::PreTranslateMessage(MSG* pMsg)
{
    // The tooltip only learns about mouse moves that are relayed to it here.
    if (pMsg->message == WM_MOUSEMOVE && m_tooltip.m_hWnd) m_tooltip.RelayEvent(pMsg);
    return CProgressCtrl::PreTranslateMessage(pMsg);
}

void CProgressCtrlX::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    HPALETTE hOld = nullptr;
    // A palette is selected and realised only when the engine asks for one and it has a GDI
    // object. The previous palette is put back after drawing.
    CPalette* pPalette = GetUsePalette() ? GetPalette() : nullptr;
    BOOL bPalette = pPalette && pPalette->m_hObject;
    if (bPalette) {
        hOld = dc.SelectPalette((HPALETTE)pPalette->m_hObject, FALSE);
        dc.RealizePalette();
    }
    Draw(&dc, rc, FALSE);
    if (bPalette) dc.SelectPalette(hOld, TRUE);
}

LRESULT CProgressCtrlX::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // The background is never erased here: Draw paints the whole client area, so a separate erase
    // would only add flicker.
    case WM_ERASEBKGND:
        return TRUE;
    case WM_PAINT:
        OnPaint();
        return 0;
    case PBM_SETRANGE:
        // The 16-bit form is routed through the 32-bit case, with the low word as the lower limit
        // and the high word as the upper limit.
        return WindowProc(PBM_SETRANGE32, LOWORD(lParam), HIWORD(lParam));
    case PBM_SETPOS:
        return SetPos((int)wParam);
    case PBM_DELTAPOS:
        return OffsetPos((int)wParam);
    case PBM_SETSTEP: {
        int old = SetStep((int)wParam);
        Repaint();
        return old;
    }
    case PBM_STEPIT:
        return StepIt();
    case PBM_SETRANGE32: {
        int oldLower = m_nLower, oldUpper = m_nUpper;
        SetRange((int)wParam, (int)lParam);
        Repaint();
        // The previous range is packed into 16-bit halves, as PBM_SETRANGE callers expect.
        return MAKELONG((WORD)oldLower, (WORD)oldUpper);
    }
    case PBM_GETRANGE:
        if (lParam) {
            PBRANGE* pRange = reinterpret_cast<PBRANGE*>(lParam);
            pRange->iLow = m_nLower;
            pRange->iHigh = m_nUpper;
        }
        // A non-zero wParam asks for the lower limit and zero asks for the upper; a PBRANGE
        // pointer receives both.
        return wParam ? m_nLower : m_nUpper;
    case PBM_GETPOS:
        return GetPos();
    case PBM_SETBARCOLOR:
        // With wParam zero both gradient ends take lParam, giving one solid colour; otherwise
        // lParam starts the gradient and wParam ends it. The previous colour is not reported.
        SetGradientColors((COLORREF)lParam, wParam ? (COLORREF)wParam : (COLORREF)lParam);
        return CLR_DEFAULT;
    case PBM_SETBKCOLOR:
        SetBkColor((COLORREF)lParam);
        return CLR_DEFAULT;
    case WM_SETTEXT:
        // The window text is the bar's text format. Because the message is not passed on, the
        // default window text is left untouched.
        SetTextFormatString(reinterpret_cast<LPCWSTR>(lParam));
        Repaint();
        return TRUE;
    case WM_GETTEXT: {
        // Copies at most wParam-1 characters, terminates the buffer and returns the count copied.
        // Example: the format "%d%%" (4 characters) copied into a 3-character buffer gives "%d"
        // and returns 2.
        if (wParam == 0 || !lParam) return 0;
        LPWSTR buffer = reinterpret_cast<LPWSTR>(lParam);
        int n = m_strTextFormat.GetLength();
        if (n > (int)wParam - 1) n = (int)wParam - 1;
        wmemcpy(buffer, (LPCWSTR)m_strTextFormat, n);
        buffer[n] = 0;
        return n;
    }
    case WM_GETTEXTLENGTH:
        return m_strTextFormat.GetLength();
    case WM_GETFONT:
        return (LRESULT)GetFont();
    case WM_SETFONT:
        // Calls the engine's SetFont directly, so this class's Repaint is skipped; the low word of
        // lParam decides whether to redraw at once.
        CProgress::SetFont((HFONT)wParam);
        if (LOWORD(lParam)) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
        return 0;
    case WM_TIMER:
        // Both timer ids are handled here, and the message still goes on to the base window
        // procedure afterwards.
        if (wParam == TIMER_STEP) {
            StepIt();
        } else if (wParam == TIMER_ANIMATE) {
            Animate(m_nAnimationStep);
            Repaint();
        }
        break;
    default:
        break;
    }
    return CProgressCtrl::WindowProc(message, wParam, lParam);
}
