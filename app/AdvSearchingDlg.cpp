/*
 * Drives the advanced search dialog and turns its choice into search input. A fixed table ties
 * each category code to a radio button and a list of narrow name patterns. OnOK records the
 * checked category; BuildSearchPatterns later widens that category's patterns and, unless glob is
 * set, rewrites their wildcards in LIKE form. The dialog is one static object, so its fields
 * persist between openings, while OnInitDialog resets the category to documents each time.
 */
#include "AdvSearchingDlg.h"

#include "Helpers.h"
#include "Settings.h"
#include "resource.h"

IMPLEMENT_DYNAMIC(CAdvSearchDlg, CMyDialog)

BEGIN_MESSAGE_MAP(CAdvSearchDlg, CMyDialog)
    ON_BN_CLICKED(IDC_SEARCH_BROWSE, OnBrowse)
    ON_BN_CLICKED(IDOK, OnIdOk)
END_MESSAGE_MAP()

namespace {

// One table row: the code stored in m_strCategory, its radio button (0 for none) and nCount
// entries of patterns.
struct SearchCategoryPatterns {
    const wchar_t* category;
    int nRadioID;
    const char* const* patterns;
    int nCount;
};
const char* const kPictures[] = {"*.jpg", "*.jpeg", "*.psd", "*.cdr", "*.png", "*.bmp", "*.gif"};
const char* const kMedia[] = {"*.rmvb", "*.wma", "*.mp3", "*.wav", "*.rm", "*.asf", "*.avi", "*.mpeg", "*.mpg", "*.mp4"};
const char* const kDocuments[] = {"*.txt", "*.doc", "*.docx", "*.rtf", "*.xls", "*.xlsx", "*.ppt", "*.pptx", "*.pdf", "*.mht"};
const char* const kArchives[] = {"*.rar", "*.zip", "*.7z", "*.exe"};
const char* const kEverything[] = {"*.*"};
// Each count must match its array's length by hand: 7, 10, 10, 4 and 1. Code "5" has button id 0,
// so OnOK never picks it.
const SearchCategoryPatterns kCategories[] = {
    {L"1", IDC_SEARCH_PICTURES, kPictures, 7},
    {L"2", IDC_SEARCH_MEDIA, kMedia, 10},
    {L"3", IDC_SEARCH_DOCUMENTS, kDocuments, 10},
    {L"4", IDC_SEARCH_ARCHIVES, kArchives, 4},
    {L"5", 0, kEverything, 1},
};

// Widens byte by byte: each char becomes the code point of its unsigned value, which is exact for
// the ASCII patterns of the table.
CString Widen(const char* text)
{
    CString out;
    for (const char* p = text; *p; ++p) out += (wchar_t)(unsigned char)*p;
    return out;
}

}  // namespace

CAdvSearchDlg::CAdvSearchDlg(CWnd* pParent) : CMyDialog(IDD_ADV_SEARCH, pParent), m_strCategory(L"3") {}

void CAdvSearchDlg::DoDataExchange(CDataExchange* pDX)
{
    CMyDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDOK, m_btnOK);
    DDX_Text(pDX, IDC_SEARCH_FOLDER, m_strFolder);
    DDX_Control(pDX, IDC_SEARCH_COMBO, m_comboHidden);
}

BOOL CAdvSearchDlg::OnInitDialog()
{
    // Every opening starts on documents, whatever was chosen last; the radio call below matches
    // this.
    m_strCategory = L"3";
    m_bSearchSubdirectories = GetSearchSubdirectories();
    CMyDialog::OnInitDialog();
    ::CheckRadioButton(m_hWnd, IDC_SEARCH_PICTURES, IDC_SEARCH_ARCHIVES, IDC_SEARCH_DOCUMENTS);
    return TRUE;
}

void CAdvSearchDlg::OnBrowse()
{
    // The start folder comes from the catalogue and may be far longer than the
    // picker's MAX_PATH buffer: BrowseForFolder then opens without it.
    wchar_t path[1024] = L"";
    // Reads the folder box first, so the picker starts at what the user typed.
    UpdateData(TRUE);
    if (!BrowseForFolder(m_hWnd, path, m_strFolder)) return;
    // A trailing backslash is added, the same folder form MakeSearchStartFolder gives.
    m_strFolder = CString(path) + L"\\";
    UpdateData(FALSE);
}

void CAdvSearchDlg::OnOK()
{
    UpdateData(TRUE);
    for (const SearchCategoryPatterns& c : kCategories) {
        // With no button checked m_strCategory keeps its value; were several checked, the last in
        // table order would win.
        if (c.nRadioID && IsDlgButtonChecked(c.nRadioID) == BST_CHECKED) m_strCategory = c.category;
    }
    SetSearchSubdirectories(m_bSearchSubdirectories);
    CMyDialog::OnOK();
}

void CAdvSearchDlg::GetCategoryPatterns(const CString& strCategory, CStringArray& patterns)
{
    for (const SearchCategoryPatterns& c : kCategories) {
        if (strCategory != c.category) continue;
        // Appends, so patterns already in the array stay in front; an unknown code adds nothing.
        for (int i = 0; i < c.nCount; ++i) patterns.Add(Widen(c.patterns[i]));
    }
}

void CAdvSearchDlg::BuildSearchPatterns(CString& strFolder, CStringArray& patterns, BYTE& bGlob,
                                        int& nDeletedFilter) const
{
    strFolder = m_strFolder;
    // Remembers where this call's patterns start, so only those are rewritten.
    INT_PTR first = patterns.GetSize();
    GetCategoryPatterns(m_strCategory, patterns);
    bGlob = m_bGlob ? 1 : 0;
    if (!m_bGlob) {
        for (INT_PTR i = first; i < patterns.GetSize(); ++i) {
            // "?" becomes "_" and "*" becomes "%": "*.jpg" turns into "%.jpg".
            patterns[i].Replace(L"?", L"_");
            patterns[i].Replace(L"*", L"%");
        }
    }
    // Deleted-only wins when both flags are set: 1, else 2 for present-only, else 0.
    nDeletedFilter = m_bDeletedOnly ? 1 : (m_bPresentOnly ? 2 : 0);
}

CAdvSearchDlg& GetAdvSearchDlg()
{
    // Function-local static: built on first use and reused, so the folder and flags carry over
    // from one search to the next.
    static CAdvSearchDlg dlg;
    return dlg;
}

BOOL RunAdvSearchDialog(const CString& strFolder)
{
    CAdvSearchDlg& dlg = GetAdvSearchDlg();
    dlg.m_strFolder = strFolder;
    // Any ending but Cancel counts as a run, not only IDOK.
    return dlg.DoModal() != IDCANCEL;
}

CString MakeSearchStartFolder(const FileRow* pRow, char chDrive)
{
    // No row: the drive root, so 'C' gives "C:\".
    if (!pRow) return FormatString(L"%c:\\", (wchar_t)(unsigned char)chDrive);
    // A null path counts as empty.
    LPCWSTR path = pRow->path ? pRow->path : L"";
    // Path and name are joined directly, so the path must already end in a backslash: "C:\Docs\"
    // and "Old" give "C:\Docs\Old\".
    if (pRow->isDir) return FormatString(L"%s%s\\", path, pRow->fn ? pRow->fn : L"");
    return FormatString(L"%s", path);
}
