#pragma once

#include "AfxCore.h"

// Owns an image list (ImageList_*).
class CImageList {
public:
    HIMAGELIST m_hImageList = nullptr;

    CImageList() = default;
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;
    ~CImageList() { DeleteImageList(); }

    BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
    // Cuts a bitmap resource into images of width cx; crMask is the transparent colour.
    BOOL Load(UINT nBitmapID, int cx, COLORREF crMask = RGB(255, 0, 255));
    int Add(HBITMAP hBitmap, COLORREF crMask) { return ImageList_AddMasked(m_hImageList, hBitmap, crMask); }
    BOOL Draw(HDC hdc, int nImage, POINT pt, UINT nStyle = ILD_TRANSPARENT) const
    {
        return ImageList_Draw(m_hImageList, nImage, hdc, pt.x, pt.y, nStyle);
    }
    int GetImageCount() const { return m_hImageList ? ImageList_GetImageCount(m_hImageList) : 0; }
    BOOL DeleteImageList();
};
