/*
 * Owns one image list handle. Create and Load destroy any list already held before making another.
 */
#include "CImageList.h"

#include "AfxResource.h"

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow)
{
    DeleteImageList();
    m_hImageList = ImageList_Create(cx, cy, nFlags, nInitial, nGrow);
    return m_hImageList != nullptr;
}

// Each image is cx wide and as tall as the bitmap. A 160×16 strip with cx 16 gives ten images.
BOOL CImageList::Load(UINT nBitmapID, int cx, COLORREF crMask)
{
    HBITMAP hBitmap = (HBITMAP)::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nBitmapID), IMAGE_BITMAP, 0, 0,
                                            LR_CREATEDIBSECTION);
    if (!hBitmap) return FALSE;
    BITMAP bm = {};
    ::GetObjectW(hBitmap, sizeof(bm), &bm);
    // The loaded bitmap is deleted whether or not Create and Add succeed.
    BOOL ok = Create(cx, bm.bmHeight, ILC_COLOR24 | ILC_MASK, 0, 0) && Add(hBitmap, crMask) >= 0;
    ::DeleteObject(hBitmap);
    return ok;
}

BOOL CImageList::DeleteImageList()
{
    if (!m_hImageList) return FALSE;
    ImageList_Destroy(m_hImageList);
    m_hImageList = nullptr;
    return TRUE;
}
