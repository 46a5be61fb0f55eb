#pragma once

#include <functional>

#include "CDialog.h"

// Asks for a file-name pattern and a direction for the find commands of the
// file list and of the search results.
class CFindDlg : public CDialog {
public:
    CFindDlg(const CString& strText, BYTE bDown, CWnd* pParent = nullptr);

    CString GetText() const { return m_strText; }
    BOOL IsDown() const { return m_bDown; }

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

protected:
    BOOL m_bUp;
    BOOL m_bDown;
    CString m_strText;
};

// A list the find commands search: it selects the next row whose name matches
// the pattern (a wildcard pattern, upper-cased unless bMatchCase), searching
// down or up, from the first (or last) row when bFromStart, else from the row
// after (or before) its last hit. FALSE when no row matches; the last hit stays.
class CFindTarget {
public:
    virtual ~CFindTarget() = default;
    virtual BOOL FindNextRow(const CString& strPattern, BOOL bMatchCase, BOOL bDown, BOOL bFromStart) = 0;
};

// The first row from nStart on (down) or back (up) whose name, upper-cased,
// matches the upper-cased pattern; -1 when none. getName gives a row's name.
int FindMatchingRow(const CString& strPattern, int nCount, int nStart, BOOL bDown,
                    const std::function<CString(int)>& getName);

// The find command: shows the dialog preset with strFind and bDown; unless it is
// cancelled, both take its values (the text upper-cased) and the target searches
// from the start. TRUE when a row was found; "未找到指定文件." when none.
BOOL RunFindDialog(CFindTarget& target, CString& strFind, BOOL& bDown, CWnd* pParent = nullptr);
// The find-next command: nothing for an empty pattern; otherwise the target searches
// on from its last hit. TRUE when a row was found; "未找到指定文件." when none.
BOOL FindNext(CFindTarget& target, const CString& strFind, BOOL bDown, CWnd* pOwner = nullptr);
