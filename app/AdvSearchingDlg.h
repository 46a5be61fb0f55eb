#pragma once

#include "CButton.h"
#include "CComboBox.h"
#include "CStringArray.h"
#include "Engine.h"
#include "MyDialog.h"

// The advanced search: a start folder and one of four file categories, each a
// fixed list of name patterns (one catalogue search per pattern). One object
// lives for the whole run (GetAdvSearchDlg); every opening starts on documents.
class CAdvSearchDlg : public CMyDialog {
    DECLARE_DYNAMIC(CAdvSearchDlg)
public:
    CAdvSearchDlg(CWnd* pParent = nullptr);

    CString m_strFolder;
    // "1" pictures, "2" audio and video, "3" documents, "4" archives and programs, "5" everything.
    CString m_strCategory;
    BOOL m_bDeletedOnly = FALSE;
    BOOL m_bPresentOnly = FALSE;
    BOOL m_bGlob = FALSE;
    BOOL m_bSearchSubdirectories = TRUE;
    CButton m_btnOK;
    CComboBox m_comboHidden;

    // The folder, the chosen category's patterns appended in search order (LIKE
    // syntax unless glob), the glob flag and the engine's deleted filter
    // (0 any, 1 deleted only, 2 present only).
    void BuildSearchPatterns(CString& strFolder, CStringArray& patterns, BYTE& bGlob, int& nDeletedFilter) const;
    // The name patterns of a category, as the table has them; none for an unknown one.
    static void GetCategoryPatterns(const CString& strCategory, CStringArray& patterns);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

protected:
    afx_msg void OnBrowse();
    DECLARE_MESSAGE_MAP()
};

CAdvSearchDlg& GetAdvSearchDlg();
// Shows the dialog on strFolder. TRUE when the search is to run: the frame then
// opens the results window, which takes the patterns from BuildSearchPatterns.
BOOL RunAdvSearchDialog(const CString& strFolder);
// The start folder for a selection: a folder row gives path + name + "\", a file
// row its path, no row (a volume) the root "X:\".
CString MakeSearchStartFolder(const FileRow* pRow, char chDrive);
