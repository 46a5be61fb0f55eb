#pragma once

#include <memory>
#include <vector>

#include "CBasePane.h"
#include "CRibbonCategory.h"
#include "CRibbonMainButton.h"

class CThemedToolTipCtrl;

// The ribbon across the top of the main frame: the main button, a row of
// category tabs (the caption row) and the active category's panels of large
// buttons. Clicks send the button's command to the frame; idle-time updates
// enable and check the buttons through the frame's update handlers.
class CRibbonBar : public CBasePane {
    DECLARE_DYNAMIC(CRibbonBar)
public:
    enum : int { kCaptionHeight = 26, kPanelAreaHeight = 94, kMainButtonLeft = 3 };

    explicit CRibbonBar(BOOL bReplaceFrameCaption = TRUE);
    ~CRibbonBar() override;

    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE, UINT nID = AFX_IDW_RIBBON_BAR);
    void SetApplicationButton(CRibbonMainButton* pButton, CSize size);
    CRibbonMainButton* GetApplicationButton() const { return m_pMainButton; }
    CRibbonCategory* AddCategory(LPCWSTR lpszName, UINT nSmallImagesID, UINT nLargeImagesID);
    int GetCategoryCount() const { return (int)m_categories.size(); }
    CRibbonCategory* GetCategory(int i) const { return m_categories[(size_t)i].get(); }
    CRibbonCategory* GetActiveCategory() const { return m_categories.empty() ? nullptr : m_categories[(size_t)m_nActive].get(); }
    CRibbonButton* FindByID(UINT nID) const;
    void EnableToolTips(BOOL bEnable = TRUE, BOOL bEnableDescr = TRUE);
    BOOL IsToolTipEnabled() const { return m_bToolTip; }
    BOOL IsToolTipDescrEnabled() const { return m_bToolTipDescr; }
    CThemedToolTipCtrl* GetToolTip() const { return m_pToolTip; }

    // Places the main button, the tabs, the panels and their buttons.
    void RecalcLayout();
    // The element under a client point: a button or the main button, else nullptr.
    CRibbonButton* HitTest(CPoint point, BOOL bCheckActiveCategory = TRUE, BOOL bCheckPanelCaption = TRUE) const;
    // The caption row where no tab and no main button is.
    BOOL IsCaptionArea(CPoint point) const;
    // The frame's system menu at a screen point, with its items enabled for the frame's state.
    void ShowSysMenu(CPoint ptScreen);
    // A right click at a screen point; the default shows nothing.
    virtual BOOL OnShowRibbonContextMenu(CPoint ptScreen);

    DockSide GetDockSide() const override { return DockTop; }
    int CalcFixedSize(const CRect& rectAvailable) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(HDC) { return TRUE; }
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    std::vector<std::unique_ptr<CRibbonCategory>> m_categories;
    int m_nActive = 0;
    CRibbonMainButton* m_pMainButton = nullptr;
    CSize m_sizeMainButton;
    CRibbonButton* m_pHot = nullptr;
    CRibbonButton* m_pPressed = nullptr;
    BOOL m_bTracking = FALSE;
    BOOL m_bToolTip = TRUE;
    BOOL m_bToolTipDescr = TRUE;
    CThemedToolTipCtrl* m_pToolTip = nullptr;

    void Draw(HDC hdc);
    void DrawButton(HDC hdc, CRibbonCategory* pCategory, CRibbonButton* pButton);
    void DrawMainButton(HDC hdc);
    void ResetToolTips();
    void ShowMainMenu();
    void SetHot(CRibbonButton* pHot);
};
