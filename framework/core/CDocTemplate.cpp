/*
 * Builds documents and their frames from runtime classes and keeps the list of open documents of
 * one template. OpenDocumentFile is the main path. CreateNewDocument makes and registers the
 * document, and CreateNewFrame builds the frame with a CCreateContext naming the document and view
 * class. The document is then set up as new or opened, and the frame gets its initial update.
 * AddDocument and RemoveDocument keep m_docs and each document's back pointer in step. Positions
 * are indexes into m_docs plus one, so null means the end.
 */
#include "CDocTemplate.h"

#include <algorithm>

#include "CCreateContext.h"
#include "CDocument.h"
#include "CFrameWnd.h"
#include "CWinApp.h"

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

CDocTemplate::CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                           const CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass)
{
    // The whole '\n'-separated string is loaded once; GetDocString cuts fields from it.
    m_strDocStrings.LoadString(nIDResource);
}

CDocTemplate::~CDocTemplate()
{
    // Documents still open at exit go with their template.
    std::vector<CDocument*> docs;
    // Each back pointer is cleared before deletion, so ~CDocument does not call RemoveDocument on
    // the list being walked.
    docs.swap(m_docs);
    for (CDocument* d : docs) {
        d->m_pDocTemplate = nullptr;
        delete d;
    }
}

BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const
{
    int start = 0;
    // Skips index separators. For "Yol\nNote" and docName, the first '\n' is at 3, so start
    // becomes 4 and the field is "Note". Too few separators gives an empty string and FALSE.
    for (int i = 0; i < (int)index; ++i) {
        int nl = m_strDocStrings.Find(L'\n', start);
        if (nl < 0) {
            rString.Empty();
            return FALSE;
        }
        start = nl + 1;
    }
    int end = m_strDocStrings.Find(L'\n', start);
    rString = end < 0 ? m_strDocStrings.Mid(start) : m_strDocStrings.Mid(start, end - start);
    // An empty field also answers FALSE.
    return !rString.IsEmpty();
}

void CDocTemplate::AddDocument(CDocument* pDoc)
{
    m_docs.push_back(pDoc);
    pDoc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* pDoc)
{
    m_docs.erase(std::remove(m_docs.begin(), m_docs.end(), pDoc), m_docs.end());
    // The back pointer is cleared even when the document was not in the list.
    pDoc->m_pDocTemplate = nullptr;
}

POSITION CDocTemplate::GetFirstDocPosition() const
{
    return m_docs.empty() ? nullptr : (POSITION)(UINT_PTR)1;
}

CDocument* CDocTemplate::GetNextDoc(POSITION& pos) const
{
    size_t i = (size_t)(UINT_PTR)pos - 1;
    // For two documents, pos 1 gives index 0 and pos becomes 2; pos 2 gives index 1 and pos
    // becomes null. pos must not be null.
    pos = i + 1 < m_docs.size() ? (POSITION)(UINT_PTR)(i + 2) : nullptr;
    return m_docs[i];
}

CDocument* CDocTemplate::CreateNewDocument()
{
    CDocument* pDoc = dynamic_cast<CDocument*>(m_pDocClass ? m_pDocClass->CreateObject() : nullptr);
    // Only an object that is a CDocument is registered with this template.
    if (pDoc) AddDocument(pDoc);
    return pDoc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd*)
{
    CCreateContext context;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    CObject* pObject = m_pFrameClass ? m_pFrameClass->CreateObject() : nullptr;
    CFrameWnd* pFrame = dynamic_cast<CFrameWnd*>(pObject);
    if (!pFrame) {
        // An object of the wrong class is deleted here.
        delete pObject;
        return nullptr;
    }
    CWinApp* pApp = AfxGetApp();
    // On failure the frame object has deleted itself.
    if (!pFrame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, pApp ? pApp->m_pMainWnd : nullptr,
                           &context))
        return nullptr;
    return pFrame;
}

CDocument* CDocTemplate::OpenDocumentFile(LPCWSTR lpszPathName, BOOL bMakeVisible)
{
    CDocument* pDoc = CreateNewDocument();
    if (!pDoc) return nullptr;
    BOOL bAutoDelete = pDoc->m_bAutoDelete;
    pDoc->m_bAutoDelete = FALSE;  // a failed frame must not take the document with it
    CFrameWnd* pFrame = CreateNewFrame(pDoc, nullptr);
    pDoc->m_bAutoDelete = bAutoDelete;
    if (!pFrame) {
        // The document's destructor also takes it out of m_docs.
        delete pDoc;
        return nullptr;
    }
    BOOL ok;
    if (!lpszPathName) {
        CString title;
        // The built-in title is used when the resource has no document name.
        if (!GetDocString(title, docName)) title = L"无标题";
        pDoc->SetTitle(title);
        ok = pDoc->OnNewDocument();
    } else {
        ok = pDoc->OnOpenDocument(lpszPathName);
        if (ok) {
            CString name(lpszPathName);
            // The title is the part after the last backslash. With no backslash, ReverseFind gives
            // -1 and the whole path is kept.
            pDoc->SetTitle(name.Mid(name.ReverseFind(L'\\') + 1));
        }
    }
    if (!ok) {
        // The frame goes with its view, and null is returned.
        pFrame->DestroyWindow();
        return nullptr;
    }
    // The view's initial update comes only after the document's content is set up.
    pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
    return pDoc;
}
