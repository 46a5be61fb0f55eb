// The main frame's recovery commands: what to recover (ticked rows, the
// selected row, the tree's folder or volume) and the ribbon's 恢复文件.
#include "MainFrm.h"

#include <vector>

#include "AfxMessageBox.h"
#include "CCmdUI.h"
#include "DriveTreeCtrl.h"
#include "Recovery.h"
#include "TipDlg.h"
#include "YolView.h"

namespace {

// Every entry directly under a volume's root, so that recovering the volume
// item writes everything on it (the root folder has no row of its own).
// Their rows as listed go into *listed.
std::vector<uint64_t> RootRecords(const VolumeRecord& volume, std::vector<ListedRow>* listed)
{
    struct Rows {
        std::vector<uint64_t> records;
        std::vector<ListedRow>* listed;
    } rows{{}, listed};
    ListFolder(
        volume.driveLetter, volume.rootId, 0, [](int, int, void*) {},
        [](const FileRow* pRow, int, bool, void* pUser) {
            Rows* pRows = static_cast<Rows*>(pUser);
            pRows->records.push_back(pRow->record);
            pRows->listed->push_back(ListedRowOf(pRow));
            return true;
        },
        [](void*) {}, FILTER_NONE, "", false, &rows);
    return rows.records;
}

}  // namespace

bool CMainFrame::CanRecoverNow() { return !IsRecoveryRunning() && !IsScanRunning(); }

BOOL CMainFrame::Recover(bool bFromChecked)
{
    if (!CanRecoverNow() || !m_pDriveTree) return FALSE;
    VolumeRecord* pVolume = m_pDriveTree->GetSelectedVolume();
    if (!pVolume) return FALSE;
    const char chDrive = pVolume->driveLetter;
    const bool bIsNTFS = pVolume->isNTFS != 0;
    CYolView* pView = dynamic_cast<CYolView*>(GetFileListView());
    if (!pView) return FALSE;
    CMainListCtrl& list = pView->GetList();
    if (pView->IsListSelection()) return list.RecoverItems(chDrive, bIsNTFS, bFromChecked);
    const FileRow* pRow = m_pDriveTree->GetSelectedRow();
    if (pRow) return list.RecoverFolder(chDrive, bIsNTFS, pRow);
    // The volume item itself: everything on the volume.
    std::vector<ListedRow> listed;
    const std::vector<uint64_t> records = RootRecords(*pVolume, &listed);
    if (records.empty()) return FALSE;
    return RunRecovery(chDrive, bIsNTFS, records, &list, &listed);
}

void CMainFrame::OnRecover()
{
    if (m_bHasCheckedRows && m_bDriveSelected) {
        Recover(true);
    } else if (m_bDriveSelected) {
        AfxMessageBox(L"√选中需要恢复的文件，再点击恢复文件！", MB_OK);
    } else {
        // The usage tips with their own text: the three steps.
        CTipDlg dlg;
        dlg.DoModal();
    }
}

void CMainFrame::OnUpdateRecover(CCmdUI* pCmdUI) { pCmdUI->Enable(CanRecoverNow()); }
