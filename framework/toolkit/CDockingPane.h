#pragma once

#include "CBasePane.h"

// A pane docked on one side of a frame, with a caption bar (its title, a pin
// button that switches auto-hide, and a button that hides it) and an edge toward the frame's centre that the user
// drags to resize it. Its client area, below the caption, belongs to the
// derived class, which places its own child window there on WM_SIZE.
// Notifications and commands of the pane's controls go on to the frame, so the
// frame's message map handles them as if the controls were its own children.
//
// Auto-hide: the pane collapses to a narrow tab on its side of the frame that
// shows its icon and title; pointing at the tab or clicking it slides the pane
// out over the frame's centre, and it collapses again once the mouse has left
// it (and the keyboard focus is elsewhere). The pin docks it again.
class CDockingPane : public CBasePane {
    DECLARE_DYNAMIC(CDockingPane)
public:
    enum : int { kCaptionHeight = 22, kSplitterWidth = 5, kMinSize = 60, kCloseButtonSize = 16, kTabStripSize = 24 };
    // Hit-test answers of the caption's buttons, the resizing edge and the collapsed tab.
    enum : LRESULT { HitClose = HTCLOSE, HitPin = HTMINBUTTON, HitSplitter = HTBORDER, HitTab = HTCAPTION };
    // The timer that watches whether the mouse left a slid-out pane.
    enum : UINT_PTR { kSlideTimer = 0xE0A1 };

    // dwStyle: WS_ window styles plus the side (CBRS_LEFT, CBRS_RIGHT, CBRS_TOP
    // or CBRS_BOTTOM); rect gives the first width (or height).
    BOOL Create(LPCWSTR lpszCaption, CWnd* pParentWnd, const RECT& rect, BOOL bHasGripper, UINT nID,
                DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_LEFT, DWORD dwTabbedStyle = 0,
                DWORD dwControlBarStyle = 0);
    // Which sides the pane may be docked on (CBRS_ALIGN_ANY: all).
    void EnableDocking(DWORD dwAlignment) { m_dwDockAlignment = dwAlignment; }
    // Shows or hides the pane and lays the frame out again.
    void ShowPane(BOOL bShow, BOOL bDelay = FALSE, BOOL bActivate = TRUE);
    BOOL IsPaneVisible() const { return m_hWnd && (GetStyle() & WS_VISIBLE); }
    void SetIcon(HICON hIcon) { m_hIcon = hIcon; }
    int GetPaneSize() const { return m_nSize; }
    void SetPaneSize(int nSize);
    const CString& GetCaption() const { return m_strCaption; }
    // Auto-hide on: the pane collapses to its tab; off: it is docked again.
    void SetAutoHideMode(BOOL bAutoHide);
    BOOL IsAutoHideMode() const { return m_bAutoHide; }
    // Slides an auto-hidden pane out over the frame (or back to its tab).
    void Slide(BOOL bOut);
    BOOL IsSlidOut() const { return m_bAutoHide && m_bSlidOut; }

    DockSide GetDockSide() const override { return m_side; }
    int CalcFixedSize(const CRect& rectAvailable) override;

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

protected:
    CString m_strCaption;
    DockSide m_side = DockLeft;
    DWORD m_dwDockAlignment = CBRS_ALIGN_ANY;
    int m_nSize = 200;
    BOOL m_bHasGripper = TRUE;
    BOOL m_bDragging = FALSE;
    int m_nDragOrigin = 0;
    int m_nDragStartSize = 0;
    HICON m_hIcon = nullptr;
    BOOL m_bAutoHide = FALSE;
    BOOL m_bSlidOut = FALSE;

    BOOL IsCollapsed() const { return m_bAutoHide && !m_bSlidOut; }
    BOOL IsHorizontalSide() const { return m_side == DockLeft || m_side == DockRight; }
    // The pane's rectangle in its parent's coordinates.
    CRect RectInParent() const;

    CRect CaptionRect() const;     // window coordinates
    CRect CloseButtonRect() const; // window coordinates
    CRect PinButtonRect() const;   // window coordinates
    CRect SplitterRect() const;    // window coordinates
    void DrawCaption(HDC hdc);
    void DrawPin(HDC hdc, const CRect& rc);
    void DrawTab(HDC hdc);

    afx_msg LRESULT OnNcCalcSize(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNcPaint(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNcHitTest(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNcLButtonDown(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetCursor(WPARAM wParam, LPARAM lParam);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg LRESULT OnNcMouseMove(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
