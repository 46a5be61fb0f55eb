#pragma once

#include <stdarg.h>
#include <stdint.h>

#include <vector>

#include "CEdit.h"
#include "CImageList.h"
#include "COleDateTime.h"
#include "CListCtrl.h"
#include "CString.h"
#include "SortHeaderCtrl.h"

// Messages the report list sends to its parent (SendMessage).
#define WM_LIST_CHECK_CHANGED (WM_APP + 10000)  // wParam row, lParam the mouse message
#define WM_LIST_SORTED (WM_APP + 10001)         // wParam sort column, lParam 1 ascending / 0
#define WM_LIST_CELL_EDITED (WM_APP + 10002)    // wParam row, lParam column

// Row-state bits, used both to choose rows (a filter) and to change them.
enum ReportItemState {
    RC_ITEM_ALL = 0x01,
    RC_ITEM_SELECTED = 0x02,
    RC_ITEM_UNSELECTED = 0x04,
    RC_ITEM_CHECKED = 0x08,
    RC_ITEM_UNCHECKED = 0x10,
    RC_ITEM_FOCUSED = 0x20,
    RC_ITEM_UNFOCUSED = 0x40
};

enum ReportCheckMode { RC_CHKBOX_NONE = 0, RC_CHKBOX_NORMAL = 1, RC_CHKBOX_SINGLE = 2, RC_CHKBOX_DISABLED = 3 };

// What the control keeps with each row as the list item's data: the caller's
// value and one text and one background colour per column.
struct ReportRowData {
    DWORD_PTR dwData = 0;
    std::vector<COLORREF> textColors;
    std::vector<COLORREF> bkColors;

    explicit ReportRowData(int nColumns, DWORD_PTR dwUserData = 0);
    void InsertColumn(int nIndex);
    void RemoveColumn(int nIndex);
};

// The report-view list: full-row selection, check boxes in four modes, row
// data with per-cell colours, a column layout given as one text, an in-place
// cell editor, and a column sort that understands numbers and dates.
class CReportCtrl : public CListCtrl {
public:
    CReportCtrl();
    ~CReportCtrl() override;

    using CListCtrl::Create;
    virtual BOOL Create(CWnd* pParentWnd, UINT nID, const RECT* pRect = nullptr, DWORD dwStyle = 0);
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void PreSubclassWindow() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Styles.
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    DWORD SetExtendedStyle(DWORD dwNewStyle);
    void SetGridLines(BOOL bSet = TRUE);
    void SetCheckMode(int nMode);
    int GetCheckMode() const { return m_nCheckMode; }
    BOOL SetSortable(BOOL bSet);
    BOOL IsSortable() const;
    BOOL HasColumnHeader() const;
    CWnd* GetHeaderWnd() const;
    void FitToParent();

    // Columns.
    BOOL SetColumns(LPCWSTR lpszSpec);
    int InsertColumn(int nCol, const LVCOLUMNW* pColumn);
    int InsertColumn(int nCol, LPCWSTR lpszHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1, int nSubItem = -1);
    BOOL DeleteColumn(int nCol);
    BOOL DeleteAllColumns();
    int GetColumnCount() const;
    CString GetColumnHeading(int nCol) const;
    BOOL SetColumnHeading(int nCol, LPCWSTR lpszHeading);
    int GetColumnEditStyle(int nCol) const;

