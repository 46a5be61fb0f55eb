/*
 * Lays out, paints and drives the ribbon: the main button in the corner, one tab per category in
 * the caption row, and the panels of buttons for the active category. RecalcLayout measures text
 * with the visual manager's font and stores rectangles in the categories, panels and buttons.
 * Draw, HitTest and the tooltips all read those stored rectangles, so the layout must run again
 * after any change to the content or to the size. The mouse handlers track a hot button and a
 * pressed button, and a release over the pressed button sends WM_COMMAND to the top-level frame.
 * OnUpdateCmdUI runs the frame's update handlers over the active category's buttons.
 */
#include "CRibbonBar.h"

#include <algorithm>

#include "AfxResource.h"
#include "CCmdUI.h"
#include "CContextMenuManager.h"
#include "CFrameWnd.h"
#include "CThemedToolTipCtrl.h"
#include "CVisualManager.h"

IMPLEMENT_DYNAMIC(CRibbonBar, CBasePane)

BEGIN_MESSAGE_MAP(CRibbonBar, CBasePane)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSELEAVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_RBUTTONUP()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

// Layout constants in pixels. Tabs start to the right of the main button and panels start at
// kPanelsLeft. kPanelCaption is the height of the name strip at the bottom of each panel. Buttons
// are at least kButtonMinWidth wide, and each separator adds kSeparatorWidth to the run of
// buttons.
const int kTabsLeft = 56;
const int kPanelsLeft = 54;
const int kPanelGap = 3;
const int kPanelCaption = 18;
const int kButtonMinWidth = 50;
const int kSeparatorWidth = 7;

// Carries a button's enabled state and check mark from the frame's update handlers.
class CRibbonCmdUI : public CCmdUI {
public:
    // Set before DoUpdate; this is the button whose state the handlers change.
    CRibbonButton* m_pButton = nullptr;
    // Set when a handler turns the enabled or checked state to a different value, so the bar
    // repaints only on a real change.
    BOOL m_bChanged = FALSE;
    void Enable(BOOL bOn) override
    {
        m_bEnableChanged = TRUE;
        // The double negation compares truth values, so any nonzero bOn counts as enabled. For
        // example, a button that is already enabled and gets an update passing 5 is not a change.
        if (!m_pButton->IsEnabled() != !bOn) m_bChanged = TRUE;
        m_pButton->SetEnabled(bOn);
    }
    void SetCheck(int nCheck) override
    {
        // The button stores only checked or unchecked, so nCheck 2 marks it checked. On a button
        // that is already checked, that is not a change.
        if (!m_pButton->IsChecked() != !nCheck) m_bChanged = TRUE;
        m_pButton->SetChecked(nCheck != 0);
    }
    // Ribbon buttons keep their own text, so update handlers cannot change it.
    void SetText(LPCTSTR) override {}
};

// Returns the pixel width of the text in the font currently selected into hdc; callers select the
// visual manager's font before calling.
int TextWidth(HDC hdc, const CString& text)
{
    SIZE s = {};
    ::GetTextExtentPoint32W(hdc, text, text.GetLength(), &s);
    return s.cx;
}

}  // namespace

// The frame-caption flag is accepted but not stored.
CRibbonBar::CRibbonBar(BOOL) {}

CRibbonBar::~CRibbonBar() = default;

BOOL CRibbonBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    // The window is created at zero size; OnSize reruns the layout once it gets its real size.
    if (!CreateEx(0, nullptr, nullptr, dwStyle | WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                  pParentWnd ? pParentWnd->m_hWnd : nullptr, (HMENU)(UINT_PTR)nID))
        return FALSE;
    // Only a CFrameWnd parent registers the bar as one of its panes; any other parent just hosts
    // the window.
    if (CFrameWnd* pFrame = dynamic_cast<CFrameWnd*>(pParentWnd)) pFrame->AddPane(this);
    return TRUE;
}

