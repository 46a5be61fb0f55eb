/*
 * Turns an MDI frame's document frames into tabs. OnCreateClient adds a tab control beside the MDI
 * area, and RecalcLayout puts it above that area and makes every tab frame fill it. UpdateMDITabs
 * is the one place that brings m_tabOrder and the strip's items in line with the visible MDI
 * children; it runs on the WM_IDLEUPDATECMDUI that child frames post. Picking a tab activates its
 * frame. LoadFrame lets the workspace prepare and then reopens the saved tab names, while OnClose
 * saves the placement and the named tabs before the base close.
 */
#include "CTabbedMDIFrameWnd.h"

#include <algorithm>

#include "AfxResource.h"
#include "CTabbedMDIChildWnd.h"
#include "CVisualManager.h"
#include "CWinApp.h"
#include "CWorkspace.h"

IMPLEMENT_DYNAMIC(CTabbedMDIFrameWnd, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(CTabbedMDIFrameWnd, CMDIFrameWnd)
    ON_WM_CLOSE()
    ON_NOTIFY(TCN_SELCHANGE, CTabbedMDIFrameWnd::kTabStripID, OnTabChanged)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

namespace {
// Pixels; RecalcLayout never lets the strip be taller than the client area.
const int kTabStripHeight = 25;
}

BOOL CTabbedMDIFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    // The application registers what the toolkit needs before the bars are built.
    if (CWorkspace* pWorkspace = GetWorkspace()) pWorkspace->PreLoadState();
    if (!CMDIFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext)) return FALSE;
    // Runs after the base load because it needs the MDI area that OnCreateClient creates; without
    // that area it does nothing.
    RestoreTabs();
    return TRUE;
}

BOOL CTabbedMDIFrameWnd::HasTabNamed(const CString& strName) const
{
    // Windows without a CTabbedMDIChildWnd object fail the dynamic_cast and are skipped.
    for (HWND h = ::GetWindow(m_hWndMDIClient, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        auto* pChild = dynamic_cast<CTabbedMDIChildWnd*>(FromHandlePermanent(h));
        CString name;
        if (pChild && pChild->GetTabName(name) && name == strName) return TRUE;
    }
    return FALSE;
}

void CTabbedMDIFrameWnd::RestoreTabs()
{
    CWorkspace* pWorkspace = GetWorkspace();
    if (!pWorkspace || !m_hWndMDIClient) return;
    std::vector<CString> names = pWorkspace->GetSavedTabNames();
    if (names.empty()) return;
    // The documents' frames are made inside the application's main window,
    // which this frame is about to become.
    CWinApp* pApp = AfxGetApp();
    // Only fills an empty main-window slot; a main window already set is kept.
    if (pApp && !pApp->m_pMainWnd) pApp->m_pMainWnd = this;
    for (const CString& name : names)
        if (!HasTabNamed(name)) ReopenTabDocument(name);
    // One rebuild after all the reopens; the new frames join m_tabOrder in the order they were
    // created.
    UpdateMDITabs();
}

BOOL CTabbedMDIFrameWnd::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext)
{
    if (!CMDIFrameWnd::OnCreateClient(lpcs, pContext)) return FALSE;
    // The strip is a child of the frame, not of the MDI area, so it never appears among the MDI
    // children that UpdateMDITabs lists. It has zero size until RecalcLayout places it, and
    // kTabStripID routes its TCN_SELCHANGE to OnTabChanged.
    m_hWndTabs = ::CreateWindowExW(0, WC_TABCONTROLW, nullptr,
                                   WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TCS_FOCUSNEVER | TCS_SINGLELINE, 0, 0, 0,
                                   0, m_hWnd, (HMENU)(UINT_PTR)kTabStripID, AfxGetInstanceHandle(), nullptr);
    // Without a strip, client creation and therefore the frame's creation fails.
    if (!m_hWndTabs) return FALSE;
    ::SendMessageW(m_hWndTabs, WM_SETFONT, (WPARAM)CVisualManager::GetInstance()->GetFont(), FALSE);
    // The MDI area's own background colour is the look's workspace colour.
    // One brush for the program's life: the class is shared by every MDI area.
    static HBRUSH s_hWorkspaceBrush = ::CreateSolidBrush(CVisualManager::GetInstance()->m_clrWorkspace);
    ::SetClassLongPtrW(m_hWndMDIClient, GCLP_HBRBACKGROUND, (LONG_PTR)s_hWorkspaceBrush);
    return TRUE;
}

