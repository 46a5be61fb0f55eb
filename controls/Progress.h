#pragma once

#include <windows.h>

#include <atomic>

#include "CString.h"
#include "Gradient.h"

// Style bits of the progress bar engine (kept in the progress control's window style).
enum ProgressBarStyle : DWORD {
    PBS_X_VERTICAL = 0x4,
    PBS_X_TEXT_LEFT = 0x10,
    PBS_X_TEXT_RIGHT = 0x20,
    PBS_X_TEXT_TOP = 0x40,
    PBS_X_TEXT_BOTTOM = 0x80,
    PBS_X_SHOW_PERCENT = 0x100,
    PBS_X_SHOW_POSITION = 0x200,
    PBS_X_TEXT_MODE = 0x300,
    PBS_X_TEXT_ON_BAR = 0x1000,
    PBS_X_RUBBER_BAR = 0x2000,
    PBS_X_REVERSE = 0x4000,
    PBS_X_SNAKE = 0x8000
};

// What one paint of the bar works with.
struct ProgressDrawInfo {
    CDC* pDC;
    DWORD dwStyle;
    CRect rcBar;
    int nPos;
    int nLower;
    int nUpper;
};

// The bar's text from a format with at most one integer: "%d" takes the value
// (the first one only), "%%" gives '%'; every other '%' stays as it is, so a
// format from a window text never reaches a printf-style formatter.
CString FormatProgressValue(const CString& strFormat, int nValue);

// The window-less engine of the progress bars: range, position, step, and drawing
// into any context (background, gradient bar or snake, two-tone centred text).
// Position arithmetic is done in 64 bits, so ranges of any int width draw right.
class CProgress : public CGradient {
public:
    CProgress();
    ~CProgress() override = default;

    virtual DWORD GetBarStyle() const { return m_dwStyle; }
    virtual void ModifyBarStyle(DWORD dwRemove, DWORD dwAdd) { m_dwStyle = (m_dwStyle & ~dwRemove) | dwAdd; }
    virtual void DrawText(const ProgressDrawInfo& info, const CRect& rcWhole, const CRect& rcFilled);
    virtual void DrawClippedText(const ProgressDrawInfo& info, const CRect& rcPart, const CString& strText,
                                 const CPoint& ptWindowOrg);
    virtual BOOL StepSnake(int nValue, BOOL bRelative);
    virtual CString FormatText(const ProgressDrawInfo& info, const CString& strFormat, float fValue);
    virtual float GetTextValue(const ProgressDrawInfo& info);
    virtual BOOL OnPosChanging(int /*nOld*/, int /*nNew*/) { return TRUE; }
    virtual void OnPosChanged(int /*nNew*/) {}

    void Draw(CDC* pDC, const CRect& rect, BOOL bDirect = FALSE);
    void SetRange(int nLower, int nUpper);
    void GetRange(int& nLower, int& nUpper) const
    {
        nLower = m_nLower;
        nUpper = m_nUpper;
    }
    int GetPos() const { return m_nPos.load(); }
    int SetPos(int nPos);
    int OffsetPos(int nDelta);
    int StepIt() { return OffsetPos(m_nStep); }
    int SetStep(int nStep);
    int GetStep() const { return m_nStep; }
    void SetPosInternal(int nPos, BOOL bForce);

    void SetTextFormat(LPCWSTR lpszFormat, DWORD dwMode);
    void ShowPercentText(BOOL bShow);
    void HideText() { SetTextFormat(nullptr, PBS_X_TEXT_MODE); }
    void SetTextFormatString(LPCWSTR lpszFormat) { m_strTextFormat = lpszFormat ? lpszFormat : L""; }
    CString GetTextFormat() const { return m_strTextFormat; }

    void SetSnake(BOOL bOn);
    BOOL IsSnake() const { return (GetBarStyle() & PBS_X_SNAKE) != 0; }
    void SetTailSize(int nSize) { m_nTailSize = nSize; }
    int GetTailSize() const { return m_nTailSize; }
    int GetSnakeTail() const { return m_nTail.load(); }
    void SetGradientColors(COLORREF crStart, COLORREF crEnd) { SetColors(2, crStart, crEnd); }
    void SetBkColor(COLORREF cr) { m_crBk = cr; }
    COLORREF GetBkColor() const { return m_crBk; }
    // The font is kept by handle: the caller's font object may be a temporary.
    void SetFont(HFONT hFont) { m_hFont = hFont; }
    HFONT GetFont() const { return m_hFont; }
    BOOL SetClipRegion(HRGN hRgn);
    CRect GetPartRect(const ProgressDrawInfo& info, const CRect& rcPart) const;
    void Animate(int nAmount);
    int GetAnimationShift() const { return m_nAnimShift; }
    COLORREF GetTextColorOnBar() const { return m_crTextOnBar; }
    // The text over the filled part and over the background (system colours by default).
    void SetTextColors(COLORREF crOnBar, COLORREF crOnBk)
    {
        m_crTextOnBar = crOnBar;
        m_crTextOnBk = crOnBk;
    }
    COLORREF GetTextColorOnBk() const { return m_crTextOnBk; }

    // (position - lower) × length / range in 64 bits; a range of 0 counts as 1.
    static int ScaleToLength(int nPos, int nLower, int nUpper, int nLength);

protected:
    CBrush* m_pBarBrush = nullptr;
    COLORREF m_crBk = 0xFFFFFF;
    CBrush* m_pBkBrush = nullptr;
    COLORREF m_crTextOnBar;
    COLORREF m_crTextOnBk;
    std::atomic<int> m_nTail{0};
    int m_nTailSize = 20;
    int m_nStep = 2;
    int m_nLower = 0;
    int m_nUpper = 100;
    CRect m_rcBorders{0, 0, 0, 0};
    CString m_strTextFormat;
    HFONT m_hFont = nullptr;
    DWORD m_dwStyle = 0xF0;
    CRgn m_rgnClip;
    std::atomic<int> m_nPos{0};
    int m_nAnimShift = 0;
};
