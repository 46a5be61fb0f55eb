#pragma once

#include "CObject.h"
#include "MessageMap.h"

// An object that receives commands through its message map.
class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    // Looks the command up in this object's map chain and calls the handler.
    // nCode is CN_COMMAND, CN_UPDATE_COMMAND_UI, a control notification code, or
    // MAKELONG(notify code, WM_NOTIFY). With pHandlerInfo only reports whether a
    // handler exists, without calling it.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    static const AFX_MSGMAP_ENTRY* FindMessageEntry(const AFX_MSGMAP* pMap, UINT nMsg, UINT nCode, UINT nID);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
    static BOOL DispatchCmdMsg(CCmdTarget* pTarget, UINT nID, int nCode, AFX_PMSG pfn, void* pExtra,
                               UINT_PTR nSig);
};
