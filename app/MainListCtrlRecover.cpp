#include "MainListCtrl.h"
#include "Recovery.h"

bool CMainListCtrl::RecoverItems(char chDrive, bool bIsNTFS, bool bFromChecked)
{
    // The records are copied before anything is asked: the rows belong to the
    // list, which a relisting empties.
    std::vector<uint64_t> records;
    std::vector<CString> names;
    auto take = [&](const FileRow* pRow) {
        if (!pRow) return;
        records.push_back(pRow->record);
        names.push_back(pRow->fn ? pRow->fn : L"");
    };
    if (bFromChecked) {
        if (CountRows(RC_ITEM_CHECKED) < 1) return false;
        for (int i = FindNextRow(RC_ITEM_CHECKED, -1); i >= 0; i = FindNextRow(RC_ITEM_CHECKED, i)) take(GetRowData(i));
    } else {
        for (int i = GetNextItem(-1, LVNI_SELECTED); i >= 0; i = GetNextItem(i, LVNI_SELECTED)) take(GetRowData(i));
    }
    if (records.empty()) return false;
    return RunRecovery(chDrive, bIsNTFS, records, this, &names);
}

bool CMainListCtrl::RecoverFolder(char chDrive, bool bIsNTFS, const FileRow* pRow)
{
    if (!pRow) return false;
    const std::vector<CString> names{pRow->fn ? CString(pRow->fn) : CString()};
    return RunRecovery(chDrive, bIsNTFS, std::vector<uint64_t>{pRow->record}, this, &names);
}
