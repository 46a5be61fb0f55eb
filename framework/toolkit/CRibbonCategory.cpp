/*
 * Builds a category from its name and two bitmap resources.
 */
#include "CRibbonCategory.h"

CRibbonCategory::CRibbonCategory(LPCWSTR lpszName, UINT nSmallImagesID, UINT nLargeImagesID) : m_strName(lpszName)
{
    // An ID of 0 leaves that image list unloaded. Small images are 16 pixels and large ones 32.
    if (nSmallImagesID) m_smallImages.Load(nSmallImagesID, 16);
    if (nLargeImagesID) m_largeImages.Load(nLargeImagesID, 32);
}

CRibbonPanel* CRibbonCategory::AddPanel(LPCWSTR lpszName, int nIconIndex)
{
    m_panels.push_back(std::make_unique<CRibbonPanel>(lpszName, nIconIndex));
    return m_panels.back().get();
}
