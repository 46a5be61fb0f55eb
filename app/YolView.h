#pragma once

#include "CImageList.h"
#include "CView.h"
#include "MainListCtrl.h"

class CYolDoc;

// The view of the file-list document: a tab titled "文件列表" whose whole client
// area is the file list of the folder being shown. It keeps the frame's flags
// about rows and ticks up to date, remembers whether the user's last selection
// was a row of this list (the list-selection flag), and finds rows by name.
class CYolView : public CView {
    DECLARE_DYNCREATE(CYolView)
public:
    // Asks for a find pattern and direction, preset with the current ones;
    // false when the user cancelled. The find dialog installs itself here.
    typedef bool (*FindPromptFunc)(CString& strPattern, bool& bDown);
    static void SetFindPrompt(FindPromptFunc pfnPrompt) { s_pfnFindPrompt = pfnPrompt; }

    CYolView();
    ~CYolView() override;

    CYolDoc* GetDocument() const;
    CMainListCtrl& GetList() { return m_wndList; }
    void OnInitialUpdate() override;
    void OnDraw(HDC hDC) override;

    bool IsListSelection() const { return m_bListSelection; }
    void ClearListSelection() { m_bListSelection = false; }
    static int CompareRows(int nColumn, int nRowA, int nRowB, CMainListCtrl* pList);
    bool MatchRow(int nRow);
    // Finds the first row from the top (down) or the bottom (up) whose name
    // matches the pattern (* and ?, letters in any case); a miss says
    // "未找到指定文件.". Answers the row found or -1. The find dialog calls this.
    int FindFirst(LPCWSTR lpszPattern, bool bDown);
    // Goes on from the last hit in the last direction, without wrapping; -1 on a miss.
    int FindNext();
    const CString& GetFindPattern() const { return m_strFind; }
    bool IsSearchDown() const { return m_bSearchDown; }
    int GetLastFound() const { return m_nLastFound; }
    // Recomputes the frame's flag for ticked rows.
    void UpdateCheckedFlag();

    afx_msg void OnInvertChecks();
    afx_msg void OnOpenFile();
    afx_msg void OnUpdateOpenFile(CCmdUI* pCmdUI);
    afx_msg void OnOpenInExplorer();
    afx_msg void OnUpdateOpenInExplorer(CCmdUI* pCmdUI);
    // The selected file's bytes in the hex editor (the frame's preview).
    afx_msg void OnPreviewFile();
    // The context menus' recover commands, handed to the main frame (YolViewRecover.cpp).
    afx_msg void OnRecoverFile();
    afx_msg void OnRecoverFolder();
    afx_msg void OnRecoverChecked();
    afx_msg void OnUpdateRecoverChecked(CCmdUI* pCmdUI);

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();
    afx_msg void OnListRightClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnListClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnListDblClk(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnListItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg LRESULT OnCheckChanged(WPARAM wParam, LPARAM lParam);
    afx_msg void OnOpenFolder();
    afx_msg void OnFindFiles();
    afx_msg void OnFind();
    afx_msg void OnFindNext();
    afx_msg void OnCheckAll();
    afx_msg void OnUncheckAll();
    afx_msg void OnParentFolder();
    DECLARE_MESSAGE_MAP()

    // Searches rows from nFrom towards the end (down) or the start; -1 and the
    // message on a miss.
    int SearchFrom(int nFrom);
    // The row the folder commands act on: the list's selected row while the
    // last selection was in the list, else the tree's selected folder.
    FileRow* GetCommandRow() const;

    CMainListCtrl m_wndList;
    CImageList m_ImageList;
    CString m_strFind;
    bool m_bSearchDown = true;
    int m_nLastFound = 0;
    bool m_bListSelection = false;
    static FindPromptFunc s_pfnFindPrompt;
};
