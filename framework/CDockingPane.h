#pragma once

#include "CBasePane.h"

// Bar styles, kept in the low word of a bar's creation style (window styles
// use the high word).
enum : DWORD {
    CBRS_ALIGN_LEFT = 0x1000,
    CBRS_ALIGN_TOP = 0x2000,
    CBRS_ALIGN_RIGHT = 0x4000,
    CBRS_ALIGN_BOTTOM = 0x8000,
    CBRS_ALIGN_ANY = 0xF000,
    CBRS_BORDER_LEFT = 0x0100,
    CBRS_BORDER_TOP = 0x0200,
    CBRS_BORDER_RIGHT = 0x0400,
    CBRS_BORDER_BOTTOM = 0x0800,
    CBRS_FLOAT_MULTI = 0x0080,
    CBRS_LEFT = CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT,
    CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM,
    CBRS_RIGHT = CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT,
    CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP
};

// A docking pane: a captioned bar along one side of the frame that holds one
// or more child controls. The caption carries the title, a pin that switches
// auto-hide on and off, and a close button that hides the pane. While
// auto-hidden the pane takes only a narrow strip with its title; a click on the
// strip slides the pane out over the client area, and it slides back once
// neither the mouse nor the focus is in it.
//
// Notifications and commands of the pane's controls go on to the frame, so the
// frame's message map handles them as if the controls were its own children.
class CDockingPane : public CBasePane {
    DECLARE_DYNAMIC(CDockingPane)
public:
    static constexpr int kCaptionHeight = 22;
    static constexpr int kStripWidth = 24;

    virtual BOOL Create(LPCWSTR lpszCaption, CWnd* pParentWnd, const RECT& rect, BOOL bHasGripper, UINT nID,
                        DWORD dwStyle, DWORD dwTabbedStyle = 0, DWORD dwControlBarStyle = 0);

    DockSide GetDockSide() const override;
    int CalcFixedSize(const CRect& rectAvailable) override;

    // The sides the pane may dock to (CBRS_ALIGN_*).
    void EnableDocking(DWORD dwAlignment) { m_dwDockAlignment = dwAlignment; }
    DWORD GetEnabledAlignment() const { return m_dwDockAlignment; }
    // Shows or hides the pane and lays the frame out again.
    void ShowPane(BOOL bShow, BOOL bDelay, BOOL bActivate);
    BOOL IsPaneVisible() const { return m_hWnd && (GetStyle() & WS_VISIBLE) != 0; }
    void SetAutoHideMode(BOOL bAutoHide);
    BOOL IsAutoHideMode() const { return m_bAutoHide; }
    BOOL IsSlidOut() const { return m_bSlidOut; }
    void SlideOut(BOOL bOut);
    void SetIcon(HICON hIcon) { m_hIcon = hIcon; }
    int GetPaneWidth() const { return m_nWidth; }

    // Where the caption's buttons are, in window coordinates.
    CRect GetPinButtonRect() const;
    CRect GetCloseButtonRect() const;

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

protected:
    afx_msg LRESULT OnNcCalcSize(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNcPaint(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNcHitTest(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNcLButtonDown(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg BOOL OnEraseBkgnd(HDC hdc);
    DECLARE_MESSAGE_MAP()

private:
    void RecalcFrame();
    void DrawCaption(HDC hdc, const CRect& rcWindow);
    void DrawStrip(HDC hdc, const CRect& rcWindow);
    BOOL IsCollapsed() const { return m_bAutoHide && !m_bSlidOut; }

    DWORD m_dwBarStyle = 0;
    DWORD m_dwDockAlignment = 0;
    BOOL m_bHasGripper = TRUE;
    BOOL m_bAutoHide = FALSE;
    BOOL m_bSlidOut = FALSE;
    int m_nWidth = 200;
    HICON m_hIcon = nullptr;
};
