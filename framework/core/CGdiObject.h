/*
 * Owns one GDI object per wrapper, such as a pen, brush, font, bitmap, region or palette. Each
 * Create call goes through Attach, which deletes whatever the wrapper held before and keeps the
 * old object if creation returns null. The destructor deletes the object, so objects cannot be
 * copied. Detach hands the handle out without deleting it. The conversion operators lend the raw
 * handle and keep ownership.
 */
#pragma once

#include "AfxCore.h"
#include "CRect.h"

// Owns a GDI object (pen, brush, font, bitmap, region, palette) and deletes it
// with itself. Not copyable; Attach/Detach hand a handle in and out.
class CGdiObject {
public:
    // Either null or the one object this wrapper deletes. Code that writes to it directly bypasses
    // the delete that Attach would do.
    HGDIOBJ m_hObject = nullptr;

    CGdiObject() = default;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    // Virtual so a derived wrapper deleted through a CGdiObject pointer still releases its handle.
    virtual ~CGdiObject() { DeleteObject(); }

    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    BOOL Attach(HGDIOBJ hObject);
    // After Detach the caller owns the handle and must delete it; the wrapper is left empty.
    HGDIOBJ Detach();
    // Returns FALSE when nothing is held. Otherwise it returns the GDI result, and the handle is
    // cleared even if GDI refused.
    BOOL DeleteObject();
    int GetObject(int nCount, LPVOID lpObject) const { return ::GetObjectW(m_hObject, nCount, lpObject); }
    // Stock objects can be held here because GDI ignores their deletion.
    BOOL CreateStockObject(int nIndex);
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    // A failed creation is not reported here; check GetSafeHandle for null.
    CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }
    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor) { return Attach(::CreatePen(nPenStyle, nWidth, crColor)); }
    operator HPEN() const { return (HPEN)m_hObject; }
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
    BOOL CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }
    BOOL CreateHatchBrush(int nIndex, COLORREF crColor) { return Attach(::CreateHatchBrush(nIndex, crColor)); }
    BOOL CreatePatternBrush(HBITMAP hBitmap) { return Attach(::CreatePatternBrush(hBitmap)); }
    // System colour brushes are shared. Holding one is allowed only because GDI ignores
    // DeleteObject on them.
    BOOL CreateSysColorBrush(int nIndex) { return Attach(::GetSysColorBrush(nIndex)) ; }
    operator HBRUSH() const { return (HBRUSH)m_hObject; }
};

class CFont : public CGdiObject {
public:
    BOOL CreateFontIndirect(const LOGFONTW* lpLogFont) { return Attach(::CreateFontIndirectW(lpLogFont)); }
    BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                    BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                    BYTE nQuality, BYTE nPitchAndFamily, LPCWSTR lpszFacename)
    {
        return Attach(::CreateFontW(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline,
                                    cStrikeOut, nCharSet, nOutPrecision, nClipPrecision, nQuality,
                                    nPitchAndFamily, lpszFacename));
    }
    // nPointSize in tenths of a point, for the screen.
    BOOL CreatePointFont(int nPointSize, LPCWSTR lpszFaceName);
    // Fills the LOGFONTW and returns the bytes written, or 0 when the wrapper holds no font.
    int GetLogFont(LOGFONTW* pLogFont) const { return GetObject(sizeof(LOGFONTW), pLogFont); }
    operator HFONT() const { return (HFONT)m_hObject; }
};

class CBitmap : public CGdiObject {
public:
    BOOL LoadBitmap(UINT nIDResource);
    BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits)
    {
        return Attach(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
    }
    BOOL CreateCompatibleBitmap(HDC hdc, int nWidth, int nHeight)
    {
        return Attach(::CreateCompatibleBitmap(hdc, nWidth, nHeight));
    }
    // Returns the bytes written into the BITMAP, or 0 on failure.
    int GetBitmap(BITMAP* pBitMap) const { return GetObject(sizeof(BITMAP), pBitMap); }
    CSize GetBitmapDimension() const;
    operator HBITMAP() const { return (HBITMAP)m_hObject; }
};

class CRgn : public CGdiObject {
public:
    BOOL CreateRectRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateRectRgn(x1, y1, x2, y2)); }
    BOOL CreateRectRgnIndirect(LPCRECT r) { return Attach(::CreateRectRgnIndirect(r)); }
    BOOL CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h)
    {
        return Attach(::CreateRoundRectRgn(x1, y1, x2, y2, w, h));
    }
    BOOL CreateEllipticRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateEllipticRgn(x1, y1, x2, y2)); }
    BOOL CreatePolygonRgn(const POINT* pts, int n, int mode) { return Attach(::CreatePolygonRgn(pts, n, mode)); }
    // The result goes into this region, which must already hold one. b may be null, for example
    // with RGN_COPY, but a must not be. The return is the region type, or ERROR.
    int CombineRgn(const CRgn* a, const CRgn* b, int mode)
    {
        return ::CombineRgn((HRGN)m_hObject, (HRGN)a->m_hObject, b ? (HRGN)b->m_hObject : nullptr, mode);
    }
    BOOL PtInRegion(int x, int y) const { return ::PtInRegion((HRGN)m_hObject, x, y); }
    int GetRgnBox(LPRECT r) const { return ::GetRgnBox((HRGN)m_hObject, r); }
    operator HRGN() const { return (HRGN)m_hObject; }
};

class CPalette : public CGdiObject {
public:
    BOOL CreatePalette(const LOGPALETTE* lpLogPalette) { return Attach(::CreatePalette(lpLogPalette)); }
    // Copies at most nCount entries from nStart and returns how many were copied.
    UINT GetPaletteEntries(UINT nStart, UINT nCount, PALETTEENTRY* entries) const
    {
        return ::GetPaletteEntries((HPALETTE)m_hObject, nStart, nCount, entries);
    }
    int GetEntryCount() const;
    // Returns the index of the entry that best matches crColor.
    UINT GetNearestPaletteIndex(COLORREF crColor) const { return ::GetNearestPaletteIndex((HPALETTE)m_hObject, crColor); }
    operator HPALETTE() const { return (HPALETTE)m_hObject; }
};
