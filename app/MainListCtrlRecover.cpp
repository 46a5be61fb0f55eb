/*
 * Gathers the record numbers and listed-row copies of the rows to recover and passes them, with
 * the list, to RunRecovery: RecoverItems takes the ticked or selected rows, RecoverFolder a single
 * row.
 */
#include "MainListCtrl.h"
#include "Recovery.h"

bool CMainListCtrl::RecoverItems(char chDrive, bool bIsNTFS, bool bFromChecked)
{
    // The records are copied before anything is asked: the rows belong to the
    // list, which a relisting empties.
    std::vector<uint64_t> records;
    std::vector<ListedRow> rows;
    auto take = [&](const FileRow* pRow) {
        if (!pRow) return;
        records.push_back(pRow->record);
        rows.push_back(ListedRowOf(pRow));
    };
    if (bFromChecked) {
        // With nothing ticked it returns false before anything is collected.
        if (CountRows(RC_ITEM_CHECKED) < 1) return false;
        for (int i = FindNextRow(RC_ITEM_CHECKED, -1); i >= 0; i = FindNextRow(RC_ITEM_CHECKED, i)) take(GetRowData(i));
    } else {
        for (int i = GetNextItem(-1, LVNI_SELECTED); i >= 0; i = GetNextItem(i, LVNI_SELECTED)) take(GetRowData(i));
    }
    // Rows without data are skipped; if none remain, RunRecovery is not called.
    if (records.empty()) return false;
    return RunRecovery(chDrive, bIsNTFS, records, this, &rows);
}

bool CMainListCtrl::RecoverFolder(char chDrive, bool bIsNTFS, const FileRow* pRow)
{
    if (!pRow) return false;
    const std::vector<ListedRow> rows{ListedRowOf(pRow)};
    return RunRecovery(chDrive, bIsNTFS, std::vector<uint64_t>{pRow->record}, this, &rows);
}
