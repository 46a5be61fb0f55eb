/*
 * Keeps an ordered list of sort columns, with the primary column first and room for at most
 * kMaxSortColumns. The list is mirrored as sort arrows in the header items.
 */
#include "CFlatHeaderCtrl.h"

IMPLEMENT_DYNAMIC(CFlatHeaderCtrl, CHeaderCtrl)

void CFlatHeaderCtrl::SetSortColumn(int nColumn, BOOL bAscending, BOOL bAdd)
{
    // Without bAdd, or when multiple sort is off, the list starts over, so a negative column just
    // clears it.
    if (!bAdd || !m_bMultipleSort) m_nSortCount = 0;
    if (nColumn >= 0) {
        int i = 0;
        while (i < m_nSortCount && m_sort[i].nColumn != nColumn) ++i;
        // Example: with [2 asc] and multiple sort on, SetSortColumn(5, FALSE, TRUE) gives [2 asc,
        // 5 desc]. A column already in the list has only its direction changed, and a new column
        // is dropped when the list is full.
        if (i == m_nSortCount && m_nSortCount < kMaxSortColumns) ++m_nSortCount;
        if (i < m_nSortCount) m_sort[i] = {nColumn, bAscending};
    }
    ShowSortMarks();
}

void CFlatHeaderCtrl::RemoveSortColumn(int nColumn)
{
    for (int i = 0; i < m_nSortCount; ++i) {
        if (m_sort[i].nColumn != nColumn) continue;
        // Later entries shift down one place so the list keeps its order.
        for (int j = i + 1; j < m_nSortCount; ++j) m_sort[j - 1] = m_sort[j];
        --m_nSortCount;
        break;
    }
    ShowSortMarks();
}

void CFlatHeaderCtrl::EnableMultipleSort(BOOL bEnable)
{
    m_bMultipleSort = bEnable;
    if (!bEnable && m_nSortCount > 1) {
        // Only the primary column is kept.
        m_nSortCount = 1;
        ShowSortMarks();
    }
}

int CFlatHeaderCtrl::GetColumnState(int nColumn) const
{
    for (int i = 0; i < m_nSortCount; ++i)
        if (m_sort[i].nColumn == nColumn) return m_sort[i].bAscending ? 1 : -1;
    return 0;
}

int CFlatHeaderCtrl::GetSortColumn() const { return m_nSortCount > 0 ? m_sort[0].nColumn : -1; }

void CFlatHeaderCtrl::ShowSortMarks()
{
    if (!m_hWnd) return;
    // Items whose format already matches are skipped, so only the changed items are written back.
    for (int i = 0, n = GetItemCount(); i < n; ++i) {
        HDITEMW item = {};
        item.mask = HDI_FORMAT;
        if (!GetItem(i, &item)) continue;
        int fmt = item.fmt & ~(HDF_SORTUP | HDF_SORTDOWN);
        int state = GetColumnState(i);
        if (state > 0) fmt |= HDF_SORTUP;
        if (state < 0) fmt |= HDF_SORTDOWN;
        if (fmt == item.fmt) continue;
        item.fmt = fmt;
        SetItem(i, &item);
    }
}
