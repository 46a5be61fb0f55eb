#pragma once

#include "CFlatHeaderCtrl.h"
#include "ReportCtrl.h"

// The list base of the program's lists: a report list whose header is the
// toolkit header, whose cells take their colours and fonts from overridable
// operations, and which can mark its sorted column with a slightly darker
// background.
class CMyListCtrl : public CReportCtrl {
    DECLARE_DYNAMIC(CMyListCtrl)
public:
    CMyListCtrl() = default;

    virtual CFlatHeaderCtrl& GetHeader() { return m_wndHeader; }
    // Sorts through the list view's own item sort with CompareRows.
    virtual void SortColumn(int nColumn, BOOL bAscending = TRUE, BOOL bAdd = FALSE);
    // lParamA and lParamB are the items' data: the rows' ReportRowData records.
    virtual int CompareRows(LPARAM lParamA, LPARAM lParamB, int nColumn);
    virtual COLORREF GetCellTextColor(int nRow, int nColumn);
    virtual COLORREF GetCellBkColor(int nRow, int nColumn);
    virtual HFONT GetCellFont(int nRow, int nColumn, LPARAM lParamItem);
    virtual BOOL SubclassHeader();

    BOOL InitControl();
    void EnableSortedColumnMarking(BOOL bMark = TRUE, BOOL bRedraw = TRUE);
    COLORREF ComputeMarkColor();
    COLORREF GetMarkColor() const { return m_clrMark; }
    int GetListSortColumn() const { return m_nListSortColumn; }
    BOOL IsListSortAscending() const { return m_bListSortAscending; }
    void SetHeaderSortColumn(int nColumn, BOOL bAscending = TRUE, BOOL bAdd = FALSE);
    void RemoveHeaderSortColumn(int nColumn);
    void EnableHeaderMultiSort(BOOL bEnable = TRUE);
    BOOL IsHeaderMultiSort() const;
    static int CALLBACK SortCallback(LPARAM lParamA, LPARAM lParamB, LPARAM lParamSort);

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void PreSubclassWindow() override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg BOOL OnEraseBkgnd(HDC hDC);
    afx_msg LRESULT OnSysColorChangeMsg(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg LRESULT OnStyleChangedMsg(WPARAM wParam, LPARAM lParam);
    afx_msg void OnListColumnClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnListCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

    CFlatHeaderCtrl m_wndHeader;
    int m_nListSortColumn = -1;
    BOOL m_bListSortAscending = TRUE;
    BOOL m_bMarkSortedColumn = FALSE;
    COLORREF m_clrMark = 0xFFFFFFFF;
    HFONT m_hSavedFont = nullptr;
    // Set from PreCreateWindow until OnCreate: the window is being created, not
    // subclassed, and OnCreate does the initialisation.
    BOOL m_bCreating = FALSE;
};
