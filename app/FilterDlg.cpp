/*
 * Holds the extension filter state and the dialog that edits it. LoadFilters, run by the
 * constructor, reads the two lists and switches, drops invalid entries and derives the mode:
 * hide-listed wins over show-only, and a mode whose list text cannot be built falls back to none.
 * OnOK replaces the show-only list with the checked category's extensions, saves it and works out
 * the mode and text again; m_bChanged then tells EditFilters whether the listing must be redone.
 * GetActiveFilter hands the mode and text over in the system code page.
 */
#include "FilterDlg.h"

#include "Settings.h"
#include "resource.h"

IMPLEMENT_DYNAMIC(CFilterDlg, CMyDialog)

BEGIN_MESSAGE_MAP(CFilterDlg, CMyDialog)
    ON_BN_CLICKED(IDOK, OnIdOk)
    ON_BN_CLICKED(IDCANCEL, OnIdCancel)
END_MESSAGE_MAP()

namespace {

// The show-only categories of the dialog: the radio button and the extensions
// it stands for, in the order they go into the list.
struct FilterCategory {
    int nID;
    const wchar_t* const* extensions;
    int nCount;
};
const wchar_t* const kPictures[] = {L"jpg", L"jpeg", L"psd", L"cdr", L"png", L"bmp", L"gif"};
const wchar_t* const kVideo[] = {L"rmvb", L"wma", L"mp3", L"wav", L"rm", L"asf", L"avi", L"mpeg", L"mpg", L"mp4"};
const wchar_t* const kDocuments[] = {L"txt", L"doc", L"docx", L"rtf", L"xls", L"xlsx", L"ppt", L"pptx", L"pdf", L"mht"};
const wchar_t* const kArchives[] = {L"rar", L"zip", L"7z"};
// Each count must equal its array's length by hand: 7, 10, 10 and 3.
const FilterCategory kCategories[] = {
    {IDC_FILTER_PICTURES, kPictures, 7},
    {IDC_FILTER_VIDEO, kVideo, 10},
    {IDC_FILTER_DOCUMENTS, kDocuments, 10},
    {IDC_FILTER_ARCHIVES, kArchives, 3},
};

CString JoinForMessage(const CStringArray& list)
{
    CString text;
    const INT_PTR kShown = 8;  // a hand-edited file may hold many; name the first few
    for (INT_PTR i = 0; i < list.GetSize() && i < kShown; ++i) {
        if (i) text += L", ";
        text += L"\"" + list[i] + L"\"";
    }
    // With 11 refused entries, eight are quoted and the total of 11 follows.
    if (list.GetSize() > kShown) text.AppendFormat(L" (共 %d 项)", (int)list.GetSize());
    return text;
}

std::string ToAnsi(const CString& text)
{
    if (text.IsEmpty()) return std::string();
    // The first call measures the bytes needed; the second converts into a buffer of exactly that
    // size, with no terminator since the length is given.
    int n = ::WideCharToMultiByte(CP_ACP, 0, text, text.GetLength(), nullptr, 0, nullptr, nullptr);
    // A failed measure (0) gives an empty string.
    std::string out((size_t)(n > 0 ? n : 0), '\0');
    if (n > 0) ::WideCharToMultiByte(CP_ACP, 0, text, text.GetLength(), &out[0], n, nullptr, nullptr);
    return out;
}

}  // namespace

CFilterDlg::CFilterDlg(CWnd* pParent) : CMyDialog(IDD_FILTER, pParent) { LoadFilters(); }

BOOL CFilterDlg::IsValidExtension(const CString& strExtension)
{
    int n = strExtension.GetLength();
    // "tmp" passes; an empty name or one of 17 characters fails, and so does "tar.gz" for its dot.
    if (n < 1 || n > kMaxExtensionLength) return FALSE;
    for (int i = 0; i < n; ++i) {
        wchar_t c = strExtension[i];
        // ASCII only: letters outside a-z and A-Z fail.
        if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9'))) return FALSE;
    }
    return TRUE;
}

void CFilterDlg::CleanExtensionList(CStringArray& list, CStringArray& refused)
{
    CStringArray kept;
    for (INT_PTR i = 0; i < list.GetSize(); ++i) {
        CString entry = list[i];
        if (entry.IsEmpty()) continue;  // an empty entry is skipped, not refused
        // Once kMaxExtensions are kept, every further entry is refused, so a list of 300 valid
        // entries keeps 256 and refuses 44.
        if (!IsValidExtension(entry) || kept.GetSize() >= kMaxExtensions) {
            refused.Add(entry);
            continue;
        }
        // MakeLower changes entry, which is a copy of the list element.
        kept.Add(entry.MakeLower());
    }
    // Replaces the list; the kept entries stay in their original order.
    list = kept;
}

