#pragma once

#include "CRibbonButton.h"

// The round application button at the ribbon's corner; its menu offers the
// commands that have no button of their own.
class CRibbonMainButton : public CRibbonButton {
public:
    CRibbonMainButton() : CRibbonButton(0, L"") {}
    CRibbonMainButton(const CRibbonMainButton&) = delete;
    CRibbonMainButton& operator=(const CRibbonMainButton&) = delete;
    ~CRibbonMainButton() override;
    // The 26 x 26 picture from a bitmap resource (magenta is transparent).
    BOOL SetImage(UINT nBitmapID);
    void SetID(UINT nID) { m_nID = nID; }
    // A menu resource whose first popup is the button's menu (none: no menu).
    void SetMenu(UINT nMenuID) { m_nMenuID = nMenuID; }
    UINT GetMenu() const { return m_nMenuID; }
    HBITMAP GetImage() const { return m_hImage; }

private:
    HBITMAP m_hImage = nullptr;
    UINT m_nMenuID = 0;
};
