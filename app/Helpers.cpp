/*
 * Standalone helpers for the dialogs and lists: a shell folder picker, conversions between
 * FILETIME values and 32-bit calendar times, and display text for sizes, attributes, volume
 * labels, times and system errors. They also cover the wildcard matcher behind the find commands
 * and small file, shell and byte-order utilities. None of them keeps state between calls.
 * FormatFileTime builds on FileTimeToTime, and FitMessageBoxText calls a caller's builder again
 * and again, such as one built on ShortenInMiddle.
 */
#include "Helpers.h"

#include "COleDateTime.h"

#include <shellapi.h>
#include <shlobj.h>
#include <stdarg.h>
#include <string.h>
#include <time.h>

#include <string>
#include <vector>

#include <exception>
#include <new>

#include "AfxMessageBox.h"
#include "CException.h"

namespace {

const wchar_t kBrowseTitle[] = L"请选择要保存文件的路径:";
const int64_t kLastTime32 = 0x7FFFFFFF;  // 2038-01-19 03:14:07 UTC

int CALLBACK BrowseFolderCallback(HWND hWnd, UINT uMsg, LPARAM, LPARAM lpData)
{
    // At start-up the picker selects the folder whose path text came in lpData; wParam TRUE says
    // it is a path, not an item list.
    if (uMsg == BFFM_INITIALIZED) ::SendMessageW(hWnd, BFFM_SETSELECTIONW, TRUE, lpData);
    return 0;
}

}  // namespace

BOOL BrowseForFolder(HWND hOwner, LPWSTR lpszOutput, LPCWSTR lpszStart)
{
    wchar_t displayName[MAX_PATH] = L"";
    wchar_t start[MAX_PATH] = L"";
    BROWSEINFOW bi = {};
    bi.hwndOwner = hOwner;
    bi.pszDisplayName = displayName;
    bi.lpszTitle = kBrowseTitle;
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    // A start folder that does not fit the picker's buffer is not offered.
    if (lpszStart && *lpszStart && wcslen(lpszStart) + 2 <= MAX_PATH) {
        // The length check left room for the backslash and NUL added next, so "D:" is passed as
        // its root "D:\".
        wcscpy(start, lpszStart);
        if (wcslen(start) == 2) wcscat(start, L"\\");
        bi.lpfn = BrowseFolderCallback;
        bi.lParam = (LPARAM)start;
    }
    // No item was chosen, or the picker failed: lpszOutput is left as it was.
    LPITEMIDLIST pidl = ::SHBrowseForFolderW(&bi);
    if (!pidl) return FALSE;
    wchar_t path[MAX_PATH] = L"";
    BOOL ok = ::SHGetPathFromIDListW(pidl, path);
    IMalloc* pMalloc = nullptr;
    if (SUCCEEDED(::SHGetMalloc(&pMalloc))) {
        pMalloc->Free(pidl);
        pMalloc->Release();
    }
    if (!ok) return FALSE;
    size_t n = wcslen(path);
    if (n > 0 && path[n - 1] == L'\\') path[n - 1] = 0;
    wcscpy(lpszOutput, path);
    return TRUE;
}

BOOL IsReadOnlyPath(LPCWSTR lpszPath)
{
    return (::GetFileAttributesW(lpszPath) & FILE_ATTRIBUTE_READONLY) != 0;
}

CString GetTempFolder()
{
    CString s;
    DWORD n = ::GetTempPathW(1024, s.GetBuffer(1024));
    s.ReleaseBuffer(n < 1024 ? (int)n : 0);
    return s;
}

int64_t FileTimeToTime(uint64_t fileTime)
{
    FILETIME ft = {(DWORD)fileTime, (DWORD)(fileTime >> 32)};
    FILETIME local;
    SYSTEMTIME st;
    if (!::FileTimeToLocalFileTime(&ft, &local) || !::FileTimeToSystemTime(&local, &st)) return 0;
    // A date outside these ranges gives 0 rather than a struct tm that mktime would normalise.
    if (st.wYear < 1900 || st.wDay < 1 || st.wDay > 31 || st.wMonth < 1 || st.wMonth > 12) return 0;
    struct tm t = {};
    t.tm_sec = st.wSecond;
    t.tm_min = st.wMinute;
    t.tm_hour = st.wHour;
    t.tm_mday = st.wDay;
    t.tm_mon = st.wMonth - 1;
    t.tm_year = st.wYear - 1900;
    t.tm_isdst = -1;
    int64_t value = (int64_t)mktime(&t);
    // Calendar times are 32-bit: 1970-01-01 to 2038-01-19, whatever this build's time_t holds.
    if (value < 0 || value > kLastTime32) return 0;
    return value;
}

