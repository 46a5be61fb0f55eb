/*
 * Implements the CString operations on its std::wstring: conversion from the ANSI code page,
 * substring and search helpers that answer -1 or an empty text on out-of-range input, editing and
 * trimming in place, and printf-style formatting through msvcrt's _vsnwprintf with a growing
 * buffer. It also loads resource strings and provides the GetBuffer/ReleaseBuffer pair for writing
 * in place.
 */
#include "CString.h"

#include <stdio.h>
#include <wchar.h>
#include <wctype.h>

#include <vector>

#include "AfxResource.h"

// The Microsoft C runtime's own wide formatter (msvcrt.dll): MinGW's ISO stdio
// would read %s in a wide format as a narrow string.
extern "C" __declspec(dllimport) int __cdecl _vsnwprintf(wchar_t*, size_t, const wchar_t*, va_list);

CString::CString(const char* psz)
{
    if (!psz || !*psz) return;
    // The first call measures, and n counts the NUL: "abc" gives 4. The string is sized to 4,
    // filled, then cut back to 3.
    int n = ::MultiByteToWideChar(CP_ACP, 0, psz, -1, nullptr, 0);
    if (n <= 1) return;
    m_str.resize((size_t)n);
    ::MultiByteToWideChar(CP_ACP, 0, psz, -1, &m_str[0], n);
    m_str.resize((size_t)n - 1);
}

CString CString::Left(int n) const
{
    if (n <= 0) return CString();
    // substr limits the count to the length, so Left(10) on "abc" gives "abc"; the copy ends at
    // any embedded NUL.
    return CString(m_str.substr(0, (size_t)n).c_str());
}

CString CString::Right(int n) const
{
    if (n <= 0) return CString();
    if ((size_t)n >= m_str.size()) return *this;
    return CString(m_str.substr(m_str.size() - (size_t)n).c_str());
}

// Passing the full length is enough, because substr stops at the end.
CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const
{
    // A negative start counts as 0; Mid(2,10) on "hello" gives "llo".
    if (first < 0) first = 0;
    if (count <= 0 || (size_t)first >= m_str.size()) return CString();
    CString r;
    r.m_str = m_str.substr((size_t)first, (size_t)count);
    return r;
}

int CString::Find(wchar_t ch, int start) const
{
    if (start < 0 || (size_t)start >= m_str.size()) return -1;
    size_t p = m_str.find(ch, (size_t)start);
    return p == std::wstring::npos ? -1 : (int)p;
}

int CString::Find(const wchar_t* psz, int start) const
{
    // A start equal to the length is allowed here, unlike the character search.
    if (!psz || start < 0 || (size_t)start > m_str.size()) return -1;
    size_t p = m_str.find(psz, (size_t)start);
    return p == std::wstring::npos ? -1 : (int)p;
}

int CString::ReverseFind(wchar_t ch) const
{
    size_t p = m_str.rfind(ch);
    return p == std::wstring::npos ? -1 : (int)p;
}

int CString::Replace(const wchar_t* pszOld, const wchar_t* pszNew)
{
    if (!pszOld || !*pszOld) return 0;
    std::wstring from(pszOld), to(pszNew ? pszNew : L"");
    int count = 0;
    // The search resumes after the inserted text, so a replacement that holds the old text is not
    // rescanned. For example, "aa" with "a" replaced by "ab" becomes "abab", and the count is 2.
    for (size_t p = m_str.find(from); p != std::wstring::npos; p = m_str.find(from, p + to.size())) {
        m_str.replace(p, from.size(), to);
        ++count;
    }
    return count;
}

int CString::Remove(wchar_t ch)
{
    size_t before = m_str.size();
    std::wstring out;
    for (wchar_t c : m_str)
        if (c != ch) out += c;
    m_str.swap(out);
    // The count of removed characters.
    return (int)(before - m_str.size());
}

CString& CString::MakeUpper()
{
    if (!m_str.empty()) ::CharUpperBuffW(&m_str[0], (DWORD)m_str.size());
    return *this;
}

CString& CString::MakeLower()
{
    if (!m_str.empty()) ::CharLowerBuffW(&m_str[0], (DWORD)m_str.size());
    return *this;
}

CString& CString::TrimLeft()
{
    size_t i = 0;
    while (i < m_str.size() && iswspace(m_str[i])) ++i;
    m_str.erase(0, i);
    return *this;
}

CString& CString::TrimRight()
{
    size_t n = m_str.size();
    while (n > 0 && iswspace(m_str[n - 1])) --n;
    m_str.resize(n);
    return *this;
}

CString& CString::TrimRight(const wchar_t* pszChars)
{
    size_t n = m_str.size();
    while (n > 0 && pszChars && wcschr(pszChars, m_str[n - 1])) --n;
    m_str.resize(n);
    return *this;
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }

void CString::FormatV(const wchar_t* pszFormat, va_list args)
{
    if (!pszFormat) {
        m_str.clear();
        return;
    }
    // msvcrt's _vsnwprintf answers -1 when the text does not fit; grow and retry.
    std::vector<wchar_t> buf(256);
    for (;;) {
        va_list copy;
        va_copy(copy, args);
        // The count leaves one slot spare; the va_list is copied for each try because a va_list
        // can be used only once.
        int n = _vsnwprintf(buf.data(), buf.size() - 1, pszFormat, copy);
        va_end(copy);
        // A result that fills every slot may lack its NUL, so it counts as not fitting. With 256
        // slots, a 255-character text is retried at 512.
        if (n >= 0 && (size_t)n < buf.size() - 1) {
            m_str.assign(buf.data(), (size_t)n);
            return;
        }
        // The buffer stops doubling at 64M characters; beyond that the text is left empty.
        if (buf.size() >= (64u << 20)) {
            m_str.clear();
            return;
        }
        buf.resize(buf.size() * 2);
    }
}

void CString::Format(const wchar_t* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

void CString::AppendFormat(const wchar_t* pszFormat, ...)
{
    // Formatted apart, so a failed format appends nothing.
    CString more;
    va_list args;
    va_start(args, pszFormat);
    more.FormatV(pszFormat, args);
    va_end(args);
    m_str += more.m_str;
}

BOOL CString::LoadString(UINT nID)
{
    const wchar_t* p = nullptr;
    // With a buffer size of 0, LoadStringW stores a read-only pointer into the resource and
    // returns its length. That text need not end in NUL, so it is copied by length.
    int n = ::LoadStringW(AfxGetResourceHandle(), nID, reinterpret_cast<LPWSTR>(&p), 0);
    if (n <= 0 || !p) {
        m_str.clear();
        return FALSE;
    }
    m_str.assign(p, (size_t)n);
    return TRUE;
}

wchar_t* CString::GetBuffer(int nMinLength)
{
    // The buffer only grows; a smaller nMinLength keeps the current text and its length.
    if (nMinLength > 0 && (size_t)nMinLength > m_str.size()) m_str.resize((size_t)nMinLength);
    m_str.reserve(m_str.size() + 1);
    return &m_str[0];
}

void CString::ReleaseBuffer(int nNewLength)
{
    // With -1, the length runs to the first NUL. If a caller writes "C:\x" into GetBuffer(260),
    // the length becomes 4.
    if (nNewLength < 0) nNewLength = (int)wcsnlen(m_str.c_str(), m_str.size());
    m_str.resize((size_t)nNewLength);
}
