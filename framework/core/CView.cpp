/*
 * Ties a view window to its document and frame. On creation it joins the document carried in the
 * creation context, on destruction it stops being the frame's active view, and after its last
 * message it leaves the document and deletes itself. Painting goes through OnDraw, mouse
 * activation and focus make it the frame's active view, and commands try the window's own map
 * before the document's.
 */
#include "CView.h"

#include "CCreateContext.h"
#include "CDocument.h"
#include "CFrameWnd.h"

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_SETFOCUS()
    ON_MESSAGE(WM_MOUSEACTIVATE, OnMouseActivate)
END_MESSAGE_MAP()

BOOL CView::Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                   CWnd* pParentWnd, UINT nID, CCreateContext* pContext)
{
    return CWnd::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext);
}

int CView::OnCreate(LPCREATESTRUCT lpcs)
{
    // The default handling runs first; -1 from it aborts creation before the view is added to any
    // document.
    if (Default() == -1) return -1;
    // lpCreateParams carries the context passed to Create, which CWnd::Create forwards to CreateEx
    // as its lpParam.
    CCreateContext* pContext = static_cast<CCreateContext*>(lpcs->lpCreateParams);
    if (pContext && pContext->m_pCurrentDoc) pContext->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnDestroy()
{
    CFrameWnd* pFrame = GetParentFrame();
    // Cleared before the window goes, so the frame holds no active view that is about to vanish.
    if (pFrame && pFrame->GetActiveView() == this) pFrame->SetActiveView(nullptr, FALSE);
    Default();
}

void CView::PostNcDestroy()
{
    if (m_pDocument) m_pDocument->RemoveView(this);
    // Views must be allocated with new, since the object deletes itself once its window is gone.
    delete this;
}

void CView::OnPaint()
{
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    OnDraw(hdc);
    ::EndPaint(m_hWnd, &ps);
}

LRESULT CView::OnMouseActivate(WPARAM, LPARAM)
{
    LRESULT r = Default();
    CFrameWnd* pFrame = GetParentFrame();
    // Only an answer that activates the window makes this the active view.
    if (pFrame && r != MA_NOACTIVATE && r != MA_NOACTIVATEANDEAT) pFrame->SetActiveView(this);
    return r;
}

void CView::OnSetFocus(CWnd*)
{
    CFrameWnd* pFrame = GetParentFrame();
    if (pFrame && pFrame->GetActiveView() != this) pFrame->m_pViewActive = this;
    Default();
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
