#include "HexEditorDlg.h"

#include <commdlg.h>

#include <algorithm>
#include <new>
#include <string>

#include "CCmdUI.h"
#include "HexEditFindDlg.h"
#include "MessageMap.h"
#include "RawVolumeReader.h"
#include "resource.h"

IMPLEMENT_DYNAMIC(CHexEditorDlg, CDialog)

BEGIN_MESSAGE_MAP(CHexEditorDlg, CDialog)
    ON_COMMAND(ID_HEX_OPEN_FILE, OnOpenFile)
    ON_COMMAND(ID_HEX_OPEN_DISK, OnOpenDisk)
    ON_COMMAND(ID_HEX_SAVE_AS, OnSaveAs)
    ON_COMMAND(ID_HEX_SAVE_SELECTION, OnSaveSelection)
    ON_COMMAND(ID_HEX_CLOSE, OnFileClose)
    ON_COMMAND(ID_HEX_FIND, OnFind)
    ON_COMMAND(ID_HEX_FIND_NEXT, OnFindNext)
    ON_COMMAND(ID_HEX_FIND_PREVIOUS, OnFindPrevious)
    ON_UPDATE_COMMAND_UI(ID_HEX_SAVE_SELECTION, OnUpdateSaveSelection)
    ON_UPDATE_COMMAND_UI(ID_HEX_FIND, OnUpdateFind)
    ON_UPDATE_COMMAND_UI(ID_HEX_FIND_NEXT, OnUpdateFind)
    ON_UPDATE_COMMAND_UI(ID_HEX_FIND_PREVIOUS, OnUpdateFind)
    ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopup)
    ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

const wchar_t kEditorTitle[] = L"十六进制编辑器";
// Raw volume reads go in whole sectors.
const uint32_t kSector = 512;

CHexEditorDlg::DrivePicker g_drivePicker = nullptr;
CHexEditorDlg::PreviewSaver g_previewSaver = nullptr;

// What WriteToFile writes into: the output file and whether every write succeeded.
struct OutputFile {
    HANDLE hFile;
    bool ok;
};

CString Decimal(uint64_t value) { return CString(std::to_wstring(value).c_str()); }

CString AppName()
{
    CString name;
    if (!name.LoadString(57344)) name = L"Tamsel数据恢复";
    return name;
}

}  // namespace

CHexEditorDlg::CHexEditorDlg(CWnd* pParent) : CDialog(IDD_HEX_EDITOR, pParent), m_strTitle(kEditorTitle) {}

void CHexEditorDlg::SetDrivePicker(DrivePicker picker) { g_drivePicker = picker; }

void CHexEditorDlg::SetPreviewSaver(PreviewSaver saver) { g_previewSaver = saver; }

void CHexEditorDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_HEX_VIEW, m_hexView);
}

BOOL CHexEditorDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_hAccel = ::LoadAcceleratorsW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_HEX_EDITOR_ACCEL));
    m_hexView.SetAddressSize(8, false);
    m_hexView.SetShowAddress(true, false);
    m_hexView.SetShowAnsi(true, false);
    m_hexView.SetReadonly(true, false);
    m_hexView.SetBytesPerRow(16, false, false);
    const BYTE zero = 0;
    m_hexView.SetData(&zero, 1, true);
    UpdateTitle();
    if (m_bPreview) LoadVolumeRange();
    return TRUE;
}

