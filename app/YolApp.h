#pragma once

#include "CDocTemplate.h"
#include "CWinApp.h"
#include "CWorkspace.h"

class CMainFrame;
class CView;

// The application: start-up, the two document templates and the access to the
// main frame and the views.
class CYolApp : public CWinApp, public CWorkspace {
public:
    BOOL m_bShowTooltips = TRUE;
    BOOL m_bShowTooltipDescriptions = TRUE;
    CMultiDocTemplate* m_pFileListTemplate = nullptr;
    CMultiDocTemplate* m_pStartPageTemplate = nullptr;

    CYolApp();
    BOOL InitInstance() override;
    int ExitInstance() override;
    void PreLoadState() override;
    // Registers the context menus of the folder, drive and file items.
    void RegisterContextMenus();
    // The first view of a kind's document (0 file list, 1 start page), its frame
    // brought to the front; the document is opened first when there is none.
    // None when the kind has no template or its document cannot be opened.
    CView* ShowView(int nKind);
    void SetViewTitle(int nKind, LPCWSTR lpszTitle);

    afx_msg void OnFileNew();
    afx_msg void OnAppAbout();

private:
    CMultiDocTemplate* GetTemplate(int nKind) const;
    DECLARE_MESSAGE_MAP()
};

extern CYolApp theApp;
CMainFrame* GetMainFrame();
