/*
 * Extends the themed tooltip so that, when a tip shows over a ribbon element, it records that
 * element's command and uses the picture its top-level frame offers for that command as the icon.
 * OnCreate finds the ribbon bar among the parent windows. OnShow hit-tests the cursor against the
 * bar before the base class shows the tip. MeasureIcon and PaintIcon then read that command
 * through GetImages and fall back to the base icon when there is no picture.
 */
#include "RibbonTooltipCtrl.h"

#include "CDC.h"
#include "CFrameWnd.h"
#include "CRibbonBar.h"
#include "TooltipImageSource.h"

IMPLEMENT_DYNCREATE(CRibbonTooltipCtrl, CThemedToolTipCtrl)

BEGIN_MESSAGE_MAP(CRibbonTooltipCtrl, CThemedToolTipCtrl)
    ON_WM_CREATE()
    ON_NOTIFY_REFLECT(TTN_SHOW, OnShow)
END_MESSAGE_MAP()

int CRibbonTooltipCtrl::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CThemedToolTipCtrl::OnCreate(lpcs) == -1) return -1;
    m_pRibbonBar = nullptr;
    // A parent with no attached object, or one that is not a CRibbonBar, leaves the pointer null,
    // and then no tip ever gets a command.
    if (CWnd* pParent = CWnd::FromHandlePermanent(lpcs->hwndParent)) m_pRibbonBar = dynamic_cast<CRibbonBar*>(pParent);
    return 0;
}

void CRibbonTooltipCtrl::OnShow(NMHDR* pNMHDR, LRESULT* pResult)
{
    // Reset first, so a tip shown away from any element does not keep the command from the last
    // showing.
    m_nCommandId = 0;
    POINT pt;
    ::GetCursorPos(&pt);
    if (m_pRibbonBar && m_pRibbonBar->m_hWnd) {
        // The hit test takes client coordinates of the bar, while the cursor position is in screen
        // coordinates.
        m_pRibbonBar->ScreenToClient(&pt);
        if (CRibbonButton* pElem = m_pRibbonBar->HitTest(CPoint(pt), TRUE, FALSE)) m_nCommandId = pElem->GetID();
    }
    CThemedToolTipCtrl::OnShow(pNMHDR, pResult);
}

HIMAGELIST CRibbonTooltipCtrl::GetImages() const
{
    if (m_nCommandId == 0) return nullptr;
    // The frame is looked up from the bar while its window exists, otherwise from the tooltip
    // itself.
    const CWnd* pFrom = m_pRibbonBar && m_pRibbonBar->m_hWnd ? static_cast<const CWnd*>(m_pRibbonBar) : this;
    // Only a frame that offers pictures is asked; any other frame has none.
    const CTooltipImageSource* pSource = dynamic_cast<const CTooltipImageSource*>(pFrom->GetTopLevelFrame());
    return pSource ? pSource->GetTooltipImages(m_nCommandId) : nullptr;
}

CSize CRibbonTooltipCtrl::MeasureIcon()
{
    HIMAGELIST hImages = GetImages();
    int cx = 0, cy = 0;
    // A list whose icon size cannot be read is treated like no list.
    if (hImages && ImageList_GetIconSize(hImages, &cx, &cy)) return CSize(cx, cy);
    return CThemedToolTipCtrl::MeasureIcon();
}

BOOL CRibbonTooltipCtrl::PaintIcon(CDC* pDC, const CRect& rect)
{
    HIMAGELIST hImages = GetImages();
    if (!hImages) return CThemedToolTipCtrl::PaintIcon(pDC, rect);
    // The tip's own background shows through the picture's mask.
    ImageList_SetBkColor(hImages, CLR_NONE);
    // Only image 0 is drawn, at its full size (zero width and height), from the rect's top-left
    // corner.
    ImageList_DrawEx(hImages, 0, pDC->m_hDC, rect.left, rect.top, 0, 0, CLR_NONE, CLR_DEFAULT, ILD_NORMAL);
    return TRUE;
}
