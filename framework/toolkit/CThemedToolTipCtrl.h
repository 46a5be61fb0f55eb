#pragma once

#include "CRect.h"
#include "CTooltipManager.h"
#include "CWnd.h"

class CDC;

// A tooltip window (TOOLTIPS_CLASS) with a bold label line and a description,
// coloured by the visual manager.
class CThemedToolTipCtrl : public CWnd {
    DECLARE_DYNCREATE(CThemedToolTipCtrl)
public:
    enum : int { kIconGap = 4 };  // pixels around the icon
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = TTS_ALWAYSTIP | TTS_NOPREFIX);
    void SetParams(const CTooltipParams& params) { m_params = params; }
    // A tool over a rectangle of pWnd; the text is the label, then the description.
    BOOL AddTool(CWnd* pWnd, UINT_PTR nIDTool, const RECT& rect, LPCWSTR lpszLabel, LPCWSTR lpszDescription);
    void DelTool(CWnd* pWnd, UINT_PTR nIDTool);
    void Activate(BOOL bActivate) { SendMessage(TTM_ACTIVATE, bActivate); }
    void Pop() { SendMessage(TTM_POP); }
    // The command whose tool is shown now (0 for none); derived tips draw more for it.
    UINT_PTR GetCurrentTool() const { return m_nCurrentTool; }
    void PostNcDestroy() override { delete this; }
    // The icon left of the text: its size (0 × 0: none) and its drawing into a
    // rectangle of that size; the themed tip has none. Asked each time a tip shows.
    virtual CSize MeasureIcon() { return CSize(0, 0); }
    virtual BOOL PaintIcon(CDC*, const CRect&) { return FALSE; }

protected:
    CTooltipParams m_params;
    UINT_PTR m_nCurrentTool = 0;
    CSize m_sizeIcon;      // the icon of the tip being shown
    RECT m_rcMargin = {};  // the text margins without an icon
    afx_msg void OnShow(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnPop(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()
};
