/*
 * Finds and calls command handlers through message maps. OnCmdMsg turns the command code into a
 * message and code pair, FindMessageEntry walks the most-derived map and then each base map for
 * the first entry that matches, and DispatchCmdMsg calls the handler in the form its signature
 * names. With handler info supplied, OnCmdMsg stops after the lookup and only reports the target
 * and handler.
 */
#include "CCmdTarget.h"

#include "CCmdUI.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // The root map's table holds only the terminator, so a walk that reaches it finds nothing.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(const AFX_MSGMAP* pMap, UINT nMsg, UINT nCode, UINT nID)
{
    // The virtual GetMessageMap hands over the most-derived map, so a derived class's entry wins
    // over a base class entry for the same command.
    for (; pMap; pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = pMap->lpEntries; e->nSig != AfxSig_end; ++e) {
            // The ID range is inclusive at both ends, so an entry with nID equal to nLastID
            // matches exactly one command.
            if (e->nMessage == nMsg && e->nCode == nCode && nID >= e->nID && nID <= e->nLastID)
                return e;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::DispatchCmdMsg(CCmdTarget* pTarget, UINT, int, AFX_PMSG pfn, void* pExtra, UINT_PTR nSig)
{
    switch (nSig) {
    case AfxSig_vv:
        (pTarget->*pfn)();
        return TRUE;
    case AfxSig_cmdui:
        (pTarget->*reinterpret_cast<void (CCmdTarget::*)(CCmdUI*)>(pfn))(static_cast<CCmdUI*>(pExtra));
        return TRUE;
    case AfxSig_notify: {
        AFX_NOTIFY* pNotify = static_cast<AFX_NOTIFY*>(pExtra);
        (pTarget->*reinterpret_cast<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(pfn))(pNotify->pNMHDR,
                                                                                 pNotify->pResult);
        return TRUE;
    }
    default:
        // An unknown signature counts as unhandled, so OnCmdMsg returns FALSE and routing goes on.
        return FALSE;
    }
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    UINT nMsg = WM_COMMAND;
    UINT code = (UINT)nCode;
    // A plain command or control notification has a zero high word and stays WM_COMMAND;
    // MAKELONG(code, WM_NOTIFY) splits into WM_NOTIFY and the notify code.
    if (code != CN_UPDATE_COMMAND_UI && HIWORD(code) != 0) {
        nMsg = HIWORD(code);
        code = LOWORD(code);
    }
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(GetMessageMap(), nMsg, code, nID);
    if (!e) return FALSE;
    // Probe mode: report who would handle the command without calling it.
    if (pHandlerInfo) {
        pHandlerInfo->pTarget = this;
        pHandlerInfo->pmf = e->pfn;
        return TRUE;
    }
    return DispatchCmdMsg(this, nID, nCode, e->pfn, pExtra, e->nSig);
}
