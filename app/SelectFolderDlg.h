#pragma once

#include "CButton.h"
#include "MyDialog.h"

// What a recovery does with a name that already exists in the destination.
enum ExistingFileMode { EXISTING_OVERWRITE = 0, EXISTING_SKIP = 1, EXISTING_ASK = 2 };

// Asks where recovered files go. One object lives for the whole run
// (GetSelectFolderDlg): it starts on DefaultPath and then offers the folder last
// confirmed. OK is refused for a read-only, unreachable or uncreatable folder, and
// for a folder on the volume being recovered from unless AllowRecoverToSameDrive
// is set (then WarnRecover asks first).
class CSelectFolderDlg : public CMyDialog {
    DECLARE_DYNAMIC(CSelectFolderDlg)
public:
    CSelectFolderDlg(CWnd* pParent = nullptr);

    CButton m_btnOK;
    CString m_strPath;
    char m_chSourceDrive = 0;
    BOOL m_bAllowSameDrive = TRUE;
    int m_nExistingMode = EXISTING_ASK;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;

    // TRUE when the path lies on the volume of m_chSourceDrive, however it is
    // written (case, a folder mounted from that volume, a substituted drive).
    BOOL IsOnSourceVolume(const CString& strPath) const;

protected:
    // Opens the confirmed folder in the shell before anything is written to it.
    virtual void ShowFolder(const CString& strPath);

    afx_msg void OnBrowse();
    afx_msg void UpdateOkButton();
    afx_msg void OnAllowSameDrive();
    afx_msg void OnExistingMode();
    DECLARE_MESSAGE_MAP()
};

CSelectFolderDlg& GetSelectFolderDlg();
// FALSE on Cancel (strPath untouched); TRUE with the confirmed folder, which then exists.
BOOL SelectRecoverFolder(CString& strPath, char chSourceDrive);
int GetExistingFileMode();

BOOL PathExists(LPCWSTR lpszPath);
// Creates the folder with every missing folder above it; FALSE (with the
// system's last error) when one of them cannot be made.
BOOL MakeDirectory(LPCWSTR lpszPath);
// The volume a path lies on: its volume name (\\?\Volume{...}\) when the system
// has one, else its mount point, upper-cased. Substituted drives are followed.
// Empty when the path cannot be resolved.
CString GetVolumeKey(LPCWSTR lpszPath);
// TRUE when a file can be created in the folder (it is removed at once).
BOOL IsWritableFolder(LPCWSTR lpszPath);
