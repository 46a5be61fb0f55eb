#include "CWorkspace.h"

#include <algorithm>

#include "CContextMenuManager.h"
#include "CFrameWnd.h"
#include "CKeyboardManager.h"
#include "CTooltipManager.h"
#include "CWinApp.h"

namespace {

CWorkspace* g_pWorkspace = nullptr;
const wchar_t kPlacementEntry[] = L"MainWindowPlacement";
// <base>\MDITabs: "Count", then "Tab0", "Tab1", ... the tab names in order.
const wchar_t kTabsSection[] = L"MDITabs";
const int kMaxSavedTabs = 64;

// What is kept of the main window: its normal rectangle and how it was shown.
// The rectangle is the placement's own, in the coordinates GetWindowPlacement
// answers and SetWindowPlacement takes (on Windows relative to the work area,
// which already allows for a taskbar at the top or left), and goes back
// unchanged: a rectangle shifted on the way moves the window by that much at
// every start.
struct SavedPlacement {
    RECT rcNormal;
    INT32 nFlags;
    INT32 nShowCmd;
};

}  // namespace

CWorkspace* GetWorkspace() { return g_pWorkspace; }

CWorkspace::CWorkspace(BOOL bResourceSmartUpdate) : m_bResourceSmartUpdate(bResourceSmartUpdate)
{
    g_pWorkspace = this;
}

CWorkspace::~CWorkspace()
{
    delete g_pContextMenuManager;
    g_pContextMenuManager = nullptr;
    delete g_pKeyboardManager;
    g_pKeyboardManager = nullptr;
    delete g_pTooltipManager;
    g_pTooltipManager = nullptr;
    if (g_pWorkspace == this) g_pWorkspace = nullptr;
}

BOOL CWorkspace::InitContextMenuManager()
{
    if (!g_pContextMenuManager) g_pContextMenuManager = new CContextMenuManager;
    return TRUE;
}

BOOL CWorkspace::InitKeyboardManager()
{
    if (!g_pKeyboardManager) g_pKeyboardManager = new CKeyboardManager;
    return TRUE;
}

BOOL CWorkspace::InitTooltipManager()
{
    if (!g_pTooltipManager) g_pTooltipManager = new CTooltipManager;
    return TRUE;
}

BOOL CWorkspace::SaveWindowPlacement(CFrameWnd* pFrame)
{
    CWinApp* pApp = AfxGetApp();
    if (!pApp || !pFrame || !pFrame->m_hWnd) return FALSE;
    WINDOWPLACEMENT wp;
    if (!pFrame->GetWindowPlacement(&wp)) return FALSE;
    SavedPlacement saved = {wp.rcNormalPosition, (INT32)wp.flags, (INT32)wp.showCmd};
    if (saved.nShowCmd == SW_SHOWMINIMIZED) saved.nShowCmd = SW_SHOWNORMAL;
    return pApp->WriteProfileBinary(m_strRegistryBase, kPlacementEntry, &saved, sizeof(saved));
}

BOOL CWorkspace::ReloadWindowPlacement(CFrameWnd* pFrame, BOOL bEmbeddedOrAutomated)
{
    CWinApp* pApp = AfxGetApp();
    if (bEmbeddedOrAutomated || !pApp || !pFrame || !pFrame->m_hWnd) return FALSE;
    SavedPlacement saved;
    if (!pApp->GetProfileBinary(m_strRegistryBase, kPlacementEntry, &saved, sizeof(saved))) return FALSE;
    if (saved.rcNormal.right <= saved.rcNormal.left || saved.rcNormal.bottom <= saved.rcNormal.top) return FALSE;
    // First the saved normal rectangle, applied to the window in its normal
    // state; then the saved show state. A placement that names the maximised
    // state itself would also move a window that is already maximised (as the
    // frame is after its creation) to the placement's maximised position, and
    // with the border of a maximised window lying outside the screen, any
    // position on the screen pushes its far edges out of it.
    WINDOWPLACEMENT wp = {};
    if (!pFrame->GetWindowPlacement(&wp)) return FALSE;
    wp.flags = 0;
    wp.showCmd = SW_SHOWNORMAL;
    wp.rcNormalPosition = saved.rcNormal;
    if (!pFrame->SetWindowPlacement(&wp)) return FALSE;
    if (saved.nShowCmd == SW_SHOWMAXIMIZED) pFrame->ShowWindow(SW_SHOWMAXIMIZED);
    return TRUE;
}

CString CWorkspace::TabsSection() const
{
    return m_strRegistryBase.IsEmpty() ? CString(kTabsSection) : m_strRegistryBase + L"\\" + kTabsSection;
}

BOOL CWorkspace::SaveTabNames(const std::vector<CString>& names)
{
    CWinApp* pApp = AfxGetApp();
    if (!pApp) return FALSE;
    CString section = TabsSection();
    int count = (int)std::min<size_t>(names.size(), kMaxSavedTabs);
    for (int i = 0; i < count; ++i) {
        CString entry;
        entry.Format(L"Tab%d", i);
        if (!pApp->WriteProfileString(section, entry, names[(size_t)i])) return FALSE;
    }
    return pApp->WriteProfileInt(section, L"Count", count);
}

std::vector<CString> CWorkspace::GetSavedTabNames() const
{
    std::vector<CString> names;
    CWinApp* pApp = AfxGetApp();
    if (!pApp) return names;
    CString section = TabsSection();
    int count = (int)pApp->GetProfileInt(section, L"Count", 0);
    // A count edited out of range reads as none or as the most we write.
    if (count < 0) count = 0;
    if (count > kMaxSavedTabs) count = kMaxSavedTabs;
    for (int i = 0; i < count; ++i) {
        CString entry;
        entry.Format(L"Tab%d", i);
        CString name = pApp->GetProfileString(section, entry);
        if (!name.IsEmpty()) names.push_back(name);
    }
    return names;
}
