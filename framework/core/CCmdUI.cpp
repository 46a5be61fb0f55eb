/*
 * Pushes a command's state onto its menu item or control. DoUpdate asks the target's update
 * handler, and when that handler changes no enabled state it can enable the command by whether any
 * handler exists; UpdateMenuItemsCmdUI runs this for each item of a menu tree, sharing one CCmdUI
 * across the items.
 */
#include "CCmdUI.h"

#include "CCmdTarget.h"
#include "CWnd.h"

void CCmdUI::Enable(BOOL bOn)
{
    // Menu items are addressed by position, so m_nIndex must match the item in m_hMenu.
    if (m_hMenu) {
        ::EnableMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    } else if (m_pOther && m_pOther->GetSafeHwnd()) {
        m_pOther->EnableWindow(bOn);
    }
    // Set even when nothing is shown, so DoUpdate knows the handler made a choice and does not
    // override it.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck)
{
    if (m_hMenu) {
        ::CheckMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
    } else if (m_pOther && m_pOther->GetSafeHwnd()) {
        m_pOther->SendMessage(BM_SETCHECK, nCheck);
    }
}

void CCmdUI::SetRadio(BOOL bOn) { SetCheck(bOn ? 1 : 0); }

void CCmdUI::SetText(LPCTSTR lpszText)
{
    if (m_hMenu) {
        ::ModifyMenuW(m_hMenu, m_nIndex, MF_BYPOSITION | MF_STRING, m_nID, lpszText);
    } else if (m_pOther && m_pOther->GetSafeHwnd()) {
        m_pOther->SetWindowText(lpszText);
    }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    m_bEnableChanged = FALSE;
    BOOL bHandled = pTarget->OnCmdMsg(m_nID, (int)CN_UPDATE_COMMAND_UI, this, nullptr);
    if (bDisableIfNoHndler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info = {nullptr, nullptr};
        // The second call only probes for a CN_COMMAND handler; finding one enables the command,
        // finding none disables it.
        Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return bHandled;
}

void UpdateMenuItemsCmdUI(HMENU hMenu, CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    CCmdUI state;
    state.m_hMenu = hMenu;
    state.m_nIndexMax = (UINT)::GetMenuItemCount(hMenu);
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        state.m_nID = ::GetMenuItemID(hMenu, (int)state.m_nIndex);
        // An ID of 0 is a separator, which has nothing to update.
        if (state.m_nID == 0) continue;
        // An ID of -1 marks a popup item; its sub-menu is updated recursively instead.
        if (state.m_nID == (UINT)-1) {
            if (HMENU hSub = ::GetSubMenu(hMenu, (int)state.m_nIndex))
                UpdateMenuItemsCmdUI(hSub, pTarget, bDisableIfNoHndler);
            continue;
        }
        state.DoUpdate(pTarget, bDisableIfNoHndler);
    }
}
