#pragma once

#include "CHeaderCtrl.h"

// A header that draws its items itself and marks the sorted column with a
// raised triangle: pointing up for an ascending sort, down for a descending one.
class CSortHeaderCtrl : public CHeaderCtrl {
public:
    // nColumn -1 shows no arrow; items once sorted stay owner-drawn.
    void SetSortArrow(int nColumn, BOOL bAscending);
    int GetSortColumn() const { return m_nSortColumn; }
    BOOL IsSortAscending() const { return m_bSortAscending; }
    // Called by the list that owns the header when the header asks it to draw an item.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

protected:
    int m_nSortColumn = -1;
    BOOL m_bSortAscending = TRUE;
};
