/*
 * Reads and writes settings in one INI file, m_strPath, through the Windows private-profile calls,
 * so every read goes back to the file and nothing is cached. ReadString grows its buffer until a
 * value fits. Numbers, booleans, doubles and characters are parsed from the first 64 characters of
 * that text. Binary blocks, points and rectangles are stored as upper-case hex pairs, and arrays
 * as one delimited value. Section and key listings split a multi-string buffer, and methods that
 * fill a caller's buffer return a count instead of copying when the buffer is null.
 */
#include "IniFile.h"

#include <stdlib.h>
#include <wchar.h>

namespace {

const DWORD kReadChunk = 512;     // characters added each time a value may have been cut
const int kNumberChars = 64;      // the number readers look at this many characters
// Passed to ReadString as the default, so a read that gives back exactly this text counts as an
// absent key.
const wchar_t kNoValue[] = L"{63788286-AE30-4D6B-95DF-3B451C1C79F9}";

// True when a section or key name is null; such calls do nothing and return FALSE or the default.
bool Missing(LPCWSTR a, LPCWSTR b) { return !a || !b; }

CString TrimBlanks(const CString& s)
{
    // Only space, tab, CR and LF are trimmed; an all-blank string comes out empty.
    int b = 0, e = s.GetLength();
    auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; };
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    return s.Mid(b, e - b);
}

int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    // -1 for any other character, which GetDataBlock takes as a value that is not a block.
    return -1;
}

CString FormatUnsigned(UINT nValue, int nBase)
{
    CString s;
    switch (nBase) {
    case 2:
        // Builds binary digits from the lowest bit up: the do-while writes "0" for 0, and 5 gives
        // "101". Hex is upper-case without a prefix, and any base other than 2, 8 or 16 is
        // decimal.
        do {
            s = CString((wchar_t)(L'0' + (nValue & 1))) + s;
            nValue >>= 1;
        } while (nValue);
        break;
    case 8:
        s.Format(L"%o", nValue);
        break;
    case 16:
        s.Format(L"%X", nValue);
        break;
    default:
        s.Format(L"%u", nValue);
        break;
    }
    return s;
}

// Splits a multi-string buffer (items ended by NUL, the list by an empty item).
std::vector<CString> MultiString(const std::vector<wchar_t>& buf)
{
    std::vector<CString> items;
    // Stops at the first empty item or at the buffer's end: "a\0bc\0\0" gives "a" and "bc".
    for (size_t i = 0; i < buf.size() && buf[i];) {
        size_t len = wcsnlen(&buf[i], buf.size() - i);
        items.push_back(CString(&buf[i], (int)len));
        i += len + 1;
    }
    return items;
}

DWORD CopyMultiString(const std::vector<CString>& items, LPWSTR lpBuffer, DWORD dwBufSize)
{
    // The size the list needs is each item with its NUL, plus the final NUL: "a" and "bc" need 6.
    DWORD needed = 1;
    for (const CString& s : items) needed += (DWORD)s.GetLength() + 1;
    if (!lpBuffer) return needed;
    if (dwBufSize == 0) return 0;
    DWORD pos = 0;
    for (const CString& s : items) {
        // Room is kept for the item's NUL and the list's final NUL, and the first item that does
        // not fit is left out with all after it. With a 5-character buffer, "a" and "bc" give
        // "a\0\0" and return 2.
        if (pos + (DWORD)s.GetLength() + 2 > dwBufSize) break;
        wmemcpy(lpBuffer + pos, s, (size_t)s.GetLength());
        pos += (DWORD)s.GetLength();
        lpBuffer[pos++] = 0;
    }
    lpBuffer[pos] = 0;
    return pos;
}

}  // namespace

DWORD CIniFile::GetPathName(LPWSTR lpBuffer, DWORD dwBufSize) const
{
    DWORD len = (DWORD)m_strPath.GetLength();
    if (!lpBuffer) return len;
    if (dwBufSize == 0) return 0;
    // The copy is cut to leave room for the NUL and returns the count copied; a null buffer gets
    // the full length without the NUL.
    DWORD n = len < dwBufSize - 1 ? len : dwBufSize - 1;
    wmemcpy(lpBuffer, m_strPath, n);
    lpBuffer[n] = 0;
    return n;
}

