#include "WinTestSupport.h"

namespace {
thread_local MessageBoxWatcher* t_watcher = nullptr;
}

MessageBoxWatcher::MessageBoxWatcher(int answer, int textId) : m_answer(answer), m_textId(textId)
{
    t_watcher = this;
    m_hook = ::SetWindowsHookExW(WH_CBT, &MessageBoxWatcher::Hook, nullptr, ::GetCurrentThreadId());
}

MessageBoxWatcher::~MessageBoxWatcher()
{
    ::UnhookWindowsHookEx(m_hook);
    t_watcher = nullptr;
}

LRESULT CALLBACK MessageBoxWatcher::Hook(int code, WPARAM wParam, LPARAM lParam)
{
    MessageBoxWatcher* self = t_watcher;
    if (code == HCBT_ACTIVATE && self) {
        HWND hWnd = (HWND)wParam;
        wchar_t cls[64] = L"";
        ::GetClassNameW(hWnd, cls, 64);
        // A message box is a dialog whose text sits in the static 0xFFFF.
        HWND hText = ::GetDlgItem(hWnd, self->m_textId);
        if (wcscmp(cls, L"#32770") == 0 && hText) {
            Box box;
            wchar_t buf[2048];
            ::GetWindowTextW(hWnd, buf, 2048);
            box.caption = buf;
            ::GetWindowTextW(hText, buf, 2048);
            box.text = buf;
            self->m_boxes.push_back(box);
            ::PostMessageW(hWnd, WM_COMMAND, MAKEWPARAM(self->m_answer, BN_CLICKED), 0);
        }
    }
    return ::CallNextHookEx(self ? self->m_hook : nullptr, code, wParam, lParam);
}

void PumpMessages()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

std::wstring Utf8ToWide(const char* s)
{
    int n = ::MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
    std::wstring w((size_t)(n > 0 ? n - 1 : 0), L'\0');
    if (n > 1) ::MultiByteToWideChar(CP_UTF8, 0, s, -1, &w[0], n);
    return w;
}

std::wstring ProgramFolder()
{
    wchar_t path[MAX_PATH] = L"";
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p(path);
    return p.substr(0, p.rfind(L'\\') + 1);
}

bool SaveScreenshot(const std::wstring& path)
{
    int w = ::GetSystemMetrics(SM_CXSCREEN), h = ::GetSystemMetrics(SM_CYSCREEN);
    HDC screen = ::GetDC(nullptr);
    HDC mem = ::CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bmp = ::CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(mem, bmp);
    ::BitBlt(mem, 0, 0, w, h, screen, 0, 0, SRCCOPY);
    ::GdiFlush();
    DWORD stride = ((DWORD)w * 3 + 3) & ~3u;
    BITMAPFILEHEADER fh = {};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof(fh) + sizeof(bi.bmiHeader);
    fh.bfSize = fh.bfOffBits + stride * (DWORD)h;
    bool ok = false;
    HANDLE f = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
        DWORD n = 0;
        ok = ::WriteFile(f, &fh, sizeof(fh), &n, nullptr) && ::WriteFile(f, &bi.bmiHeader, sizeof(bi.bmiHeader), &n, nullptr) &&
             ::WriteFile(f, bits, stride * (DWORD)h, &n, nullptr);
        ::CloseHandle(f);
    }
    ::SelectObject(mem, old);
    ::DeleteObject(bmp);
    ::DeleteDC(mem);
    ::ReleaseDC(nullptr, screen);
    return ok;
}

std::wstring BuildFolder()
{
    wchar_t buf[1024] = L"";
    DWORD n = ::GetEnvironmentVariableW(L"YOL_BUILD_DIR", buf, 1024);
    if (n == 0 || n >= 1024) return ProgramFolder();
    std::wstring unixPath(buf);
    for (wchar_t& c : unixPath)
        if (c == L'/') c = L'\\';
    return L"Z:" + unixPath + L"\\";
}