BOOL TimeToFileTime(int64_t time, FILETIME* pFileTime)
{
    if (!pFileTime || time < 0) return FALSE;
    // The calendar time's local date and time, as they stand: no conversion to UTC.
    SYSTEMTIME st = {};
    if (!COleDateTime((time_t)time).GetAsSystemTime(st)) return FALSE;
    return ::SystemTimeToFileTime(&st, pFileTime);
}

CString FormatFileTime(uint64_t fileTime)
{
    time_t value = (time_t)FileTimeToTime(fileTime);
    struct tm* local = localtime(&value);
    if (!local) return CString();
    wchar_t text[128];
    // wcsftime returns 0 when the text does not fit 128 characters; an empty string is returned
    // then.
    if (wcsftime(text, 128, L"%m/%d/%Y %H:%M:%S", local) == 0) return CString();
    return CString(text);
}

int CompareFileTimes(const uint64_t* a, const uint64_t* b)
{
    FILETIME fa = {(DWORD)*a, (DWORD)(*a >> 32)};
    FILETIME fb = {(DWORD)*b, (DWORD)(*b >> 32)};
    return ::CompareFileTime(&fa, &fb);
}

CString FormatSize(uint64_t size)
{
    int64_t s = (int64_t)size;
    CString text;
    // Thresholds are powers of 1024: 1536 bytes shows as "1.50 KB", 1048576 as "1.00 MB".
    if (s < 1024) text.Format(L"%d bytes", (int)(uint32_t)size);
    else if (s < 1048576) text.Format(L"%.2f KB", (double)s / 1024);
    else if (s < 1073741824) text.Format(L"%.2f MB", (double)s / 1024 / 1024);
    else text.Format(L"%.2f GB", (double)s / 1024 / 1024 / 1024);
    return text;
}

CString FormatString(LPCWSTR lpszFormat, ...)
{
    va_list args;
    va_start(args, lpszFormat);
    CString s;
    s.FormatV(lpszFormat, args);
    va_end(args);
    return s;
}

CString FormatAttributes(uint32_t a)
{
    // Each set bit adds its letters with a trailing hyphen, in table order, and the last hyphen is
    // cut: 0x21 gives "R-A". The D entry matches either of its two bits.
    static const struct {
        uint32_t mask;
        const char* text;
    } kFlags[] = {
        {0x1, "R-"},   {0x2, "H-"},      {0x4, "S-"},     {0x10 | 0x10000000, "D-"}, {0x20, "A-"},
        {0x40, "E-"},  {0x80, "N-"},     {0x100, "T-"},   {0x200, "Sp-"},            {0x400, "ReSp-"},
        {0x800, "C-"}, {0x1000, "O-"},   {0x2000, "NI-"}, {0x20000000, "I-"},
    };
    std::string text;
    for (const auto& f : kFlags)
        if (a & f.mask) text += f.text;
    if (!text.empty()) text.pop_back();
    return CString(text.c_str());
}

AttributeFlags ParseAttributeLetters(LPCWSTR lpszText)
{
    AttributeFlags f;
    if (!lpszText) return f;
    // Each flag is set when its capital letter appears anywhere in the text, in any order;
    // lower-case letters do not count, and "RA" sets readOnly and archive.
    f.readOnly = wcschr(lpszText, L'R') != nullptr;
    f.archive = wcschr(lpszText, L'A') != nullptr;
    f.compressed = wcschr(lpszText, L'C') != nullptr;
    f.encrypted = wcschr(lpszText, L'E') != nullptr;
    f.hidden = wcschr(lpszText, L'H') != nullptr;
    f.system = wcschr(lpszText, L'S') != nullptr;
    return f;
}

BOOL IsFolderAttributes(uint32_t attributes) { return (attributes & (0x10 | 0x10000000)) != 0; }

int GetRowImage(BYTE folderFlag, int deletedMark)
{
    // Deleted mark 0 gives 0 or 1 and mark 1 gives 2 or 3, the folder image second in each pair.
    // Mark 2 gives 4 for either kind, and any other mark gives 0.
    switch (deletedMark) {
    case 0:
        return folderFlag ? 1 : 0;
    case 1:
        return folderFlag ? 3 : 2;
    case 2:
        return 4;
    default:
        return 0;
    }
}

