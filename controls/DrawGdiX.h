/*
 * A non-copyable base holds the drawing context; it does not own the context. Each derived holder
 * applies its value in its constructor and calls Restore from its destructor, so the change is
 * undone when the holder leaves scope.
 */
#pragma once

#include "CDC.h"
#include "CGdiObject.h"

// Scoped holders that set one attribute of a drawing context and put the first
// value they replaced back once, at Restore or at destruction.
class CDCHolder {
public:
    explicit CDCHolder(CDC* pDC) : m_pDC(pDC) {}
    // Copying is deleted so that two holders never restore the same saved value.
    CDCHolder(const CDCHolder&) = delete;
    CDCHolder& operator=(const CDCHolder&) = delete;

protected:
    // The context must outlive the holder; if it is null, every Set, Select and Restore does
    // nothing.
    CDC* m_pDC;
};

class CFontSelector : public CDCHolder {
public:
    // This form selects nothing until Select is called.
    explicit CFontSelector(CDC* pDC) : CDCHolder(pDC) {}
    CFontSelector(CDC* pDC, HFONT hFont) : CDCHolder(pDC) { Select(hFont); }
    ~CFontSelector() { Restore(); }
    BOOL Select(HFONT hFont);
    void Restore();

private:
    HGDIOBJ m_hOld = nullptr;
};

class CBkModeHolder : public CDCHolder {
public:
    CBkModeHolder(CDC* pDC, int nMode) : CDCHolder(pDC) { Set(nMode); }
    ~CBkModeHolder() { Restore(); }
    void Set(int nMode);
    void Restore();

private:
    // 0 is the "nothing saved" sentinel, matching SetBkMode's failure value.
    int m_nOld = 0;
};

class CTextColorHolder : public CDCHolder {
public:
    CTextColorHolder(CDC* pDC, COLORREF cr) : CDCHolder(pDC) { Set(cr); }
    ~CTextColorHolder() { Restore(); }
    void Set(COLORREF cr);
    void Restore();

private:
    COLORREF m_crOld = CLR_INVALID;
};

class CTextAlignHolder : public CDCHolder {
public:
    CTextAlignHolder(CDC* pDC, UINT nAlign) : CDCHolder(pDC) { Set(nAlign); }
    ~CTextAlignHolder() { Restore(); }
    void Set(UINT nAlign);
    void Restore();

private:
    // GDI_ERROR is both the "nothing saved" sentinel and an input that Set refuses.
    UINT m_nOld = GDI_ERROR;
};