BOOL CHexEditorDlg::PreTranslateMessage(MSG* pMsg)
{
    if (m_hAccel && ::TranslateAcceleratorW(m_hWnd, m_hAccel, pMsg)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

void CHexEditorDlg::OnSize(UINT, int cx, int cy)
{
    Default();
    if (m_hexView.m_hWnd) m_hexView.MoveWindow(0, 0, cx, cy, TRUE);
}

LRESULT CHexEditorDlg::OnInitMenuPopup(WPARAM wParam, LPARAM)
{
    UpdateMenuItemsCmdUI((HMENU)wParam, this, FALSE);
    return Default();
}

void CHexEditorDlg::OnUpdateSaveSelection(CCmdUI* pCmdUI) { pCmdUI->Enable(m_hexView.IsSelection()); }

void CHexEditorDlg::OnUpdateFind(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bDataLoaded != 0); }

void CHexEditorDlg::UpdateTitle() { SetWindowText(m_strTitle); }

int CHexEditorDlg::ShowMessage(LPCWSTR text, UINT type) { return ::MessageBoxW(m_hWnd, text, AppName(), type); }

void CHexEditorDlg::LeavePreview() { m_bPreview = false; }

// ---- Opening ----------------------------------------------------------------

CString CHexEditorDlg::PromptForPath(bool bOpen, LPCWSTR defaultName)
{
    wchar_t path[MAX_PATH] = L"";
    if (defaultName) lstrcpynW(path, defaultName, MAX_PATH);
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = m_hWnd;
    ofn.lpstrFilter = L"Any File(*.*)\0*.*\0";
    ofn.lpstrFile = path;
    ofn.nMaxFile = MAX_PATH;
    BOOL ok;
    if (bOpen) {
        ofn.lpstrDefExt = L"*.*";
        ofn.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;
        ok = ::GetOpenFileNameW(&ofn);
    } else {
        ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
        ok = ::GetSaveFileNameW(&ofn);
    }
    return ok ? CString(path) : CString();
}

bool CHexEditorDlg::ChooseDrive(char& driveLetter) { return g_drivePicker && g_drivePicker(driveLetter); }

void CHexEditorDlg::OnOpenFile()
{
    CString path = PromptForPath(true, L"");
    if (!path.IsEmpty()) LoadFile(path);
}

bool CHexEditorDlg::LoadFile(const CString& path)
{
    HANDLE hFile = ::CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size = {};
    if (!::GetFileSizeEx(hFile, &size)) {
        ::CloseHandle(hFile);
        return false;
    }
    const uint64_t fileSize = (uint64_t)size.QuadPart;
    // The view holds at most MAX_LENGTH bytes, and its copy needs room beside the
    // read buffer: take as much of the file's beginning as memory allows.
    uint32_t shown = (uint32_t)std::min<uint64_t>(fileSize, m_nFileShowLimit);
    bool loaded = false, readFailed = false;
    while (!loaded) {
        BYTE* buffer = new (std::nothrow) BYTE[shown ? shown : 1];
        if (buffer) {
            LARGE_INTEGER zero = {};
            ::SetFilePointerEx(hFile, zero, nullptr, FILE_BEGIN);
            uint32_t done = 0;
            while (done < shown) {
                DWORD got = 0;
                DWORD want = std::min<uint32_t>(shown - done, 0x1000000);
                if (!::ReadFile(hFile, buffer + done, want, &got, nullptr) || got == 0) break;
                done += got;
            }
            if (done < shown) {
                readFailed = true;
            } else {
                try {
                    m_hexView.SetData(buffer, shown, true);
                    loaded = true;
                } catch (const std::bad_alloc&) {
                }
            }
            delete[] buffer;
        }
        if (readFailed || loaded) break;
        if (shown < 0x100000) break;  // not even 1 MiB fits: give up
        shown /= 2;
    }
    ::CloseHandle(hFile);
    if (!loaded) {
        ShowMessage(readFailed ? L"读取文件失败." : L"内存不足, 无法打开文件.");
        return false;
    }
    m_strTitle.Format(L"%s - %s", kEditorTitle, path.GetString());
    if (shown < fileSize)
        m_strTitle += L" (只显示前 " + Decimal(shown) + L" 字节, 共 " + Decimal(fileSize) + L" 字节)";
    UpdateTitle();
    m_bDataLoaded = 1;
    LeavePreview();
    return true;
}

void CHexEditorDlg::OnOpenDisk()
{
    char letter = 0;
    if (ChooseDrive(letter)) LoadVolume(letter);
}

bool CHexEditorDlg::ShowVolumeBytes(char driveLetter, uint64_t offset, uint32_t readSize, uint32_t shown,
                                    const CString& title)
{
    CString drive;
    drive.Format(L"%c:", (wchar_t)(unsigned char)driveLetter);
    CRawVolumeReader reader;
    if (!reader.Open(driveLetter)) {
        ShowMessage(L"无法打开磁盘 " + drive + L".");
        return false;
    }
    BYTE* buffer = new (std::nothrow) BYTE[readSize];
    if (!buffer) {
        ShowMessage(L"内存不足, 无法读取磁盘 " + drive + L".");
        return false;
    }
    int64_t got = reader.Read(buffer, offset, readSize);
    // Only what the volume delivered is shown: a volume smaller than the range
    // ends the data early; a refused chunk in between stays as zeros.
    uint32_t available = reader.ReadEnd();
    if (got <= 0 || available == 0) {
        delete[] buffer;
        ShowMessage(L"无法读取磁盘 " + drive + L".");
        return false;
    }
    m_hexView.SetData(buffer, std::min(shown, available), true);
    delete[] buffer;
    m_strTitle = title;
    if (reader.FailedChunks() > 0)
        m_strTitle += L" (" + Decimal(reader.FailedChunks()) + L" 块读取失败, 以 0 填充)";
    UpdateTitle();
    m_bDataLoaded = 1;
    return true;
}

bool CHexEditorDlg::LoadVolume(char driveLetter)
{
    CString title;
    title.Format(L"%s - %c:", kEditorTitle, (wchar_t)(unsigned char)driveLetter);
    if (!ShowVolumeBytes(driveLetter, 0, VOLUME_VIEW_SIZE, VOLUME_VIEW_SIZE, title)) return false;
    LeavePreview();
    return true;
}

bool CHexEditorDlg::LoadVolumeRange()
{
    const uint32_t shown = (uint32_t)std::min<uint64_t>(m_nPreviewSize, VOLUME_VIEW_SIZE);
    uint32_t readSize = (shown + kSector - 1) / kSector * kSector;
    if (readSize < kSector) readSize = kSector;
    const uint32_t displayed = shown >= kSector ? shown : readSize;
    return ShowVolumeBytes(m_chPreviewDrive, m_nPreviewOffset, readSize, displayed, m_strTitle);
}

void CHexEditorDlg::SetPreview(char driveLetter, uint64_t offset, uint64_t size, LPCWSTR title)
{
    m_bPreview = true;
    m_strTitle.Format(L"%s - %s", kEditorTitle, title ? title : L"");
    m_chPreviewDrive = driveLetter;
    m_nPreviewOffset = offset;
    m_nPreviewSize = size;
}

void CHexEditorDlg::ShowVolumeRange(char driveLetter, uint64_t offset, uint64_t size, LPCWSTR title)
{
    if (size == 0) return;
    CHexEditorDlg dlg(nullptr);
    dlg.SetPreview(driveLetter, offset, size, title);
    dlg.DoModal();
}

void CHexEditorDlg::ShowFileRow(const VolumeRecord& volume, const FileRow& row)
{
    CHexEditorDlg dlg(nullptr);
    if (PreparePreview(dlg, volume, row)) dlg.DoModal();
}

bool CHexEditorDlg::PreparePreview(CHexEditorDlg& dlg, const VolumeRecord& volume, const FileRow& row)
{
    if (row.size == 0 || row.isDir != 0) return false;
    // 0x0B: bytes per sector (2 bytes) of the boot sector, the same field on NTFS and FAT32.
    uint32_t bytesPerSector = volume.bootSector[11] | (volume.bootSector[12] << 8);
    if (bytesPerSector < kSector || bytesPerSector % kSector != 0) bytesPerSector = kSector;
    CString title = row.path ? row.path : L"";
    if (!title.IsEmpty() && title[title.GetLength() - 1] != L'\\') title += L"\\";
    title += row.fn ? row.fn : L"";
    dlg.SetPreview(volume.driveLetter, row.firSector * bytesPerSector, row.size, title);
    return true;
}

// ---- Saving -----------------------------------------------------------------

void CHexEditorDlg::WriteToFile(const BYTE* data, UINT length, void* user)
{
    OutputFile* out = static_cast<OutputFile*>(user);
    DWORD written = 0;
    if (!::WriteFile(out->hFile, data, length, &written, nullptr) || written != length) out->ok = false;
}

void CHexEditorDlg::OnSaveAs()
{
    if (m_bPreview && g_previewSaver)
        SavePreviewThroughRecovery();
    else
        SaveData(true);
}

void CHexEditorDlg::OnSaveSelection() { SaveData(false); }

bool CHexEditorDlg::SaveData(bool bWhole)
{
    CString path = PromptForPath(false, L"");
    if (path.IsEmpty()) return false;
    OutputFile out = {::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr),
                      true};
    if (out.hFile == INVALID_HANDLE_VALUE) return false;
    if (bWhole)
        m_hexView.ExportData(&CHexEditorDlg::WriteToFile, &out);
    else
        m_hexView.ExportSelection(&CHexEditorDlg::WriteToFile, &out);
    ::CloseHandle(out.hFile);
    if (!out.ok) ShowMessage(L"写入文件失败.");
    return out.ok;
}