    // Rows.
    BOOL IsValidRow(int nRow) const { return nRow >= 0 && nRow < GetItemCount(); }
    int InsertRow(int nIndex, LPCWSTR lpszText);
    int InsertRow(const LVITEMW* pItem);
    int InsertRow(int nIndex, LPCWSTR lpszText, int nImage);
    int InsertRow(UINT nMask, int nIndex, LPCWSTR lpszText, UINT nState, UINT nStateMask, int nImage,
                  LPARAM lParam);
    int InsertRowTexts(int nIndex, LPCWSTR lpszText, ...);
    int AppendRowTexts(LPCWSTR lpszText, ...);
    BOOL DeleteRow(int nRow, BOOL bSelectNextItem = FALSE);
    int DeleteRows(DWORD dwStates);
    int MoveRow(int nRow, int nNewIndex);
    int MoveRowUp(int nRow, int nCount = 1) { return MoveRow(nRow, nRow - nCount); }
    int MoveRowDown(int nRow, int nCount = 1) { return MoveRow(nRow, nRow + nCount); }
    int MoveRowToTop(int nRow) { return MoveRow(nRow, -1); }
    int MoveRowToBottom(int nRow) { return MoveRow(nRow, 0x7FFFFFFF); }
    BOOL SwapRows(int nRow1, int nRow2);
    virtual void FreeAllItemData() {}
    // Called with a row's user data when its row is deleted (by any deletion,
    // or when the window is destroyed); a subclass whose user data owns memory
    // frees it here.
    virtual void FreeRowUserData(DWORD_PTR) {}

    // Cells and row data.
    BOOL SetCellText(int nRow, int nCol, LPCWSTR lpszText);
    BOOL SetCellText(int nRow, int nCol, wchar_t ch);
    BOOL SetCellText(int nRow, int nCol, int nValue);
    BOOL SetCellText(int nRow, int nCol, long nValue);
    BOOL SetCellText(int nRow, int nCol, unsigned int nValue);
    BOOL SetCellText(int nRow, int nCol, unsigned long nValue);
    BOOL SetCellText(int nRow, int nCol, double dValue, int nPrecision = -1);
    // The date as the user's locale writes it (COleDateTime::Format with the
    // flags); an empty text for a date that is not valid.
    BOOL SetCellText(int nRow, int nCol, const COleDateTime& date, DWORD dwFlags = 0);
    BOOL SetCellImage(int nRow, int nCol, int nImage);
    int GetCellImage(int nRow, int nCol) const;
    void SetCellTextColor(int nRow, int nCol, COLORREF color, BOOL bRedraw = TRUE);
    void SetCellBkColor(int nRow, int nCol, COLORREF color, BOOL bRedraw = TRUE);
    COLORREF QueryCellTextColor(int nRow, int nCol) const;
    COLORREF QueryCellBkColor(int nRow, int nCol) const;
    BOOL SetRowData(int nRow, DWORD_PTR dwData);
    DWORD_PTR GetRowData(int nRow) const;
    BOOL GetItem(LVITEMW* pItem) const;
    BOOL SetItem(const LVITEMW* pItem);
    BOOL SetItem(int nRow, int nSubItem, UINT nMask, LPCWSTR lpszText, int nImage, UINT nState, UINT nStateMask,
                 LPARAM lParam);

    // Row states and checks.
    DWORD GetRowState(int nRow) const;
    BOOL RowMatchesState(int nRow, DWORD dwStates) const;
    int CountRows(DWORD dwStates) const;
    int FindNextRow(DWORD dwStates, int nAfter = -1) const;
    int FindPrevRow(DWORD dwStates, int nBefore = -1) const;
    BOOL SetRowState(int nRow, DWORD dwChange);
    int SetRowsState(DWORD dwStates, DWORD dwChange);
    void InvertRows(int nType);
    BOOL SetCheck(int nRow, BOOL bCheck = TRUE);

    // Images. The control never lets the list view destroy an image list: each
    // list is destroyed once, by whoever owns the CImageList object.
    // Answers the list's previous small image list.
    HIMAGELIST SetSmallImageList(CImageList* pImageList);
    HIMAGELIST GetSmallImageList() const;
    HIMAGELIST LoadSmallImages(UINT nBitmapID, COLORREF crMask = RGB(255, 0, 255));
    HIMAGELIST SetHeaderImageList(CImageList* pImageList);
    HIMAGELIST LoadHeaderImages(UINT nBitmapID, COLORREF crMask = RGB(255, 0, 255));
    BOOL SetHeaderImage(int nCol, int nImage, BOOL bOnLeft = TRUE);
    int GetHeaderImage(int nCol) const;

