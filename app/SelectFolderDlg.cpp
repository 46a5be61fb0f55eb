/*
 * Picks and checks the destination folder for recovered files. The path helpers reduce any path to
 * a volume key, so the source volume is recognised however the path is written. They also create
 * missing folder levels and test writability with a temporary file. The dialog re-checks the typed
 * path on each edit to enable OK. OnOK then checks, in order, a read-only drive, the same volume,
 * existence (offering to create the folder) and writability, before it shows the folder and
 * closes. A single static dialog keeps the path and the existing-file mode between runs.
 */
#include "SelectFolderDlg.h"

#include <shellapi.h>

#include "Helpers.h"
#include "Settings.h"
#include "resource.h"

IMPLEMENT_DYNAMIC(CSelectFolderDlg, CMyDialog)

BEGIN_MESSAGE_MAP(CSelectFolderDlg, CMyDialog)
    ON_BN_CLICKED(IDOK, OnIdOk)
    ON_BN_CLICKED(IDC_FOLDER_BROWSE, OnBrowse)
    ON_EN_CHANGE(IDC_FOLDER_PATH, UpdateOkButton)
    ON_BN_CLICKED(IDC_FOLDER_ALLOW_SAME, OnAllowSameDrive)
    ON_BN_CLICKED(IDCANCEL, OnIdCancel)
    ON_BN_CLICKED(IDC_FOLDER_OVERWRITE, OnExistingMode)
    ON_BN_CLICKED(IDC_FOLDER_SKIP, OnExistingMode)
    ON_BN_CLICKED(IDC_FOLDER_ASK, OnExistingMode)
END_MESSAGE_MAP()

namespace {

const wchar_t kPrompt[] = L"请选择要恢复文件的路径";
const wchar_t kSameVolume[] = L"该路径与要恢复的文件在同一磁盘上,请选择其他磁盘的路径.";
const wchar_t kReadOnly[] = L"路径只读,请选择正确的路径.";
const int kPathBuffer = 1024;

CString FullPath(LPCWSTR lpszPath)
{
    CString full;
    DWORD n = ::GetFullPathNameW(lpszPath, kPathBuffer, full.GetBuffer(kPathBuffer), nullptr);
    // A failed call or a result that would not fit in kPathBuffer releases the buffer at length 0,
    // so the caller gets an empty string.
    full.ReleaseBuffer(n > 0 && n < (DWORD)kPathBuffer ? (int)n : 0);
    return full;
}

// The destination boxes' texts with the path shortened to nChars (see
// FitMessageBoxText).
CString BuildCreateQuestion(int nChars, const void* context)
{
    // context must point to the CString holding the path.
    CString text;
    text.Format(L"'%s' 并不存在,要创建它吗?",
                ShortenInMiddle(*static_cast<const CString*>(context), nChars).GetString());
    return text;
}

// Carries the path and the trimmed error text together, so one context pointer can reach
// BuildCannotCreateText.
struct CannotCreate {
    CString strPath;
    CString strReason;
};

CString BuildCannotCreateText(int nChars, const void* context)
{
    const CannotCreate& failure = *static_cast<const CannotCreate*>(context);
    CString text;
    text.Format(L"无法创建文件夹 '%s':\r\n%s", ShortenInMiddle(failure.strPath, nChars).GetString(),
                failure.strReason.GetString());
    return text;
}

// A substituted drive (subst X: C:\folder) names its target as \??\C:\folder.
CString FollowSubstitutedDrive(CString path)
{
    for (int hop = 0; hop < 8 && path.GetLength() >= 2 && path[1] == L':'; ++hop) {
        wchar_t device[3] = {path[0], L':', 0};
        wchar_t target[kPathBuffer] = L"";
        if (!::QueryDosDeviceW(device, target, kPathBuffer)) break;
        if (wcsncmp(target, L"\\??\\", 4) != 0 || !iswalpha(target[4]) || target[5] != L':') break;
        CString rest = path.Mid(2);
        path = target + 4;
        if (!rest.IsEmpty() && rest[0] == L'\\' && path.GetLength() > 0 && path[path.GetLength() - 1] == L'\\')
            rest = rest.Mid(1);
        path += rest;
    }
    return path;
}

CString ErrorText(DWORD dwError)
{
    CString text = GetSystemErrorText(dwError);
    // Strips surrounding whitespace from the system message so it ends cleanly after the path in
    // the box.
    text.Trim();
    return text;
}

}  // namespace

// Any attributes count, so a file of that name also counts as existing.
BOOL PathExists(LPCWSTR lpszPath) { return ::GetFileAttributesW(lpszPath) != INVALID_FILE_ATTRIBUTES; }

