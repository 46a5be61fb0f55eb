/*
 * Wraps the ownership rules shared by every GDI wrapper: a null handle is refused, the old object
 * is deleted before a new one is taken, and deletion always clears the handle. The font, bitmap
 * and palette helpers query GDI and return 0 or an empty size when there is no object.
 */
#include "CGdiObject.h"

#include "AfxResource.h"

// Returns FALSE for a null handle and then leaves the current object as it was. A failed Create
// call therefore keeps the previous object.
BOOL CGdiObject::Attach(HGDIOBJ hObject)
{
    if (!hObject) return FALSE;
    DeleteObject();
    m_hObject = hObject;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject) return FALSE;
    // Stock objects and system colour brushes ignore DeleteObject.
    const BOOL ok = ::DeleteObject(m_hObject);
    m_hObject = nullptr;
    return ok;
}

BOOL CGdiObject::CreateStockObject(int nIndex)
{
    DeleteObject();
    m_hObject = ::GetStockObject(nIndex);
    return m_hObject != nullptr;
}

BOOL CFont::CreatePointFont(int nPointSize, LPCWSTR lpszFaceName)
{
    LOGFONTW lf = {};
    HDC hdc = ::GetDC(nullptr);
    // nPointSize is in tenths of a point. For example, 120 at 96 dpi gives 120*96/720 = 16, so
    // lfHeight is -16. The negative sign asks GDI for a character height rather than a cell
    // height.
    lf.lfHeight = -MulDiv(nPointSize, ::GetDeviceCaps(hdc, LOGPIXELSY), 720);
    ::ReleaseDC(nullptr, hdc);
    lf.lfCharSet = DEFAULT_CHARSET;
    if (lpszFaceName) lstrcpynW(lf.lfFaceName, lpszFaceName, LF_FACESIZE);
    return CreateFontIndirect(&lf);
}

BOOL CBitmap::LoadBitmap(UINT nIDResource)
{
    return Attach(::LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nIDResource)));
}

CSize CBitmap::GetBitmapDimension() const
{
    BITMAP bm = {};
    if (!m_hObject || !GetBitmap(&bm)) return CSize(0, 0);
    return CSize(bm.bmWidth, bm.bmHeight);
}

// For a palette, GetObject with a WORD-sized buffer writes the entry count. The result is 0 when
// there is no palette or the call fails.
int CPalette::GetEntryCount() const
{
    WORD n = 0;
    return ::GetObjectW(m_hObject, sizeof(n), &n) ? n : 0;
}
