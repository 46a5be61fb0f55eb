#pragma once

#include <memory>
#include <vector>

#include "CRibbonButton.h"

// A named group of buttons on a ribbon category; separators sit between them.
class CRibbonPanel {
public:
    CRibbonPanel(LPCWSTR lpszName, int nIconIndex) : m_strName(lpszName), m_nIconIndex(nIconIndex) {}

    void Add(CRibbonButton* pButton) { m_items.push_back({std::unique_ptr<CRibbonButton>(pButton), false}); }
    void AddSeparator() { m_items.push_back({nullptr, true}); }
    const CString& GetName() const { return m_strName; }
    int GetIconIndex() const { return m_nIconIndex; }
    int GetCount() const { return (int)m_items.size(); }
    // The button at an index, or nullptr for a separator.
    CRibbonButton* GetButton(int i) const { return m_items[(size_t)i].button.get(); }
    BOOL IsSeparator(int i) const { return m_items[(size_t)i].separator; }
    const CRect& GetRect() const { return m_rect; }
    void SetRect(const CRect& rc) { m_rect = rc; }

private:
    struct Item {
        std::unique_ptr<CRibbonButton> button;
        bool separator;
    };
    CString m_strName;
    int m_nIconIndex;
    std::vector<Item> m_items;
    CRect m_rect;
};
