/*
 * Each holder changes one attribute through its drawing context and keeps only the first value it
 * replaced, so later calls to Set or Select still restore the original. Restore writes that value
 * back and resets the sentinel, so a second Restore does nothing.
 */
#include "DrawGdiX.h"

BOOL CFontSelector::Select(HFONT hFont)
{
    if (!m_pDC || !hFont) return FALSE;
    HGDIOBJ hPrev = m_pDC->SelectObject(hFont);
    // A failed selection stores nothing, so Restore has nothing to undo for it.
    if (!hPrev || hPrev == HGDI_ERROR) return FALSE;
    if (!m_hOld) m_hOld = hPrev;
    return TRUE;
}

void CFontSelector::Restore()
{
    if (m_pDC && m_hOld) m_pDC->SelectObject(m_hOld);
    m_hOld = nullptr;
}

void CBkModeHolder::Set(int nMode)
{
    if (!m_pDC) return;
    int prev = m_pDC->SetBkMode(nMode);
    // A saved mode of 0 means "nothing saved", so a failed SetBkMode (which returns 0) is never
    // restored.
    if (!m_nOld) m_nOld = prev;
}

void CBkModeHolder::Restore()
{
    if (m_pDC && m_nOld) m_pDC->SetBkMode(m_nOld);
    m_nOld = 0;
}

void CTextColorHolder::Set(COLORREF cr)
{
    if (!m_pDC || cr == CLR_INVALID) return;
    COLORREF prev = m_pDC->SetTextColor(cr);
    if (m_crOld == CLR_INVALID) m_crOld = prev;
}

void CTextColorHolder::Restore()
{
    if (m_pDC && m_crOld != CLR_INVALID) m_pDC->SetTextColor(m_crOld);
    m_crOld = CLR_INVALID;
}

void CTextAlignHolder::Set(UINT nAlign)
{
    if (!m_pDC || nAlign == GDI_ERROR) return;
    UINT prev = m_pDC->SetTextAlign(nAlign);
    if (m_nOld == GDI_ERROR) m_nOld = prev;
}

void CTextAlignHolder::Restore()
{
    if (m_pDC && m_nOld != GDI_ERROR) m_pDC->SetTextAlign(m_nOld);
    m_nOld = GDI_ERROR;
}