    // In-place editing.
    void SetEditable(BOOL bSet = TRUE);
    BOOL IsEditable() const { return m_bEditable; }
    BOOL IsEditing() const;
    BOOL StartEdit(int nRow, int nCol);
    BOOL EndEdit(BOOL bCommit = TRUE);
    CEdit* GetEditControl() { return m_pEdit; }

    // Sorting.
    void SortByColumn(int nCol, BOOL bAscending = TRUE);
    virtual int CompareItems(int nRowA, int nRowB);
    BOOL SortRange(int nFirst, int nLast);
    int GetSortColumn() const { return m_nSortCol; }
    // Repaints held off by WM_SETREDRAW (FALSE) until a WM_SETREDRAW (TRUE).
    BOOL IsRedrawHeld() const { return m_bRedrawHeld; }
    BOOL IsSortAscending() const { return m_bSortAscending; }
    void ResetSortState();
    void SetSeparatorText(LPCWSTR lpszText);
    LPCWSTR GetSeparatorText() const { return m_pszSeparator; }
    int FindSeparatorRow(int nAfter, int nCol) const;
    BOOL SubclassSortHeader();
    void ClearSortArrow();

    // The text recognisers of the sort. A hexadecimal text too large for 64
    // bits does not pass, so such texts still order by the later rules.
    static BOOL ParseHexText(LPCWSTR lpszText, uint64_t& value);
    static BOOL ParseDecimalText(LPCWSTR lpszText, double& value);
    static BOOL ParseDateText(LPCWSTR lpszText, double& value);
    static int CompareUnsigned(uint64_t a, uint64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
    static int CompareDoubles(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }
    static int CompareDates(double a, double b) { return CompareDoubles(a, b); }
    // The comparison of two cell texts the default CompareItems uses.
    static int CompareTexts(const CString& a, const CString& b);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnMouseButton(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDrawItemMsg(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetRedraw(WPARAM wParam, LPARAM lParam);
    afx_msg void OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

    virtual BOOL OnCheckChanged(int nRow, BOOL bWasChecked, BOOL bNowChecked, UINT nMessage);
    static DWORD ForceStyle(DWORD dwStyle);
    // InsertRowTexts and AppendRowTexts: the first column's text, then one
    // text per column until a null.
    int InsertRowTextList(int nIndex, LPCWSTR lpszText, va_list args);
    ReportRowData* GetRowRecord(int nRow) const;
    void AttachRowRecord(int nRow, DWORD_PTR dwUserData);
    void FreeRowRecords();
    void UpdateRowDataColumns(int nCol, BOOL bInserted);
    BOOL ApplyRowState(int nRow, DWORD dwChange);
    void EnforceSingleCheck(int nRow);
    void QuickSortRows(int* pRows, int nLow, int nHigh);
    // Around the comparisons of one SortRange, while no row changes: a
    // subclass may read what its comparison needs once, here.
    virtual void OnSortBegin(int /*nFirst*/, int /*nLast*/) {}
    virtual void OnSortEnd() {}
    void DetachImageLists();

    CEdit* m_pEdit;
    wchar_t* m_pszSeparator = nullptr;
    BOOL m_bEditable = FALSE;
    int m_nEditRow = -1;
    int m_nEditCol = -1;
    int m_nCheckMode = RC_CHKBOX_NORMAL;
    int m_nEditAlign = 0;
    CImageList m_imgSmall;
    CImageList m_imgHeader;
    int m_nSortCol = -1;
    BOOL m_bSortAscending = TRUE;
    BOOL m_bRedrawHeld = FALSE;
    CSortHeaderCtrl m_wndSortHeader;
    BOOL m_bSortHeaderAttached = FALSE;
};
