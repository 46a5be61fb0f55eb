#pragma once

#include "CGdiObject.h"
#include "CProgressCtrl.h"
#include "CToolTipCtrl.h"
#include "Progress.h"

// The program's progress bar window: a progress control that paints itself with
// the CProgress engine and keeps the engine's style bits in its window style. The
// window text is the format of the bar's text ("%d%%"), not a caption.
class CProgressCtrlX : public CProgressCtrl, public CProgress {
public:
    enum { TIMER_STEP = 11, TIMER_ANIMATE = 12 };

    CProgressCtrlX() = default;
    ~CProgressCtrlX() override = default;

    DWORD GetBarStyle() const override { return m_hWnd ? GetStyle() : CProgress::GetBarStyle(); }
    void ModifyBarStyle(DWORD dwRemove, DWORD dwAdd) override;
    void OnPosChanged(int nNew) override { UpdateTooltip(nNew); }

    using CProgress::GetFont;
    using CProgress::GetPos;
    using CProgress::GetRange;
    using CProgress::SetRange;
    using CProgress::SetStep;

    int StepIt();
    int SetPos(int nPos);
    int OffsetPos(int nDelta);
    void ShowPercent();
    UINT_PTR StartSnake(UINT nInterval);
    UINT_PTR StartStepTimer(UINT nInterval);
    BOOL StopStepTimer();
    // Moves the gradient along by nStep position units every nInterval ms.
    UINT_PTR StartAnimation(UINT nInterval, int nStep);
    BOOL StopAnimation();
    int FillToEnd() { return SetPos(m_nUpper); }
    void SetFont(HFONT hFont);
    void SetBkColor(COLORREF cr) { CProgress::SetBkColor(cr); }
    BOOL SetTooltipFormat(LPCWSTR lpszFormat, DWORD dwMode);
    CString GetTooltipFormat() const { return m_strTooltipFormat; }
    void UpdateTooltip(int nPos);
    BOOL PreTranslateMessage(MSG* pMsg) override;
    CToolTipCtrl& GetTooltip() { return m_tooltip; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Repaint();
    void OnPaint();

    CToolTipCtrl m_tooltip;
    CString m_strTooltipFormat;
    DWORD m_dwTooltipMode = 0;
    int m_nAnimationStep = 0;
    CFont m_font;
};