BOOL MakeDirectory(LPCWSTR lpszPath)
{
    CString path = FullPath(lpszPath);
    if (path.IsEmpty()) return FALSE;
    while (path.GetLength() > 3 && path[path.GetLength() - 1] == L'\\') path = path.Left(path.GetLength() - 1);
    // The root (C:\ or \\server\share\) is never created.
    int start = 3;
    // For a UNC path, creation starts after \\server\share\. With no share part, start lies past
    // the end and only the full path itself is checked.
    if (path.GetLength() > 2 && path[0] == L'\\' && path[1] == L'\\') {
        int server = path.Find(L'\\', 2);
        int share = server < 0 ? -1 : path.Find(L'\\', server + 1);
        start = share < 0 ? path.GetLength() : share + 1;
    }
    // Each backslash from start on, and the end of the string, marks one level. For example,
    // C:\a\b checks C:\a and then C:\a\b, creating whichever is missing.
    for (int i = start; i <= path.GetLength(); ++i) {
        if (i < path.GetLength() && path[i] != L'\\') continue;
        CString level = path.Left(i);
        DWORD attributes = ::GetFileAttributesW(level);
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            // An existing file at any level fails the whole call with ERROR_DIRECTORY.
            if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                ::SetLastError(ERROR_DIRECTORY);
                return FALSE;
            }
            continue;
        }
        // ERROR_ALREADY_EXISTS is accepted for a level that appeared between the check and the
        // create.
        if (!::CreateDirectoryW(level, nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) return FALSE;
    }
    return TRUE;
}

CString GetVolumeKey(LPCWSTR lpszPath)
{
    CString path = FullPath(lpszPath);
    // A path too long to resolve still names its drive.
    if (path.IsEmpty() && lpszPath && iswalpha(lpszPath[0]) && lpszPath[1] == L':') {
        path = CString(lpszPath).Left(2) + L"\\";
    }
    path = FollowSubstitutedDrive(path);
    if (path.IsEmpty()) return path;
    wchar_t mount[kPathBuffer] = L"";
    // With no mount point found, a drive path falls back to its root, so D:\x gives D:\.
    if (!::GetVolumePathNameW(path, mount, kPathBuffer)) {
        if (path.GetLength() < 2 || path[1] != L':') return CString();
        mount[0] = path[0];
        wcscpy(mount + 1, L":\\");
    }
    wchar_t volume[64] = L"";
    // The volume name is preferred so that paths reaching one volume through different letters or
    // mount folders compare equal. Upper-casing makes the comparison ignore case.
    if (::GetVolumeNameForVolumeMountPointW(mount, volume, 64)) return CString(volume).MakeUpper();
    return CString(mount).MakeUpper();
}

BOOL IsWritableFolder(LPCWSTR lpszPath)
{
    CString probe = lpszPath;
    if (probe.IsEmpty()) return FALSE;
    if (probe[probe.GetLength() - 1] != L'\\') probe += L'\\';
    // The process id mixed with the tick count makes name clashes unlikely. CREATE_NEW never
    // overwrites an existing file, so a clash just reads as not writable.
    probe.AppendFormat(L"~yol%08lx.tmp", ::GetCurrentProcessId() ^ ::GetTickCount());
    HANDLE h = ::CreateFileW(probe, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) return FALSE;
    ::CloseHandle(h);
    return TRUE;
}

CSelectFolderDlg::CSelectFolderDlg(CWnd* pParent) : CMyDialog(IDD_SELECT_FOLDER, pParent), m_strPath(GetDefaultPath())
{
}

void CSelectFolderDlg::DoDataExchange(CDataExchange* pDX)
{
    CMyDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_FOLDER_PATH, m_strPath);
    DDX_Control(pDX, IDOK, m_btnOK);
    // The three option buttons map in order to 0, 1 and 2, the values of ExistingFileMode.
    DDX_Radio(pDX, IDC_FOLDER_OVERWRITE, m_nExistingMode);
}

BOOL CSelectFolderDlg::OnInitDialog()
{
    // The hidden check box is not offered to the user: the setting decides.
    m_bAllowSameDrive = GetAllowRecoverToSameDrive();
    CMyDialog::OnInitDialog();
    // Sets the OK state and the prompt for the path carried over from the previous run.
    UpdateOkButton();
    return TRUE;
}

BOOL CSelectFolderDlg::IsOnSourceVolume(const CString& strPath) const
{
    if (!m_chSourceDrive || strPath.IsEmpty()) return FALSE;
    // The unsigned char cast keeps a letter above 127 from sign-extending.
    wchar_t root[4] = {(wchar_t)(unsigned char)m_chSourceDrive, L':', L'\\', 0};
    CString source = GetVolumeKey(root);
    CString target = GetVolumeKey(strPath);
    // An empty source key never matches, even against an empty target key.
    return !source.IsEmpty() && source == target;
}