void CFilterDlg::LoadFilters()
{
    m_bNoDisplay = GetNoDisplay();
    m_bOnlyDisplay = GetOnlyDisplay();
    GetNoDisplayFilters(m_NoDisplayList);
    GetOnlyDisplayFilters(m_OnlyDisplayList);
    CStringArray refused;
    // One refused array gathers the entries of both lists for a single message.
    CleanExtensionList(m_NoDisplayList, refused);
    CleanExtensionList(m_OnlyDisplayList, refused);
    if (refused.GetSize() > 0) {
        CString text;
        text.Format(L"Options.ini 中的以下过滤器扩展名无效,已被忽略:\r\n%s\r\n\r\n扩展名只能由字母和数字组成,最长 %d 个字符,每个列表最多 %d 项.",
                    (LPCWSTR)JoinForMessage(refused), kMaxExtensionLength, kMaxExtensions);
        ::MessageBoxW(nullptr, text, L"Tamsel数据恢复", MB_OK | MB_ICONWARNING);
    }

    // Hide-listed takes precedence when both switches are on and both lists have entries.
    if (m_bNoDisplay && m_NoDisplayList.GetSize() > 0)
        m_nMode = FILTER_HIDE_LISTED;
    else if (m_bOnlyDisplay && m_OnlyDisplayList.GetSize() > 0)
        m_nMode = FILTER_SHOW_ONLY_LISTED;
    else
        m_nMode = FILTER_NONE;
    if (m_nMode == FILTER_HIDE_LISTED && !BuildFilterList(m_strList, m_NoDisplayList, m_NoDisplayList.GetSize()))
        m_nMode = FILTER_NONE;
    if (m_nMode == FILTER_SHOW_ONLY_LISTED &&
        !BuildFilterList(m_strList, m_OnlyDisplayList, m_OnlyDisplayList.GetSize()))
        m_nMode = FILTER_NONE;
}

BOOL CFilterDlg::BuildFilterList(CString& strList, const CStringArray& list, INT_PTR nCount)
{
    strList = L"";
    // nCount may exceed the list size; the loop stops at whichever is smaller.
    for (INT_PTR i = 0; i < nCount && i < list.GetSize(); ++i) {
        if (list[i].IsEmpty()) continue;
        strList += L"'" + list[i] + L"',";
    }
    if (strList.IsEmpty()) return FALSE;
    // Drops the trailing comma and lower-cases everything: "jpg" and "PNG" give "('jpg','png')".
    strList = L"(" + strList.Left(strList.GetLength() - 1).MakeLower() + L")";
    return TRUE;
}

BOOL CFilterDlg::OnInitDialog()
{
    // Only the show-only switch is read again on each opening; the lists come from LoadFilters.
    m_bOnlyDisplay = GetOnlyDisplay();
    m_bChanged = FALSE;
    CMyDialog::OnInitDialog();
    ::CheckRadioButton(m_hWnd, IDC_FILTER_PICTURES, IDC_FILTER_ARCHIVES, IDC_FILTER_ALL);
    return TRUE;
}

void CFilterDlg::OnOK()
{
    // A failed exchange keeps the dialog open with nothing changed.
    if (!UpdateData(TRUE)) return;
    // Rebuilt from the checked buttons in table order; with the "all" button checked none of them
    // match, so the list comes out empty.
    m_OnlyDisplayList.RemoveAll();
    for (const FilterCategory& c : kCategories) {
        if (IsDlgButtonChecked(c.nID) != BST_CHECKED) continue;
        for (int i = 0; i < c.nCount; ++i) m_OnlyDisplayList.Add(c.extensions[i]);
    }
    // Saved before the mode is worked out, so the choice is stored even when it is not applied.
    SetOnlyDisplayFilters(m_OnlyDisplayList);

    const FilterMode oldMode = m_nMode;
    const CString oldList = m_strList;
    // An empty list turns filtering off, even a hide-listed mode set by LoadFilters.
    if (m_OnlyDisplayList.GetSize() == 0) {
        m_nMode = FILTER_NONE;
        m_strList = L"";
    } else if (m_bOnlyDisplay) {
        m_nMode = BuildFilterList(m_strList, m_OnlyDisplayList, m_OnlyDisplayList.GetSize()) ? FILTER_SHOW_ONLY_LISTED
                                                                                          : FILTER_NONE;
    }
    // With the show-only switch off the choice is stored but not applied: the
    // mode and the list text stay, silently, and the frame lists nothing again.
    m_bChanged = (m_nMode != oldMode || m_strList != oldList);
    CMyDialog::OnOK();
}

CFilterDlg& GetFilterDlg()
{
    // Static object: it is constructed, and LoadFilters run, on the first call only.
    static CFilterDlg dlg;
    return dlg;
}

BOOL EditFilters()
{
    CFilterDlg& dlg = GetFilterDlg();
    // After Cancel, FilterChanged is not consulted.
    return dlg.DoModal() == IDOK && dlg.FilterChanged();
}

void GetActiveFilter(FilterMode& nMode, std::string& strList)
{
    CFilterDlg& dlg = GetFilterDlg();
    nMode = dlg.GetMode();
    // Converted afresh on each call.
    strList = ToAnsi(dlg.GetListText());
}

// Any mode but none counts as active.
BOOL IsFilterActive() { return GetFilterDlg().GetMode() != FILTER_NONE; }
