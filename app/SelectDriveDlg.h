#pragma once

#include "CDialog.h"
#include "CListBox.h"
#include "Engine.h"

// Lists the local volumes and answers the drive letter of the chosen one.
class CSelectDriveDlg : public CDialog {
    DECLARE_DYNAMIC(CSelectDriveDlg)
public:
    CSelectDriveDlg(CWnd* pParent = nullptr);

    CListBox m_listDrives;
    VolumeRecord m_records[26];
    int m_nRecords = 0;
    char m_chDrive = 0;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // Takes the selected entry's letter; with no entry selected (an empty list)
    // the dialog stays open.
    void OnOK() override;

protected:
    DECLARE_MESSAGE_MAP()
};

// FALSE on Cancel (chDrive untouched); TRUE with the chosen drive letter.
BOOL SelectDrive(char& chDrive);
