/*
 * Holds one ribbon tab: its name, the panels it owns in order, the small and large image lists its
 * buttons index into, and the tab rectangle set by the bar's layout.
 */
#pragma once

#include <memory>
#include <vector>

#include "CImageList.h"
#include "CRibbonPanel.h"

// One tab of the ribbon with its panels and the image strips of its buttons.
class CRibbonCategory {
public:
    CRibbonCategory(LPCWSTR lpszName, UINT nSmallImagesID, UINT nLargeImagesID);

    CRibbonPanel* AddPanel(LPCWSTR lpszName, int nIconIndex);
    const CString& GetName() const { return m_strName; }
    int GetPanelCount() const { return (int)m_panels.size(); }
    // There is no bounds check, so callers loop only up to GetPanelCount.
    CRibbonPanel* GetPanel(int i) const { return m_panels[(size_t)i].get(); }
    CImageList& GetSmallImages() { return m_smallImages; }
    CImageList& GetLargeImages() { return m_largeImages; }
    const CRect& GetTabRect() const { return m_rectTab; }
    void SetTabRect(const CRect& rc) { m_rectTab = rc; }

private:
    CString m_strName;
    // Panels are owned through unique_ptr, so pointers to them stay valid as more panels are
    // added.
    std::vector<std::unique_ptr<CRibbonPanel>> m_panels;
    CImageList m_smallImages;
    CImageList m_largeImages;
    CRect m_rectTab;
};
