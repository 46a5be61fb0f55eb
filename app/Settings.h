#pragma once

#include "CString.h"
#include "CStringArray.h"
#include "IniFile.h"

// The user's settings in Options.ini beside the program. Every call reads or
// writes the file; nothing is cached here.
CIniFile& GetOptionsIni();
// The program's folder followed by the file name.
CString GetOptionsIniPath(LPCWSTR lpszFileName = L"Options.ini");
// The folder Temp at the root of the program's drive.
CString GetDefaultTempPath();
// Warns (and answers FALSE) when the program's drive is read-only.
BOOL CheckSettingsWritable();
BOOL OpenUrl(const CString& strUrl);

BOOL GetSearchSubdirectories();
void SetSearchSubdirectories(BOOL bValue);
BOOL GetAllowRecoverToSameDrive();
void SetAllowRecoverToSameDrive(BOOL bValue);
BOOL GetWarnRecover();
void SetWarnRecover(BOOL bValue);
BOOL GetHideEmptyFolder();
void SetHideEmptyFolder(BOOL bValue);
BOOL GetUseFilters();
void SetUseFilters(BOOL bValue);
CString GetDefaultPath();
void SetDefaultPath(LPCWSTR lpszPath);
UINT GetLanguage();
void SetLanguage(UINT nLanguage);
BOOL GetNoDisplay();
void SetNoDisplay(BOOL bValue);
BOOL GetOnlyDisplay();
void SetOnlyDisplay(BOOL bValue);
void GetNoDisplayFilters(CStringArray& filters);
void SetNoDisplayFilters(const CStringArray& filters);
void GetOnlyDisplayFilters(CStringArray& filters);
void SetOnlyDisplayFilters(const CStringArray& filters);