void CTabbedMDIFrameWnd::RecalcLayout(BOOL bNotify)
{
    // The base layout runs first; the strip and the MDI area then share the m_rectClient it
    // leaves.
    CMDIFrameWnd::RecalcLayout(bNotify);
    if (!m_hWndTabs || !m_hWndMDIClient) return;
    CRect rc = m_rectClient;
    // Without documents there is no strip.
    int tabs = m_tabOrder.empty() ? 0 : std::min<int>(kTabStripHeight, rc.Height());
    ::SetWindowPos(m_hWndTabs, nullptr, rc.left, rc.top, rc.Width(), tabs,
                   SWP_NOZORDER | SWP_NOACTIVATE | (tabs ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    // Example: a client area 600 high with tabs gives a 25-pixel strip and an MDI area of 575
    // starting 25 lower; a client area only 10 high gives a 10-pixel strip and an MDI area of
    // height 0.
    rc.top += tabs;
    ::SetWindowPos(m_hWndMDIClient, nullptr, rc.left, rc.top, rc.Width(), rc.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    // Every document frame fills the MDI area.
    RECT area;
    ::GetClientRect(m_hWndMDIClient, &area);
    // m_tabOrder changes only in UpdateMDITabs, so it can still hold a destroyed frame; IsWindow
    // skips such a handle.
    for (HWND h : m_tabOrder)
        if (::IsWindow(h)) ::SetWindowPos(h, nullptr, 0, 0, area.right, area.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CTabbedMDIFrameWnd::UpdateMDITabs()
{
    if (!m_hWndTabs || !m_hWndMDIClient) return;
    // Visible MDI children that have a permanent CWnd, newest first.
    std::vector<HWND> now;
    for (HWND h = ::GetWindow(m_hWndMDIClient, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
        if (FromHandlePermanent(h) && ::IsWindowVisible(h)) now.push_back(h);
    // Frames still present keep their earlier position, and closed frames drop out.
    std::vector<HWND> order;
    for (HWND h : m_tabOrder)
        if (std::find(now.begin(), now.end(), h) != now.end()) order.push_back(h);
    bool added = false;
    // New frames come last; GetWindow lists the newest first.
    for (auto it = now.rbegin(); it != now.rend(); ++it)
        if (std::find(order.begin(), order.end(), *it) == order.end()) {
            order.push_back(*it);
            added = true;
        }
    bool changed = order != m_tabOrder;
    m_tabOrder.swap(order);
    // Any change in the set or order rebuilds the items with empty text; the loop below then sets
    // each title because it differs from the empty text.
    if (changed) {
        ::SendMessageW(m_hWndTabs, TCM_DELETEALLITEMS, 0, 0);
        for (size_t i = 0; i < m_tabOrder.size(); ++i) {
            TCITEMW item = {};
            item.mask = TCIF_TEXT;
            item.pszText = const_cast<LPWSTR>(L"");
            ::SendMessageW(m_hWndTabs, TCM_INSERTITEMW, i, (LPARAM)&item);
        }
    }
    HWND hActive = (HWND)::SendMessageW(m_hWndMDIClient, WM_MDIGETACTIVE, 0, 0);
    for (size_t i = 0; i < m_tabOrder.size(); ++i) {
        // Titles are cut to 255 characters. An item is written only when its text differs, so an
        // idle rebuild with nothing new sends no TCM_SETITEMW.
        wchar_t title[256] = L"";
        ::GetWindowTextW(m_tabOrder[i], title, 256);
        wchar_t shown[256] = L"";
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = shown;
        item.cchTextMax = 256;
        ::SendMessageW(m_hWndTabs, TCM_GETITEMW, i, (LPARAM)&item);
        if (wcscmp(shown, title) != 0) {
            item.pszText = title;
            ::SendMessageW(m_hWndTabs, TCM_SETITEMW, i, (LPARAM)&item);
        }
        // The selection only follows the active frame; with no active frame it is left as it is.
        if (m_tabOrder[i] == hActive && ::SendMessageW(m_hWndTabs, TCM_GETCURSEL, 0, 0) != (LRESULT)i)
            ::SendMessageW(m_hWndTabs, TCM_SETCURSEL, i, 0);
    }
    // A change in the tabs may show or hide the strip (count to or from zero) and new frames must
    // be sized to the area.
    if (changed || added) RecalcLayout();
}

void CTabbedMDIFrameWnd::OnTabChanged(NMHDR*, LRESULT* pResult)
{
    // TCM_GETCURSEL answers -1 with no selection; the range check also covers a strip out of step
    // with m_tabOrder.
    int i = (int)::SendMessageW(m_hWndTabs, TCM_GETCURSEL, 0, 0);
    if (i >= 0 && i < (int)m_tabOrder.size())
        ::SendMessageW(m_hWndMDIClient, WM_MDIACTIVATE, (WPARAM)m_tabOrder[(size_t)i], 0);
    *pResult = 0;
}

LRESULT CTabbedMDIFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM)
{
    UpdateMDITabs();
    return 0;
}

void CTabbedMDIFrameWnd::OnClose()
{
    if (CWorkspace* pWorkspace = GetWorkspace()) {
        // The placement is saved while the window still exists, before the base close destroys it.
        pWorkspace->SaveWindowPlacement(this);
        // A tab without a name (a document that has no path) cannot be reopened.
        UpdateMDITabs();
        // The names keep the tab order, which is the order RestoreTabs reopens them in.
        std::vector<CString> names;
        for (HWND h : m_tabOrder) {
            auto* pChild = dynamic_cast<CTabbedMDIChildWnd*>(FromHandlePermanent(h));
            CString name;
            if (pChild && pChild->GetTabName(name) && !name.IsEmpty()) names.push_back(name);
        }
        // An empty list is still written, with a count of 0, so tabs saved at an earlier close are
        // not reopened.
        pWorkspace->SaveTabNames(names);
    }
    CMDIFrameWnd::OnClose();
}

// The base frame reopens nothing, so RestoreTabs leaves only the frames already open; a derived
// frame supplies the reopening.
CTabbedMDIChildWnd* CTabbedMDIFrameWnd::ReopenTabDocument(LPCWSTR) { return nullptr; }