void CSelectFolderDlg::UpdateOkButton()
{
    UpdateData(TRUE);
    m_strPath.Trim();
    // The same-volume block applies only while same-drive recovery is not allowed. An empty path
    // disables OK but keeps the normal prompt.
    BOOL bSameVolume = !m_strPath.IsEmpty() && !m_bAllowSameDrive && IsOnSourceVolume(m_strPath);
    m_btnOK.EnableWindow(!m_strPath.IsEmpty() && !bSameVolume);
    SetDlgItemText(IDC_FOLDER_PROMPT, bSameVolume ? kSameVolume : kPrompt);
}

void CSelectFolderDlg::OnAllowSameDrive() { UpdateOkButton(); }

// The radio choice is stored at once, so GetExistingFileMode sees it.
void CSelectFolderDlg::OnExistingMode() { UpdateData(TRUE); }

void CSelectFolderDlg::OnBrowse()
{
    // BrowseForFolder never writes more than MAX_PATH characters and does not
    // offer a start folder it cannot hold.
    wchar_t path[kPathBuffer] = L"";
    UpdateData(TRUE);
    if (!BrowseForFolder(m_hWnd, path, m_strPath)) return;
    m_strPath = path;
    UpdateData(FALSE);
    UpdateOkButton();
}

void CSelectFolderDlg::OnOK()
{
    UpdateData(TRUE);
    m_strPath.Trim();
    if (m_strPath.IsEmpty()) return;
    // Only the drive part, the first two characters, is tested here.
    if (IsReadOnlyPath(m_strPath.Left(2))) {
        MessageBox(kReadOnly, nullptr, MB_ICONERROR);
        return;
    }
    // Writing onto the volume being recovered from can overwrite the clusters
    // that the files still to come are read from.
    if (IsOnSourceVolume(m_strPath)) {
        if (!m_bAllowSameDrive) {
            // Switches the prompt to the same-volume text before the error box.
            UpdateOkButton();
            MessageBox(kSameVolume, nullptr, MB_ICONERROR);
            return;
        }
        if (GetWarnRecover() &&
            MessageBox(L"该路径与要恢复的文件在同一磁盘上,恢复的文件可能覆盖尚未恢复的数据.\r\n确定要恢复到这里吗?",
                       nullptr, MB_YESNO | MB_ICONWARNING) != IDYES)
            return;
    }
    if (!PathExists(m_strPath)) {
        // A long path is shortened in its middle: the box stays on the screen.
        const CString question = FitMessageBoxText(m_strPath.GetLength(), BuildCreateQuestion, &m_strPath);
        if (MessageBox(question, nullptr, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
        // The last error is read right away, before later calls can replace it.
        if (!MakeDirectory(m_strPath)) {
            const CannotCreate failure{m_strPath, ErrorText(::GetLastError())};
            MessageBox(FitMessageBoxText(m_strPath.GetLength(), BuildCannotCreateText, &failure), nullptr,
                       MB_ICONERROR);
            return;
        }
    }
    // Tested last, because the folder may only just have been created.
    if (!IsWritableFolder(m_strPath)) {
        MessageBox(kReadOnly, nullptr, MB_ICONERROR);
        return;
    }
    ShowFolder(m_strPath);
    CMyDialog::OnOK();
}

void CSelectFolderDlg::ShowFolder(const CString& strPath)
{
    ::ShellExecuteW(nullptr, L"open", strPath, nullptr, nullptr, SW_SHOW);
}

void CSelectFolderDlg::OnCancel()
{
    // Reads the controls before closing, so the typed path and the chosen mode survive a Cancel in
    // the shared dialog.
    UpdateData(TRUE);
    CMyDialog::OnCancel();
}

CSelectFolderDlg& GetSelectFolderDlg()
{
    // Built on first use and kept for the whole process.
    static CSelectFolderDlg dlg;
    return dlg;
}

BOOL SelectRecoverFolder(CString& strPath, char chSourceDrive)
{
    CSelectFolderDlg& dlg = GetSelectFolderDlg();
    // Set before DoModal so that OnInitDialog's OK check already uses it.
    dlg.m_chSourceDrive = chSourceDrive;
    if (dlg.DoModal() == IDCANCEL) return FALSE;
    strPath = dlg.m_strPath;
    return TRUE;
}

// The mode read at the last radio click, Cancel or OK, or EXISTING_ASK if none has happened yet.
int GetExistingFileMode() { return GetSelectFolderDlg().m_nExistingMode; }