int CRibbonBar::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CBasePane::OnCreate(lpcs) == -1) return -1;
    // The tooltip comes from the tooltip manager when one exists; otherwise a plain themed tooltip
    // is allocated.
    m_pToolTip = g_pTooltipManager ? g_pTooltipManager->CreateToolTip(CTooltipManager::TooltipRibbon)
                                   : new CThemedToolTipCtrl;
    // If the tooltip window cannot be created, the object is deleted and the bar runs without
    // tooltips. Every use of the tooltip checks m_pToolTip and its window first.
    if (!m_pToolTip->Create(this)) {
        delete m_pToolTip;
        m_pToolTip = nullptr;
    }
    // Creation succeeds even without a tooltip.
    return 0;
}

void CRibbonBar::OnDestroy()
{
    if (m_pToolTip && m_pToolTip->m_hWnd) m_pToolTip->DestroyWindow();  // deletes itself
    // The pointer is cleared so that no later call touches the destroyed tooltip.
    m_pToolTip = nullptr;
    CBasePane::OnDestroy();
}

// The bar keeps only the pointer and the size, never deletes the main button, and redoes the
// layout at once.
void CRibbonBar::SetApplicationButton(CRibbonMainButton* pButton, CSize size)
{
    m_pMainButton = pButton;
    m_sizeMainButton = size;
    RecalcLayout();
}

// The bar owns each category. The returned pointer stays valid for the bar's lifetime, because the
// vector holds unique_ptrs and growth moves only the pointers.
CRibbonCategory* CRibbonBar::AddCategory(LPCWSTR lpszName, UINT nSmallImagesID, UINT nLargeImagesID)
{
    m_categories.push_back(std::make_unique<CRibbonCategory>(lpszName, nSmallImagesID, nLargeImagesID));
    return m_categories.back().get();
}

// Searches every category, not only the active one, in order of category, panel and item, and the
// first button with the ID wins. Separators are skipped because GetButton returns nullptr for
// them, and the main button is not searched.
CRibbonButton* CRibbonBar::FindByID(UINT nID) const
{
    for (const auto& c : m_categories)
        for (int p = 0; p < c->GetPanelCount(); ++p) {
            CRibbonPanel* pPanel = c->GetPanel(p);
            for (int i = 0; i < pPanel->GetCount(); ++i)
                if (CRibbonButton* b = pPanel->GetButton(i))
                    if (b->GetID() == nID) return b;
        }
    return nullptr;
}

void CRibbonBar::EnableToolTips(BOOL bEnable, BOOL bEnableDescr)
{
    m_bToolTip = bEnable;
    m_bToolTipDescr = bEnableDescr;
    // Both flags take effect at once, because the active category's buttons are registered again.
    ResetToolTips();
}

// Fixed height of the bar: 26 + 94 = 120 pixels, whatever space is offered.
int CRibbonBar::CalcFixedSize(const CRect&) { return kCaptionHeight + kPanelAreaHeight; }

