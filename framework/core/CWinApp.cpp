/*
 * Runs the application. The object registers itself globally when constructed, InitModule records
 * the module, command line and name, InitInstance builds the UI, and Run alternates idle work with
 * draining the message queue until WM_QUIT, then calls ExitInstance. Profile values are read and
 * written under an HKCU key made from the registry key, the application name and a section.
 * Document templates are owned in a list; file commands use only the first one.
 */
#include "CWinApp.h"

#include "AfxResource.h"
#include "CCommandLineInfo.h"
#include "CDocTemplate.h"
#include "CException.h"
#include "CFrameWnd.h"
#include "CWnd.h"

namespace {
// Set by the CWinApp constructor and cleared only by the destructor of that same object.
CWinApp* g_pApp = nullptr;
HINSTANCE g_hInstance = nullptr;
}  // namespace

CWinApp* AfxGetApp() { return g_pApp; }
CWnd* AfxGetMainWnd() { return g_pApp ? g_pApp->m_pMainWnd : nullptr; }
// Before InitModule runs, the executable's own module handle stands in.
HINSTANCE AfxGetResourceHandle() { return g_hInstance ? g_hInstance : ::GetModuleHandleW(nullptr); }
HINSTANCE AfxGetInstanceHandle() { return AfxGetResourceHandle(); }

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
    ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCWSTR lpszAppName)
{
    if (lpszAppName) m_strAppName = lpszAppName;
    g_pApp = this;
}

CWinApp::~CWinApp()
{
    // The application owns every template handed to AddDocTemplate.
    for (CDocTemplate* t : m_templates) delete t;
    if (g_pApp == this) g_pApp = nullptr;
}

void CWinApp::InitModule(HINSTANCE hInstance, LPWSTR lpCmdLine, int nCmdShow)
{
    m_hInstance = hInstance;
    g_hInstance = hInstance;
    m_lpCmdLine = lpCmdLine;
    m_nCmdShow = nCmdShow;
    // Name order: constructor argument, else the title string resource, else the executable's file
    // name. For example, a path ending in \Editor.exe gives Editor.exe after the last backslash,
    // then a dot at index 6 gives Editor. A dot at index 0 leaves the name whole.
    if (m_strAppName.IsEmpty() && !m_strAppName.LoadString(AFX_IDS_APP_TITLE)) {
        wchar_t path[MAX_PATH] = L"";
        ::GetModuleFileNameW(nullptr, path, MAX_PATH);
        CString name(path);
        name = name.Mid(name.ReverseFind(L'\\') + 1);
        int dot = name.ReverseFind(L'.');
        m_strAppName = dot > 0 ? name.Left(dot) : name;
    }
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

BOOL CWinApp::OnIdle(LONG lCount)
{
    // Idle pass 0 refreshes command UI and asks for another pass; any later pass frees temporary
    // window objects and ends idling. Run therefore calls OnIdle(0), then OnIdle(1), then waits
    // for messages.
    if (lCount <= 0) {
        CWnd* pMain = m_pMainWnd;
        if (pMain && pMain->m_hWnd && pMain->IsWindowVisible()) {
            // The bars bring their buttons up to date against the frame's handlers.
            ::SendMessageW(pMain->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
            // Deep, so controls inside nested child windows also get the update request.
            pMain->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
        }
        return TRUE;
    }
    CWnd::DeleteTempMap();
    return FALSE;
}

BOOL CWinApp::PreTranslateMessage(MSG* pMsg)
{
    HWND hMain = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
    // Walks from the message's window up through its parents, stopping at the main window.
    if (CWnd::WalkPreTranslateTree(hMain, pMsg)) return TRUE;
    // A message of a window outside the main window's family still meets the
    // main window's accelerators.
    if (hMain && pMsg->hwnd != hMain && !::IsChild(hMain, pMsg->hwnd) &&
        ::GetAncestor(pMsg->hwnd, GA_ROOTOWNER) == hMain) {
        return m_pMainWnd->PreTranslateMessage(pMsg);
    }
    return FALSE;
}

BOOL CWinApp::PumpMessage()
{
    MSG msg;
    // GetMessageW returns 0 on WM_QUIT; the quit is posted again so it stays pending for any
    // enclosing loop.
    if (!::GetMessageW(&msg, nullptr, 0, 0)) {
        ::PostQuitMessage((int)msg.wParam);
        return FALSE;
    }
    // A message loop is no window procedure: what the pretranslation throws
    // stops here, is told, and the message counts as handled.
    BOOL bHandled = TRUE;
    try {
        bHandled = PreTranslateMessage(&msg);
    } catch (...) {
        AfxReportHandlerException(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    }
    if (!bHandled) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return TRUE;
}

BOOL CWinApp::PumpWaitingMessages()
{
    MSG msg;
    // Peeking without removing lets WM_QUIT end the loop while it is still in the queue.
    // PumpMessage then removes each other message through GetMessageW.
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        if (msg.message == WM_QUIT) return FALSE;
        if (!PumpMessage()) return FALSE;
    }
    // Idle passes run until OnIdle answers FALSE.
    for (LONG n = 0; OnIdle(n); ++n) {}
    return TRUE;
}

int CWinApp::Run()
{
    MSG msg;
    for (;;) {
        // The idle count starts from 0 each time the queue empties. Once OnIdle gives up,
        // PumpMessage blocks in GetMessageW until a message arrives, and every waiting message is
        // handled before idling again.
        for (LONG lIdle = 0; !::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);) {
            if (!OnIdle(lIdle++)) break;
        }
        do {
            if (!PumpMessage()) return ExitInstance();
        } while (::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    }
}

void CWinApp::SetRegistryKey(LPCWSTR lpszRegistryKey) { m_strRegistryKey = lpszRegistryKey; }

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU) { m_nMaxMRU = nMaxMRU; }

HKEY CWinApp::GetSectionKey(LPCWSTR lpszSection) const
{
    // Without a registry key, every profile read returns its default and every write fails.
    if (m_strRegistryKey.IsEmpty()) return nullptr;
    // Example: key MyKey, application Editor and section Settings give
    // Software\MyKey\Editor\Settings.
    CString path = L"Software\\" + m_strRegistryKey + L"\\" + m_strAppName;
    if (lpszSection && *lpszSection) path += CString(L"\\") + lpszSection;
    HKEY hKey = nullptr;
    // RegCreateKeyExW creates missing keys, so even a profile read can create the section.
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                          nullptr, &hKey, nullptr) != ERROR_SUCCESS)
        return nullptr;
    return hKey;
}