CString FormatVolumeLabel(const VolumeRecord& record)
{
    // The label is at most 256 bytes of ANSI text and need not end in a NUL.
    size_t n = strnlen(record.label, sizeof(record.label));
    CString label;
    if (n > 0) {
        // The first call measures; the second converts exactly n bytes into a buffer of the
        // measured length.
        int wide = ::MultiByteToWideChar(CP_ACP, 0, record.label, (int)n, nullptr, 0);
        if (wide > 0) {
            ::MultiByteToWideChar(CP_ACP, 0, record.label, (int)n, label.GetBuffer(wide), wide);
            label.ReleaseBuffer(wide);
        }
    }
    // A label that is empty or cannot be converted gets the default name: drive D on NTFS with no
    // label reads "本地磁盘 (D:)(NTFS)". Any volume whose isNTFS is 0 is shown as FAT32.
    if (label.IsEmpty()) label = L"本地磁盘";
    label.AppendFormat(L" (%c:)(%s)", (wchar_t)(unsigned char)record.driveLetter,
                       record.isNTFS ? L"NTFS" : L"FAT32");
    return label;
}

BOOL WildcardMatch(LPCWSTR pattern, LPCWSTR text)
{
    // The set of pattern positions reachable after each text character, so the
    // time grows with pattern length × text length, whatever the wildcards.
    size_t m = wcslen(pattern);
    std::vector<char> now(m + 1, 0), next(m + 1, 0);
    auto close = [&](std::vector<char>& states) {
        // * and ? may match nothing: a position before one reaches the next.
        for (size_t i = 0; i < m; ++i)
            if (states[i] && (pattern[i] == L'*' || pattern[i] == L'?')) states[i + 1] = 1;
    };
    // Before any text the start position is reachable, and through leading wildcards the positions
    // after it: for "*a", positions 0 and 1.
    now[0] = 1;
    close(now);
    for (const wchar_t* t = text; *t; ++t) {
        std::fill(next.begin(), next.end(), 0);
        bool any = false;
        for (size_t i = 0; i < m; ++i) {
            if (!now[i]) continue;
            wchar_t p = pattern[i];
            // A * stays active to swallow this character too; a ? or a literal match moves past
            // its pattern character.
            if (p == L'*') next[i] = 1;
            else if (p == L'?' || p == *t) next[i + 1] = 1;
            else continue;
            any = true;
        }
        // No position survives this character, so no later text can match.
        if (!any) return FALSE;
        close(next);
        now.swap(next);
    }
    // Matches only when the end of the pattern is reachable after the last character: "A?C"
    // matches "AC" and "ABC" but not "ABBC".
    return now[m] != 0;
}

CString GetExtensionText(LPCWSTR lpszName)
{
    CString name(lpszName);
    int dot = name.ReverseFind(L'.');
    // Text after the last dot: "a.tar.gz" gives "gz". No dot, or a trailing dot, gives an empty
    // string.
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString TextPrefix(LPCWSTR lpszText, int nCount)
{
    // nCount is taken modulo 256 into 0..255: 300 keeps at most 44 characters and -1 keeps at most
    // 255.
    int n = ((nCount % 256) + 256) % 256;
    size_t len = lpszText ? wcsnlen(lpszText, (size_t)n) : 0;
    return CString(lpszText ? lpszText : L"", (int)len);
}

CString ShortenInMiddle(const CString& text, int nChars)
{
    if (nChars < 3) nChars = 3;
    const int length = text.GetLength();
    if (length <= nChars) return text;
    // One place goes to the ellipsis and the rest is split with the extra one at the end: nChars
    // 10 keeps 4 leading and 5 trailing characters.
    int head = (nChars - 1) / 2;
    int tail = nChars - 1 - head;
    // A surrogate pair stays whole on either side of the cut.
    if (head > 0 && IS_HIGH_SURROGATE(text[head - 1])) --head;
    if (tail > 0 && IS_LOW_SURROGATE(text[length - tail])) --tail;
    return text.Left(head) + L"\u2026" + text.Right(tail);
}

namespace {

// The widest line of the text drawn in the message box font, in pixels.
int WidestLine(HDC hdc, const CString& text)
{
    int widest = 0;
    for (int start = 0; start <= text.GetLength();) {
        int end = text.Find(L'\n', start);
        if (end < 0) end = text.GetLength();
        SIZE size = {0, 0};
        if (end > start) GetTextExtentPoint32W(hdc, text.GetString() + start, end - start, &size);
        if (size.cx > widest) widest = size.cx;
        start = end + 1;
    }
    return widest;
}

}  // namespace

CString FitMessageBoxText(int nLongest, CString (*build)(int nChars, const void* context), const void* context)
{
    // The fewest characters a shortened name keeps: still told apart from its neighbours.
    const int kFewest = 12;
    CString text = build(nLongest, context);
    if (nLongest <= kFewest) return text;
    RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // The box's frame, its margins and its icon take the rest of the width.
    const int budget = (work.right - work.left) - 2 * GetSystemMetrics(SM_CXICON) -
                       8 * GetSystemMetrics(SM_CXDLGFRAME) - 60;
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof(metrics);
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) return text;
    HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
    HDC hdc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(hdc, font);
    // Each round keeps 7/8 of the previous length, never below kFewest: 40 goes to 35, 30, 26, 22,
    // 19, 16, 14, then 12, after which the loop ends whatever the width.
    for (int n = nLongest; n > kFewest && WidestLine(hdc, text) > budget;) {
        n = n * 7 / 8 > kFewest ? n * 7 / 8 : kFewest;
        text = build(n, context);
    }
    // The old font goes back into the screen DC before the DC is released, and the created font is
    // deleted only after that, when no DC holds it.
    SelectObject(hdc, old);
    ReleaseDC(nullptr, hdc);
    DeleteObject(font);
    return text;
}