void CRibbonBar::RecalcLayout()
{
    // Nothing can be measured before the window exists; OnSize calls this again once it does.
    if (!m_hWnd) return;
    HDC hdc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(hdc, CVisualManager::GetInstance()->GetFont());
    // The main button sits kMainButtonLeft from the left and 2 pixels below the top, at the size
    // given to SetApplicationButton.
    if (m_pMainButton)
        m_pMainButton->SetRect(CRect(kMainButtonLeft, 2, kMainButtonLeft + m_sizeMainButton.cx, 2 + m_sizeMainButton.cy));
    int x = kTabsLeft;
    for (auto& c : m_categories) {
        // Each tab is its name's width plus 24 pixels of padding, with 2 pixels between tabs. For
        // example, names 40 and 60 wide give tabs at 56..120 and 122..206.
        int w = TextWidth(hdc, c->GetName()) + 24;
        c->SetTabRect(CRect(x, 3, x + w, kCaptionHeight));
        x += w + 2;
    }
    // Only the active category's panels and buttons get rectangles here.
    if (CRibbonCategory* pCategory = GetActiveCategory()) {
        int px = kPanelsLeft;
        // With the 26-pixel caption and the 94-pixel panel area, panels span y 29 to 116.
        const int top = kCaptionHeight + 3, bottom = kCaptionHeight + kPanelAreaHeight - 4;
        for (int p = 0; p < pCategory->GetPanelCount(); ++p) {
            CRibbonPanel* pPanel = pCategory->GetPanel(p);
            // Buttons start 4 pixels inside the panel's left edge.
            int bx = px + 4;
            for (int i = 0; i < pPanel->GetCount(); ++i) {
                if (pPanel->IsSeparator(i)) {
                    // A separator only advances the run. It has no rectangle of its own, and Draw
                    // places its line from the button before it.
                    bx += kSeparatorWidth;
                    continue;
                }
                CRibbonButton* b = pPanel->GetButton(i);
                // Button width is the text width plus 14, but at least 50. For example, text 30
                // wide gives 50 and text 60 wide gives 74. Buttons span y 31 to 97, which keeps
                // the panel's caption strip clear.
                int w = std::max(kButtonMinWidth, TextWidth(hdc, b->GetText()) + 14);
                b->SetRect(CRect(bx, top + 2, bx + w, bottom - kPanelCaption - 1));
                bx += w;
            }
            // A panel is as wide as its buttons plus 4 pixels on each side, or its name plus 16 if
            // that is wider. For example, one 50-wide button gives 4 + 50 + 4 = 58.
            int width = std::max(bx + 4 - px, TextWidth(hdc, pPanel->GetName()) + 16);
            pPanel->SetRect(CRect(px, top, px + width, bottom));
            px += width + kPanelGap;
        }
    }
    ::SelectObject(hdc, old);
    ::ReleaseDC(m_hWnd, hdc);
    // Tooltip rectangles are copies of the button rectangles, so they are registered again after
    // each layout.
    ResetToolTips();
    Invalidate(FALSE);
}

void CRibbonBar::ResetToolTips()
{
    if (!m_pToolTip || !m_pToolTip->m_hWnd) return;
    CRibbonCategory* pCategory = GetActiveCategory();
    if (!pCategory) return;
    for (int p = 0; p < pCategory->GetPanelCount(); ++p) {
        CRibbonPanel* pPanel = pCategory->GetPanel(p);
        for (int i = 0; i < pPanel->GetCount(); ++i) {
            CRibbonButton* b = pPanel->GetButton(i);
            if (!b) continue;
            // Each tool is deleted before it is added, so repeated layouts don't pile up
            // duplicates, and turning tooltips off removes them.
            m_pToolTip->DelTool(this, b->GetID());
            // The description line is the button's prompt, and it is passed only while
            // descriptions are enabled.
            if (m_bToolTip)
                m_pToolTip->AddTool(this, b->GetID(), b->GetRect(), b->GetText(),
                                    m_bToolTipDescr ? (LPCWSTR)b->GetDescription() : nullptr);
        }
    }
    m_pToolTip->Activate(m_bToolTip);
}

// Every resize redoes the whole layout, which also refreshes the tooltips and repaints.
void CRibbonBar::OnSize(UINT, int, int) { RecalcLayout(); }

// The two flags are ignored. The main button is checked first, so a point on it never reaches the
// panels. After that, the active category's buttons are checked in order, and separators are
// skipped.
CRibbonButton* CRibbonBar::HitTest(CPoint point, BOOL, BOOL) const
{
    if (m_pMainButton && m_pMainButton->GetRect().PtInRect(point)) return m_pMainButton;
    CRibbonCategory* pCategory = GetActiveCategory();
    if (!pCategory) return nullptr;
    for (int p = 0; p < pCategory->GetPanelCount(); ++p) {
        CRibbonPanel* pPanel = pCategory->GetPanel(p);
        for (int i = 0; i < pPanel->GetCount(); ++i) {
            CRibbonButton* b = pPanel->GetButton(i);
            if (b && b->GetRect().PtInRect(point)) return b;
        }
    }
    return nullptr;
}

BOOL CRibbonBar::IsCaptionArea(CPoint point) const
{
    // Only the caption row counts: y from 0 to 25 and x from 0.
    if (point.y < 0 || point.y >= kCaptionHeight || point.x < 0) return FALSE;
    if (m_pMainButton && m_pMainButton->GetRect().PtInRect(point)) return FALSE;
    for (const auto& c : m_categories)
        if (c->GetTabRect().PtInRect(point)) return FALSE;
    CRect rc;
    GetClientRect(&rc);
    // The remaining space counts up to the client's right edge; points beyond the client width do
    // not.
    return point.x < rc.right;
}

