// Scans a mapped NTFS volume quickly (drive X unless given), then opens the
// search results window on the documents category from the root and waits
// until it shows every result; prints the seconds of each step, the rows found
// and the process's peak memory.
//   search_bench [DRIVE]
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <stdio.h>

#include "AdvSearchingDlg.h"
#include "BenchClock.h"
#include "Engine.h"
#include "SearchResultsDlg.h"
#include "Settings.h"
#include "resource.h"

namespace {

// No-op progress callbacks, so the timed scan spends nothing on reporting; ScanStep returns true
// on every step.
void ScanStart(uint32_t, uint32_t, uint32_t, void*) {}
bool ScanStep(uint32_t, uint32_t, void*) { return true; }
void ScanDone(void*) {}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    // Only the first character of the argument is used, so "D:" and "D" both pick drive D.
    const char drive = argc > 1 ? (char)argv[1][0] : 'X';
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&icc);
    // One record per possible drive letter; EnumerateVolumes fills them and sets count.
    static VolumeRecord volumes[26] = {};
    int count = 0;
    VolumeRecord* pVolume = nullptr;
    if (!EnumerateVolumes(volumes, &count) || !InitScanDatabase(0)) return 1;
    // When several records share the letter, the last one found is used.
    for (int i = 0; i < count; ++i)
        if (volumes[i].driveLetter == drive) pVolume = &volumes[i];
    if (!pVolume) return 1;

    double t = Now();
    // NTFS volumes get the full scan with the no-op callbacks; any other volume gets the quick
    // FAT32 scan, whose callback returns true for every entry.
    bool scanned = pVolume->isNTFS ? ScanNtfsVolume(drive, ScanStart, ScanStep, ScanDone, nullptr, false)
                                   : ScanFat32Quick(drive, [](const wchar_t*, void*) { return true; }, nullptr);
    if (!scanned) return 1;
    printf("scan_seconds: %.3f\n", Now() - t);

    // These settings feed both the engine-only run and the dialog below, so both search the
    // documents category (category "3") from the drive root, subdirectories included.
    SetSearchSubdirectories(TRUE);
    GetAdvSearchDlg().m_strCategory = L"3";
    GetAdvSearchDlg().m_strFolder.Format(L"%c:\\", (wchar_t)drive);
    {
        // The engine alone: the same searches with callbacks that do nothing.
        CString folder;
        CStringArray patterns;
        BYTE glob = 0;
        int deletedFilter = 0;
        // Turns the settings just made into the folder, the pattern list, the glob flag and the
        // deleted-file filter, so the engine-only run searches exactly what the window will.
        GetAdvSearchDlg().BuildSearchPatterns(folder, patterns, glob, deletedFilter);
        int rows = 0;
        t = Now();
        // Each pattern is a separate search. The row callback counts through its user pointer and
        // always returns true, because the count is positive after the increment; rows is the
        // total over all patterns.
        for (INT_PTR i = 0; i < patterns.GetSize(); ++i)
            SearchFiles(drive, nullptr, [](const char*, void*) { return true; },
                        [](const FileRow*, void* user) { return ++*static_cast<int*>(user) > 0; }, nullptr, folder,
                        patterns[i], glob != 0, deletedFilter, true, false, 0, 0, -1, 0, 0, 0, 0, pVolume->rootId, 0,
                        &rows);
        printf("engine_only_search_seconds: %.3f\n", Now() - t);
        printf("engine_only_search_rows: %d\n", rows);
    }
    CAdvSearchingDlg dlg(pVolume);
    t = Now();
    if (!dlg.Create(IDD_ADV_SEARCHING, nullptr)) return 1;
    dlg.ShowWindow(SW_SHOW);
    MSG msg;
    // The pattern-count test keeps the loop running until the dialog has started searching, so it
    // cannot exit before the first search begins; WM_QUIT also ends the wait.
    while (dlg.SearchedPatterns().GetSize() == 0 || dlg.IsSearchRunning()) {
        if (!::GetMessageW(&msg, nullptr, 0, 0)) break;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    // Until the list has painted what it holds.
    dlg.UpdateWindow();
    const double search = Now() - t;
    printf("search_documents_seconds_after_open: %.3f\n", search);
    // The fixed 0.1 s taken off here is what the printed label calls the open delay.
    printf("search_documents_seconds_without_open_delay: %.3f\n", search - 0.1);
    printf("search_documents_rows: %d\n", dlg.GetList().GetItemCount());
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    const CAdvSearchingDlg::Timings& tm = dlg.GetTimings();
    // Converts performance-counter ticks to seconds: 5,000,000 ticks at a frequency of 10,000,000
    // is 0.5 s.
    auto sec = [&](LONGLONG ticks) { return (double)ticks / (double)f.QuadPart; };
    // Callback time is subtracted from the loop total further down, which leaves engine time
    // alone.
    const LONGLONG callbacks = tm.labels + tm.pump + tm.barStep + tm.addRow;
    printf("search_patterns: %d\n", (int)dlg.SearchedPatterns().GetSize());
    printf("search_folder_callbacks: %d\n", tm.folders);
    printf("search_row_callbacks: %d\n", tm.rows);
    printf("search_pumps: %d\n", tm.pumps);
    printf("search_loop_seconds: %.3f\n", sec(tm.total));
    printf("labels_seconds: %.3f\n", sec(tm.labels));
    printf("list_redraw_on_seconds: %.3f\n", sec(tm.redraw));
    // The pump total includes the list redraw, which is printed separately, so it is taken out
    // here.
    printf("pump_seconds: %.3f\n", sec(tm.pump - tm.redraw));
    printf("pumped_messages: %d\n", tm.messages);
    printf("bar_step_seconds: %.3f\n", sec(tm.barStep));
    printf("add_row_seconds: %.3f\n", sec(tm.addRow));
    printf("engine_and_callbacks_seconds: %.3f\n", sec(tm.total - callbacks));
    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof(pmc);
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &pmc, sizeof(pmc));
    // Converts bytes to MiB (1048576 = 1024 × 1024).
    printf("peak_working_set_mib: %.1f\n", pmc.PeakWorkingSetSize / 1048576.0);
    dlg.DestroyWindow();
    return 0;
}