CString CIniFile::ReadString(LPCWSTR lpSection, LPCWSTR lpKey, LPCWSTR lpDefault) const
{
    if (Missing(lpSection, lpKey)) return CString(lpDefault);
    std::vector<wchar_t> buf(kReadChunk + 1);
    for (;;) {
        // A null default reads as an empty string. When the value was cut, the call returns the
        // buffer size minus 1: with 513 characters, a 600-character value returns 512, the buffer
        // grows to 1025, and the second read returns 600.
        DWORD n = ::GetPrivateProfileStringW(lpSection, lpKey, lpDefault ? lpDefault : L"", buf.data(),
                                             (DWORD)buf.size(), m_strPath);
        // A result that fills the buffer may have been cut: read again with more room.
        if (n + 1 < buf.size()) return CString(buf.data(), (int)n);
        buf.resize(buf.size() + kReadChunk);
    }
}

DWORD CIniFile::GetString(LPCWSTR lpSection, LPCWSTR lpKey, LPWSTR lpBuffer, DWORD dwBufSize, LPCWSTR lpDefault) const
{
    CString value = ReadString(lpSection, lpKey, lpDefault);
    DWORD len = (DWORD)value.GetLength();
    if (!lpBuffer) return len;
    if (dwBufSize == 0) return 0;
    DWORD n = len < dwBufSize - 1 ? len : dwBufSize - 1;
    wmemcpy(lpBuffer, value, n);
    lpBuffer[n] = 0;
    return n;
}

CString CIniFile::GetString(LPCWSTR lpSection, LPCWSTR lpKey, LPCWSTR lpDefault) const
{
    return ReadString(lpSection, lpKey, lpDefault);
}

BOOL CIniFile::WriteString(LPCWSTR lpSection, LPCWSTR lpKey, LPCWSTR lpValue) const
{
    if (Missing(lpSection, lpKey)) return FALSE;
    return ::WritePrivateProfileStringW(lpSection, lpKey, lpValue ? lpValue : L"", m_strPath);
}

BOOL CIniFile::AppendString(LPCWSTR lpSection, LPCWSTR lpKey, LPCWSTR lpString) const
{
    if (!lpString || Missing(lpSection, lpKey)) return FALSE;
    // An absent key reads as empty, so appending to it writes lpString alone.
    CString value = ReadString(lpSection, lpKey, nullptr);
    value += lpString;
    return WriteString(lpSection, lpKey, value);
}

CString CIniFile::ReadShort(LPCWSTR lpSection, LPCWSTR lpKey) const
{
    return ReadString(lpSection, lpKey, nullptr).Left(kNumberChars);
}

UINT CIniFile::GetInt(LPCWSTR lpSection, LPCWSTR lpKey, UINT nDefault, int nBase) const
{
    CString value = ReadShort(lpSection, lpKey);
    if (value.IsEmpty()) return nDefault;
    // Bases other than 2, 8 and 16 read as decimal, matching what WriteInt writes.
    if (nBase != 2 && nBase != 8 && nBase != 16) nBase = 10;
    const wchar_t* p = value;
    // A leading minus is applied by negating the unsigned value, so "-1" gives 0xFFFFFFFF. Text
    // that is not a number reads as 0, not nDefault; only an empty or absent value gives nDefault.
    bool negative = *p == L'-';
    if (negative) ++p;
    UINT n = (UINT)wcstoul(p, nullptr, nBase);
    return negative ? 0u - n : n;
}

int CIniFile::GetSignedInt(LPCWSTR lpSection, LPCWSTR lpKey, int nDefault, int nBase) const
{
    // GetInt's wrap-around lets the cast give back negatives: "-5" reads as -5.
    return (int)GetInt(lpSection, lpKey, (UINT)nDefault, nBase);
}

BOOL CIniFile::WriteInt(LPCWSTR lpSection, LPCWSTR lpKey, UINT nValue, int nBase) const
{
    return WriteString(lpSection, lpKey, FormatUnsigned(nValue, nBase));
}

BOOL CIniFile::WriteSignedInt(LPCWSTR lpSection, LPCWSTR lpKey, int nValue, int nBase) const
{
    // In bases 2, 8 and 16 a negative value is written as its 32-bit pattern: -1 is "FFFFFFFF" in
    // base 16, which GetSignedInt reads back as -1.
    if (nBase == 2 || nBase == 8 || nBase == 16) return WriteInt(lpSection, lpKey, (UINT)nValue, nBase);
    CString s;
    s.Format(L"%d", nValue);
    return WriteString(lpSection, lpKey, s);
}