void CRibbonBar::ShowSysMenu(CPoint ptScreen)
{
    CWnd* pFrame = GetTopLevelFrame();
    if (!pFrame) return;
    HMENU hSys = pFrame->GetSystemMenu(FALSE);
    if (!hSys) return;
    // The items follow the frame's state. When the frame is maximized, Restore is enabled and
    // Move, Size and Maximize are grayed; otherwise the reverse.
    BOOL bMax = pFrame->IsZoomed();
    ::EnableMenuItem(hSys, SC_RESTORE, MF_BYCOMMAND | (bMax ? MF_ENABLED : MF_GRAYED));
    ::EnableMenuItem(hSys, SC_MOVE, MF_BYCOMMAND | (bMax ? MF_GRAYED : MF_ENABLED));
    ::EnableMenuItem(hSys, SC_SIZE, MF_BYCOMMAND | (bMax ? MF_GRAYED : MF_ENABLED));
    ::EnableMenuItem(hSys, SC_MAXIMIZE, MF_BYCOMMAND | (bMax ? MF_GRAYED : MF_ENABLED));
    ::SetMenuDefaultItem(hSys, SC_CLOSE, FALSE);
    // TPM_RETURNCMD makes the menu return the chosen command instead of sending it, so the bar
    // posts it to the frame as WM_SYSCOMMAND. Zero means the menu was dismissed.
    UINT nCmd = (UINT)::TrackPopupMenu(hSys, TPM_RETURNCMD | TPM_RIGHTBUTTON, ptScreen.x, ptScreen.y, 0,
                                       pFrame->m_hWnd, nullptr);
    if (nCmd) pFrame->PostMessage(WM_SYSCOMMAND, nCmd, 0);
}

// The default shows no menu and reports FALSE.
BOOL CRibbonBar::OnShowRibbonContextMenu(CPoint) { return FALSE; }

void CRibbonBar::OnRButtonUp(UINT, CPoint point)
{
    // The point is converted to screen coordinates, which is what the override receives.
    ClientToScreen(&point);
    OnShowRibbonContextMenu(point);
}

void CRibbonBar::SetHot(CRibbonButton* pHot)
{
    // Repeated moves over the same element do nothing, which avoids a repaint and a status message
    // on every mouse move.
    if (pHot == m_pHot) return;
    m_pHot = pHot;
    if (CFrameWnd* pFrame = GetTopLevelFrame()) {
        // The frame's status line shows the hot button's prompt by its ID. The main button, an
        // empty spot or an ID of 0 all show the idle message instead.
        UINT id = pHot && pHot != m_pMainButton ? pHot->GetID() : 0;
        pFrame->SendMessage(WM_SETMESSAGESTRING, id ? id : (UINT)AFX_IDS_IDLEMESSAGE);
    }
    Invalidate(FALSE);
}

void CRibbonBar::OnMouseMove(UINT, CPoint point)
{
    // Leave tracking is armed once per entry. WM_MOUSELEAVE ends the request, so OnMouseLeave
    // clears the flag and the next move arms it again.
    if (!m_bTracking) {
        TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, m_hWnd, 0};
        m_bTracking = ::TrackMouseEvent(&tme);
    }
    SetHot(HitTest(point));
}

void CRibbonBar::OnMouseLeave()
{
    m_bTracking = FALSE;
    SetHot(nullptr);
}

void CRibbonBar::OnLButtonDown(UINT, CPoint point)
{
    CRibbonButton* p = HitTest(point);
    // The main button opens its menu on press rather than on release, and it never becomes the
    // pressed button.
    if (p == m_pMainButton && p) {
        ShowMainMenu();
        return;
    }
    // Disabled buttons are ignored. An enabled button is remembered and the mouse is captured, so
    // the release arrives here even if it happens outside the bar.
    if (p && p->IsEnabled()) {
        m_pPressed = p;
        ::SetCapture(m_hWnd);
        Invalidate(FALSE);
    }
}

