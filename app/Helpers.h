#pragma once

#include <windows.h>
#include <stdint.h>

#include "CString.h"
#include "Engine.h"

// The six attribute flags the find dialogs use, each 0 or 1.
struct AttributeFlags {
    int readOnly = 0;
    int hidden = 0;
    int archive = 0;
    int system = 0;
    int compressed = 0;
    int encrypted = 0;
};

// The shell's folder picker titled "请选择要保存文件的路径:", opening at lpszStart
// when given. lpszOutput holds at least MAX_PATH characters; it is written only
// when a folder was chosen, without a trailing backslash (a drive root reads C:).
BOOL BrowseForFolder(HWND hOwner, LPWSTR lpszOutput, LPCWSTR lpszStart);
// A path whose attributes say read-only, or cannot be read, counts as read-only.
BOOL IsReadOnlyPath(LPCWSTR lpszPath);
CString GetTempFolder();
// The calendar time (seconds since 1970, within the 32-bit range 1970-01-01 to
// 2038-01-19) of a FILETIME, from its local date; 0 when it has none.
int64_t FileTimeToTime(uint64_t fileTime);
// The calendar time's local date and time as a FILETIME, with no time-zone
// conversion: the result holds local time, the counterpart of FileTimeToTime.
// FALSE when the time has no local date or the system cannot convert it.
BOOL TimeToFileTime(int64_t time, FILETIME* pFileTime);
// "03/15/2011 14:02:09" in local time; an unusable time shows as calendar time 0.
CString FormatFileTime(uint64_t fileTime);
int CompareFileTimes(const uint64_t* a, const uint64_t* b);
CString FormatSize(uint64_t size);
CString FormatString(LPCWSTR lpszFormat, ...);
CString FormatAttributes(uint32_t attributes);
AttributeFlags ParseAttributeLetters(LPCWSTR lpszText);
BOOL IsFolderAttributes(uint32_t attributes);
int GetRowImage(BYTE folderFlag, int deletedMark);
CString FormatVolumeLabel(const VolumeRecord& record);
// ? matches one character or none, * any run; exact, case-sensitive characters.
BOOL WildcardMatch(LPCWSTR pattern, LPCWSTR text);
CString GetExtensionText(LPCWSTR lpszName);
CString TextPrefix(LPCWSTR lpszText, int nCount);
// The text with its middle replaced by "…" so that it keeps nChars characters
// at most (its first and last ones, a surrogate pair never cut); the text
// itself when it is no longer. nChars below 3 counts as 3.
CString ShortenInMiddle(const CString& text, int nChars);
// A message box's text that stays within the work area: build(n) makes the
// text with every name it holds shortened to n characters (ShortenInMiddle);
// n goes down from nLongest until each line of the text, drawn in the
// message box font, is no wider than what the work area leaves beside the
// box's icon and frame (message boxes wrap only at spaces, and names have
// none), or down to a few characters.
CString FitMessageBoxText(int nLongest, CString (*build)(int nChars, const void* context), const void* context);
CString LoadResourceString(UINT nID);
CString GetSystemErrorText(DWORD dwError);
// Inside a catch block: the reason of the exception being handled, for the
// user ("内存不足" for a failed allocation, an exception's own text, else
// "未知错误"); a CException is deleted.
CString DescribeCurrentException();
BOOL ShowSystemError(DWORD dwError, HWND hOwner);
DWORD WriteWholeFile(LPCWSTR lpszPath, DWORD dwFlags, const void* pData, DWORD nBytes);
BOOL OpenInShell(LPCWSTR lpszPath, BOOL bTopmost);
void SwapBytes16(uint16_t* p);
void SwapBytes32(uint32_t* p);
void SwapBytes64(uint64_t* p);
uint64_t MakeUInt48(uint32_t low, uint32_t high16);
uint32_t HighPart(const uint64_t* p);
uint32_t LowPart(const uint64_t* p);
