#pragma once

#include <windows.h>

#include <vector>

#include "CString.h"
#include "CStringArray.h"

// One profile (INI) file, always named by its full path, read and written
// through the system's private-profile functions; nothing is cached.
class CIniFile {
public:
    CIniFile() = default;
    explicit CIniFile(LPCWSTR lpszPathName) { SetPathName(lpszPathName); }
    virtual ~CIniFile() = default;

    void SetPathName(LPCWSTR lpszPathName) { m_strPath = lpszPathName ? lpszPathName : L""; }
    DWORD GetPathName(LPWSTR lpBuffer, DWORD dwBufSize) const;
    CString GetPathName() const { return m_strPath; }

    // Strings.
    CString ReadString(LPCWSTR lpSection, LPCWSTR lpKey, LPCWSTR lpDefault) const;
    DWORD GetString(LPCWSTR lpSection, LPCWSTR lpKey, LPWSTR lpBuffer, DWORD dwBufSize, LPCWSTR lpDefault = nullptr) const;
    CString GetString(LPCWSTR lpSection, LPCWSTR lpKey, LPCWSTR lpDefault = nullptr) const;
    BOOL WriteString(LPCWSTR lpSection, LPCWSTR lpKey, LPCWSTR lpValue) const;
    BOOL AppendString(LPCWSTR lpSection, LPCWSTR lpKey, LPCWSTR lpString) const;

    // Numbers, booleans, characters. Bases 2, 8 and 16; anything else is 10.
    UINT GetInt(LPCWSTR lpSection, LPCWSTR lpKey, UINT nDefault, int nBase = 10) const;
    int GetSignedInt(LPCWSTR lpSection, LPCWSTR lpKey, int nDefault, int nBase = 10) const;
    BOOL WriteInt(LPCWSTR lpSection, LPCWSTR lpKey, UINT nValue, int nBase = 10) const;
    BOOL WriteSignedInt(LPCWSTR lpSection, LPCWSTR lpKey, int nValue, int nBase = 10) const;
    BOOL IncreaseInt(LPCWSTR lpSection, LPCWSTR lpKey, UINT nIncrease = 1, int nBase = 10) const;
    BOOL IncreaseSignedInt(LPCWSTR lpSection, LPCWSTR lpKey, int nIncrease = 1, int nBase = 10) const;
    BOOL GetBool(LPCWSTR lpSection, LPCWSTR lpKey, BOOL bDefault) const;
    BOOL WriteBool(LPCWSTR lpSection, LPCWSTR lpKey, BOOL bValue) const;
    BOOL WriteBoolNumber(LPCWSTR lpSection, LPCWSTR lpKey, BOOL bValue) const;
    BOOL InvertBool(LPCWSTR lpSection, LPCWSTR lpKey) const;
    double GetDouble(LPCWSTR lpSection, LPCWSTR lpKey, double fDefault) const;
    BOOL WriteDouble(LPCWSTR lpSection, LPCWSTR lpKey, double fValue, int nPrecision = -1) const;
    BOOL IncreaseDouble(LPCWSTR lpSection, LPCWSTR lpKey, double fIncrease, int nPrecision = -1) const;
    wchar_t GetChar(LPCWSTR lpSection, LPCWSTR lpKey, wchar_t cDefault) const;
    BOOL WriteChar(LPCWSTR lpSection, LPCWSTR lpKey, wchar_t c) const;

    // Byte blocks: two upper-case hexadecimal digits per byte.
    DWORD GetDataBlock(LPCWSTR lpSection, LPCWSTR lpKey, LPVOID lpBuffer, DWORD dwBufSize, DWORD dwOffset = 0) const;
    BOOL WriteDataBlock(LPCWSTR lpSection, LPCWSTR lpKey, LPCVOID lpData, DWORD dwDataSize) const;
    BOOL AppendDataBlock(LPCWSTR lpSection, LPCWSTR lpKey, LPCVOID lpData, DWORD dwDataSize) const;
    POINT GetPoint(LPCWSTR lpSection, LPCWSTR lpKey, POINT ptDefault) const;
    RECT GetRect(LPCWSTR lpSection, LPCWSTR lpKey, RECT rcDefault) const;
    BOOL WritePoint(LPCWSTR lpSection, LPCWSTR lpKey, POINT pt) const;
    BOOL WriteRect(LPCWSTR lpSection, LPCWSTR lpKey, RECT rc) const;

    // Lists: one value with a delimiter between the items ("," when none is given).
    void GetArray(LPCWSTR lpSection, LPCWSTR lpKey, CStringArray* pArray, LPCWSTR lpDelimiter = nullptr) const;
    DWORD GetArrayBuffer(LPCWSTR lpSection, LPCWSTR lpKey, LPWSTR lpBuffer, DWORD dwBufSize,
                         LPCWSTR lpDelimiter = nullptr, BOOL bTrimString = TRUE) const;
    BOOL WriteArray(LPCWSTR lpSection, LPCWSTR lpKey, const CStringArray* pArray, int nWriteCount = -1,
                    LPCWSTR lpDelimiter = nullptr) const;

    // Sections and keys.
    DWORD GetSectionData(LPCWSTR lpSection, LPWSTR lpBuffer, DWORD dwBufSize) const;
    void GetSectionLines(LPCWSTR lpSection, CStringArray* pArray) const;
    DWORD GetKeyNamesData(LPCWSTR lpSection, LPWSTR lpBuffer, DWORD dwBufSize) const;
    void GetKeyNames(LPCWSTR lpSection, CStringArray* pArray) const;
    DWORD GetSectionNamesData(LPWSTR lpBuffer, DWORD dwBufSize) const;
    void GetSectionNames(CStringArray* pArray) const;
    BOOL DeleteSection(LPCWSTR lpSection) const;
    BOOL DeleteKey(LPCWSTR lpSection, LPCWSTR lpKey) const;
    BOOL IsSectionExist(LPCWSTR lpSection) const;
    BOOL IsKeyExist(LPCWSTR lpSection, LPCWSTR lpKey) const;
    BOOL CopySection(LPCWSTR lpSrcSection, LPCWSTR lpDestSection, BOOL bFailIfExist) const;
    BOOL CopyKey(LPCWSTR lpSrcSection, LPCWSTR lpSrcKey, LPCWSTR lpDestSection, LPCWSTR lpDestKey,
                 BOOL bFailIfExist) const;
    BOOL MoveSection(LPCWSTR lpSrcSection, LPCWSTR lpDestSection, BOOL bFailIfExist = TRUE) const;
    BOOL MoveKey(LPCWSTR lpSrcSection, LPCWSTR lpSrcKey, LPCWSTR lpDestSection, LPCWSTR lpDestKey,
                 BOOL bFailIfExist = TRUE) const;

    // "true"/"yes" in any case, or a leading decimal number other than 0; empty gives the default.
    static BOOL ParseBool(LPCWSTR lpString, BOOL bDefault);
    // The non-empty items of a delimited text (trimmed when asked); an empty
    // delimiter makes the whole text one item.
    static std::vector<CString> SplitDelimited(LPCWSTR lpString, LPCWSTR lpDelimiter, BOOL bTrim);

private:
    CString m_strPath;
    // The value's first 64 characters, as the number readers take them.
    CString ReadShort(LPCWSTR lpSection, LPCWSTR lpKey) const;
    // The raw multi-string results of the section readers, grown until they fit.
    std::vector<wchar_t> ReadSectionBuffer(LPCWSTR lpSection) const;
    std::vector<wchar_t> ReadSectionNamesBuffer() const;
};
