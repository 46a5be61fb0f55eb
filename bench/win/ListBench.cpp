// Fills the file list with the rows of a 10,000-file folder and sorts it by
// name and by size, as the file list view does; prints seconds for each step
// and the process's peak memory.
//   list_bench [ROWS]
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "BenchClock.h"
#include "MainListCtrl.h"
#include "YolView.h"

namespace {

class CBenchParent : public CWnd {};

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const int nRows = argc > 1 ? _wtoi(argv[1]) : 10000;
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&icc);
    CBenchParent parent;
    if (!parent.CreateEx(0, CWnd::GetDefaultClassName(), L"bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600,
                         nullptr, nullptr))
        return 1;
    CMainListCtrl list;
    if (!list.Create(&parent, 1000, nullptr, LVS_SINGLESEL)) return 1;
    list.SetColumns(L"文件名, 170; 大小, 60,2; 创建时间, 120; 修改时间, 120");
    list.SetGridLines(TRUE);
    list.SetCheckMode(RC_CHKBOX_NORMAL);
    list.SetSortable(TRUE);
    list.SetCompareFunc(&CYolView::CompareRows);

    // The rows a listing hands over: a few folders first, then files with
    // mixed names, sizes up to 4 GiB and times over a few years.
    std::vector<FileRow*> rows;
    rows.reserve((size_t)nRows);
    uint32_t seed = 12345;
    auto next = [&seed]() { return seed = seed * 1103515245u + 12345u; };
    for (int i = 0; i < nRows; ++i) {
        wchar_t name[64];
        const bool dir = i < nRows / 50;
        if (dir)
            swprintf(name, 64, L"Folder %05u", (unsigned)(next() % 100000));
        else
            swprintf(name, 64, L"%lc%lc_file_%05u.%ls", (wchar_t)(L'A' + next() % 26), (wchar_t)(L'a' + next() % 26),
                     (unsigned)(next() % 100000), (next() & 1) ? L"jpg" : L"doc");
        FileRow row = {};
        row.fn = name;
        row.path = L"X:\\bench\\";
        row.size = dir ? 0 : ((uint64_t)next() << 2) % 4294967296ull;
        row.created = 129000000000000000ull + (uint64_t)next() * 10000000ull;
        row.modified = row.created + (uint64_t)(next() % 1000) * 10000000ull;
        row.accessed = row.modified;
        row.attributes = dir ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
        row.id = (uint64_t)i + 100;
        row.pid = 2;
        row.isDir = dir ? 1 : 0;
        row.record = (uint64_t)i + 1;
        rows.push_back(CopyFileRow(&row));
    }

    double t0 = Now();
    list.SetRedraw(FALSE);
    for (FileRow* row : rows) list.AddRow(row);
    list.ColorAlternateRows();
    list.SetRedraw(TRUE);
    double t1 = Now();
    list.SortByColumn(0, TRUE);
    double t2 = Now();
    list.SortByColumn(1, TRUE);
    double t3 = Now();
    list.SortByColumn(0, FALSE);
    double t4 = Now();

    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof(pmc);
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &pmc, sizeof(pmc));
    printf("rows: %d\n", list.GetItemCount());
    printf("fill_seconds: %.3f\n", t1 - t0);
    printf("sort_by_name_seconds: %.3f\n", t2 - t1);
    printf("sort_by_size_seconds: %.3f\n", t3 - t2);
    printf("sort_by_name_descending_seconds: %.3f\n", t4 - t3);
    printf("peak_memory_mib: %.1f\n", (double)pmc.PeakWorkingSetSize / (1024.0 * 1024.0));
    list.DestroyWindow();
    parent.DestroyWindow();
    printf("live_rows_after_close: %d\n", CMainListCtrl::LiveRowCount());
    return 0;
}
