/*
 * Hosts the WebBrowser control inside the view: OnCreate makes it and activates it in place with a
 * CBrowserSite as its client site, OnSize keeps it the size of the client area, OnSetFocus passes
 * the keyboard to it, and OnDestroy or the destructor release it. The site, the OLE object and the
 * browser interface are set in that order and released in reverse. Navigate and GetLocationURL act
 * only while the browser interface is set.
 */
#include "CHtmlView.h"

#include "CBrowserSite.h"

IMPLEMENT_DYNAMIC(CHtmlView, CView)

BEGIN_MESSAGE_MAP(CHtmlView, CView)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_WM_SETFOCUS()
END_MESSAGE_MAP()

namespace {

// A VARIANT holding a BSTR copy of a text, or VT_EMPTY for none; cleared on scope exit.
struct TextVariant {
    VARIANT v;
    explicit TextVariant(LPCWSTR text)
    {
        ::VariantInit(&v);
        if (text) {
            v.vt = VT_BSTR;
            v.bstrVal = ::SysAllocString(text);
        }
    }
    ~TextVariant() { ::VariantClear(&v); }
    TextVariant(const TextVariant&) = delete;
    TextVariant& operator=(const TextVariant&) = delete;
};

}  // namespace

CHtmlView::CHtmlView() = default;

CHtmlView::~CHtmlView() { ReleaseBrowser(); }

int CHtmlView::OnCreate(LPCREATESTRUCT lpcs)
{
    // A -1 from the base fails the creation before any browser work starts.
    if (CView::OnCreate(lpcs) == -1) return -1;
    // Without a browser engine the view is still a view: it shows nothing.
    if (!CreateBrowser()) ReleaseBrowser();
    return 0;
}

BOOL CHtmlView::CreateBrowser()
{
    // CreateBrowser returns FALSE without undoing anything; the caller's ReleaseBrowser releases
    // whichever of the three pointers were set.
    m_pSite = new CBrowserSite(m_hWnd);
    if (FAILED(::CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                  reinterpret_cast<void**>(&m_pOleObject))))
        return FALSE;
    if (FAILED(m_pOleObject->SetClientSite(static_cast<IOleClientSite*>(m_pSite)))) return FALSE;
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    if (FAILED(m_pOleObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(m_pSite), 0,
                                    m_hWnd, &rc)))
        return FALSE;
    // The browser pointer is set only by this last step, so it is non-null only when every earlier
    // step succeeded.
    return SUCCEEDED(m_pOleObject->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&m_pBrowser)));
}

void CHtmlView::ReleaseBrowser()
{
    if (m_pBrowser) {
        m_pBrowser->Release();
        m_pBrowser = nullptr;
    }
    // The object is closed and its client site cleared before the last release, so the control
    // drops its own reference to the site first.
    if (m_pOleObject) {
        m_pOleObject->Close(OLECLOSE_NOSAVE);
        m_pOleObject->SetClientSite(nullptr);
        m_pOleObject->Release();
        m_pOleObject = nullptr;
    }
    if (m_pSite) {
        // Detach first, so any late call from the control into the site finds no window, then this
        // view's reference is released.
        m_pSite->Detach();
        m_pSite->Release();
        m_pSite = nullptr;
    }
}

void CHtmlView::OnDestroy()
{
    // The control's windows are children of this one: it lets go of them first.
    ReleaseBrowser();
    CView::OnDestroy();
}

void CHtmlView::OnSize(UINT, int cx, int cy)
{
    // The window's default size processing runs before the control is resized.
    Default();
    if (!m_pOleObject) return;
    IOleInPlaceObject* pInPlace = nullptr;
    if (SUCCEEDED(m_pOleObject->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&pInPlace)))) {
        // Position and clip rectangle both cover the new client area, e.g. a size of 800 by 600
        // gives {0,0,800,600}.
        RECT rc = {0, 0, cx, cy};
        pInPlace->SetObjectRects(&rc, &rc);
        pInPlace->Release();
    }
}

BOOL CHtmlView::OnEraseBkgnd(HDC hdc)
{
    // The control covers the whole view; erasing under it only flickers.
    return m_pBrowser ? TRUE : CView::OnEraseBkgnd(hdc);
}

void CHtmlView::OnSetFocus(CWnd* pOldWnd)
{
    CView::OnSetFocus(pOldWnd);
    if (!m_pBrowser) return;
    // The keyboard belongs to the page: hand the focus to the control's window.
    IOleWindow* pWindow = nullptr;
    HWND hControl = nullptr;
    if (SUCCEEDED(m_pBrowser->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&pWindow)))) {
        pWindow->GetWindow(&hControl);
        pWindow->Release();
    }
    // The focus moves only when the control reports a window other than this view.
    if (hControl && hControl != m_hWnd) ::SetFocus(hControl);
}

void CHtmlView::Navigate(LPCWSTR lpszURL, DWORD dwFlags, LPCWSTR lpszTargetFrameName, LPCWSTR lpszHeaders,
                         LPVOID lpvPostData, DWORD dwPostDataLen)
{
    if (!m_pBrowser || !lpszURL) return;
    BSTR url = ::SysAllocString(lpszURL);
    VARIANT flags;
    ::VariantInit(&flags);
    flags.vt = VT_I4;
    flags.lVal = (LONG)dwFlags;
    TextVariant target(lpszTargetFrameName);
    TextVariant headers(lpszHeaders);
    VARIANT post;
    ::VariantInit(&post);
    // Without data or with a zero length, post stays VT_EMPTY; if the array cannot be made or
    // filled, it is destroyed and the navigation goes ahead without post data.
    if (lpvPostData && dwPostDataLen) {
        // Post data travel as a one-dimensional array of bytes.
        SAFEARRAY* psa = ::SafeArrayCreateVector(VT_UI1, 0, dwPostDataLen);
        void* pData = nullptr;
        if (psa && SUCCEEDED(::SafeArrayAccessData(psa, &pData))) {
            memcpy(pData, lpvPostData, dwPostDataLen);
            ::SafeArrayUnaccessData(psa);
            post.vt = VT_ARRAY | VT_UI1;
            post.parray = psa;
        } else if (psa) {
            ::SafeArrayDestroy(psa);
        }
    }
    // VariantClear then frees any post array, the url is freed by hand, and the TextVariant
    // destructors free the target and headers.
    m_pBrowser->Navigate(url, &flags, &target.v, &post, &headers.v);
    ::VariantClear(&post);
    ::SysFreeString(url);
}

CString CHtmlView::GetLocationURL() const
{
    CString result;
    if (!m_pBrowser) return result;
    BSTR url = nullptr;
    // A failed call or a null string leaves the result empty; SysFreeString accepts the null.
    if (SUCCEEDED(m_pBrowser->get_LocationURL(&url)) && url) result = url;
    ::SysFreeString(url);
    return result;
}
