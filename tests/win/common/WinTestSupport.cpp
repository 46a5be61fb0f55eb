#include "WinTestSupport.h"

namespace {
thread_local MessageBoxWatcher* t_watcher = nullptr;
}

MessageBoxWatcher::MessageBoxWatcher(int answer) : m_answer(answer)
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
        HWND hText = ::GetDlgItem(hWnd, 0xFFFF);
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
