#pragma once

#include <vector>

#include "CString.h"

class CFrameWnd;

// The toolkit's side of the application: where its state lives in the registry
// (HKCU\Software\<key>\<application>\<base>), its managers, and the main
// window's placement and document tabs, saved when the frame closes and
// restored at start-up.
class CWorkspace {
public:
    explicit CWorkspace(BOOL bResourceSmartUpdate = FALSE);
    virtual ~CWorkspace();

    void SetRegistryBase(LPCWSTR lpszBase) { m_strRegistryBase = lpszBase ? lpszBase : L""; }
    const CString& GetRegistryBase() const { return m_strRegistryBase; }

    BOOL InitContextMenuManager();
    BOOL InitKeyboardManager();
    BOOL InitTooltipManager();

    // Called while the main frame loads, before any saved state is applied.
    virtual void PreLoadState() {}

    // Whether the frame applies a saved placement while it is created.
    void EnableLoadWindowPlacement(BOOL bEnable) { m_bLoadWindowPlacement = bEnable; }
    BOOL IsLoadWindowPlacementEnabled() const { return m_bLoadWindowPlacement; }
    // Applies the saved placement to the frame. Declines (FALSE) for an embedded
    // or automated run, or when nothing was saved.
    BOOL ReloadWindowPlacement(CFrameWnd* pFrame, BOOL bEmbeddedOrAutomated = FALSE);
    BOOL SaveWindowPlacement(CFrameWnd* pFrame);

    // The names of the document tabs, in their order: kept when the frame
    // closes, reopened through the frame while it loads at the next start.
    BOOL SaveTabNames(const std::vector<CString>& names);
    std::vector<CString> GetSavedTabNames() const;

    BOOL m_bResourceSmartUpdate;

protected:
    CString m_strRegistryBase;
    BOOL m_bLoadWindowPlacement = TRUE;

private:
    CString TabsSection() const;
};

CWorkspace* GetWorkspace();