BOOL CIniFile::IncreaseInt(LPCWSTR lpSection, LPCWSTR lpKey, UINT nIncrease, int nBase) const
{
    // An absent key counts as 0, and the sum wraps modulo 2^32.
    return WriteInt(lpSection, lpKey, GetInt(lpSection, lpKey, 0, nBase) + nIncrease, nBase);
}

BOOL CIniFile::IncreaseSignedInt(LPCWSTR lpSection, LPCWSTR lpKey, int nIncrease, int nBase) const
{
    // Added as unsigned so an overflow wraps instead of being undefined: INT_MAX plus 1 is written
    // as INT_MIN.
    UINT sum = (UINT)GetSignedInt(lpSection, lpKey, 0, nBase) + (UINT)nIncrease;
    return WriteSignedInt(lpSection, lpKey, (int)sum, nBase);
}

BOOL CIniFile::ParseBool(LPCWSTR lpString, BOOL bDefault)
{
    if (!lpString || !*lpString) return bDefault;
    // "true" and "yes" are TRUE in any letter case. Anything else is TRUE only when it starts with
    // a non-zero decimal number, so "False", "no" and "abc" are FALSE, not bDefault.
    if (_wcsicmp(lpString, L"true") == 0 || _wcsicmp(lpString, L"yes") == 0) return TRUE;
    return wcstol(lpString, nullptr, 10) != 0;
}

BOOL CIniFile::GetBool(LPCWSTR lpSection, LPCWSTR lpKey, BOOL bDefault) const
{
    return ParseBool(ReadShort(lpSection, lpKey), bDefault);
}

BOOL CIniFile::WriteBool(LPCWSTR lpSection, LPCWSTR lpKey, BOOL bValue) const
{
    return WriteString(lpSection, lpKey, bValue ? L"True" : L"False");
}

BOOL CIniFile::WriteBoolNumber(LPCWSTR lpSection, LPCWSTR lpKey, BOOL bValue) const
{
    return WriteSignedInt(lpSection, lpKey, bValue ? 1 : 0);
}

BOOL CIniFile::InvertBool(LPCWSTR lpSection, LPCWSTR lpKey) const
{
    return WriteBoolNumber(lpSection, lpKey, !GetBool(lpSection, lpKey, FALSE));
}

double CIniFile::GetDouble(LPCWSTR lpSection, LPCWSTR lpKey, double fDefault) const
{
    CString value = ReadShort(lpSection, lpKey);
    return value.IsEmpty() ? fDefault : wcstod(value, nullptr);
}

BOOL CIniFile::WriteDouble(LPCWSTR lpSection, LPCWSTR lpKey, double fValue, int nPrecision) const
{
    CString s;
    if (nPrecision > 0) {
        CString format;
        // %% gives a literal percent sign: precision 3 makes "%.3f", so 2.5 is written as "2.500".
        // Precision 0 or less uses %f with six decimals.
        format.Format(L"%%.%df", nPrecision);
        s.Format(format, fValue);
    } else {
        s.Format(L"%f", fValue);
    }
    return WriteString(lpSection, lpKey, s);
}

BOOL CIniFile::IncreaseDouble(LPCWSTR lpSection, LPCWSTR lpKey, double fIncrease, int nPrecision) const
{
    return WriteDouble(lpSection, lpKey, GetDouble(lpSection, lpKey, 0.0) + fIncrease, nPrecision);
}

wchar_t CIniFile::GetChar(LPCWSTR lpSection, LPCWSTR lpKey, wchar_t cDefault) const
{
    CString value = ReadShort(lpSection, lpKey);
    return value.IsEmpty() ? cDefault : value[0];
}

BOOL CIniFile::WriteChar(LPCWSTR lpSection, LPCWSTR lpKey, wchar_t c) const
{
    return WriteString(lpSection, lpKey, CString(c));
}

