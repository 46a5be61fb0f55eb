/*
 * Fills the list box with one formatted label per volume that EnumerateVolumes reports, so list
 * entry i and m_records[i] describe the same volume. On OK the selected record's drive letter is
 * copied out, and SelectDrive runs the dialog modally and hands that letter back.
 */
#include "SelectDriveDlg.h"

#include <string.h>

#include "Helpers.h"
#include "resource.h"

IMPLEMENT_DYNAMIC(CSelectDriveDlg, CDialog)

BEGIN_MESSAGE_MAP(CSelectDriveDlg, CDialog)
    ON_BN_CLICKED(IDOK, OnIdOk)
    ON_CONTROL(LBN_DBLCLK, IDC_DRIVE_LIST, OnIdOk)
END_MESSAGE_MAP()

CSelectDriveDlg::CSelectDriveDlg(CWnd* pParent) : CDialog(IDD_SELECT_DRIVE, pParent)
{
    memset(m_records, 0, sizeof(m_records));
}

void CSelectDriveDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_DRIVE_LIST, m_listDrives);
}

BOOL CSelectDriveDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_nRecords = 0;
    // When enumeration fails, the count is reset and the list stays empty.
    if (!EnumerateVolumes(m_records, &m_nRecords)) {
        m_nRecords = 0;
        return FALSE;
    }
    // The count is clamped to the 26 slots of m_records, so the loop never reads past the array; a
    // count out of that range shows an empty list.
    if (m_nRecords < 0 || m_nRecords > 26) m_nRecords = 0;
    for (int i = 0; i < m_nRecords; ++i) m_listDrives.AddString(FormatVolumeLabel(m_records[i]));
    m_listDrives.SetCurSel(0);
    return TRUE;
}

void CSelectDriveDlg::OnOK()
{
    int nIndex = m_listDrives.GetCurSel();
    // The selection must index both the record array and the list entries.
    if (nIndex < 0 || nIndex >= m_nRecords || nIndex >= m_listDrives.GetCount()) {
        ::MessageBeep(MB_OK);
        return;
    }
    m_chDrive = m_records[nIndex].driveLetter;
    CDialog::OnOK();
}

BOOL SelectDrive(char& chDrive)
{
    CSelectDriveDlg dlg;
    if (dlg.DoModal() == IDCANCEL) return FALSE;
    chDrive = dlg.m_chDrive;
    return TRUE;
}
