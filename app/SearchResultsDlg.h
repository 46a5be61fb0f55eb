#pragma once

#include <string>

#include "CButton.h"
#include "CDialog.h"
#include "CImageList.h"
#include "CStringArray.h"
#include "CStatic.h"
#include "Engine.h"
#include "FindDlg.h"
#include "MainListCtrl.h"
#include "ProgressCtrlX.h"

// The search results window "查找结果": 100 ms after it opens it runs one
// catalogue search per name pattern of the advanced search's category, on the
// main thread, filling its own list; the folder callback pumps the window's
// messages so that Stop, Close and the list work meanwhile. Ticked results are
// recovered with the file list's recovery; a right double click opens a live
// result's folder in the shell; F3 and F4 find rows by name.
class CAdvSearchingDlg : public CDialog, public CFindTarget {
    DECLARE_DYNAMIC(CAdvSearchingDlg)
public:
    // The shell call that opens a folder; tests put their own in its place.
    typedef HINSTANCE(WINAPI* ShellExecuteFunc)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
    static ShellExecuteFunc s_pfnShellExecute;

    // The labels, the bar and the list are brought up to date, and waiting
    // messages handled, at most once per this many milliseconds while the
    // engine searches (0: at every folder and row).
    static UINT s_nRefreshPeriod;

    CAdvSearchingDlg(VolumeRecord* pVolume, CWnd* pParent = nullptr);
    ~CAdvSearchingDlg() override;

    void SearchAllPatterns();
    BOOL AddFoundRow(const FileRow* pRow);
    static int CompareRows(int nColumn, int nRowA, int nRowB, CMainListCtrl* pList);
    void PumpMessages();
    void FindFirst();
    void FindNext();
    BOOL MatchRow(int nRow);
    BOOL FindNextRow(const CString& strPattern, BOOL bMatchCase, BOOL bDown, BOOL bFromStart) override;
    // Opens the folder of the first selected row in the shell (a live row only).
    void OpenResultFolder();

    CMainListCtrl& GetList() { return m_wndList; }
    CProgressCtrlX& GetProgress() { return m_wndProgress; }
    bool IsSearching() const { return m_bSearching; }
    bool IsRecovering() const { return m_bRecovering; }
    // The search loop is on the stack; the window has been ended.
    bool IsSearchRunning() const { return m_bSearchRunning; }
    bool IsClosed() const { return m_bClosed; }
    // Patterns searched so far in this window, in the order they ran.
    const CStringArray& SearchedPatterns() const { return m_searchedPatterns; }

    // Where the search's time goes, in performance-counter ticks summed over
    // the callbacks (the benchmark prints them).
    struct Timings {
        LONGLONG labels = 0, redraw = 0, pump = 0, barStep = 0, addRow = 0, total = 0;
        int folders = 0, rows = 0, pumps = 0, messages = 0;
    };
    const Timings& GetTimings() const { return m_timings; }

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnCancel() override;

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnCloseButton();
    afx_msg void OnRecover();
    afx_msg void OnStop();
    afx_msg void OnResultDblClk(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg LRESULT OnIgnoredMessage(WPARAM wParam, LPARAM lParam);

protected:
    static void OnSearchBegin(void* user);
    static bool OnSearchFolder(const char* folderPathAnsi, void* user);
    static bool OnSearchRow(const FileRow* row, void* user);
    static void OnSearchEnd(void* user);
    // Recover is offered only while neither a search nor a recovery runs.
    void UpdateRecoverButton();
    void DeleteRowsForClose();
    bool RefreshDue(DWORD dwLast) const;
    // The current-folder label from the last folder the engine entered.
    void ShowCurrentFolder();
    // Shows the current folder and last file, steps the bar, lets the list
    // paint the rows added since the last time and handles waiting messages.
    void RefreshDuringSearch();
    // Recovers the ticked rows into a folder the user picks.
    void RecoverTickedRows();
    DECLARE_MESSAGE_MAP()

    VolumeRecord* m_pVolume;
    CProgressCtrlX m_wndProgress;
    CMainListCtrl m_wndList;
    CImageList m_ImageList;
    bool m_bCloseRequested = false;
    bool m_bStopRequested = false;
    bool m_bSearching = false;
    bool m_bRecovering = false;
    // SearchAllPatterns is on the stack (the flag above covers only the time
    // between a begin and an end callback).
    bool m_bSearchRunning = false;
    // The rows are being deleted for the close, or the window has been ended.
    bool m_bDeletingRows = false;
    bool m_bClosed = false;
    CButton m_btnRecover;
    CButton m_btnClose;
    CButton m_btnStop;
    CRect m_rcRecover;
    CRect m_rcClose;
    CRect m_rcStop;
    CRect m_rcProgress;
    CString m_strCurrentFolder;
    CStatic m_wndCurrentFolder;
    CStatic m_wndLastFile;
    CString m_strFind;
    BOOL m_bFindDown = TRUE;
    int m_nLastFound = 0;
    CStringArray m_searchedPatterns;
    Timings m_timings;
    DWORD m_dwLastRefresh = 0;
    DWORD m_dwLastFileShown = 0;
    bool m_bRefreshed = false;
    bool m_bFileShown = false;
    std::string m_strFolderAnsi;
    CString m_strLastFile;
    bool m_bLastFilePending = false;
};
