/*
 * Turns a command's entry in a frame's accelerator table into readable shortcut text, with the
 * modifier prefixes first and then the key's name.
 */
#include "CKeyboardManager.h"

#include <vector>

#include "CFrameWnd.h"

// Global pointer to the keyboard manager; this file declares it but never sets it.
CKeyboardManager* g_pKeyboardManager = nullptr;

BOOL CKeyboardManager::FindDefaultAccelerator(UINT uiCmd, CString& str, CFrameWnd* pWndFrame) const
{
    str.Empty();
    if (!pWndFrame || !pWndFrame->m_hAccelTable) return FALSE;
    // Calling with a null buffer returns the entry count, and a second call then copies the
    // entries into the vector.
    int n = ::CopyAcceleratorTableW(pWndFrame->m_hAccelTable, nullptr, 0);
    if (n <= 0) return FALSE;
    std::vector<ACCEL> table((size_t)n);
    ::CopyAcceleratorTableW(pWndFrame->m_hAccelTable, table.data(), n);
    // The first entry that carries the command wins, and any later entries for it are ignored.
    for (const ACCEL& a : table) {
        if (a.cmd != uiCmd) continue;
        if (a.fVirt & FCONTROL) str += L"Ctrl+";
        if (a.fVirt & FSHIFT) str += L"Shift+";
        if (a.fVirt & FALT) str += L"Alt+";
        if (a.fVirt & FVIRTKEY) {
            // A virtual key is named through its scan code, which gives text such as "Ctrl+Shift+"
            // followed by the keyboard's own name for the key. A key with no name is shown as '#'
            // followed by its code.
            UINT scan = ::MapVirtualKeyW(a.key, MAPVK_VK_TO_VSC);
            wchar_t name[64] = L"";
            if (::GetKeyNameTextW((LONG)(scan << 16), name, 64) > 0) str += name;
            else str.AppendFormat(L"#%u", (UINT)a.key);
        } else {
            // An entry without FVIRTKEY holds the character itself.
            str += (wchar_t)a.key;
        }
        return TRUE;
    }
    return FALSE;
}
