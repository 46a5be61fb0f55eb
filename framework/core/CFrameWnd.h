#pragma once

#include <vector>

#include "CWnd.h"

class CBasePane;

// A frame window: title from its resource's string, accelerators, the bars
// around its client area, the active view, the status line's message text and
// command routing (active view, then the frame itself, then the application).
class CFrameWnd : public CWnd {
    DECLARE_DYNAMIC(CFrameWnd)
public:
    HACCEL m_hAccelTable = nullptr;
    UINT m_nIDHelp = 0;

    // Creates the frame from its resource id: the string (its first line is the
    // title), icon and accelerators of that id. On failure the object is gone.
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void PostNcDestroy() override;

    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    virtual CDocument* GetActiveDocument();
    virtual CFrameWnd* GetActiveFrame() { return this; }
    virtual void ActivateFrame(int nCmdShow = -1);
    virtual void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    CString GetTitle() const { return m_strTitle; }
    void SetTitle(LPCWSTR lpszTitle) { m_strTitle = lpszTitle; }

    // Bars: panes are laid out around the client area in the order they were added.
    void AddPane(CBasePane* pPane);
    void RemovePane(CBasePane* pPane);
    CBasePane* GetPane(UINT nID) const;
    virtual void RecalcLayout(BOOL bNotify = TRUE);
    // The client rectangle left after the bars.
    CRect GetLayoutRect() const { return m_rectClient; }
    void ShowPane(CBasePane* pPane, BOOL bShow);
    // The status line's message pane.
    virtual void SetMessageText(LPCWSTR lpszText);
    void SetMessageText(UINT nID);

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    CView* m_pViewActive = nullptr;
    CString m_strTitle;
    UINT m_nIDResource = 0;
    UINT m_nIDLastMessage = 0;
    std::vector<CBasePane*> m_panes;
    CRect m_rectClient;

    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
    // Runs command-UI updates over menu items of a popup about to show.
    void UpdateMenuPopup(HMENU hMenu);

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnInitMenuPopup(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnMenuSelect(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnEnterIdle(WPARAM wParam, LPARAM lParam);
    afx_msg void OnUpdateKeyIndicator(CCmdUI* pCmdUI);
    afx_msg void OnUpdateControlBarMenu(CCmdUI* pCmdUI);
    afx_msg void OnBarCheckStatusBar();
    DECLARE_MESSAGE_MAP()

    friend class CView;
};
