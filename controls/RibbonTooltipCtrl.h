#pragma once

#include "CThemedToolTipCtrl.h"

class CRibbonBar;

// The program's tooltip window: the toolkit's themed tooltip that, over a ribbon
// button, remembers the button's command and draws the picture its top-level frame
// gives for that command (CTooltipImageSource) as the tip's icon.
class CRibbonTooltipCtrl : public CThemedToolTipCtrl {
    DECLARE_DYNCREATE(CRibbonTooltipCtrl)
public:
    CRibbonTooltipCtrl() = default;
    ~CRibbonTooltipCtrl() override = default;

    // The command of the ribbon element under the cursor when the tip showed, 0 for none.
    UINT GetCommandId() const { return m_nCommandId; }
    CRibbonBar* GetRibbonBar() const { return m_pRibbonBar; }

    CSize MeasureIcon() override;
    BOOL PaintIcon(CDC* pDC, const CRect& rect) override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnShow(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

private:
    CRibbonBar* m_pRibbonBar = nullptr;
    UINT m_nCommandId = 0;

    // The frame's pictures for the current command; none when the frame gives none.
    HIMAGELIST GetImages() const;
};
