#include "MainListCtrl.h"
#include "Recovery.h"

bool CMainListCtrl::RecoverItems(char chDrive, bool bIsNTFS, bool bFromChecked)
{
    // The records are copied before anything is asked: the rows belong to the
    // list, which a relisting empties.
    std::vector<uint64_t> records;
    if (bFromChecked) {
        if (CountRows(RC_ITEM_CHECKED) < 1) return false;
        for (int i = FindNextRow(RC_ITEM_CHECKED, -1); i >= 0; i = FindNextRow(RC_ITEM_CHECKED, i)) {
            if (const FileRow* pRow = GetRowData(i)) records.push_back(pRow->record);
        }
    } else {
        for (int i = GetNextItem(-1, LVNI_SELECTED); i >= 0; i = GetNextItem(i, LVNI_SELECTED)) {
            if (const FileRow* pRow = GetRowData(i)) records.push_back(pRow->record);
        }
    }
    if (records.empty()) return false;
    return RunRecovery(chDrive, bIsNTFS, records, this);
}

bool CMainListCtrl::RecoverFolder(char chDrive, bool bIsNTFS, const FileRow* pRow)
{
    if (!pRow) return false;
    return RunRecovery(chDrive, bIsNTFS, std::vector<uint64_t>{pRow->record}, this);
}
