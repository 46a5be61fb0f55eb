/*
 * Keeps one visual manager, created on first use and replaceable through SetDefaultManager, which
 * deletes the old one. Each manager creates its two fonts on first request and deletes them in its
 * destructor. Its drawing helpers fill vertical two-colour gradients and outline rectangles, and
 * DrawButtonFace combines the two according to the button's state.
 */
#include "CVisualManager.h"

namespace {
CVisualManager* g_pManager = nullptr;

HFONT MakeFont(int weight)
{
    // A height of -12 asks for 12-pixel characters, which is 9 points at 96 dots per inch.
    return ::CreateFontW(-12, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Microsoft YaHei");
}
}  // namespace

CVisualManager::~CVisualManager()
{
    if (m_hFont) ::DeleteObject(m_hFont);
    if (m_hBoldFont) ::DeleteObject(m_hBoldFont);
}

CVisualManager* CVisualManager::GetInstance()
{
    if (!g_pManager) g_pManager = new CVisualManager;
    return g_pManager;
}

void CVisualManager::SetDefaultManager(CVisualManager* pManager)
{
    // Installing the manager already in use would otherwise delete it.
    if (pManager == g_pManager) return;
    delete g_pManager;
    g_pManager = pManager;
}

HFONT CVisualManager::GetFont()
{
    if (!m_hFont) m_hFont = MakeFont(FW_NORMAL);
    return m_hFont;
}

HFONT CVisualManager::GetBoldFont()
{
    if (!m_hBoldFont) m_hBoldFont = MakeFont(FW_BOLD);
    return m_hBoldFont;
}

void CVisualManager::FillGradient(HDC hdc, const RECT& rc, COLORREF top, COLORREF bottom) const
{
    TRIVERTEX v[2] = {};
    v[0].x = rc.left;
    v[0].y = rc.top;
    // TRIVERTEX channels are 16-bit: the 8-bit value goes to the high byte, so 0xFF becomes
    // 0xFF00.
    v[0].Red = (COLOR16)(GetRValue(top) << 8);
    v[0].Green = (COLOR16)(GetGValue(top) << 8);
    v[0].Blue = (COLOR16)(GetBValue(top) << 8);
    v[1].x = rc.right;
    v[1].y = rc.bottom;
    v[1].Red = (COLOR16)(GetRValue(bottom) << 8);
    v[1].Green = (COLOR16)(GetGValue(bottom) << 8);
    v[1].Blue = (COLOR16)(GetBValue(bottom) << 8);
    // One rectangle from vertex 0 (top-left, top colour) to vertex 1 (bottom-right, bottom
    // colour).
    GRADIENT_RECT r = {0, 1};
    ::GradientFill(hdc, v, 2, &r, 1, GRADIENT_FILL_RECT_V);
}

void CVisualManager::DrawFrame(HDC hdc, const RECT& rc, COLORREF color) const
{
    HBRUSH hBrush = ::CreateSolidBrush(color);
    ::FrameRect(hdc, &rc, hBrush);
    ::DeleteObject(hBrush);
}

void CVisualManager::DrawButtonFace(HDC hdc, const RECT& rc, BOOL bHot, BOOL bPressed, BOOL bChecked) const
{
    // Pressed or checked takes the pressed colours even when hot; both drawn states get the same
    // border.
    if (bPressed || bChecked) FillGradient(hdc, rc, m_clrPressedTop, m_clrPressedBottom);
    else if (bHot) FillGradient(hdc, rc, m_clrHotTop, m_clrHotBottom);
    else return;
    DrawFrame(hdc, rc, m_clrHotBorder);
}
