#pragma once

#include <vector>

#include "CCmdTarget.h"
#include "CString.h"

class CCommandLineInfo;
class CDocTemplate;

// The application: start-up (InitInstance), the message loop with idle-time
// command-UI updates (Run), and the end (ExitInstance). One object per program;
// its constructor makes it the application AfxGetApp answers.
class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
public:
    HINSTANCE m_hInstance = nullptr;
    LPWSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    CString m_strAppName;       // string resource 57344, else the program file's name
    CString m_strRegistryKey;   // HKCU\Software\<key>\<application name>
    CWnd* m_pMainWnd = nullptr;

    explicit CWinApp(LPCWSTR lpszAppName = nullptr);
    ~CWinApp() override;

    // Binds the object to the running module; called by AfxWinMain (and by tests).
    void InitModule(HINSTANCE hInstance, LPWSTR lpCmdLine, int nCmdShow);

    virtual BOOL InitInstance();
    virtual int Run();
    virtual int ExitInstance();
    virtual BOOL OnIdle(LONG lCount);
    // Offers a message to the window objects from its target up to the main window.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Takes one message from the queue and handles it; FALSE on WM_QUIT.
    BOOL PumpMessage();
    // Handles every message waiting now, then the idle work; FALSE when WM_QUIT came.
    BOOL PumpWaitingMessages();

    // Registry.
    void SetRegistryKey(LPCWSTR lpszRegistryKey);
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    // Opens (creating) HKCU\Software\<key>\<app>\<section>; nullptr without a key.
    HKEY GetSectionKey(LPCWSTR lpszSection) const;
    UINT GetProfileInt(LPCWSTR lpszSection, LPCWSTR lpszEntry, int nDefault) const;
    BOOL WriteProfileInt(LPCWSTR lpszSection, LPCWSTR lpszEntry, int nValue) const;
    // A text value; lpszDefault (or an empty text) when there is none.
    CString GetProfileString(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPCWSTR lpszDefault = nullptr) const;
    BOOL WriteProfileString(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPCWSTR lpszValue) const;
    BOOL GetProfileBinary(LPCWSTR lpszSection, LPCWSTR lpszEntry, void* pData, UINT nBytes) const;
    BOOL WriteProfileBinary(LPCWSTR lpszSection, LPCWSTR lpszEntry, const void* pData, UINT nBytes) const;

    // Documents.
    void AddDocTemplate(CDocTemplate* pTemplate);
    POSITION GetFirstDocTemplatePosition() const;
    CDocTemplate* GetNextDocTemplate(POSITION& pos) const;
    virtual CDocument* OpenDocumentFile(LPCWSTR lpszFileName);
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);
    // The registered new-document command (57600): the first template's new document.
    afx_msg void OnFileNew();
    afx_msg void OnAppExit();

    UINT m_nMaxMRU = 0;

protected:
    std::vector<CDocTemplate*> m_templates;
    DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow);
