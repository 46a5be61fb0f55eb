#pragma once

#include "AfxCore.h"
#include "CRuntimeClass.h"

class CThemedToolTipCtrl;

// How the program's tooltips look.
struct CTooltipParams {
    BOOL m_bBoldLabel = TRUE;
    BOOL m_bDrawDescription = TRUE;
    BOOL m_bVislManagerTheme = FALSE;  // take colours from the visual manager when shown
    int m_nMaxDescrWidth = 200;
};

// Makes the tooltip windows: of the class registered for their kind, else the plain themed one.
class CTooltipManager {
public:
    enum : UINT { TooltipRibbon = 0x1, TooltipAll = 0xFFFF };

    void SetTooltipParams(UINT nTypes, const CRuntimeClass* pRTC, const CTooltipParams* pParams);
    const CTooltipParams& GetParams() const { return m_params; }
    // A new tooltip object (not yet created as a window) for the kind.
    CThemedToolTipCtrl* CreateToolTip(UINT nType) const;

private:
    UINT m_nTypes = 0;
    const CRuntimeClass* m_pRTC = nullptr;
    CTooltipParams m_params;
};

extern CTooltipManager* g_pTooltipManager;
