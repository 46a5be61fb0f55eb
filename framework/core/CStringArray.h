/*
 * An ordered list of CString kept in a vector. Indexes are not checked, so each accessor needs 0
 * <= i < GetSize().
 */
#pragma once

#include <vector>

#include "CString.h"

// An ordered list of texts.
class CStringArray {
public:
    INT_PTR GetSize() const { return (INT_PTR)m_items.size(); }
    INT_PTR GetCount() const { return (INT_PTR)m_items.size(); }
    // Returns the new item's index; the first Add returns 0.
    INT_PTR Add(const CString& s) { m_items.push_back(s); return (INT_PTR)m_items.size() - 1; }
    const CString& GetAt(INT_PTR i) const { return m_items[(size_t)i]; }
    CString& operator[](INT_PTR i) { return m_items[(size_t)i]; }
    const CString& operator[](INT_PTR i) const { return m_items[(size_t)i]; }
    void SetAt(INT_PTR i, const CString& s) { m_items[(size_t)i] = s; }
    void RemoveAll() { m_items.clear(); }
    // Later items each move down one index.
    void RemoveAt(INT_PTR i) { m_items.erase(m_items.begin() + i); }

private:
    std::vector<CString> m_items;
};