// The previewed file is recovered as any other: whole, whatever its size, with
// its times and attributes, into a folder the destination dialog accepts. The
// editor takes no input meanwhile, so that no command of its own runs inside
// the recovery's dialogs.
bool CHexEditorDlg::SavePreviewThroughRecovery()
{
    // The editor comes back however the saver ends, a throw included (the
    // window procedure tells that one after this).
    class DisabledMeanwhile {
    public:
        explicit DisabledMeanwhile(CHexEditorDlg& dlg) : m_dlg(dlg), m_bWasEnabled(dlg.IsWindowEnabled())
        {
            if (m_bWasEnabled) m_dlg.EnableWindow(FALSE);
        }
        ~DisabledMeanwhile()
        {
            if (!m_bWasEnabled || !m_dlg.m_hWnd) return;
            m_dlg.EnableWindow(TRUE);
            if (m_dlg.IsWindowVisible()) ::SetActiveWindow(m_dlg.m_hWnd);
        }
        DisabledMeanwhile(const DisabledMeanwhile&) = delete;
        DisabledMeanwhile& operator=(const DisabledMeanwhile&) = delete;

    private:
        CHexEditorDlg& m_dlg;
        const BOOL m_bWasEnabled;
    } disabled(*this);
    return g_previewSaver();
}

