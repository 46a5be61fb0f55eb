/*
 * Implements the container site's COM methods. One reference-counted object answers for the client
 * site, the in-place site and the frame. Requests that need the host window fail or are refused
 * once Detach has cleared the handle.
 */
#include "CBrowserSite.h"

CBrowserSite::CBrowserSite(HWND hWndHost) : m_hWnd(hWndHost) {}

STDMETHODIMP CBrowserSite::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    // IUnknown and IOleClientSite return the same pointer, so the object's identity stays the same
    // whichever interface a caller starts from.
    if (riid == IID_IUnknown || riid == IID_IOleClientSite)
        *ppv = static_cast<IOleClientSite*>(this);
    else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite)
        *ppv = static_cast<IOleInPlaceSite*>(this);
    else if (riid == IID_IOleInPlaceUIWindow || riid == IID_IOleInPlaceFrame)
        *ppv = static_cast<IOleInPlaceFrame*>(this);
    else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CBrowserSite::AddRef() { return (ULONG)::InterlockedIncrement(&m_nRefs); }

STDMETHODIMP_(ULONG) CBrowserSite::Release()
{
    LONG n = ::InterlockedDecrement(&m_nRefs);
    // The count starts at 1, so the reference the creator holds is the last one to go; the object
    // deletes itself only when every reference is released.
    if (n == 0) delete this;
    return (ULONG)n;
}

STDMETHODIMP CBrowserSite::GetMoniker(DWORD, DWORD, IMoniker** ppmk)
{
    if (ppmk) *ppmk = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CBrowserSite::GetContainer(IOleContainer** ppContainer)
{
    if (ppContainer) *ppContainer = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP CBrowserSite::GetWindow(HWND* phwnd)
{
    if (!phwnd) return E_POINTER;
    *phwnd = m_hWnd;
    // After Detach the caller gets a null handle together with E_FAIL, not a stale window.
    return m_hWnd ? S_OK : E_FAIL;
}

STDMETHODIMP CBrowserSite::GetWindowContext(IOleInPlaceFrame** ppFrame, IOleInPlaceUIWindow** ppDoc,
                                            LPRECT lprcPosRect, LPRECT lprcClipRect, LPOLEINPLACEFRAMEINFO lpFrameInfo)
{
    if (!ppFrame || !ppDoc || !lprcPosRect || !lprcClipRect || !lpFrameInfo) return E_POINTER;
    *ppDoc = nullptr;
    *ppFrame = nullptr;
    if (!m_hWnd) return E_FAIL;
    *ppFrame = static_cast<IOleInPlaceFrame*>(this);
    // The frame handed out is this object, so the caller owns a new reference and must release it.
    AddRef();
    ::GetClientRect(m_hWnd, lprcPosRect);
    *lprcClipRect = *lprcPosRect;
    // The control sees a plain window as its frame: no MDI menus, no accelerators.
    lpFrameInfo->fMDIApp = FALSE;
    lpFrameInfo->hwndFrame = m_hWnd;
    lpFrameInfo->haccel = nullptr;
    lpFrameInfo->cAccelEntries = 0;
    return S_OK;
}

STDMETHODIMP CBrowserSite::SetBorderSpace(LPCBORDERWIDTHS pborderwidths)
{
    // Only "no tool space at all" can be granted.
    if (!pborderwidths) return S_OK;
    const RECT& r = *pborderwidths;
    // For example, widths of {0,0,0,0} give S_OK, while a top of 24 gives INPLACE_E_NOTOOLSPACE.
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0 ? S_OK : INPLACE_E_NOTOOLSPACE;
}
