#pragma once

#include "CImageList.h"
#include "CRibbonMainButton.h"
#include "CStatusBar.h"
#include "CTabbedMDIFrameWnd.h"
#include "DriveTreeBar.h"
#include "MainRibbonBar.h"
#include "TooltipImageSource.h"
#include "FolderRequest.h"

class CView;
class CScanThread;
class CMainListCtrl;

// The main window: ribbon, status bar, document tabs, and the commands that are
// not about scanning, listing or recovering.
class CMainFrame : public CTabbedMDIFrameWnd, public CTooltipImageSource {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    CMainRibbonBar m_wndRibbonBar;
    CRibbonMainButton m_MainButton;
    CStatusBar m_wndStatusBar;
    CImageList m_PanelImages;
    CDriveTreeBar m_wndDriveTreeBar;
    CDriveTreeCtrl* m_pDriveTree = nullptr;
    BOOL m_bDriveSelected = FALSE;
    BOOL m_bListHasRows = FALSE;
    BOOL m_bHasCheckedRows = FALSE;
    int m_nListingTotal = 0;
    // The one scan worker; a scan runs on it while the tree and scan commands are disabled.
    CScanThread* m_pScanThread = nullptr;
    bool m_bUseFilters;
    // Set when the filter dialog or the options changed what a listing shows; the
    // listing of the current folder takes it and lists again.
    BOOL m_bFilterChanged = FALSE;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
    BOOL DestroyWindow() override;
    CTabbedMDIChildWnd* ReopenTabDocument(LPCWSTR lpszTabName) override;
    // The image list a ribbon tooltip draws for a command; none for every command.
    HIMAGELIST GetTooltipImages(UINT nCmdID) const override;
    CView* GetFileListView();
    // The list inside the file list view (which this brings to the front, and
    // creates the first time); none when the view cannot be had.
    CMainListCtrl* GetFileListCtrl();
    // A command (open folder, parent folder) asks to show a folder or handle a
    // file row; the request is a copy, so a listing that deletes the list's
    // rows cannot free it under the frame. Kept in m_lastFolderRequest.
    void RequestShowFolder(const FolderRequest& request);
    FolderRequest m_lastFolderRequest;
    int m_nFolderRequests = 0;

    // Recovery (MainFrmRecover.cpp): the ticked rows or the selected row of the
    // file list while the last selection was there, else the tree's folder or
    // the whole volume. False when nothing was recovered.
    BOOL Recover(bool bFromChecked);
    afx_msg void OnRecover();
    afx_msg void OnUpdateRecover(CCmdUI* pCmdUI);
    // No recovery while a scan writes the catalogue or another recovery runs.
    bool CanRecoverNow();
    // The file list's selected file in the hex editor's preview: its bytes from
    // its first sector on the selected volume. Nothing without a selected row
    // or a selected volume, and nothing for a folder row or an empty file.
    void PreviewSelectedFile();

protected:
    BOOL ApplyVisualStyle();
    BOOL CreateRibbonBar();
    void InitMainButton();
    void BuildRibbon();
    BOOL CreateStatusBar();
    BOOL CreateDriveTreeBar();

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* pMMI);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnAdvancedSearch();
    afx_msg void OnHelp();
    afx_msg void OnUseFilters();
    afx_msg void OnToggleDriveTree();
    afx_msg void OnUpdateToggleDriveTree(CCmdUI* pCmdUI);
    afx_msg void OnUpdateUseFilters(CCmdUI* pCmdUI);
    afx_msg void OnUpdateFind(CCmdUI* pCmdUI);
    afx_msg void OnHexEditor();
    afx_msg void OnUpdateFindNext(CCmdUI* pCmdUI);
    afx_msg void OnUpdateDriveCommand(CCmdUI* pCmdUI);
    afx_msg void OnUpdateUpdateOnlyCommand(CCmdUI* pCmdUI);
    afx_msg LRESULT OnScanFinished(WPARAM wParam, LPARAM lParam);
    afx_msg void OnEditFilters();
    afx_msg void OnOptions();
    DECLARE_MESSAGE_MAP()

    // Scanning, folder listing and navigation (MainFrmScan.cpp).
public:
    // True from the moment a scan is decided until its end message has been
    // handled: the worker may be using the catalogue, so every command that
    // reaches the engine is refused and the drive tree stays disabled.
    bool IsScanRunning() const { return m_bScanRunning; }
    // Whether a command reaches the engine (and so waits while a scan runs).
    static bool IsEngineCommand(UINT nID);
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void StartScan(bool bDeep);
    // Lists a folder (a row of the catalogue) into the list and the tree, or the
    // selected volume's root when pRow is null.
    void ShowFolder(const FileRow* pRow = nullptr);
    // The row of the selected tree item; null for a volume item, the root or no selection.
    FileRow* GetSelectedFolderRow() const;
    static void ListStartThunk(int nRows, int nScale, void* user);
    static bool ListRowThunk(const FileRow* pRow, int nIndex, bool bStep, void* user);
    static void ListDoneThunk(void* user);
    // Listings that ended in a catalogue error (the user was told), for tests.
    int m_nListingErrors = 0;
    // How long a new scan waits (ms) for the previous worker to leave after its end message.
    DWORD m_dwPreviousScanWait = 10000;

protected:
    afx_msg void OnQuickScan();
    afx_msg void OnDeepScan();
    afx_msg LRESULT OnProgressCancelled(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDriveTreeSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnDriveTreeRightClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnDriveTreeItemExpanding(NMHDR* pNMHDR, LRESULT* pResult);
    void ShowUsageTips();
    void ListFolderOf(const FileRow* pRow);
    void OnListStart(int nRows, int nScale);
    bool OnListRow(const FileRow* pRow, int nIndex, bool bStep);
    void OnListDone();
    void EnableDriveTree(BOOL bEnable);
    // After the filters or options changed what a listing shows: the selected
    // folder is listed again (m_bFilterChanged is taken by any listing).
    void RelistAfterFilterChange();
    // The file list's find command asks through the find dialog.
    static void InstallFindPrompt();
    bool m_bScanRunning = false;
    // Set when the windows start to go: the tree's items then vanish and move
    // the selection, which must list nothing.
    bool m_bClosing = false;
};