UINT CWinApp::GetProfileInt(LPCWSTR lpszSection, LPCWSTR lpszEntry, int nDefault) const
{
    HKEY hKey = GetSectionKey(lpszSection);
    if (!hKey) return (UINT)nDefault;
    DWORD value = 0, type = 0, size = sizeof(value);
    LONG rc = ::RegQueryValueExW(hKey, lpszEntry, nullptr, &type, (BYTE*)&value, &size);
    ::RegCloseKey(hKey);
    // A value stored with any type other than REG_DWORD yields the default, which is cast to UINT,
    // so -1 comes back as 0xFFFFFFFF.
    return rc == ERROR_SUCCESS && type == REG_DWORD ? value : (UINT)nDefault;
}

BOOL CWinApp::WriteProfileInt(LPCWSTR lpszSection, LPCWSTR lpszEntry, int nValue) const
{
    HKEY hKey = GetSectionKey(lpszSection);
    if (!hKey) return FALSE;
    DWORD value = (DWORD)nValue;
    LONG rc = ::RegSetValueExW(hKey, lpszEntry, 0, REG_DWORD, (const BYTE*)&value, sizeof(value));
    ::RegCloseKey(hKey);
    return rc == ERROR_SUCCESS;
}

CString CWinApp::GetProfileString(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPCWSTR lpszDefault) const
{
    CString value(lpszDefault);
    HKEY hKey = GetSectionKey(lpszSection);
    if (!hKey) return value;
    DWORD type = 0, size = 0;
    // The first query asks only for the size in bytes; for example, 10 bytes gives 5 characters
    // plus 1 for the added NUL.
    if (::RegQueryValueExW(hKey, lpszEntry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
        // The stored text need not end in a NUL: room for one more character.
        std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
        if (::RegQueryValueExW(hKey, lpszEntry, nullptr, &type, (BYTE*)text.data(), &size) == ERROR_SUCCESS)
            value = text.data();
    }
    ::RegCloseKey(hKey);
    return value;
}

BOOL CWinApp::WriteProfileString(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPCWSTR lpszValue) const
{
    HKEY hKey = GetSectionKey(lpszSection);
    if (!hKey) return FALSE;
    const wchar_t* text = lpszValue ? lpszValue : L"";
    // The size includes the terminating NUL; "abc" is written as 8 bytes.
    LONG rc = ::RegSetValueExW(hKey, lpszEntry, 0, REG_SZ, (const BYTE*)text,
                               (DWORD)((wcslen(text) + 1) * sizeof(wchar_t)));
    ::RegCloseKey(hKey);
    return rc == ERROR_SUCCESS;
}

BOOL CWinApp::GetProfileBinary(LPCWSTR lpszSection, LPCWSTR lpszEntry, void* pData, UINT nBytes) const
{
    HKEY hKey = GetSectionKey(lpszSection);
    if (!hKey) return FALSE;
    DWORD type = 0, size = 0;
    LONG rc = ::RegQueryValueExW(hKey, lpszEntry, nullptr, &type, nullptr, &size);
    // A value of another size is not ours to read.
    if (rc == ERROR_SUCCESS && type == REG_BINARY && size == nBytes)
        rc = ::RegQueryValueExW(hKey, lpszEntry, nullptr, &type, (BYTE*)pData, &size);
    else
        rc = ERROR_INVALID_DATA;
    ::RegCloseKey(hKey);
    return rc == ERROR_SUCCESS;
}

BOOL CWinApp::WriteProfileBinary(LPCWSTR lpszSection, LPCWSTR lpszEntry, const void* pData, UINT nBytes) const
{
    HKEY hKey = GetSectionKey(lpszSection);
    if (!hKey) return FALSE;
    LONG rc = ::RegSetValueExW(hKey, lpszEntry, 0, REG_BINARY, (const BYTE*)pData, nBytes);
    ::RegCloseKey(hKey);
    return rc == ERROR_SUCCESS;
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) { m_templates.push_back(pTemplate); }

POSITION CWinApp::GetFirstDocTemplatePosition() const
{
    // A POSITION holds a 1-based index into the template list; nullptr means there are no more
    // templates.
    return m_templates.empty() ? nullptr : (POSITION)(UINT_PTR)1;
}

CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& pos) const
{
    // With three templates, pos runs 1, 2, 3 and then nullptr, returning indexes 0, 1 and 2.
    size_t i = (size_t)(UINT_PTR)pos - 1;
    pos = i + 1 < m_templates.size() ? (POSITION)(UINT_PTR)(i + 2) : nullptr;
    return m_templates[i];
}

