/*
 * A RECT with size and corner accessors and thin wrappers over the Win32 rectangle functions,
 * usable wherever an LPRECT or LPCRECT is expected.
 */
#pragma once

#include <windows.h>

#include "CPoint.h"
#include "CSize.h"

// A RECT with the usual helpers; each forwards to the Win32 rectangle function.
class CRect : public RECT {
public:
    CRect() { left = top = right = bottom = 0; }
    CRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
    CRect(const RECT& rc) { left = rc.left; top = rc.top; right = rc.right; bottom = rc.bottom; }
    // Not normalized: (10,0,5,0) has width -5.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    // A rectangle with zero or negative width or height counts as empty.
    BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
    BOOL PtInRect(POINT pt) const { return ::PtInRect(this, pt); }
    void SetRect(int l, int t, int r, int b) { ::SetRect(this, l, t, r, b); }
    void SetRectEmpty() { ::SetRectEmpty(this); }
    void OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }
    void InflateRect(int dx, int dy) { ::InflateRect(this, dx, dy); }
    // Each side moves inward: (0,0,10,10) deflated by 2 becomes (2,2,8,8).
    void DeflateRect(int dx, int dy) { ::InflateRect(this, -dx, -dy); }
    bool operator==(const RECT& rc) const { return ::EqualRect(this, &rc) != FALSE; }
    // These conversions let a CRect be passed straight to Win32 calls.
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
};
