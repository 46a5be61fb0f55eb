#pragma once

#include <stdint.h>

#include <algorithm>

#include "CDialog.h"
#include "Engine.h"
#include "HexEditBase.h"

// The hex editor: a modal dialog that shows, read-only, the whole of a file, the
// first 32 MiB of a volume read raw, or (preview mode) the bytes of one file row
// read from its first sector. It finds text forward and backward and saves all
// or the selected bytes.
class CHexEditorDlg : public CDialog {
    DECLARE_DYNAMIC(CHexEditorDlg)
public:
    // What the open-disk command reads of a volume.
    static constexpr uint32_t VOLUME_VIEW_SIZE = 0x2000000;

    explicit CHexEditorDlg(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void DoDataExchange(CDataExchange* pDX) override;

    // Shows a byte range of a volume in a new modal hex editor (nothing for size 0).
    static void ShowVolumeRange(char driveLetter, uint64_t offset, uint64_t size, LPCWSTR title);
    // Shows the data of one file row of a scanned volume: its size from its first
    // sector on. Save As then recovers it through the program's recovery.
    static void ShowFileRow(const VolumeRecord& volume, const FileRow& row);
    // Puts a dialog not yet shown into the preview of that row; false (nothing to
    // show) for a folder or an empty file.
    static bool PreparePreview(CHexEditorDlg& dlg, const VolumeRecord& volume, const FileRow& row);

    // Preview mode, set before the dialog opens.
    void SetPreview(char driveLetter, uint64_t offset, uint64_t size, LPCWSTR title);

    // The commands' work, callable without the file and drive pickers.
    bool LoadFile(const CString& path);
    bool LoadVolume(char driveLetter);
    bool LoadVolumeRange();
    bool SaveData(bool bWhole);
    bool FindData(bool bForward);
    void UpdateTitle();

    static void WriteToFile(const BYTE* data, UINT length, void* user);
    // The drive picker the open-disk command asks (the program installs its own).
    typedef bool (*DrivePicker)(char& driveLetter);
    static void SetDrivePicker(DrivePicker picker);
    // What Save As does in preview mode: the program recovers the file list's
    // selected files (the previewed one among them) as its recover command does,
    // into a destination the user chooses, with their times and attributes.
    // Without one installed, Save As writes the bytes on show.
    typedef bool (*PreviewSaver)();
    static void SetPreviewSaver(PreviewSaver saver);

    // The most bytes of a file the editor shows (at most the view's limit); the
    // editor takes less when memory does not allow that much.
    void SetFileShowLimit(uint32_t limit) { m_nFileShowLimit = std::min<uint32_t>(limit, CHexEditBase::MAX_LENGTH); }
    CHexEditBase& GetView() { return m_hexView; }
    const CString& GetTitle() const { return m_strTitle; }
    bool IsDataLoaded() const { return m_bDataLoaded != 0; }
    bool IsPreview() const { return m_bPreview; }

    afx_msg void OnOpenFile();
    afx_msg void OnOpenDisk();
    afx_msg void OnSaveAs();
    afx_msg void OnSaveSelection();
    afx_msg void OnFileClose();
    afx_msg void OnFind();
    afx_msg void OnFindNext();
    afx_msg void OnFindPrevious();

protected:
    // The file dialogs: the chosen path, empty when cancelled.
    virtual CString PromptForPath(bool bOpen, LPCWSTR defaultName);
    virtual bool ChooseDrive(char& driveLetter);
    virtual int ShowMessage(LPCWSTR text, UINT type = MB_OK);

    CHexEditBase m_hexView;
    HACCEL m_hAccel = nullptr;
    CString m_strTitle;
    int m_bDataLoaded = 0;
    bool m_bPreview = false;
    char m_chPreviewDrive = 0;
    uint64_t m_nPreviewOffset = 0;
    uint64_t m_nPreviewSize = 0;
    uint32_t m_nFileShowLimit = CHexEditBase::MAX_LENGTH;

    bool SavePreviewThroughRecovery();
    bool ShowVolumeBytes(char driveLetter, uint64_t offset, uint32_t readSize, uint32_t shown, const CString& title);
    void LeavePreview();

    afx_msg void OnUpdateSaveSelection(CCmdUI* pCmdUI);
    afx_msg void OnUpdateFind(CCmdUI* pCmdUI);
    afx_msg LRESULT OnInitMenuPopup(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};
