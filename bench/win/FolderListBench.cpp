// Lists a 10,000-file folder of a scanned volume into the drive tree and the
// file list from the started program, as a click on its tree item does; prints
// the seconds of the scan and of the listing and the process's peak memory.
//   scripts/wine-run --map V=build/windows64/volumes/road/fat32.img folder_list_bench.exe [FOLDER]
// (tests/fixtures/make-road-volumes makes the image; its folder MANY holds 10,000 files.)
#include <windows.h>
#include <psapi.h>

#include <stdio.h>

#include "ProgramDriving.h"
#include "BenchClock.h"
#include "MainFrm.h"
#include "MainListCtrl.h"
#include "YolApp.h"
#include "YolView.h"
#include "resource.h"

namespace {

void Pump()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const wchar_t* folder = argc > 1 ? argv[1] : L"MANY";
    theApp.InitModule(::GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW);
    if (!theApp.InitInstance()) return 1;
    Pump();
    CMainFrame* pFrame = GetMainFrame();
    CDriveTreeCtrl* pTree = pFrame->m_pDriveTree;
    HTREEITEM hVolume = program_driving::VolumeItem(*pTree, 'V');
    if (!hVolume) {
        fprintf(stderr, "folder_list_bench: no volume V\n");
        return 1;
    }
    pTree->SelectItem(hVolume);
    const double t0 = Now();
    pFrame->SendMessage(WM_COMMAND, ID_QUICK_SCAN);
    while (pFrame->IsScanRunning()) {
        Pump();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    const double t1 = Now();
    HTREEITEM hFolder = nullptr;
    for (HTREEITEM h = pTree->GetChildItem(hVolume); h; h = pTree->GetNextSiblingItem(h))
        if (wcscmp(pTree->GetItemTreeData(h)->row->fn, folder) == 0) hFolder = h;
    if (!hFolder) {
        fprintf(stderr, "folder_list_bench: no folder %ls\n", folder);
        return 1;
    }
    // The engine alone: the same listing with callbacks that keep nothing.
    const FileRow* pFolderRow = pTree->GetItemTreeData(hFolder)->row;
    const double e0 = Now();
    int engineRows = 0;
    ListFolder('V', (uint32_t)pFolderRow->id, (uint32_t)(pFolderRow->id >> 32), [](int, int, void*) {},
               [](const FileRow*, int, bool, void* user) { ++*static_cast<int*>(user); return true; },
               [](void*) {}, 0, "", false, &engineRows);
    const double e1 = Now();
    printf("engine_rows: %d\n", engineRows);
    printf("engine_list_seconds: %.3f\n", e1 - e0);
    // The view's list alone: the same rows added straight to it, with the
    // list's repaints held off as the listing holds them off.
    {
        CYolView* pListView = dynamic_cast<CYolView*>(pFrame->GetFileListView());
        struct Fill { CMainListCtrl* list; } fill{&pListView->GetList()};
        const double v0 = Now();
        fill.list->SetRedraw(FALSE);
        ListFolder('V', (uint32_t)pFolderRow->id, (uint32_t)(pFolderRow->id >> 32), [](int, int, void*) {},
                   [](const FileRow* r, int, bool, void* user) {
                       static_cast<Fill*>(user)->list->AddRow(CopyFileRow(r));
                       return true;
                   },
                   [](void*) {}, 0, "", false, &fill);
        fill.list->SetRedraw(TRUE);
        const double v1 = Now();
        printf("view_list_fill_seconds: %.3f\n", v1 - v0);
        pListView->GetList().DeleteAllRows();
    }
    // The listing from the tree alone: the two runs above are not part of it.
    const double l0 = Now();
    pTree->SelectItem(hFolder);
    const double t2 = Now();
    Pump();
    const double t3 = Now();
    CYolView* pView = dynamic_cast<CYolView*>(pFrame->GetFileListView());
    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof(pmc);
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &pmc, sizeof(pmc));
    printf("scan_seconds: %.3f\n", t1 - t0);
    printf("rows: %d\n", pView ? pView->GetList().GetItemCount() : -1);
    printf("list_folder_seconds: %.3f\n", t2 - l0);
    printf("list_folder_and_paint_seconds: %.3f\n", t3 - l0);
    printf("peak_memory_mib: %.1f\n", (double)pmc.PeakWorkingSetSize / (1024.0 * 1024.0));
    pFrame->SendMessage(WM_CLOSE);
    Pump();
    return 0;
}