void CHexEditorDlg::OnFileClose() { CDialog::OnOK(); }

// ---- Finding ----------------------------------------------------------------

void CHexEditorDlg::OnFind()
{
    if (CHexEditFindDlg::Run()) FindData(CHexEditFindDlg::IsDirectionDown() != 0);
}

void CHexEditorDlg::OnFindNext()
{
    if (CHexEditFindDlg::GetFindText().IsEmpty())
        OnFind();
    else
        FindData(true);
}

void CHexEditorDlg::OnFindPrevious()
{
    if (CHexEditFindDlg::GetFindText().IsEmpty())
        OnFind();
    else
        FindData(false);
}

bool CHexEditorDlg::FindData(bool bForward)
{
    // The text's bytes in the system ANSI code page are searched, not hex values.
    CString text = CHexEditFindDlg::GetFindText();
    int n = ::WideCharToMultiByte(CP_ACP, 0, text, text.GetLength(), nullptr, 0, nullptr, nullptr);
    std::string ansi((size_t)std::max(n, 0), '\0');
    if (n > 0) ::WideCharToMultiByte(CP_ACP, 0, text, text.GetLength(), &ansi[0], n, nullptr, nullptr);
    if (m_hexView.FindData(ansi.c_str(), bForward, CHexEditFindDlg::IsCaseSensitive())) return true;
    ShowMessage(L"未找到数据.");
    return false;
}