DWORD CIniFile::GetDataBlock(LPCWSTR lpSection, LPCWSTR lpKey, LPVOID lpBuffer, DWORD dwBufSize, DWORD dwOffset) const
{
    CString value = ReadString(lpSection, lpKey, nullptr);
    // Any character that is not a hex digit makes the whole value unreadable and returns 0; so
    // does an empty or absent value.
    for (int i = 0; i < value.GetLength(); ++i)
        if (HexDigit(value[i]) < 0) return 0;
    DWORD bytes = (DWORD)value.GetLength() / 2;  // an odd last digit is ignored
    if (dwOffset >= bytes) return 0;
    DWORD available = bytes - dwOffset;
    if (!lpBuffer) return available;
    // Only dwBufSize bytes are copied when the buffer is smaller: value "0A1B2C" at offset 1 into
    // 10 bytes gives 0x1B and 0x2C and returns 2.
    DWORD n = available < dwBufSize ? available : dwBufSize;
    BYTE* out = static_cast<BYTE*>(lpBuffer);
    for (DWORD i = 0; i < n; ++i) {
        int at = (int)((dwOffset + i) * 2);
        out[i] = (BYTE)(HexDigit(value[at]) * 16 + HexDigit(value[at + 1]));
    }
    return n;
}

BOOL CIniFile::WriteDataBlock(LPCWSTR lpSection, LPCWSTR lpKey, LPCVOID lpData, DWORD dwDataSize) const
{
    CString s;
    const BYTE* p = static_cast<const BYTE*>(lpData);
    // Two upper-case hex digits per byte; a null pointer writes an empty value.
    for (DWORD i = 0; p && i < dwDataSize; ++i) s.AppendFormat(L"%02X", p[i]);
    return WriteString(lpSection, lpKey, s);
}

BOOL CIniFile::AppendDataBlock(LPCWSTR lpSection, LPCWSTR lpKey, LPCVOID lpData, DWORD dwDataSize) const
{
    CString s;
    const BYTE* p = static_cast<const BYTE*>(lpData);
    for (DWORD i = 0; p && i < dwDataSize; ++i) s.AppendFormat(L"%02X", p[i]);
    // The appended hex decodes byte for byte only when the existing value already holds whole hex
    // pairs.
    return AppendString(lpSection, lpKey, s);
}

POINT CIniFile::GetPoint(LPCWSTR lpSection, LPCWSTR lpKey, POINT ptDefault) const
{
    // The first 8 bytes of a longer block still make the point.
    POINT pt;
    return GetDataBlock(lpSection, lpKey, &pt, sizeof(pt)) == sizeof(pt) ? pt : ptDefault;
}

RECT CIniFile::GetRect(LPCWSTR lpSection, LPCWSTR lpKey, RECT rcDefault) const
{
    RECT rc;
    // A RECT needs 16 bytes; a shorter block gives rcDefault.
    return GetDataBlock(lpSection, lpKey, &rc, sizeof(rc)) == sizeof(rc) ? rc : rcDefault;
}

BOOL CIniFile::WritePoint(LPCWSTR lpSection, LPCWSTR lpKey, POINT pt) const
{
    return WriteDataBlock(lpSection, lpKey, &pt, sizeof(pt));
}

BOOL CIniFile::WriteRect(LPCWSTR lpSection, LPCWSTR lpKey, RECT rc) const
{
    return WriteDataBlock(lpSection, lpKey, &rc, sizeof(rc));
}

std::vector<CString> CIniFile::SplitDelimited(LPCWSTR lpString, LPCWSTR lpDelimiter, BOOL bTrim)
{
    std::vector<CString> items;
    if (!lpString || !*lpString) return items;
    // An empty delimiter does not split: the whole text is one untrimmed item. A null delimiter
    // means a comma.
    if (lpDelimiter && !*lpDelimiter) {
        items.push_back(CString(lpString));
        return items;
    }
    CString text(lpString);
    CString delim(lpDelimiter ? lpDelimiter : L",");
    int start = 0;
    for (;;) {
        int at = text.Find(delim, start);
        CString piece = at < 0 ? text.Mid(start) : text.Mid(start, at - start);
        if (bTrim) piece = TrimBlanks(piece);
        // Empty pieces are dropped, after trimming when bTrim: "a, ,b,," gives "a" and "b".
        if (!piece.IsEmpty()) items.push_back(piece);
        if (at < 0) break;
        start = at + delim.GetLength();
    }
    return items;
}

void CIniFile::GetArray(LPCWSTR lpSection, LPCWSTR lpKey, CStringArray* pArray, LPCWSTR lpDelimiter) const
{
    if (!pArray) return;
    pArray->RemoveAll();
    for (const CString& s : SplitDelimited(ReadString(lpSection, lpKey, nullptr), lpDelimiter, TRUE)) pArray->Add(s);
}

