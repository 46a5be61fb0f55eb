/*
 * Holds one ribbon command: its ID, text, image indexes, enabled and checked flags, and the
 * rectangle the bar's layout assigns to it.
 */
#pragma once

#include "CRect.h"
#include "CString.h"

// One command button of a ribbon panel: a large image with its text below.
class CRibbonButton {
public:
    // An image index of -1 means no image; the bar draws a large image only for an index within
    // the category's list.
    CRibbonButton(UINT nID, LPCWSTR lpszText, int nSmallImageIndex = -1, int nLargeImageIndex = -1,
                  BOOL bAlwaysShowDescription = FALSE)
        : m_nID(nID), m_strText(lpszText), m_nSmallImageIndex(nSmallImageIndex),
          m_nLargeImageIndex(nLargeImageIndex), m_bAlwaysShowDescription(bAlwaysShowDescription) {}
    virtual ~CRibbonButton() = default;

    // The ID is also the command sent on a click, the tooltip's tool ID and the string resource of
    // the prompt.
    UINT GetID() const { return m_nID; }
    const CString& GetText() const { return m_strText; }
    // The description line of the tooltip: the command's prompt text.
    CString GetDescription() const;
    int GetSmallImageIndex() const { return m_nSmallImageIndex; }
    int GetLargeImageIndex() const { return m_nLargeImageIndex; }
    BOOL IsEnabled() const { return m_bEnabled; }
    BOOL IsChecked() const { return m_bChecked; }
    // The bar's update pass sets these through its CmdUI object, and the drawing and click
    // handling read them.
    void SetEnabled(BOOL b) { m_bEnabled = b; }
    void SetChecked(BOOL b) { m_bChecked = b; }
    const CRect& GetRect() const { return m_rect; }
    void SetRect(const CRect& rc) { m_rect = rc; }

protected:
    UINT m_nID;
    CString m_strText;
    int m_nSmallImageIndex;
    int m_nLargeImageIndex;
    BOOL m_bAlwaysShowDescription;
    BOOL m_bEnabled = TRUE;
    BOOL m_bChecked = FALSE;
    // Rectangle in the bar's client coordinates, written by RecalcLayout and read for drawing, hit
    // tests and tooltips.
    CRect m_rect;
};
