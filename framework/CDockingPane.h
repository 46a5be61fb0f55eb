#pragma once

#include "CBasePane.h"

// A pane docked on one side of a frame, with a caption bar (its title and a
// button that hides it) and an edge toward the frame's centre that the user
// drags to resize it. Its client area, below the caption, belongs to the
// derived class, which places its own child window there on WM_SIZE.
// Notifications and commands of the pane's controls go on to the frame, so the
// frame's message map handles them as if the controls were its own children.
class CDockingPane : public CBasePane {
    DECLARE_DYNAMIC(CDockingPane)
public:
    enum : int { kCaptionHeight = 22, kSplitterWidth = 5, kMinSize = 60, kCloseButtonSize = 16 };
    // Hit-test answers of the caption's close button and the resizing edge.
    enum : LRESULT { HitClose = HTCLOSE, HitSplitter = HTBORDER };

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

    CRect CaptionRect() const;     // window coordinates
    CRect CloseButtonRect() const; // window coordinates
    CRect SplitterRect() const;    // window coordinates
    void DrawCaption(HDC hdc);

    afx_msg LRESULT OnNcCalcSize(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNcPaint(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNcHitTest(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNcLButtonDown(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetCursor(WPARAM wParam, LPARAM lParam);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
