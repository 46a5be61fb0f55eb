#pragma once

#include <string>

#include "CStringArray.h"
#include "Engine.h"
#include "MyDialog.h"

// The extension filter: its state (the two lists of the Filters section of
// Options.ini, their switches, and the mode and list text the listing hands the
// engine) and the dialog that chooses the show-only category. One object lives
// for the whole run (GetFilterDlg); the state is loaded once.
class CFilterDlg : public CMyDialog {
    DECLARE_DYNAMIC(CFilterDlg)
public:
    // An extension is at most this many characters of [a-z0-9] (upper case is
    // lower-cased); a list keeps at most kMaxExtensions of them. Anything else
    // would end up inside the engine's query text.
    static const int kMaxExtensionLength = 16;
    static const int kMaxExtensions = 256;

    CFilterDlg(CWnd* pParent = nullptr);

    // Reads the four settings and derives the mode and list text. Entries that
    // are not extensions are dropped and named in one message.
    void LoadFilters();
    // ('a','b',...) of the first nCount non-empty entries, lower-cased; FALSE
    // (and an empty text) when there is none.
    static BOOL BuildFilterList(CString& strList, const CStringArray& list, INT_PTR nCount);
    static BOOL IsValidExtension(const CString& strExtension);
    // Keeps the valid entries of list (lower-cased, at most kMaxExtensions);
    // the refused ones are appended to refused.
    static void CleanExtensionList(CStringArray& list, CStringArray& refused);

    FilterMode GetMode() const { return m_nMode; }
    const CString& GetListText() const { return m_strList; }
    // TRUE when the last OK changed the mode or the list text (what the listing uses).
    BOOL FilterChanged() const { return m_bChanged; }

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    BOOL m_bNoDisplay = FALSE;
    BOOL m_bOnlyDisplay = FALSE;
    FilterMode m_nMode = FILTER_NONE;
    CString m_strList;
    CStringArray m_NoDisplayList;
    CStringArray m_OnlyDisplayList;
    BOOL m_bChanged = FALSE;

    DECLARE_MESSAGE_MAP()
};

CFilterDlg& GetFilterDlg();
// Shows the filter dialog. TRUE when it ended with OK and the filter the listing
// uses changed, so the frame lists the current folder again; FALSE on Cancel or
// when the choice was only stored (see CFilterDlg::OnOK).
BOOL EditFilters();
// The current mode and list text (ANSI, the system code page); an empty text for mode 0.
void GetActiveFilter(FilterMode& nMode, std::string& strList);
BOOL IsFilterActive();
