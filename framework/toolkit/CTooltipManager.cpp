/*
 * Keeps one registration made by SetTooltipParams: a mask of tooltip kinds, a runtime class and
 * the look parameters. CreateToolTip makes an object of the registered class when the requested
 * kind is in the mask, and otherwise a plain CThemedToolTipCtrl. Every object it returns gets the
 * parameters; the caller still creates its window.
 */
#include "CTooltipManager.h"

#include "CThemedToolTipCtrl.h"

CTooltipManager* g_pTooltipManager = nullptr;

void CTooltipManager::SetTooltipParams(UINT nTypes, const CRuntimeClass* pRTC, const CTooltipParams* pParams)
{
    m_nTypes = nTypes;
    m_pRTC = pRTC;
    // Passing no parameters resets them to the defaults.
    m_params = pParams ? *pParams : CTooltipParams();
}

CThemedToolTipCtrl* CTooltipManager::CreateToolTip(UINT nType) const
{
    // The kind must share a bit with the mask: a registration for TooltipRibbon answers a ribbon
    // request only.
    if (m_pRTC && (m_nTypes & nType) && m_pRTC->IsDerivedFrom(RUNTIME_CLASS(CThemedToolTipCtrl))) {
        CObject* p = m_pRTC->CreateObject();
        if (CThemedToolTipCtrl* pTip = dynamic_cast<CThemedToolTipCtrl*>(p)) {
            pTip->SetParams(m_params);
            return pTip;
        }
        // An object that is not a tooltip is discarded, and the plain tooltip is made instead.
        delete p;
    }
    CThemedToolTipCtrl* pTip = new CThemedToolTipCtrl;
    pTip->SetParams(m_params);
    return pTip;
}
