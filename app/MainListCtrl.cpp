/*
 * Pairs every list row with a heap copy of its catalogue row and counts the live copies in
 * s_nLiveRows. A copy comes in through AddRow or AddSearchRow, which build the row with AppendRow
 * and hand the copy to AdoptRow. It goes out through FreeRowData, FreeRowUserData, DeleteAllRows,
 * DeleteRow or OnDestroy, each freeing it with FreeFileRow and lowering the count. Between
 * OnSortBegin and OnSortEnd, GetRowData and GetRowText answer from a snapshot taken at the sort's
 * start. Comparisons go to m_pfnCompare when one is set.
 */
#include "MainListCtrl.h"

#include <algorithm>

#include "Helpers.h"

// Shared by every CMainListCtrl in the process: it rises once per adopted copy and falls once per
// freed copy.
int CMainListCtrl::s_nLiveRows = 0;

BEGIN_MESSAGE_MAP(CMainListCtrl, CMyListCtrl)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CMainListCtrl::~CMainListCtrl() = default;

void CMainListCtrl::PreSubclassWindow()
{
    CMyListCtrl::PreSubclassWindow();
    // Grid lines and full-row select are added only when the list has a header window; single
    // selection and an always-visible selection are set in every case.
    if (SendMessage(LVM_GETHEADER)) SetExtendedStyle(GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    ::SetWindowLongW(m_hWnd, GWL_STYLE, (LONG)(GetStyle() | LVS_SINGLESEL | LVS_SHOWSELALWAYS));
}

CString CMainListCtrl::DisplayName(LPCWSTR lpszName)
{
    CString name(lpszName ? lpszName : L"");
    // Any occurrence in the name is replaced, not only a whole name. The three folders get one,
    // two and three leading "$", so they stay apart in the list.
    name.Replace(L"RECYCLER", L"$回收站删除的文件");
    name.Replace(L"$RECYCLE.BIN", L"$$回收站删除的文件");
    name.Replace(L"Recycled", L"$$$回收站删除的文件");
    return name;
}

int CMainListCtrl::AppendRow(FileRow* pRow, bool bSearchRow)
{
    if (!pRow) return -1;
    const int nImage = GetRowImage(pRow->isDir != 0, pRow->isDeleted);
    // Search rows show the stored name unchanged; folder listings show the recycle-bin names.
    CString name = bSearchRow ? CString(pRow->fn ? pRow->fn : L"") : DisplayName(pRow->fn);
    int nRow = InsertRow(0x7FFFFFFF, name, nImage);
    // The caller has already given the row away, so it is freed here, and pRow must not be used
    // after a -1.
    if (nRow < 0) {
        FreeFileRow(pRow);
        return -1;
    }
    // cells[k] goes to column k+1: search rows start with the path and leave out the attributes.
    // On a three-column list only cells[0] and cells[1] are written.
    CString cells[5];
    if (bSearchRow) {
        cells[0] = pRow->path ? pRow->path : L"";
        cells[1] = FormatSize(pRow->size);
        cells[2] = FormatFileTime(pRow->created);
        cells[3] = FormatFileTime(pRow->modified);
        cells[4] = FormatFileTime(pRow->accessed);
    } else {
        cells[0] = FormatSize(pRow->size);
        cells[1] = FormatFileTime(pRow->created);
        cells[2] = FormatFileTime(pRow->modified);
        cells[3] = FormatFileTime(pRow->accessed);
        cells[4] = FormatAttributes(pRow->attributes);
    }
    // Columns the list does not have keep no text; the platform refuses them.
    for (int c = 1, n = GetColumnCount(); c < n && c <= 5; ++c) CListCtrl::SetItemText(nRow, c, cells[c - 1]);
    // Only now does the row own its copy; any copy the index held before is freed first.
    AdoptRow(nRow, pRow);
    return nRow;
}

int CMainListCtrl::AddRow(FileRow* pRow) { return AppendRow(pRow, false); }

int CMainListCtrl::AddSearchRow(FileRow* pRow) { return AppendRow(pRow, true); }

void CMainListCtrl::AdoptRow(int nRow, FileRow* pRow)
{
    // Freeing first lets an index that is reused give back its old copy. If storing fails, the new
    // copy is freed and the count stays as it was; a null pRow empties the row without counting.
    FreeRowData(nRow);
    if (!CReportCtrl::SetRowData(nRow, (DWORD_PTR)pRow)) {
        FreeFileRow(pRow);
        return;
    }
    if (pRow) ++s_nLiveRows;
}

FileRow* CMainListCtrl::GetRowData(int nRow) const
{
    // During a sort an index inside the snapshot is read from it, and any other index is read from
    // the list view.
    if (m_bSorting && nRow >= 0 && (size_t)nRow < m_sortRows.size()) return m_sortRows[(size_t)nRow];
    return reinterpret_cast<FileRow*>(CReportCtrl::GetRowData(nRow));
}

CString CMainListCtrl::GetRowText(int nRow, int nColumn) const
{
    // Only the sort column comes from the snapshot; other columns are read live.
    if (m_bSorting && nColumn == GetSortColumn() && nRow >= 0 && (size_t)nRow < m_sortTexts.size())
        return m_sortTexts[(size_t)nRow];
    return GetItemText(nRow, nColumn);
}

void CMainListCtrl::OnSortBegin(int nFirst, int nLast)
{
    // Each comparison would otherwise ask the list view for two rows and two
    // texts; the rows do not change until the comparisons are done.
    const int nCount = GetItemCount();
    // Sized to the whole list so the index equals the row. Rows outside nFirst..nLast stay null
    // and empty, so during the sort they read as having no data.
    m_sortRows.assign((size_t)nCount, nullptr);
    m_sortTexts.assign((size_t)nCount, CString());
    const int nCol = GetSortColumn();
    // nFirst is clamped to 0. With no sort column (nCol < 0) the texts stay empty.
    for (int i = std::max(nFirst, 0); i <= nLast && i < nCount; ++i) {
        m_sortRows[(size_t)i] = reinterpret_cast<FileRow*>(CReportCtrl::GetRowData(i));
        if (nCol >= 0) m_sortTexts[(size_t)i] = GetItemText(i, nCol);
    }
    // Set only after the fill, so the reads above come from the list and not from the half-built
    // snapshot.
    m_bSorting = true;
}

void CMainListCtrl::OnSortEnd()
{
    m_bSorting = false;
    m_sortRows.clear();
    m_sortTexts.clear();
}

void CMainListCtrl::SetRowData(int nRow, FileRow* pRow)
{
    // Adopting the pointer a row already holds would free it in FreeRowData and then store the
    // freed pointer, so the call does nothing.
    if (pRow && pRow == GetRowData(nRow)) return;
    AdoptRow(nRow, pRow);
}

void CMainListCtrl::FreeRowData(int nRow)
{
    FileRow* pRow = GetRowData(nRow);
    if (!pRow) return;
    // The data is zeroed before the free, so FreeRowUserData, called when the row is later
    // deleted, finds 0 and does not free it again.
    CReportCtrl::SetRowData(nRow, 0);
    FreeFileRow(pRow);
    --s_nLiveRows;
}

void CMainListCtrl::FreeRowUserData(DWORD_PTR dwData)
{
    // A row deleted without FreeRowData first (a column layout change, a
    // deletion by state) still gives its copy back.
    if (!dwData) return;
    // Frees a copy whose row was deleted while its data was still set.
    FreeFileRow(reinterpret_cast<FileRow*>(dwData));
    --s_nLiveRows;
}

void CMainListCtrl::FreeAllItemData()
{
    // Frees the copies but keeps the rows, whose data is now 0.
    for (int i = 0, n = GetItemCount(); i < n; ++i) FreeRowData(i);
}

void CMainListCtrl::DeleteAllRows()
{
    // The copies are freed before the rows are deleted; deleting first would leave the copies to
    // FreeRowUserData.
    FreeAllItemData();
    DeleteRows(RC_ITEM_ALL);
}

BOOL CMainListCtrl::DeleteRow(int nRow)
{
    // Same order as DeleteAllRows; FALSE is passed to the base deletion.
    FreeRowData(nRow);
    return CReportCtrl::DeleteRow(nRow, FALSE);
}

int CMainListCtrl::GetFirstSelectedIndex() const { return GetNextItem(-1, LVNI_SELECTED); }

FileRow* CMainListCtrl::GetSelectedRowData() const
{
    // Only the first selected row; the list is made single-select.
    int nRow = GetFirstSelectedIndex();
    return nRow >= 0 ? GetRowData(nRow) : nullptr;
}

BOOL CMainListCtrl::SelectRow(int nRow)
{
    // Out-of-range indexes answer FALSE. A row in range is both selected and focused.
    if (nRow < 0 || nRow >= GetItemCount()) return FALSE;
    return SetItemState(nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CMainListCtrl::DeselectRow(int nRow)
{
    // -1, meaning no selection, is ignored.
    if (nRow < 0) return;
    SetItemState(nRow, 0, LVIS_SELECTED | LVIS_FOCUSED);
}

void CMainListCtrl::DeselectFirstSelected() { DeselectRow(GetFirstSelectedIndex()); }

void CMainListCtrl::ColorAlternateRows()
{
    // Even rows get one tint and odd rows the other, so the stripes start again after every
    // relisting.
    for (int i = 0, n = GetItemCount(); i < n; ++i)
        SetCellBkColor(i, -1, (i & 1) ? RGB(0xFF, 0xFF, 0xF9) : RGB(0xF7, 0xF7, 0xEF), FALSE);
}

int CMainListCtrl::CompareItems(int nRowA, int nRowB)
{
    // The compare function receives row indexes and the current sort column.
    if (m_pfnCompare) return m_pfnCompare(GetSortColumn(), nRowA, nRowB, this);
    return CMyListCtrl::CompareItems(nRowA, nRowB);
}

int CMainListCtrl::CompareRows(LPARAM lParamA, LPARAM lParamB, int nColumn)
{
    // Without a compare function every pair compares equal.
    if (!m_pfnCompare) return 0;
    // The items' data are the rows' records: find the rows that hold them.
    LVFINDINFOW find = {};
    find.flags = LVFI_PARAM;
    find.lParam = lParamA;
    // Each lookup searches the list from the start, so a comparison costs two searches. A value
    // not found gives -1, which is passed on to the compare function.
    int nRowA = FindItem(&find, -1);
    find.lParam = lParamB;
    int nRowB = FindItem(&find, -1);
    return m_pfnCompare(nColumn, nRowA, nRowB, this);
}

void CMainListCtrl::OnDestroy()
{
    // The copies are given back while the window still exists, before the base class handles the
    // destruction.
    DeleteAllRows();
    CMyListCtrl::OnDestroy();
}
