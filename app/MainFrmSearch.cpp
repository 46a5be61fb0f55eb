// The main frame's advanced search: the start folder from the selection, the
// search dialog, then the search results window for the selected volume.
#include "AdvSearchingDlg.h"
#include "DriveTreeCtrl.h"
#include "Helpers.h"
#include "MainFrm.h"
#include "SearchResultsDlg.h"
#include "TipDlg.h"
#include "YolView.h"

void CMainFrame::OnAdvancedSearch()
{
    // The search reads the catalogue the scan worker is writing.
    if (IsScanRunning()) return;
    if (!m_bListHasRows || !m_bDriveSelected) {
        CTipDlg dlg;
        dlg.m_strTip =
            L"第一步：先选择被删除文件所在的盘符。\r\n\r\n第二步：再选择快速扫描或深度扫描（强烈推荐）。\r\n\r\n"
            L"第三步：在扫描结果中，√选中需要恢复的文件，再点击恢复文件！\r\n\r\n如不会操作，请点击使用帮助！";
        dlg.DoModal();
        return;
    }
    TreeItemData* pItem = m_pDriveTree ? m_pDriveTree->GetSelectedItemData() : nullptr;
    if (!pItem || !pItem->volume) return;
    VolumeRecord* pVolume = pItem->volume;

    const FileRow* pRow = pItem->row;
    CYolView* pView = dynamic_cast<CYolView*>(GetFileListView());
    if (pView && pView->IsListSelection()) pRow = pView->GetList().GetSelectedRowData();
    // The text is copied before the dialog runs: the row may belong to a list
    // that changes meanwhile.
    if (!RunAdvSearchDialog(MakeSearchStartFolder(pRow, pVolume->driveLetter))) return;

    CAdvSearchingDlg dlg(pVolume, nullptr);
    dlg.DoModal();
}
