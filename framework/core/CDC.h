/*
 * Wraps GDI device contexts. CDC holds one HDC and a flag for whether it owns it; its methods pass
 * m_hDC to the GDI call of the same name and return that call's result, turning output structures
 * into CPoint or CSize. CPaintDC, CClientDC and CWindowDC each take a window's context in their
 * constructor and give it back in their destructor, so they are meant to live on the stack for one
 * drawing pass.
 */
#pragma once

#include "CGdiObject.h"
#include "CString.h"

class CWnd;

// A device context. The object owns its HDC only when it made it (CreateCompatibleDC,
// CreateDC, or the paint/client/window contexts below); Attach/Detach lend one in.
// Methods forward to the GDI call of the same name.
class CDC {
public:
    // Null when no context is held; the GDI calls then get a null handle and fail.
    HDC m_hDC = nullptr;

    CDC() = default;
    // Copying is removed so that no two wrappers hold the same owned handle and both free it.
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC();

    // A temporary wrapper for a context made elsewhere (freed at idle time).
    static CDC* FromHandle(HDC hDC);
    // Detaches and destroys every wrapper FromHandle made on the calling thread; pointers it
    // returned are invalid afterwards.
    static void DeleteTempMap();

    HDC GetSafeHdc() const { return m_hDC; }
    // Lets a CDC go straight to any call that wants an HDC.
    operator HDC() const { return m_hDC; }
    BOOL Attach(HDC hDC);
    HDC Detach();
    // A null pDC gives a memory context compatible with the screen.
    BOOL CreateCompatibleDC(CDC* pDC) { return Own(::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr)); }
    BOOL CreateCompatibleDC(HDC hDC) { return Own(::CreateCompatibleDC(hDC)); }
    BOOL DeleteDC();

    int SaveDC() { return ::SaveDC(m_hDC); }
    BOOL RestoreDC(int nSavedDC) { return ::RestoreDC(m_hDC, nSavedDC); }
    int GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hDC, nIndex); }

    // Selection: the previous object's handle (MFC hands back a temporary object; callers
    // here keep the handle and select it back).
    HGDIOBJ SelectObject(HGDIOBJ hObject) { return ::SelectObject(m_hDC, hObject); }
    // pObject must not be null; its handle is used directly.
    HGDIOBJ SelectObject(const CGdiObject* pObject) { return ::SelectObject(m_hDC, pObject->m_hObject); }
    HGDIOBJ SelectStockObject(int nIndex) { return ::SelectObject(m_hDC, ::GetStockObject(nIndex)); }
    // A null region removes the clipping region.
    int SelectClipRgn(CRgn* pRgn) { return ::SelectClipRgn(m_hDC, pRgn ? (HRGN)pRgn->m_hObject : nullptr); }
    int IntersectClipRect(int l, int t, int r, int b) { return ::IntersectClipRect(m_hDC, l, t, r, b); }
    // Uses the four edges as given, so the rectangle is expected in logical coordinates of this
    // context.
    int IntersectClipRect(LPCRECT r) { return IntersectClipRect(r->left, r->top, r->right, r->bottom); }
    int ExcludeClipRect(LPCRECT r) { return ::ExcludeClipRect(m_hDC, r->left, r->top, r->right, r->bottom); }
    int GetClipBox(LPRECT r) const { return ::GetClipBox(m_hDC, r); }
    HPALETTE SelectPalette(HPALETTE hPalette, BOOL bForceBackground)
    {
        return ::SelectPalette(m_hDC, hPalette, bForceBackground);
    }
    UINT RealizePalette() { return ::RealizePalette(m_hDC); }

    COLORREF SetTextColor(COLORREF cr) { return ::SetTextColor(m_hDC, cr); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    COLORREF SetBkColor(COLORREF cr) { return ::SetBkColor(m_hDC, cr); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    int SetBkMode(int nMode) { return ::SetBkMode(m_hDC, nMode); }
    UINT SetTextAlign(UINT nFlags) { return ::SetTextAlign(m_hDC, nFlags); }
    int SetROP2(int nDrawMode) { return ::SetROP2(m_hDC, nDrawMode); }
    int SetMapMode(int nMapMode) { return ::SetMapMode(m_hDC, nMapMode); }
    CPoint SetViewportOrg(int x, int y);
    CPoint SetWindowOrg(int x, int y);
    CPoint OffsetViewportOrg(int dx, int dy);
    // Converts n points in place.
    void LPtoDP(LPPOINT pts, int n = 1) const { ::LPtoDP(m_hDC, pts, n); }
    void DPtoLP(LPPOINT pts, int n = 1) const { ::DPtoLP(m_hDC, pts, n); }

    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT pt) { return MoveTo(pt.x, pt.y); }
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL LineTo(POINT pt) { return LineTo(pt.x, pt.y); }
    CPoint GetCurrentPosition() const;
    BOOL Polyline(const POINT* pts, int n) { return ::Polyline(m_hDC, pts, n); }
    BOOL Polygon(const POINT* pts, int n) { return ::Polygon(m_hDC, pts, n); }
    BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
    BOOL Rectangle(LPCRECT r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
    BOOL RoundRect(LPCRECT r, POINT pt) { return ::RoundRect(m_hDC, r->left, r->top, r->right, r->bottom, pt.x, pt.y); }
    BOOL Ellipse(LPCRECT r) { return ::Ellipse(m_hDC, r->left, r->top, r->right, r->bottom); }
    COLORREF SetPixel(int x, int y, COLORREF cr) { return ::SetPixel(m_hDC, x, y, cr); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }

    // The brush object must exist; only its handle is passed on.
    void FillRect(LPCRECT r, CBrush* pBrush) { ::FillRect(m_hDC, r, (HBRUSH)pBrush->m_hObject); }
    void FillRect(LPCRECT r, HBRUSH hBrush) { ::FillRect(m_hDC, r, hBrush); }
    void FrameRect(LPCRECT r, CBrush* pBrush) { ::FrameRect(m_hDC, r, (HBRUSH)pBrush->m_hObject); }
    void InvertRect(LPCRECT r) { ::InvertRect(m_hDC, r); }
    void FillSolidRect(LPCRECT r, COLORREF cr);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF cr);
    void Draw3dRect(LPCRECT r, COLORREF crTopLeft, COLORREF crBottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF crTopLeft, COLORREF crBottomRight);
    BOOL DrawEdge(LPRECT r, UINT nEdge, UINT nFlags) { return ::DrawEdge(m_hDC, r, nEdge, nFlags); }
    void DrawFocusRect(LPCRECT r) { ::DrawFocusRect(m_hDC, r); }
    BOOL FillRgn(CRgn* pRgn, CBrush* pBrush) { return ::FillRgn(m_hDC, (HRGN)pRgn->m_hObject, (HBRUSH)pBrush->m_hObject); }
    BOOL FrameRgn(CRgn* pRgn, CBrush* pBrush, int w, int h)
    {
        return ::FrameRgn(m_hDC, (HRGN)pRgn->m_hObject, (HBRUSH)pBrush->m_hObject, w, h);
    }
    BOOL DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }
    BOOL GradientFill(TRIVERTEX* v, ULONG nv, void* mesh, ULONG nm, ULONG mode)
    {
        return ::GradientFill(m_hDC, v, nv, mesh, nm, mode);
    }

    // A null source passes no source context, which only raster operations that ignore the source
    // accept.
    BOOL BitBlt(int x, int y, int w, int h, CDC* pSrc, int xSrc, int ySrc, DWORD rop)
    {
        return ::BitBlt(m_hDC, x, y, w, h, pSrc ? pSrc->m_hDC : nullptr, xSrc, ySrc, rop);
    }
    BOOL StretchBlt(int x, int y, int w, int h, CDC* pSrc, int xSrc, int ySrc, int wSrc, int hSrc, DWORD rop)
    {
        return ::StretchBlt(m_hDC, x, y, w, h, pSrc ? pSrc->m_hDC : nullptr, xSrc, ySrc, wSrc, hSrc, rop);
    }
    BOOL PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }

    int DrawText(LPCWSTR text, int n, LPRECT r, UINT nFormat) { return ::DrawTextW(m_hDC, text, n, r, nFormat); }
    int DrawText(const CString& text, LPRECT r, UINT nFormat)
    {
        // Passing the length explicitly draws the whole string without relying on a terminator.
        return DrawText((LPCWSTR)text, text.GetLength(), r, nFormat);
    }
    BOOL TextOut(int x, int y, LPCWSTR text, int n) { return ::TextOutW(m_hDC, x, y, text, n); }
    BOOL TextOut(int x, int y, const CString& text) { return TextOut(x, y, (LPCWSTR)text, text.GetLength()); }
    BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT r, LPCWSTR text, UINT n, const INT* dx = nullptr)
    {
        return ::ExtTextOutW(m_hDC, x, y, nOptions, r, text, n, dx);
    }
    CSize GetTextExtent(LPCWSTR text, int n) const;
    CSize GetTextExtent(const CString& text) const { return GetTextExtent((LPCWSTR)text, text.GetLength()); }
    // Reports metrics for the font currently selected into the context.
    BOOL GetTextMetrics(TEXTMETRICW* tm) const { return ::GetTextMetricsW(m_hDC, tm); }

protected:
    // True only after Own; decides whether DeleteDC and the destructor call ::DeleteDC.
    bool m_bOwned = false;
    // Takes ownership of a freshly made context, releasing any held before; a null handle is
    // refused and leaves the old one in place.
    BOOL Own(HDC hDC);
};

// BeginPaint/EndPaint for a window's WM_PAINT.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;
    // Filled by BeginPaint; rcPaint holds the area that needs repainting.
    PAINTSTRUCT m_ps = {};

private:
    // The window passed to BeginPaint, needed again for EndPaint.
    HWND m_hWnd;
};

// GetDC/ReleaseDC for a window's client area.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;

private:
    // The window whose context was taken, needed again for ReleaseDC.
    HWND m_hWnd;
};

// GetWindowDC/ReleaseDC for a whole window, frame included.
class CWindowDC : public CDC {
public:
    explicit CWindowDC(CWnd* pWnd);
    ~CWindowDC() override;

private:
    HWND m_hWnd;
};
