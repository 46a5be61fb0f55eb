#pragma once

#include "CImageList.h"
#include "CRibbonMainButton.h"
#include "CStatusBar.h"
#include "CTabbedMDIFrameWnd.h"
#include "DriveTreeBar.h"
#include "MainRibbonBar.h"

class CView;

// The main window: ribbon, status bar, document tabs, and the commands that are
// not about scanning, listing or recovering.
class CMainFrame : public CTabbedMDIFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame();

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
    bool m_bUseFilters;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
    BOOL DestroyWindow() override;
    CTabbedMDIChildWnd* ReopenTabDocument(LPCWSTR lpszTabName) override;
    // The image list a ribbon tooltip draws for a command; none for every command.
    HIMAGELIST GetTooltipImages(UINT nCmdID) const;
    CView* GetFileListView();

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
    DECLARE_MESSAGE_MAP()
};
