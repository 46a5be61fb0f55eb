#pragma once

#include <vector>

#include "CBasePane.h"

// The status bar at the bottom of a frame (msctls_statusbar32): the message
// pane, then one pane per indicator, whose text shows while its update handler
// enables it (the key indicators).
class CStatusBar : public CBasePane {
    DECLARE_DYNAMIC(CStatusBar)
public:
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE, UINT nID = 59393);
    // ids: 0 (ID_SEPARATOR) is the stretching message pane; others name a string.
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
    int GetCount() const { return (int)m_ids.size(); }
    UINT GetItemID(int nIndex) const { return m_ids[(size_t)nIndex]; }
    CString GetPaneText(int nIndex) const;
    BOOL SetPaneText(int nIndex, LPCWSTR lpszNewText);
    // The message pane (pane 0) shows the frame's message text.
    void SetMessageText(LPCWSTR lpszText) override { SetPaneText(0, lpszText); }

    DockSide GetDockSide() const override { return DockBottom; }
    int CalcFixedSize(const CRect& rectAvailable) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    std::vector<UINT> m_ids;
    std::vector<CString> m_texts;
    std::vector<int> m_widths;
    void ApplyParts();
};
