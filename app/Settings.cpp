/*
 * Keeps the user's options in one CIniFile beside the program executable and builds paths relative
 * to that executable. Every getter and setter goes through GetOptionsIni, reading or writing one
 * key in the Options or Filters section; each getter passes the value to use when the key is
 * absent. Filter lists are stored as one value with the items joined by "|".
 */
#include "Settings.h"

#include <shellapi.h>

#include "AfxMessageBox.h"
#include "Helpers.h"

namespace {

const wchar_t kOptions[] = L"Options";
const wchar_t kFilters[] = L"Filters";
const wchar_t kListDelimiter[] = L"|";

CString ProgramPath()
{
    CString path;
    // On truncation GetModuleFileNameW returns the full 1024, so the length is clamped to 1023 to
    // stay inside the buffer.
    DWORD n = ::GetModuleFileNameW(nullptr, path.GetBuffer(1024), 1024);
    path.ReleaseBuffer(n < 1024 ? (int)n : 1023);
    return path;
}

}  // namespace

CIniFile& GetOptionsIni()
{
    // A function-local static, built on the first call; the file path is fixed at that moment.
    static CIniFile ini(GetOptionsIniPath(L"Options.ini"));
    return ini;
}

CString GetOptionsIniPath(LPCWSTR lpszFileName)
{
    CString path = ProgramPath();
    // Keeps everything up to and including the last backslash: C:\App\Yol.exe gives
    // C:\App\Options.ini. Without a backslash, ReverseFind gives -1, Left(0) is empty and only the
    // file name is left.
    return path.Left(path.ReverseFind(L'\\') + 1) + lpszFileName;
}

CString GetDefaultTempPath()
{
    CString path = ProgramPath();
    // Cuts at the first backslash, so C:\App\Yol.exe gives C:\Temp.
    return path.Left(path.Find(L'\\') + 1) + L"Temp";
}

BOOL CheckSettingsWritable()
{
    // Left(2) is the drive part of the program path, such as "C:".
    if (IsReadOnlyPath(ProgramPath().Left(2))) {
        AfxMessageBox(L"当前路径只读,选项可能没有被正确保存.", MB_OK);
        return FALSE;
    }
    return TRUE;
}

BOOL OpenUrl(const CString& strUrl)
{
    HINSTANCE h = ::ShellExecuteW(nullptr, nullptr, strUrl, nullptr, nullptr, SW_HIDE);
    // ShellExecuteW signals failure with a value of 32 or less.
    if ((INT_PTR)h <= 32) {
        CString line;
        line.Format(L"Can't open URL: %s\n", (LPCWSTR)strUrl);
        ::OutputDebugStringW(line);
        return FALSE;
    }
    return TRUE;
}

BOOL GetSearchSubdirectories() { return GetOptionsIni().GetBool(kOptions, L"SearchSubdirectories", TRUE); }
void SetSearchSubdirectories(BOOL bValue) { GetOptionsIni().WriteBool(kOptions, L"SearchSubdirectories", bValue); }
BOOL GetAllowRecoverToSameDrive() { return GetOptionsIni().GetBool(kOptions, L"AllowRecoverToSameDrive", FALSE); }
void SetAllowRecoverToSameDrive(BOOL bValue) { GetOptionsIni().WriteBool(kOptions, L"AllowRecoverToSameDrive", bValue); }
BOOL GetWarnRecover() { return GetOptionsIni().GetBool(kOptions, L"WarnRecover", TRUE); }
void SetWarnRecover(BOOL bValue) { GetOptionsIni().WriteBool(kOptions, L"WarnRecover", bValue); }
BOOL GetHideEmptyFolder() { return GetOptionsIni().GetBool(kOptions, L"HideEmptyFolder", FALSE); }
void SetHideEmptyFolder(BOOL bValue) { GetOptionsIni().WriteBool(kOptions, L"HideEmptyFolder", bValue); }
BOOL GetUseFilters() { return GetOptionsIni().GetBool(kOptions, L"UseFilters", FALSE); }
void SetUseFilters(BOOL bValue) { GetOptionsIni().WriteBool(kOptions, L"UseFilters", bValue); }
CString GetDefaultPath() { return GetOptionsIni().GetString(kOptions, L"DefaultPath", GetDefaultTempPath()); }
void SetDefaultPath(LPCWSTR lpszPath) { GetOptionsIni().WriteString(kOptions, L"DefaultPath", lpszPath); }
// The default is the user's default language ID, read and written in base 10.
UINT GetLanguage() { return GetOptionsIni().GetInt(kOptions, L"Language", ::GetUserDefaultLangID(), 10); }
// Masked to the low 16 bits, the width of a language ID.
void SetLanguage(UINT nLanguage) { GetOptionsIni().WriteInt(kOptions, L"Language", nLanguage & 0xFFFF, 10); }
BOOL GetNoDisplay() { return GetOptionsIni().GetBool(kFilters, L"NoDisplay", FALSE); }
void SetNoDisplay(BOOL bValue) { GetOptionsIni().WriteBool(kFilters, L"NoDisplay", bValue); }
BOOL GetOnlyDisplay() { return GetOptionsIni().GetBool(kFilters, L"OnlyDisplay", FALSE); }
void SetOnlyDisplay(BOOL bValue) { GetOptionsIni().WriteBool(kFilters, L"OnlyDisplay", bValue); }

void GetNoDisplayFilters(CStringArray& filters)
{
    GetOptionsIni().GetArray(kFilters, L"NoDisplayFilters", &filters, kListDelimiter);
}

void SetNoDisplayFilters(const CStringArray& filters)
{
    GetOptionsIni().WriteArray(kFilters, L"NoDisplayFilters", &filters, -1, kListDelimiter);
}

void GetOnlyDisplayFilters(CStringArray& filters)
{
    GetOptionsIni().GetArray(kFilters, L"OnlyDisplayFilters", &filters, kListDelimiter);
}

void SetOnlyDisplayFilters(const CStringArray& filters)
{
    GetOptionsIni().WriteArray(kFilters, L"OnlyDisplayFilters", &filters, -1, kListDelimiter);
}