DWORD CIniFile::GetArrayBuffer(LPCWSTR lpSection, LPCWSTR lpKey, LPWSTR lpBuffer, DWORD dwBufSize,
                               LPCWSTR lpDelimiter, BOOL bTrimString) const
{
    std::vector<CString> items =
        SplitDelimited(ReadString(lpSection, lpKey, nullptr), lpDelimiter, bTrimString);
    // The count of items, not characters, whether or not they all fit the buffer.
    if (!lpBuffer) return (DWORD)items.size();
    CopyMultiString(items, lpBuffer, dwBufSize);
    return (DWORD)items.size();
}

BOOL CIniFile::WriteArray(LPCWSTR lpSection, LPCWSTR lpKey, const CStringArray* pArray, int nWriteCount,
                          LPCWSTR lpDelimiter) const
{
    if (!pArray) return FALSE;
    INT_PTR count = pArray->GetSize();
    // A negative count, or one above the array's size, writes every item.
    if (nWriteCount >= 0 && nWriteCount < count) count = nWriteCount;
    LPCWSTR delim = lpDelimiter && *lpDelimiter ? lpDelimiter : L",";
    CString value;
    for (INT_PTR i = 0; i < count; ++i) {
        if (i) value += delim;
        value += pArray->GetAt(i);
    }
    return WriteString(lpSection, lpKey, value);
}

std::vector<wchar_t> CIniFile::ReadSectionBuffer(LPCWSTR lpSection) const
{
    std::vector<wchar_t> buf(kReadChunk);
    for (;;) {
        DWORD n = ::GetPrivateProfileSectionW(lpSection, buf.data(), (DWORD)buf.size(), m_strPath);
        // GetPrivateProfileSection returns the buffer size minus 2 when the data was cut, so only
        // a smaller count proves it fit. The buffer is then cut to n + 2 characters, which still
        // holds the list's closing empty item.
        if (n + 2 < buf.size()) {
            buf.resize(n + 2);
            return buf;
        }
        buf.resize(buf.size() + kReadChunk);
    }
}

std::vector<wchar_t> CIniFile::ReadSectionNamesBuffer() const
{
    std::vector<wchar_t> buf(kReadChunk);
    for (;;) {
        DWORD n = ::GetPrivateProfileSectionNamesW(buf.data(), (DWORD)buf.size(), m_strPath);
        if (n + 2 < buf.size()) {
            buf.resize(n + 2);
            return buf;
        }
        buf.resize(buf.size() + kReadChunk);
    }
}

DWORD CIniFile::GetSectionData(LPCWSTR lpSection, LPWSTR lpBuffer, DWORD dwBufSize) const
{
    if (!lpSection) return 0;
    std::vector<wchar_t> buf = ReadSectionBuffer(lpSection);
    if (!lpBuffer) return (DWORD)buf.size();
    return CopyMultiString(MultiString(buf), lpBuffer, dwBufSize);
}

void CIniFile::GetSectionLines(LPCWSTR lpSection, CStringArray* pArray) const
{
    if (!pArray) return;
    pArray->RemoveAll();
    if (!lpSection) return;
    for (const CString& s : MultiString(ReadSectionBuffer(lpSection))) pArray->Add(s);
}

namespace {

std::vector<CString> KeysOf(const std::vector<CString>& lines)
{
    std::vector<CString> keys;
    for (const CString& line : lines) {
        int eq = line.Find(L'=');
        // Lines without '=', or starting with one, are skipped; " Width =5" gives "Width".
        if (eq <= 0) continue;
        CString key = TrimBlanks(line.Left(eq));
        keys.push_back(key);
    }
    return keys;
}

}  // namespace

DWORD CIniFile::GetKeyNamesData(LPCWSTR lpSection, LPWSTR lpBuffer, DWORD dwBufSize) const
{
    if (!lpSection) return 0;
    // A null lpBuffer passes through, and CopyMultiString then returns the size the key list
    // needs.
    return CopyMultiString(KeysOf(MultiString(ReadSectionBuffer(lpSection))), lpBuffer, dwBufSize);
}