CDocument* CWinApp::OpenDocumentFile(LPCWSTR lpszFileName)
{
    if (m_templates.empty()) return nullptr;
    // Only the first registered template opens files.
    return m_templates.front()->OpenDocumentFile(lpszFileName, TRUE);
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo)
{
    int argc = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (!argv) return;
    // argv[0] is the program itself and is skipped. A leading - or / marks a flag and is stripped,
    // so /p reaches ParseParam as p with bFlag TRUE.
    for (int i = 1; i < argc; ++i) {
        LPCWSTR p = argv[i];
        BOOL bFlag = (*p == L'-' || *p == L'/');
        rCmdInfo.ParseParam(bFlag ? p + 1 : p, bFlag, i == argc - 1);
    }
    ::LocalFree(argv);
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo)
{
    switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        // A handler for the new-file command in a derived message map takes precedence; OnFileNew
        // runs only when none handles it.
        if (!OnCmdMsg(ID_FILE_NEW, CN_COMMAND, nullptr, nullptr)) OnFileNew();
        return TRUE;
    case CCommandLineInfo::FileOpen:
        // A file that fails to open makes start-up report failure.
        return OpenDocumentFile(rCmdInfo.m_strFileName) != nullptr;
    default:
        // Any other shell command succeeds with nothing done.
        return TRUE;
    }
}

void CWinApp::OnFileNew()
{
    if (!m_templates.empty()) m_templates.front()->OpenDocumentFile(nullptr, TRUE);
}

void CWinApp::OnAppExit()
{
    // Closing goes through WM_CLOSE, so the main window's own close handling decides what happens.
    if (m_pMainWnd && m_pMainWnd->m_hWnd) m_pMainWnd->SendMessage(WM_CLOSE);
}

int AfxWinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR lpCmdLine, int nCmdShow)
{
    CWinApp* pApp = AfxGetApp();
    // No CWinApp object was constructed, so there is nothing to run.
    if (!pApp) return -1;
    pApp->InitModule(hInstance, lpCmdLine, nCmdShow);
    if (!pApp->InitInstance()) {
        // A main window created before InitInstance failed is destroyed before ExitInstance.
        if (pApp->m_pMainWnd && pApp->m_pMainWnd->m_hWnd) pApp->m_pMainWnd->DestroyWindow();
        return pApp->ExitInstance();
    }
    return pApp->Run();
}
