#pragma once

#include <vector>

#include "Engine.h"
#include "MyListCtrl.h"

class CMainListCtrl;

// Compares two rows (by index) of a file list in a column: negative, 0, positive.
typedef int (*RowCompareFunc)(int nColumn, int nRowA, int nRowB, CMainListCtrl* pList);

// The file list of the file list view and of the search results: a report list
// with check boxes whose every row owns a heap copy of the catalogue row it
// shows (made with CopyFileRow, freed with FreeFileRow exactly once: when the
// row is deleted, when all rows are deleted, when its row data is replaced and
// when the list is destroyed).
class CMainListCtrl : public CMyListCtrl {
public:
    CMainListCtrl() = default;
    ~CMainListCtrl() override;

    void SetCompareFunc(RowCompareFunc pfnCompare) { m_pfnCompare = pfnCompare; }
    void PreSubclassWindow() override;

    // Both take the row: the list frees it. They answer the new row's index (-1
    // when the row could not be added, and the row is then freed).
    int AddRow(FileRow* pRow);
    int AddSearchRow(FileRow* pRow);
    FileRow* GetRowData(int nRow) const;
    void SetRowData(int nRow, FileRow* pRow);
    void FreeRowData(int nRow);
    void FreeAllItemData() override;
    void FreeRowUserData(DWORD_PTR dwData) override;
    void DeleteAllRows();
    BOOL DeleteRow(int nRow);
    int GetFirstSelectedIndex() const;
    FileRow* GetSelectedRowData() const;
    BOOL SelectRow(int nRow);
    void DeselectRow(int nRow);
    void DeselectFirstSelected();
    void ColorAlternateRows();

    // A cell's text; during a sort, the sort column's texts come from what the
    // sort read once at its start.
    CString GetRowText(int nRow, int nColumn) const;

    int CompareItems(int nRowA, int nRowB) override;
    int CompareRows(LPARAM lParamA, LPARAM lParamB, int nColumn) override;
    int CompareByColumn(int nColumn, LPARAM lParamA, LPARAM lParamB) { return CompareRows(lParamA, lParamB, nColumn); }

    // The name a row shows: the recycle-bin folders get readable names.
    static CString DisplayName(LPCWSTR lpszName);
    // Row copies owned by file lists in this process, for leak and double-free checks.
    static int LiveRowCount() { return s_nLiveRows; }

    // Recovery: the ticked rows (or the selected row), or one folder row with
    // everything under it, into a folder the user chooses. False when nothing
    // was recovered (nothing ticked or selected, no row, destination cancelled).
    bool RecoverItems(char chDrive, bool bIsNTFS, bool bFromChecked);
    bool RecoverFolder(char chDrive, bool bIsNTFS, const FileRow* pRow);

protected:
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    void OnSortBegin(int nFirst, int nLast) override;
    void OnSortEnd() override;
    int AppendRow(FileRow* pRow, bool bSearchRow);
    void AdoptRow(int nRow, FileRow* pRow);

    RowCompareFunc m_pfnCompare = nullptr;
    // While a sort compares: the rows' copies and sort-column texts by row index.
    bool m_bSorting = false;
    std::vector<FileRow*> m_sortRows;
    std::vector<CString> m_sortTexts;
    static int s_nLiveRows;
};
