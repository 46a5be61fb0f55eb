/*
 * Owns the main button's bitmap, loaded from a resource and deleted when it is replaced or at
 * destruction.
 */
#include "CRibbonMainButton.h"

#include "AfxResource.h"

CRibbonMainButton::~CRibbonMainButton()
{
    if (m_hImage) ::DeleteObject(m_hImage);
}

BOOL CRibbonMainButton::SetImage(UINT nBitmapID)
{
    if (m_hImage) ::DeleteObject(m_hImage);
    m_hImage = (HBITMAP)::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nBitmapID), IMAGE_BITMAP, 0, 0,
                                     LR_CREATEDIBSECTION);
    return m_hImage != nullptr;
}
