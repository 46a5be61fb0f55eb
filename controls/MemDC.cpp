#include "MemDC.h"

#include <vector>

CMemDC::CMemDC(CDC* pDC, const CRect* pRect, BOOL bCopyBackground, BOOL bUsePalette, BOOL bDirect)
    : m_pDC(pDC), m_bMemDC(!bDirect), m_bUsePalette(bUsePalette)
{
    if (!pDC) {
        m_bMemDC = FALSE;
        return;
    }
    if (m_bMemDC) {
        if (pRect)
            m_rect = *pRect;
        else
            pDC->GetClipBox(&m_rect);
        // Empty or inverted rectangles still get a 1-by-1 bitmap, so creation is given a valid
        // size.
        if (!CreateCompatibleDC(pDC) ||
            !m_bitmap.CreateCompatibleBitmap(pDC->m_hDC, m_rect.Width() > 0 ? m_rect.Width() : 1,
                                             m_rect.Height() > 0 ? m_rect.Height() : 1)) {
            // No memory for the picture: draw straight onto the target.
            DeleteDC();
            m_bMemDC = FALSE;
        } else {
            m_hOldBitmap = SelectObject(&m_bitmap);
            // Example: with rect (10,20)-(110,70) the bitmap is 100 by 50, and point (10,20) lands
            // on its pixel (0,0).
            SetWindowOrg(m_rect.left, m_rect.top);
            if (bCopyBackground)
                ::BitBlt(m_hDC, m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), pDC->m_hDC, m_rect.left,
                         m_rect.top, SRCCOPY);
            return;
        }
    }
    // Sharing the target's handle: never released here.
    m_hDC = pDC->m_hDC;
}

CMemDC::~CMemDC()
{
    if (m_bMemDC) {
        CPalette palette;
        HPALETTE hOld = nullptr;
        BOOL bPalette = m_bUsePalette && CreatePaletteFromColorTable(palette);
        if (bPalette) {
            hOld = m_pDC->SelectPalette((HPALETTE)palette.m_hObject, FALSE);
            m_pDC->RealizePalette();
        }
        ::BitBlt(m_pDC->m_hDC, m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), m_hDC, m_rect.left,
                 m_rect.top, SRCCOPY);
        if (bPalette) m_pDC->SelectPalette(hOld, TRUE);
        // The original bitmap is selected back before the base destroys the DC.
        SelectObject(m_hOldBitmap);
    } else {
        // The handle borrowed from the target in the constructor is dropped here rather than kept
        // by this object.
        m_hDC = nullptr;
    }
}

BOOL CMemDC::CreatePaletteFromColorTable(CPalette& palette)
{
    if (!(GetDeviceCaps(RASTERCAPS) & RC_PALETTE)) return FALSE;
    const int kEntries = 236;
    RGBQUAD table[kEntries] = {};
    ::GetDIBColorTable(m_hDC, 0, kEntries, table);
    std::vector<BYTE> buffer(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * kEntries);
    LOGPALETTE* pLog = reinterpret_cast<LOGPALETTE*>(buffer.data());
    pLog->palVersion = 0x300;
    pLog->palNumEntries = kEntries;
    for (int i = 0; i < kEntries; ++i) {
        pLog->palPalEntry[i].peRed = table[i].rgbRed;
        pLog->palPalEntry[i].peGreen = table[i].rgbGreen;
        pLog->palPalEntry[i].peBlue = table[i].rgbBlue;
        pLog->palPalEntry[i].peFlags = 0;
    }
    return palette.CreatePalette(pLog);
}