void CRibbonBar::OnLButtonUp(UINT, CPoint point)
{
    // The pressed state is cleared and capture is released before the command is sent, so the
    // command handler runs with the bar idle.
    CRibbonButton* pPressed = m_pPressed;
    m_pPressed = nullptr;
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    Invalidate(FALSE);
    // The command fires only if the release lands on the same button that was pressed and that
    // button is still enabled; dragging off cancels it.
    if (pPressed && HitTest(point) == pPressed && pPressed->IsEnabled()) {
        // The tooltip is hidden before the command runs.
        if (m_pToolTip && m_pToolTip->m_hWnd) m_pToolTip->Pop();
        // Sends WM_COMMAND with the button's ID in wParam and no control handle, the same form a
        // menu command takes.
        if (CFrameWnd* pFrame = GetTopLevelFrame()) pFrame->SendMessage(WM_COMMAND, pPressed->GetID(), 0);
    }
}

void CRibbonBar::ShowMainMenu()
{
    CFrameWnd* pFrame = GetTopLevelFrame();
    // Nothing is shown without a main button, a menu ID and a frame.
    if (!m_pMainButton || !m_pMainButton->GetMenu() || !pFrame) return;
    HMENU hMenu = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(m_pMainButton->GetMenu()));
    // Only the first popup of the menu resource is used.
    HMENU hPopup = hMenu ? ::GetSubMenu(hMenu, 0) : nullptr;
    if (!hPopup) {
        if (hMenu) ::DestroyMenu(hMenu);
        return;
    }
    ::RemoveMenu(hMenu, 0, MF_BYPOSITION);  // the popup now belongs to the manager
    ::DestroyMenu(hMenu);
    // The menu opens at the main button's lower left corner.
    CPoint pt(m_pMainButton->GetRect().left, m_pMainButton->GetRect().bottom);
    ClientToScreen(&pt);
    CContextMenuManager fallback;
    // When there is no global context-menu manager, a local one shows the menu for the length of
    // this call.
    CContextMenuManager* pManager = g_pContextMenuManager ? g_pContextMenuManager : &fallback;
    pManager->ShowPopupMenu(hPopup, pt.x, pt.y, pFrame, FALSE, TRUE, FALSE);
}

void CRibbonBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    CRibbonCategory* pCategory = GetActiveCategory();
    if (!pCategory) return;
    BOOL bChanged = FALSE;
    for (int p = 0; p < pCategory->GetPanelCount(); ++p) {
        CRibbonPanel* pPanel = pCategory->GetPanel(p);
        for (int i = 0; i < pPanel->GetCount(); ++i) {
            CRibbonButton* b = pPanel->GetButton(i);
            if (!b) continue;
            // A fresh CRibbonCmdUI for each button carries its ID and the button itself, so the
            // frame's update handlers change the button through it.
            CRibbonCmdUI state;
            state.m_nID = b->GetID();
            state.m_pButton = b;
            state.DoUpdate(pTarget, bDisableIfNoHndler);
            // Changes are OR-ed together so the bar repaints once after all the buttons, and only
            // if some state really changed.
            bChanged = bChanged || state.m_bChanged;
        }
    }
    if (bChanged) Invalidate(FALSE);
}

void CRibbonBar::OnPaint()
{
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    CRect rc;
    GetClientRect(&rc);
    // Drawing goes to an off-screen bitmap first and is copied in one BitBlt. Together with
    // OnEraseBkgnd returning TRUE, this avoids flicker.
    HDC mem = ::CreateCompatibleDC(hdc);
    // The bitmap is at least 1 x 1, so a zero-size bar still gets a valid bitmap.
    HBITMAP bmp = ::CreateCompatibleBitmap(hdc, std::max<LONG>(1, rc.Width()), std::max<LONG>(1, rc.Height()));
    HGDIOBJ oldBmp = ::SelectObject(mem, bmp);
    Draw(mem);
    ::BitBlt(hdc, 0, 0, rc.Width(), rc.Height(), mem, 0, 0, SRCCOPY);
    ::SelectObject(mem, oldBmp);
    ::DeleteObject(bmp);
    ::DeleteDC(mem);
    ::EndPaint(m_hWnd, &ps);
}

