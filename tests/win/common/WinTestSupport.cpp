#include "WinTestSupport.h"

#include <commctrl.h>

namespace {
// A CBT hook carries no data of its own: the thread's newest answerer, and the
// one hook the first answerer set, live here.
thread_local DialogAnswerer* t_answerer = nullptr;
thread_local HHOOK t_hook = nullptr;

std::wstring TextOf(HWND hWnd)
{
    std::wstring text((size_t)::GetWindowTextLengthW(hWnd) + 1, L'\0');
    text.resize((size_t)::GetWindowTextW(hWnd, &text[0], (int)text.size()));
    return text;
}
}  // namespace

DialogAnswerer::DialogAnswerer(Pick pick, Answer answer, int textId, const wchar_t* onceProperty)
    : m_pick(std::move(pick)), m_answer(std::move(answer)), m_textId(textId), m_onceProperty(onceProperty),
      m_previous(t_answerer)
{
    t_answerer = this;
    if (!m_previous) t_hook = ::SetWindowsHookExW(WH_CBT, &DialogAnswerer::Hook, nullptr, ::GetCurrentThreadId());
}

DialogAnswerer::~DialogAnswerer()
{
    t_answerer = m_previous;
    if (!m_previous) {
        ::UnhookWindowsHookEx(t_hook);
        t_hook = nullptr;
    }
}

LRESULT CALLBACK DialogAnswerer::Hook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE && t_answerer) t_answerer->Activated((HWND)wParam);
    return ::CallNextHookEx(t_hook, code, wParam, lParam);
}

void DialogAnswerer::Activated(HWND hWnd)
{
    wchar_t cls[64] = L"";
    ::GetClassNameW(hWnd, cls, 64);
    if (wcscmp(cls, L"#32770") != 0) return;
    if (!(m_pick ? m_pick(hWnd) : ::GetDlgItem(hWnd, m_textId) != nullptr)) return;
    if (m_onceProperty) {
        if (::GetPropW(hWnd, m_onceProperty)) return;
        ::SetPropW(hWnd, m_onceProperty, (HANDLE)1);
    }
    Box box;
    box.caption = TextOf(hWnd);
    if (HWND hText = ::GetDlgItem(hWnd, m_textId)) box.text = TextOf(hText);
    m_boxes.push_back(box);
    const int answer = m_answer(box, hWnd);
    ::PostMessageW(hWnd, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
}

void PumpMessages()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

void ClickListHeader(HWND hList, int col)
{
    HWND hHeader = (HWND)::SendMessageW(hList, LVM_GETHEADER, 0, 0);
    RECT r;
    ::SendMessageW(hHeader, HDM_GETITEMRECT, col, (LPARAM)&r);
    LPARAM pt = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ::SendMessageW(hHeader, WM_LBUTTONDOWN, MK_LBUTTON, pt);
    ::SendMessageW(hHeader, WM_LBUTTONUP, 0, pt);
}

bool ClickListCheckBox(HWND hList, int row, UINT message)
{
    RECT r = {LVIR_BOUNDS};
    ::SendMessageW(hList, LVM_GETITEMRECT, row, (LPARAM)&r);
    POINT pt = {r.left + 8, (r.top + r.bottom) / 2};
    LVHITTESTINFO hit = {};
    hit.pt = pt;
    ::SendMessageW(hList, LVM_HITTEST, 0, (LPARAM)&hit);
    if (hit.iItem != row || !(hit.flags & LVHT_ONITEMSTATEICON)) return false;
    // The list view waits for the button to come up before it starts a drag.
    ::PostMessageW(hList, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    ::SendMessageW(hList, message, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    if (message == WM_LBUTTONDBLCLK) ::SendMessageW(hList, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    PumpMessages();
    return true;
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
