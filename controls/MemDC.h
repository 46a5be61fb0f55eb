#pragma once

#include "CDC.h"
#include "CGdiObject.h"
#include "CRect.h"

// An off-screen drawing context: the caller draws in the target's coordinates into
// a compatible bitmap, which is copied onto the target once, at destruction. With
// bDirect the drawing goes straight onto the target (as when printing).
class CMemDC : public CDC {
public:
    CMemDC(CDC* pDC, const CRect* pRect = nullptr, BOOL bCopyBackground = FALSE, BOOL bUsePalette = FALSE,
           BOOL bDirect = FALSE);
    ~CMemDC() override;
    CMemDC(const CMemDC&) = delete;
    CMemDC& operator=(const CMemDC&) = delete;

    CMemDC* operator->() { return this; }
    BOOL IsOffScreen() const { return m_bMemDC; }

private:
    BOOL CreatePaletteFromColorTable(CPalette& palette);

    CBitmap m_bitmap;
    HGDIOBJ m_hOldBitmap = nullptr;
    CDC* m_pDC;
    CRect m_rect;
    BOOL m_bMemDC;
    BOOL m_bUsePalette;
};