void CRibbonBar::Draw(HDC hdc)
{
    CVisualManager* vm = CVisualManager::GetInstance();
    CRect rc;
    GetClientRect(&rc);
    // The caption row is the top 26 pixels, and the body below it gets the ribbon gradient.
    CRect caption(rc.left, rc.top, rc.right, kCaptionHeight);
    vm->FillGradient(hdc, caption, RGB(0xDB, 0xE8, 0xF8), vm->m_clrTabRow);
    CRect body(rc.left, kCaptionHeight, rc.right, rc.bottom);
    vm->FillGradient(hdc, body, vm->m_clrRibbonTop, vm->m_clrRibbonBottom);
    // One pen draws the line under the caption row and the bottom edge. It stays selected for the
    // tab outlines and the separators, and is deleted at the end.
    HPEN pen = ::CreatePen(PS_SOLID, 1, vm->m_clrPanelBorder);
    HGDIOBJ oldPen = ::SelectObject(hdc, pen);
    ::MoveToEx(hdc, rc.left, kCaptionHeight, nullptr);
    ::LineTo(hdc, rc.right, kCaptionHeight);
    ::MoveToEx(hdc, rc.left, rc.bottom - 1, nullptr);
    ::LineTo(hdc, rc.right, rc.bottom - 1);
    ::SetBkMode(hdc, TRANSPARENT);
    HGDIOBJ oldFont = ::SelectObject(hdc, vm->GetFont());

    for (size_t i = 0; i < m_categories.size(); ++i) {
        CRect tab = m_categories[i]->GetTabRect();
        // The active tab is drawn raised: a gradient fill, an outline on the left, top and right,
        // and a line in the body's top colour across its bottom so it joins the panel area.
        if ((int)i == m_nActive) {
            vm->FillGradient(hdc, tab, RGB(0xFF, 0xFF, 0xFF), vm->m_clrRibbonTop);
            ::MoveToEx(hdc, tab.left, tab.bottom, nullptr);
            ::LineTo(hdc, tab.left, tab.top);
            ::LineTo(hdc, tab.right - 1, tab.top);
            ::LineTo(hdc, tab.right - 1, tab.bottom + 1);
            HPEN bg = ::CreatePen(PS_SOLID, 1, vm->m_clrRibbonTop);
            HGDIOBJ prev = ::SelectObject(hdc, bg);
            ::MoveToEx(hdc, tab.left + 1, tab.bottom, nullptr);
            ::LineTo(hdc, tab.right - 1, tab.bottom);
            ::SelectObject(hdc, prev);
            ::DeleteObject(bg);
        }
        ::SetTextColor(hdc, vm->m_clrText);
        ::DrawTextW(hdc, m_categories[i]->GetName(), -1, &tab, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }

    if (CRibbonCategory* pCategory = GetActiveCategory()) {
        for (int p = 0; p < pCategory->GetPanelCount(); ++p) {
            CRibbonPanel* pPanel = pCategory->GetPanel(p);
            CRect pr = pPanel->GetRect();
            vm->FillGradient(hdc, pr, RGB(0xEE, 0xF5, 0xFF), RGB(0xD6, 0xE5, 0xF7));
            // Each panel's name goes in the strip kPanelCaption high at its bottom.
            CRect cap(pr.left, pr.bottom - kPanelCaption, pr.right, pr.bottom);
            vm->FillGradient(hdc, cap, vm->m_clrPanelCaption, RGB(0xB0, 0xCB, 0xEB));
            vm->DrawFrame(hdc, pr, vm->m_clrPanelBorder);
            ::SetTextColor(hdc, vm->m_clrText);
            ::DrawTextW(hdc, pPanel->GetName(), -1, &cap, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            for (int i = 0; i < pPanel->GetCount(); ++i) {
                if (pPanel->IsSeparator(i)) {
                    // A separator's line sits half its width to the right of the previous button;
                    // for example, a button ending at 120 puts it at 123. A separator that comes
                    // first, or right after another separator, draws nothing.
                    CRibbonButton* prev = i > 0 ? pPanel->GetButton(i - 1) : nullptr;
                    if (prev) {
                        int x = prev->GetRect().right + kSeparatorWidth / 2;
                        ::MoveToEx(hdc, x, pr.top + 6, nullptr);
                        ::LineTo(hdc, x, pr.bottom - kPanelCaption - 4);
                    }
                    continue;
                }
                DrawButton(hdc, pCategory, pPanel->GetButton(i));
            }
        }
    }
    // The main button is drawn last, over the tabs and panels.
    DrawMainButton(hdc);
    ::SelectObject(hdc, oldFont);
    ::SelectObject(hdc, oldPen);
    ::DeleteObject(pen);
}

void CRibbonBar::DrawButton(HDC hdc, CRibbonCategory* pCategory, CRibbonButton* b)
{
    CVisualManager* vm = CVisualManager::GetInstance();
    CRect r = b->GetRect();
    BOOL enabled = b->IsEnabled();
    // Only enabled buttons get the hot and pressed looks. The pressed look shows only while the
    // pressed button is also under the mouse, so dragging off shows it as merely hot or normal
    // again.
    vm->DrawButtonFace(hdc, r, enabled && b == m_pHot, enabled && b == m_pPressed && b == m_pHot, b->IsChecked());
    CImageList& images = pCategory->GetLargeImages();
    // A 32-pixel image is drawn only for an index inside the category's large image list, so -1
    // means no image.
    if (b->GetLargeImageIndex() >= 0 && b->GetLargeImageIndex() < images.GetImageCount()) {
        // The image is centred horizontally, 4 pixels below the button's top.
        CPoint pt(r.left + (r.Width() - 32) / 2, r.top + 4);
        if (enabled) {
            images.Draw(hdc, b->GetLargeImageIndex(), pt);
        } else {
            // A disabled button's image is drawn grayed through DrawState, and the icon extracted
            // for it is destroyed right afterwards.
            HICON hIcon = ImageList_GetIcon(images.m_hImageList, b->GetLargeImageIndex(), ILD_NORMAL);
            ::DrawStateW(hdc, nullptr, nullptr, (LPARAM)hIcon, 0, pt.x, pt.y, 32, 32, DST_ICON | DSS_DISABLED);
            ::DestroyIcon(hIcon);
        }
    }
    // The text starts 38 pixels below the button's top, under the image.
    CRect text(r.left + 2, r.top + 38, r.right - 2, r.bottom - 2);
    ::SetTextColor(hdc, enabled ? vm->m_clrText : vm->m_clrTextDisabled);
    ::DrawTextW(hdc, b->GetText(), -1, &text, DT_CENTER | DT_TOP | DT_SINGLELINE);
}

void CRibbonBar::DrawMainButton(HDC hdc)
{
    if (!m_pMainButton) return;
    CVisualManager* vm = CVisualManager::GetInstance();
    CRect r = m_pMainButton->GetRect();
    BOOL hot = m_pHot == m_pMainButton;
    // The hot state uses a different fill.
    HBRUSH brush = ::CreateSolidBrush(hot ? RGB(0xFF, 0xD5, 0x6A) : RGB(0xE8, 0xF0, 0xFB));
    HPEN pen = ::CreatePen(PS_SOLID, 1, vm->m_clrPanelBorder);
    HGDIOBJ ob = ::SelectObject(hdc, brush);
    HGDIOBJ op = ::SelectObject(hdc, pen);
    ::Ellipse(hdc, r.left, r.top, r.right, r.bottom);
    ::SelectObject(hdc, ob);
    ::SelectObject(hdc, op);
    ::DeleteObject(brush);
    ::DeleteObject(pen);
    // The bitmap is centred in the ellipse, and TransparentBlt leaves out its magenta pixels.
    if (HBITMAP hImage = m_pMainButton->GetImage()) {
        BITMAP bm = {};
        ::GetObjectW(hImage, sizeof(bm), &bm);
        HDC mem = ::CreateCompatibleDC(hdc);
        HGDIOBJ old = ::SelectObject(mem, hImage);
        ::TransparentBlt(hdc, r.left + (r.Width() - bm.bmWidth) / 2, r.top + (r.Height() - bm.bmHeight) / 2,
                         bm.bmWidth, bm.bmHeight, mem, 0, 0, bm.bmWidth, bm.bmHeight, RGB(255, 0, 255));
        ::SelectObject(mem, old);
        ::DeleteDC(mem);
    }
}
