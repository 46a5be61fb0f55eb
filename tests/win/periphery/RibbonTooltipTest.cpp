// The ribbon tooltip on a ribbon of its own: the command under the cursor when a
// tip shows, and the picture its top-level frame gives for that command; a frame
// that gives no pictures (any plain frame) leaves the tip as the toolkit draws it.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include "CDC.h"
#include "CFrameWnd.h"
#include "CRibbonBar.h"
#include "CTooltipManager.h"
#include "RibbonTooltipCtrl.h"
#include "TooltipImageSource.h"
#include "WinTestSupport.h"

namespace {

const UINT kScanCommand = 32796;

// A frame that gives a red 16 × 16 picture for one command.
class CPictureFrame : public CFrameWnd, public CTooltipImageSource {
public:
    HIMAGELIST m_hImages = nullptr;
    CPictureFrame()
    {
        m_hImages = ImageList_Create(16, 16, ILC_COLOR24, 1, 0);
        HDC screen = ::GetDC(nullptr);
        HBITMAP bmp = ::CreateCompatibleBitmap(screen, 16, 16);
        HDC mem = ::CreateCompatibleDC(screen);
        HGDIOBJ old = ::SelectObject(mem, bmp);
        RECT rc = {0, 0, 16, 16};
        HBRUSH red = ::CreateSolidBrush(RGB(255, 0, 0));
        ::FillRect(mem, &rc, red);
        ::DeleteObject(red);
        ::SelectObject(mem, old);
        ::DeleteDC(mem);
        ::ReleaseDC(nullptr, screen);
        ImageList_Add(m_hImages, bmp, nullptr);
        ::DeleteObject(bmp);
    }
    ~CPictureFrame() override { ImageList_Destroy(m_hImages); }
    HIMAGELIST GetTooltipImages(UINT nCmdID) const override { return nCmdID == kScanCommand ? m_hImages : nullptr; }
};

// A frame with a ribbon of one button, whose tooltips are CRibbonTooltipCtrl.
template <class Frame>
struct RibbonHost {
    CTooltipManager manager;
    CTooltipManager* previous = g_pTooltipManager;
    Frame frame;
    CRibbonBar ribbon;
    RibbonHost()
    {
        manager.SetTooltipParams(CTooltipManager::TooltipAll, RUNTIME_CLASS(CRibbonTooltipCtrl), nullptr);
        g_pTooltipManager = &manager;
        frame.CreateEx(0, CWnd::GetDefaultClassName(), L"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 600, 300,
                       nullptr, nullptr);
        ribbon.Create(&frame);
        ribbon.AddCategory(L"主页", 0, 0)->AddPanel(L"扫描", 0)->Add(new CRibbonButton(kScanCommand, L"快速扫描", 0, 0));
        ribbon.SetWindowPos(nullptr, 0, 0, 600, CRibbonBar::kCaptionHeight + CRibbonBar::kPanelAreaHeight,
                            SWP_NOZORDER);
        ribbon.RecalcLayout();
    }
    ~RibbonHost()
    {
        frame.DestroyWindow();
        g_pTooltipManager = previous;
    }
    CRibbonTooltipCtrl* Tip() { return dynamic_cast<CRibbonTooltipCtrl*>(ribbon.GetToolTip()); }
    // The tip's show notification with the cursor at a client point of the ribbon.
    void ShowAt(CPoint pt)
    {
        ribbon.ClientToScreen(&pt);
        ::SetCursorPos(pt.x, pt.y);
        NMHDR hdr = {Tip()->m_hWnd, kScanCommand, (UINT)TTN_SHOW};
        ribbon.SendMessage(WM_NOTIFY, kScanCommand, (LPARAM)&hdr);
    }
    CPoint ButtonCentre()
    {
        CRect rc = ribbon.FindByID(kScanCommand)->GetRect();
        return CPoint((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    }
    RECT Margin()
    {
        RECT rc = {};
        Tip()->SendMessage(TTM_GETMARGIN, 0, (LPARAM)&rc);
        return rc;
    }
};

// Paints the icon into a white 32 × 32 bitmap; the colour at (8, 8).
COLORREF PaintedPixel(CRibbonTooltipCtrl* pTip, BOOL* pPainted)
{
    HDC screen = ::GetDC(nullptr);
    HDC mem = ::CreateCompatibleDC(screen);
    HBITMAP bmp = ::CreateCompatibleBitmap(screen, 32, 32);
    HGDIOBJ old = ::SelectObject(mem, bmp);
    RECT all = {0, 0, 32, 32};
    ::FillRect(mem, &all, (HBRUSH)::GetStockObject(WHITE_BRUSH));
    *pPainted = pTip->PaintIcon(CDC::FromHandle(mem), CRect(0, 0, 16, 16));
    COLORREF cr = ::GetPixel(mem, 8, 8);
    ::SelectObject(mem, old);
    ::DeleteObject(bmp);
    ::DeleteDC(mem);
    ::ReleaseDC(nullptr, screen);
    return cr;
}

TEST(RibbonTooltip, OverAButtonTheFramesPictureIsTheTipsIcon)
{
    RibbonHost<CPictureFrame> host;
    CRibbonTooltipCtrl* pTip = host.Tip();
    ASSERT_NE(pTip, nullptr);
    EXPECT_EQ(pTip->GetRibbonBar(), &host.ribbon);
    RECT plain = host.Margin();

    host.ShowAt(host.ButtonCentre());
    EXPECT_EQ(pTip->GetCommandId(), kScanCommand);
    EXPECT_EQ(pTip->MeasureIcon().cx, 16);
    EXPECT_EQ(pTip->MeasureIcon().cy, 16);
    EXPECT_EQ(host.Margin().left, plain.left + 16 + CThemedToolTipCtrl::kIconGap);
    BOOL painted = FALSE;
    EXPECT_EQ(PaintedPixel(pTip, &painted), RGB(255, 0, 0));
    EXPECT_TRUE(painted);

    // Over an empty part of the ribbon: no command, no picture, the plain margins again.
    host.ShowAt(CPoint(590, CRibbonBar::kCaptionHeight + CRibbonBar::kPanelAreaHeight - 3));
    EXPECT_EQ(pTip->GetCommandId(), 0u);
    EXPECT_EQ(pTip->MeasureIcon().cx, 0);
    EXPECT_EQ(host.Margin().left, plain.left);
    EXPECT_EQ(PaintedPixel(pTip, &painted), RGB(255, 255, 255));
    EXPECT_FALSE(painted);
}

// A real hover: the tip comes up by itself with the picture drawn left of its text.
TEST(RibbonTooltip, AShownTipDrawsThePictureOnScreen)
{
    RibbonHost<CPictureFrame> host;
    CRibbonTooltipCtrl* pTip = host.Tip();
    ASSERT_NE(pTip, nullptr);
    CPoint pt = host.ButtonCentre(), screen = pt;
    host.ribbon.ClientToScreen(&screen);
    ::SetCursorPos(screen.x, screen.y);
    host.ribbon.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
    for (int i = 0; i < 150 && !pTip->IsWindowVisible(); ++i) {
        ::Sleep(20);
        PumpMessages();
    }
    ASSERT_TRUE(pTip->IsWindowVisible());
    EXPECT_EQ(pTip->GetCommandId(), kScanCommand);
    pTip->UpdateWindow();
    PumpMessages();
    HDC hdc = ::GetDC(pTip->m_hWnd);
    const int at = CThemedToolTipCtrl::kIconGap + 8;
    EXPECT_EQ(::GetPixel(hdc, at, at), RGB(255, 0, 0));
    ::ReleaseDC(pTip->m_hWnd, hdc);
}

// The top-level frame is not one that gives pictures: the tip has none, and
// nothing is asked of the frame as if it were.
TEST(RibbonTooltip, AFrameThatGivesNoPicturesLeavesTheToolkitsTip)
{
    RibbonHost<CFrameWnd> host;
    CRibbonTooltipCtrl* pTip = host.Tip();
    ASSERT_NE(pTip, nullptr);
    RECT plain = host.Margin();
    host.ShowAt(host.ButtonCentre());
    EXPECT_EQ(pTip->GetCommandId(), kScanCommand);
    EXPECT_EQ(pTip->MeasureIcon().cx, 0);
    EXPECT_EQ(pTip->MeasureIcon().cy, 0);
    EXPECT_EQ(host.Margin().left, plain.left);
    BOOL painted = TRUE;
    EXPECT_EQ(PaintedPixel(pTip, &painted), RGB(255, 255, 255));
    EXPECT_FALSE(painted);
}

// A tip whose parent is no ribbon keeps command 0.
TEST(RibbonTooltip, ATipOutsideARibbonHasNoCommand)
{
    CFrameWnd frame;
    frame.CreateEx(0, CWnd::GetDefaultClassName(), L"frame", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr);
    CRibbonTooltipCtrl* pTip = new CRibbonTooltipCtrl;  // deletes itself with its window
    ASSERT_TRUE(pTip->Create(&frame));
    EXPECT_EQ(pTip->GetRibbonBar(), nullptr);
    NMHDR hdr = {pTip->m_hWnd, 1, (UINT)TTN_SHOW};
    frame.SendMessage(WM_NOTIFY, 1, (LPARAM)&hdr);
    EXPECT_EQ(pTip->GetCommandId(), 0u);
    EXPECT_EQ(pTip->MeasureIcon().cx, 0);
    pTip->DestroyWindow();
    frame.DestroyWindow();
}

}  // namespace
