/*
 * Implements the device context wrapper and its paint, client and window forms. Each wrapper
 * tracks whether it owns its HDC, so DeleteDC frees only contexts it made, while handles borrowed
 * through Attach, FromHandle or the window forms are only detached. The window forms acquire their
 * context in the constructor and give it back in the destructor.
 */
#include "CDC.h"

#include <map>
#include <memory>

#include "CWnd.h"

namespace {
// Wrappers handed out by FromHandle on this thread; they never own their context.
thread_local std::map<HDC, std::unique_ptr<CDC>> t_temporary;
}  // namespace

CDC::~CDC() { DeleteDC(); }

CDC* CDC::FromHandle(HDC hDC)
{
    if (!hDC) return nullptr;
    // The same handle gives back the same wrapper on this thread until DeleteTempMap runs.
    auto& slot = t_temporary[hDC];
    if (!slot) {
        slot.reset(new CDC);
        slot->m_hDC = hDC;
    }
    return slot.get();
}

void CDC::DeleteTempMap()
{
    // Detaching first leaves each wrapper's destructor with no handle, so the borrowed contexts
    // survive the clear.
    for (auto& kv : t_temporary) kv.second->Detach();
    t_temporary.clear();
}

BOOL CDC::Attach(HDC hDC)
{
    // Refuses to replace a handle already held, so a held context is never silently dropped.
    if (!hDC || m_hDC) return FALSE;
    m_hDC = hDC;
    m_bOwned = false;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC h = m_hDC;
    m_hDC = nullptr;
    m_bOwned = false;
    return h;
}

BOOL CDC::Own(HDC hDC)
{
    if (!hDC) return FALSE;
    // Any context held before is released first, freeing it if it was owned.
    DeleteDC();
    m_hDC = hDC;
    m_bOwned = true;
    return TRUE;
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC) return FALSE;
    // A borrowed handle is forgotten without being freed, and that counts as success.
    const BOOL ok = m_bOwned ? ::DeleteDC(m_hDC) : TRUE;
    m_hDC = nullptr;
    m_bOwned = false;
    return ok;
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    POINT old = {};
    ::SetViewportOrgEx(m_hDC, x, y, &old);
    return CPoint(old.x, old.y);
}

CPoint CDC::SetWindowOrg(int x, int y)
{
    POINT old = {};
    ::SetWindowOrgEx(m_hDC, x, y, &old);
    return CPoint(old.x, old.y);
}

CPoint CDC::OffsetViewportOrg(int dx, int dy)
{
    POINT old = {};
    ::OffsetViewportOrgEx(m_hDC, dx, dy, &old);
    return CPoint(old.x, old.y);
}

CPoint CDC::MoveTo(int x, int y)
{
    POINT old = {};
    ::MoveToEx(m_hDC, x, y, &old);
    return CPoint(old.x, old.y);
}

CPoint CDC::GetCurrentPosition() const
{
    POINT pt = {};
    ::GetCurrentPositionEx(m_hDC, &pt);
    return CPoint(pt.x, pt.y);
}

void CDC::FillSolidRect(LPCRECT r, COLORREF cr)
{
    // ExtTextOut with ETO_OPAQUE and no text fills the rectangle with the background colour; the
    // old colour is restored after.
    const COLORREF old = ::SetBkColor(m_hDC, cr);
    ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, r, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, old);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF cr)
{
    const RECT r = {x, y, x + cx, y + cy};
    FillSolidRect(&r, cr);
}

void CDC::Draw3dRect(LPCRECT r, COLORREF crTopLeft, COLORREF crBottomRight)
{
    Draw3dRect(r->left, r->top, r->right - r->left, r->bottom - r->top, crTopLeft, crBottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF crTopLeft, COLORREF crBottomRight)
{
    // For x=0, y=0, cx=10, cy=5 the top edge covers pixels 0 to 8 of row 0 and the left edge rows
    // 0 to 3 of column 0.
    FillSolidRect(x, y, cx - 1, 1, crTopLeft);
    FillSolidRect(x, y, 1, cy - 1, crTopLeft);
    FillSolidRect(x + cx, y, -1, cy, crBottomRight);
    FillSolidRect(x, y + cy, cx, -1, crBottomRight);
}

CSize CDC::GetTextExtent(LPCWSTR text, int n) const
{
    SIZE size = {};
    ::GetTextExtentPoint32W(m_hDC, text, n, &size);
    return CSize(size.cx, size.cy);
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd->m_hWnd)
{
    // When BeginPaint fails, Attach rejects the null handle and m_hDC stays empty.
    Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC()
{
    // EndPaint runs only when BeginPaint gave a context, and the handle is then detached, never
    // deleted.
    if (m_hDC) ::EndPaint(m_hWnd, &m_ps);
    Detach();
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr)
{
    Attach(::GetDC(m_hWnd));
}

CClientDC::~CClientDC()
{
    // The context goes back to the window it came from, which is why each form keeps m_hWnd.
    if (m_hDC) ::ReleaseDC(m_hWnd, Detach());
}

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr)
{
    Attach(::GetWindowDC(m_hWnd));
}

CWindowDC::~CWindowDC()
{
    if (m_hDC) ::ReleaseDC(m_hWnd, Detach());
}
