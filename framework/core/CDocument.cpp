/*
 * Holds a document's title, path and views, and ties its lifetime to those views. AddView and
 * RemoveView keep m_views and each view's back pointer in step. When the last view leaves a
 * document with m_bAutoDelete set, RemoveView calls OnCloseDocument, which deletes it. Unhandled
 * commands pass from the document to its template.
 */
#include "CDocument.h"

#include <algorithm>

#include "CDocTemplate.h"
#include "CFrameWnd.h"
#include "CView.h"

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

CDocument::~CDocument()
{
    // The template's destructor clears this pointer first, so the document is only removed from a
    // template that still lists it.
    if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCWSTR lpszTitle)
{
    m_strTitle = lpszTitle;
    UpdateFrameCounts();
}

void CDocument::UpdateFrameCounts()
{
    for (CView* pView : m_views) {
        CFrameWnd* pFrame = pView->GetParentFrame();
        // Frames without a window are skipped.
        if (pFrame && pFrame->m_hWnd) pFrame->OnUpdateFrameTitle(TRUE);
    }
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCWSTR lpszPathName)
{
    // The documents of this program keep no data of their own in a file: opening
    // one only checks that the file can be read.
    HANDLE h = ::CreateFileW(lpszPathName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    // The check opens the file only for reading; on failure the contents and path are left
    // untouched.
    if (h == INVALID_HANDLE_VALUE) return FALSE;
    ::CloseHandle(h);
    DeleteContents();
    m_strPathName = lpszPathName;
    return TRUE;
}

void CDocument::OnCloseDocument()
{
    BOOL bAutoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE;  // the last view going must not delete us midway
    while (!m_views.empty()) {
        CView* pView = m_views.front();
        CFrameWnd* pFrame = pView->GetParentFrame();
        // A view with no live frame is removed directly so the loop can finish.
        if (pFrame && pFrame->m_hWnd) pFrame->DestroyWindow();
        else RemoveView(pView);
    }
    m_bAutoDelete = bAutoDelete;
    DeleteContents();
    // The deletion comes last, so no member is touched after it.
    if (m_bAutoDelete) delete this;
}

void CDocument::AddView(CView* pView)
{
    m_views.push_back(pView);
    pView->m_pDocument = this;
}

void CDocument::RemoveView(CView* pView)
{
    m_views.erase(std::remove(m_views.begin(), m_views.end(), pView), m_views.end());
    pView->m_pDocument = nullptr;
    // With this flag set, the last view leaving closes and deletes the document.
    if (m_views.empty() && m_bAutoDelete) OnCloseDocument();
}

POSITION CDocument::GetFirstViewPosition() const
{
    return m_views.empty() ? nullptr : (POSITION)(UINT_PTR)1;
}

CView* CDocument::GetNextView(POSITION& pos) const
{
    size_t i = (size_t)(UINT_PTR)pos - 1;
    // Same plus-one position scheme as the template's document list.
    pos = i + 1 < m_views.size() ? (POSITION)(UINT_PTR)(i + 2) : nullptr;
    return m_views[i];
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    // The template is asked only after the document's own map.
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
