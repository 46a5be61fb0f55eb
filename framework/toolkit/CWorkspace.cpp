#include "CWorkspace.h"

#include "CContextMenuManager.h"
#include "CFrameWnd.h"
#include "CKeyboardManager.h"
#include "CTooltipManager.h"
#include "CWinApp.h"

namespace {

CWorkspace* g_pWorkspace = nullptr;
const wchar_t kPlacementEntry[] = L"MainWindowPlacement";

// What is kept of the main window: its normal rectangle and how it was shown.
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
    // The rectangle is kept in screen coordinates; placements are in work-area coordinates.
    RECT work;
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof(wp);
    wp.flags = (UINT)saved.nFlags & WPF_RESTORETOMAXIMIZED;
    wp.showCmd = saved.nShowCmd == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    wp.rcNormalPosition = saved.rcNormal;
    ::OffsetRect(&wp.rcNormalPosition, -work.left, -work.top);
    return pFrame->SetWindowPlacement(&wp);
}
