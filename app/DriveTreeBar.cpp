/*
 * Hosts the drive tree inside a docking pane. OnCreate builds the tree and loads the pane's image
 * strip into it. OnSize keeps the tree inset one pixel on each side, and OnPaint draws a one-pixel
 * shadow frame in that gap. A right-click on the tree selects the item under the cursor, and focus
 * given to the pane passes to the tree.
 */
#include "DriveTreeBar.h"

#include <algorithm>

#include "AfxResource.h"
#include "resource.h"

BEGIN_MESSAGE_MAP(CDriveTreeBar, CDockingPane)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_CONTEXTMENU()
    ON_WM_PAINT()
    ON_WM_SETFOCUS()
END_MESSAGE_MAP()

int CDriveTreeBar::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CDockingPane::OnCreate(lpcs) == -1) return -1;
    const DWORD style = WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
    // The tree's own Create already sets a 16x16 list from IDB_DRIVE_TREE; LoadImages then
    // replaces it with the pane's list.
    if (!m_wndTree.Create(this, IDC_DRIVE_TREE, IDB_DRIVE_TREE, style, CRect(0, 0, 0, 0))) {
        ::OutputDebugStringW(L"Failed to create workspace view\n");
        // -1 stops the pane's window from being created.
        return -1;
    }
    LoadImages();
    return 0;
}

void CDriveTreeBar::LoadImages()
{
    // Lets the call be repeated: the old list goes before a new one is made.
    m_images.DeleteImageList();
    HBITMAP hBitmap = (HBITMAP)::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDB_DRIVE_TREE), IMAGE_BITMAP,
                                            0, 0, LR_CREATEDIBSECTION);
    if (!hBitmap) {
        wchar_t line[64];
        wsprintfW(line, L"Can't load bitmap: %x\n", IDB_DRIVE_TREE);
        ::OutputDebugStringW(line);
        return;
    }
    BITMAP bm = {};
    ::GetObjectW(hBitmap, sizeof(bm), &bm);
    // Images are 16 pixels wide and as tall as the bitmap, so a strip of 96 by 16 yields six
    // images.
    if (m_images.Create(16, bm.bmHeight, ILC_COLOR24 | ILC_MASK, 0, 0)) {
        // Magenta pixels become transparent through the mask.
        m_images.Add(hBitmap, RGB(255, 0, 255));
        m_wndTree.SetImageList(m_images.m_hImageList, TVSIL_NORMAL);
    }
    ::DeleteObject(hBitmap);
}

void CDriveTreeBar::OnSize(UINT nType, int cx, int cy)
{
    CDockingPane::OnSize(nType, cx, cy);
    if (m_wndTree.m_hWnd)
        m_wndTree.SetWindowPos(nullptr, 1, 1, std::max(0, cx - 2), std::max(0, cy - 2), SWP_NOACTIVATE | SWP_NOZORDER);
}

void CDriveTreeBar::OnContextMenu(CWnd* pWnd, CPoint point)
{
    // Only context menus asked for on the tree are handled here.
    if (!pWnd || pWnd->m_hWnd != m_wndTree.m_hWnd) return;
    // (-1, -1) is the keyboard's context key: the selection stays.
    if (point.x != -1 || point.y != -1) {
        CPoint client = point;
        m_wndTree.ScreenToClient(&client);
        UINT flags = 0;
        HTREEITEM hItem = m_wndTree.HitTest(client, &flags);
        // Only a hit on an item itself selects it; a click on blank space or an expand button
        // keeps the current selection.
        if (hItem && (flags & TVHT_ONITEM)) m_wndTree.SelectItem(hItem);
    }
    // No menu is shown here; the tree only gets the focus.
    m_wndTree.SetFocus();
}

void CDriveTreeBar::OnPaint()
{
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    if (m_wndTree.m_hWnd) {
        CRect rc;
        m_wndTree.GetWindowRect(&rc);
        ::MapWindowPoints(nullptr, m_hWnd, (LPPOINT)&rc, 2);
        // Grows the rectangle one pixel on each side, so the frame falls in the gap OnSize leaves.
        rc.InflateRect(1, 1);
        HBRUSH shadow = ::GetSysColorBrush(COLOR_BTNSHADOW);
        ::FrameRect(hdc, &rc, shadow);
    }
    ::EndPaint(m_hWnd, &ps);
}

void CDriveTreeBar::OnSetFocus(CWnd* pOldWnd)
{
    CDockingPane::OnSetFocus(pOldWnd);
    if (m_wndTree.m_hWnd) m_wndTree.SetFocus();
}
