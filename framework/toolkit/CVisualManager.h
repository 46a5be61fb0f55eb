#pragma once

#include "AfxCore.h"
#include "CRect.h"

// The program's look: a light blue Office-2007-like palette and the few drawing
// routines the ribbon, the status bar and the document tabs share.
class CVisualManager {
public:
    virtual ~CVisualManager();

    // The manager in use; a new default replaces the old one (which it owns).
    static CVisualManager* GetInstance();
    static void SetDefaultManager(CVisualManager* pManager);

    COLORREF m_clrRibbonTop = RGB(0xE3, 0xEF, 0xFF);
    COLORREF m_clrRibbonBottom = RGB(0xC4, 0xDA, 0xF4);
    COLORREF m_clrTabRow = RGB(0xBF, 0xDB, 0xFF);
    COLORREF m_clrPanelBorder = RGB(0x8D, 0xB2, 0xE3);
    COLORREF m_clrPanelCaption = RGB(0xC2, 0xD9, 0xF1);
    COLORREF m_clrText = RGB(0x15, 0x42, 0x8B);
    COLORREF m_clrTextDisabled = RGB(0x8D, 0x8D, 0x8D);
    COLORREF m_clrHotTop = RGB(0xFF, 0xF5, 0xCC);
    COLORREF m_clrHotBottom = RGB(0xFF, 0xD5, 0x6A);
    COLORREF m_clrPressedTop = RGB(0xFF, 0xC8, 0x7A);
    COLORREF m_clrPressedBottom = RGB(0xFF, 0xA5, 0x3C);
    COLORREF m_clrHotBorder = RGB(0xDB, 0xCE, 0x99);
    COLORREF m_clrWorkspace = RGB(0x9E, 0xBF, 0xDB);
    COLORREF m_clrTooltipBack = RGB(0xF5, 0xF9, 0xFF);

    // The user-interface font ("Microsoft YaHei", 9 points), shared.
    HFONT GetFont();
    HFONT GetBoldFont();
    void FillGradient(HDC hdc, const RECT& rc, COLORREF top, COLORREF bottom) const;
    void DrawFrame(HDC hdc, const RECT& rc, COLORREF color) const;
    // A button's background in its state (hot, pressed; neither draws nothing).
    void DrawButtonFace(HDC hdc, const RECT& rc, BOOL bHot, BOOL bPressed, BOOL bChecked) const;

private:
    HFONT m_hFont = nullptr;
    HFONT m_hBoldFont = nullptr;
};