CString LoadResourceString(UINT nID)
{
    CString s;
    s.LoadString(nID);
    return s;
}

CString GetSystemErrorText(DWORD dwError)
{
    LPWSTR buffer = nullptr;
    DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, dwError,
                               LANG_USER_DEFAULT, (LPWSTR)&buffer, 0, nullptr);
    CString text;
    if (n && buffer) text = CString(buffer, (int)n);
    if (buffer) ::LocalFree(buffer);
    return text;
}

BOOL ShowSystemError(DWORD dwError, HWND hOwner)
{
    CString text = GetSystemErrorText(dwError);
    if (text.IsEmpty()) return FALSE;
    if (hOwner) ::MessageBoxW(hOwner, text, L"错误!", MB_ICONERROR);
    else AfxMessageBox(text, MB_ICONERROR);
    return TRUE;
}

DWORD WriteWholeFile(LPCWSTR lpszPath, DWORD dwFlags, const void* pData, DWORD nBytes)
{
    HANDLE h = ::CreateFileW(lpszPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, dwFlags, nullptr);
    if (h == INVALID_HANDLE_VALUE) return ::GetLastError();
    DWORD written = 0;
    // A write that reports success but stores fewer bytes still counts as failed.
    BOOL ok = ::WriteFile(h, pData, nBytes, &written, nullptr) && written == nBytes;
    DWORD error = ok ? 0 : ::GetLastError();
    ::CloseHandle(h);
    // Returns 0 on success and a Win32 error code otherwise, never 0 on failure: a short write
    // with no error set becomes ERROR_WRITE_FAULT.
    if (!ok && error == 0) error = ERROR_WRITE_FAULT;
    return error;
}

BOOL OpenInShell(LPCWSTR lpszPath, BOOL bTopmost)
{
    HINSTANCE h = ::ShellExecuteW(nullptr, nullptr, lpszPath, nullptr, nullptr, SW_HIDE);
    if ((INT_PTR)h <= 32) {
        ::OutputDebugStringW(FormatString(L"Can't open  %s\n", lpszPath));
        return FALSE;
    }
    if (bTopmost) {
        ::Sleep(200);
        ::SetWindowPos(::GetForegroundWindow(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
    return TRUE;
}

void SwapBytes16(uint16_t* p) { *p = (uint16_t)((*p >> 8) | (*p << 8)); }
void SwapBytes32(uint32_t* p) { *p = __builtin_bswap32(*p); }
void SwapBytes64(uint64_t* p) { *p = __builtin_bswap64(*p); }
// Only the low 16 bits of high16 are used: low 0x12345678 with high16 0xABCD0001 gives
// 0x112345678.
uint64_t MakeUInt48(uint32_t low, uint32_t high16) { return (uint64_t)low + ((uint64_t)(high16 & 0xFFFF) << 32); }
uint32_t HighPart(const uint64_t* p) { return (uint32_t)(*p >> 32); }
uint32_t LowPart(const uint64_t* p) { return (uint32_t)*p; }

CString DescribeCurrentException()
{
    CString text;
    try {
        throw;
    } catch (CException* e) {
        wchar_t buffer[512] = {};
        if (e->GetErrorMessage(buffer, 512)) text = buffer;
        // The CException is deleted here, so the caller must not use or delete it after this call.
        e->Delete();
    } catch (const std::bad_alloc&) {
        text = L"内存不足";
    } catch (const std::exception& e) {
        // The engine's and SQLite's texts are UTF-8.
        const char* what = e.what();
        const int n = what ? ::MultiByteToWideChar(CP_UTF8, 0, what, -1, nullptr, 0) : 0;
        if (n > 1) {
            LPWSTR buffer = text.GetBuffer(n);
            ::MultiByteToWideChar(CP_UTF8, 0, what, -1, buffer, n);
            text.ReleaseBuffer();
        }
    } catch (...) {
    }
    if (text.IsEmpty()) text = L"未知错误";
    return text;
}