void CIniFile::GetKeyNames(LPCWSTR lpSection, CStringArray* pArray) const
{
    if (!pArray) return;
    pArray->RemoveAll();
    if (!lpSection) return;
    for (const CString& s : KeysOf(MultiString(ReadSectionBuffer(lpSection)))) pArray->Add(s);
}

DWORD CIniFile::GetSectionNamesData(LPWSTR lpBuffer, DWORD dwBufSize) const
{
    std::vector<wchar_t> buf = ReadSectionNamesBuffer();
    if (!lpBuffer) return (DWORD)buf.size();
    return CopyMultiString(MultiString(buf), lpBuffer, dwBufSize);
}

void CIniFile::GetSectionNames(CStringArray* pArray) const
{
    if (!pArray) return;
    pArray->RemoveAll();
    for (const CString& s : MultiString(ReadSectionNamesBuffer())) pArray->Add(s);
}

BOOL CIniFile::DeleteSection(LPCWSTR lpSection) const
{
    // A null key name makes the call remove the whole section.
    return lpSection && ::WritePrivateProfileStringW(lpSection, nullptr, nullptr, m_strPath);
}

BOOL CIniFile::DeleteKey(LPCWSTR lpSection, LPCWSTR lpKey) const
{
    // A null value makes the call remove the key.
    return !Missing(lpSection, lpKey) && ::WritePrivateProfileStringW(lpSection, lpKey, nullptr, m_strPath);
}

BOOL CIniFile::IsSectionExist(LPCWSTR lpSection) const
{
    if (!lpSection) return FALSE;
    for (const CString& s : MultiString(ReadSectionNamesBuffer()))
        if (s.CompareNoCase(lpSection) == 0) return TRUE;
    return FALSE;
}

BOOL CIniFile::IsKeyExist(LPCWSTR lpSection, LPCWSTR lpKey) const
{
    if (Missing(lpSection, lpKey)) return FALSE;
    return ReadString(lpSection, lpKey, kNoValue) != kNoValue;
}

BOOL CIniFile::CopySection(LPCWSTR lpSrcSection, LPCWSTR lpDestSection, BOOL bFailIfExist) const
{
    // Copying a section onto itself, in any letter case, is refused.
    if (Missing(lpSrcSection, lpDestSection) || _wcsicmp(lpSrcSection, lpDestSection) == 0) return FALSE;
    if (!IsSectionExist(lpSrcSection)) return FALSE;
    if (bFailIfExist && IsSectionExist(lpDestSection)) return FALSE;
    std::vector<wchar_t> lines = ReadSectionBuffer(lpSrcSection);
    // The destination is cleared first, so the copy replaces it instead of merging keys into it.
    DeleteSection(lpDestSection);
    // The buffer read is already the NUL-separated key=value list this call takes.
    return ::WritePrivateProfileSectionW(lpDestSection, lines.data(), m_strPath);
}

BOOL CIniFile::CopyKey(LPCWSTR lpSrcSection, LPCWSTR lpSrcKey, LPCWSTR lpDestSection, LPCWSTR lpDestKey,
                       BOOL bFailIfExist) const
{
    if (!lpSrcSection || !lpSrcKey || !lpDestKey) return FALSE;
    if (!lpDestSection) lpDestSection = lpSrcSection;
    if (_wcsicmp(lpSrcSection, lpDestSection) == 0 && _wcsicmp(lpSrcKey, lpDestKey) == 0) return FALSE;
    if (!IsKeyExist(lpSrcSection, lpSrcKey)) return FALSE;
    if (bFailIfExist && IsKeyExist(lpDestSection, lpDestKey)) return FALSE;
    return WriteString(lpDestSection, lpDestKey, ReadString(lpSrcSection, lpSrcKey, nullptr));
}

BOOL CIniFile::MoveSection(LPCWSTR lpSrcSection, LPCWSTR lpDestSection, BOOL bFailIfExist) const
{
    // The source is deleted only after the copy succeeded.
    return CopySection(lpSrcSection, lpDestSection, bFailIfExist) && DeleteSection(lpSrcSection);
}

BOOL CIniFile::MoveKey(LPCWSTR lpSrcSection, LPCWSTR lpSrcKey, LPCWSTR lpDestSection, LPCWSTR lpDestKey,
                       BOOL bFailIfExist) const
{
    return CopyKey(lpSrcSection, lpSrcKey, lpDestSection, lpDestKey, bFailIfExist) &&
           DeleteKey(lpSrcSection, lpSrcKey);
}
