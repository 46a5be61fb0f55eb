#pragma once

#include "CHeaderCtrl.h"

// The toolkit's list header: a plain header that keeps a sort state (one or,
// when enabled, several sorted columns with their directions) and shows it with
// the header's own sort marks.
class CFlatHeaderCtrl : public CHeaderCtrl {
    DECLARE_DYNAMIC(CFlatHeaderCtrl)
public:
    // bAdd keeps the other sorted columns (only while multiple sort is on).
    void SetSortColumn(int nColumn, BOOL bAscending = TRUE, BOOL bAdd = FALSE);
    void RemoveSortColumn(int nColumn);
    void EnableMultipleSort(BOOL bEnable = TRUE);
    BOOL IsMultipleSort() const { return m_bMultipleSort; }
    // 1 ascending, -1 descending, 0 not sorted.
    int GetColumnState(int nColumn) const;
    int GetSortColumn() const;

protected:
    void ShowSortMarks();

    struct SortEntry {
        int nColumn;
        BOOL bAscending;
    };
    static const int kMaxSortColumns = 16;
    SortEntry m_sort[kMaxSortColumns] = {};
    int m_nSortCount = 0;
    BOOL m_bMultipleSort = FALSE;
};
