// Recovers every entry under the root of a scanned FAT32 volume in the started
// program through the engine alone (callbacks that do nothing) and through the
// window's recovery loop with its saving progress dialog, each into a fresh
// folder, three times; prints the best seconds of both, the files and bytes
// written, the progress dialog's message pumps, bar repaints and looks at the
// input in one recovery, and whether both outputs are the same.
//   scripts/wine-run --map V=IMAGE recovery_loop_bench.exe
// (bench/win/make-small-cluster-volume makes the images of 512-byte clusters:
// one of a few large files, one of 3,000 small ones.)
#include <windows.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "ProgramDriving.h"
#include "BenchClock.h"
#include "MainFrm.h"
#include "ProgressDlg.h"
#include "Recovery.h"
#include "YolApp.h"
#include "resource.h"

namespace {

const char kDrive = 'V';

void Pump()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

std::wstring g_windowDestination;

BOOL PromptWindowDestination(CString& strPath, char)
{
    strPath = g_windowDestination.c_str();
    return TRUE;
}

void Overwrite(const wchar_t*, int, int* answer, void*) { *answer = 0; }

struct Totals {
    int files = 0;
    unsigned long long bytes = 0;
};

// Every file under a folder: count, bytes, and its contents appended in path order.
void Walk(const std::wstring& folder, const std::wstring& rel, Totals& totals, std::vector<std::wstring>& files)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = ::FindFirstFileW((folder + rel + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = fd.cFileName;
        if (name == L"." || name == L"..") continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            Walk(folder, rel + L"\\" + name, totals, files);
        } else {
            ++totals.files;
            totals.bytes += ((unsigned long long)fd.nFileSizeHigh << 32) | fd.nFileSizeLow;
            files.push_back(rel + L"\\" + name);
        }
    } while (::FindNextFileW(h, &fd));
    ::FindClose(h);
}

std::string ReadAll(const std::wstring& path)
{
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    std::string bytes;
    static char buffer[1 << 16];
    DWORD n = 0;
    while (::ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
    ::CloseHandle(h);
    return bytes;
}

void RemoveTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = ::FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = fd.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path);
            } else {
                ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                ::DeleteFileW(path.c_str());
            }
        } while (::FindNextFileW(h, &fd));
        ::FindClose(h);
    }
    ::RemoveDirectoryW(folder.c_str());
}

std::wstring FreshFolder(const wchar_t* name)
{
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"recovery-loop-bench-" + name + L"-" + std::to_wstring(::GetTickCount());
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

}  // namespace

int wmain()
{
    theApp.InitModule(::GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW);
    if (!theApp.InitInstance()) return 1;
    Pump();
    CMainFrame* pFrame = GetMainFrame();
    CDriveTreeCtrl* pTree = pFrame->m_pDriveTree;
    HTREEITEM hVolume = program_driving::VolumeItem(*pTree, kDrive);
    if (!hVolume) {
        fprintf(stderr, "recovery_loop_bench: no volume V\n");
        return 1;
    }
    const VolumeRecord volume = *pTree->GetItemTreeData(hVolume)->volume;
    if (volume.isNTFS) {
        fprintf(stderr, "recovery_loop_bench: V is not a FAT32 volume\n");
        return 1;
    }
    pTree->SelectItem(hVolume);
    pFrame->SendMessage(WM_COMMAND, ID_QUICK_SCAN);
    while (pFrame->IsScanRunning()) {
        Pump();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    Pump();
    std::vector<uint64_t> records;
    ListFolder(
        kDrive, volume.rootId, 0, [](int, int, void*) {},
        [](const FileRow* row, int, bool, void* user) {
            static_cast<std::vector<uint64_t>*>(user)->push_back(row->record);
            return true;
        },
        [](void*) {}, FILTER_NONE, "", false, &records);

    // Three rounds, the order alternating (the later pass of a round finds the
    // earlier one's writes still going to the disk); the best of each is kept.
    SetRecoverFolderPrompt(PromptWindowDestination);
    CProgressDlg* pDlg = GetProgressDlgHolder().m_pDlg;
    const int kRounds = 3;
    double engineSeconds = 1e30, windowSeconds = 1e30;
    unsigned windowPumps = 0, windowRepaints = 0, windowInputChecks = 0;
    std::wstring engineOut;
    for (int round = 0; round < kRounds; ++round) {
        for (int pass = 0; pass < 2; ++pass) {
            if ((pass == 0) == (round % 2 == 0)) {
                // The engine alone.
                if (!engineOut.empty()) RemoveTree(engineOut);
                engineOut = FreshFolder(L"engine");
                const double e0 = Now();
                for (uint64_t record : records)
                    RecoverEntry(kDrive, false, (uint32_t)record, (uint32_t)(record >> 32), engineOut.c_str(), nullptr,
                                 nullptr, nullptr, nullptr, Overwrite, nullptr);
                const double e1 = Now();
                if (e1 - e0 < engineSeconds) engineSeconds = e1 - e0;
            } else {
                // The window's loop: the saving progress, its callbacks, its Cancel.
                if (!g_windowDestination.empty()) RemoveTree(g_windowDestination);
                g_windowDestination = FreshFolder(L"window");
                const unsigned pumps = pDlg ? pDlg->GetPumpCount() : 0;
                const unsigned repaints = pDlg ? pDlg->GetRefreshCount() : 0;
                const unsigned inputChecks = pDlg ? pDlg->GetInputCheckCount() : 0;
                const double w0 = Now();
                RunRecovery(kDrive, false, records, nullptr);
                const double w1 = Now();
                windowPumps = pDlg ? pDlg->GetPumpCount() - pumps : 0;
                windowRepaints = pDlg ? pDlg->GetRefreshCount() - repaints : 0;
                windowInputChecks = pDlg ? pDlg->GetInputCheckCount() - inputChecks : 0;
                if (w1 - w0 < windowSeconds) windowSeconds = w1 - w0;
            }
        }
    }

    Totals engineTotals, windowTotals;
    std::vector<std::wstring> engineFiles, windowFiles;
    Walk(engineOut, L"", engineTotals, engineFiles);
    Walk(g_windowDestination, L"", windowTotals, windowFiles);
    bool same = engineFiles == windowFiles;
    for (size_t i = 0; same && i < engineFiles.size(); ++i)
        same = ReadAll(engineOut + engineFiles[i]) == ReadAll(g_windowDestination + windowFiles[i]);

    printf("root_entries: %d\n", (int)records.size());
    printf("files: %d\n", windowTotals.files);
    printf("bytes: %llu\n", windowTotals.bytes);
    printf("engine_recover_seconds_best_of_%d: %.3f\n", kRounds, engineSeconds);
    printf("window_recover_seconds_best_of_%d: %.3f\n", kRounds, windowSeconds);
    printf("window_progress_pumps: %u\n", windowPumps);
    printf("window_bar_repaints: %u\n", windowRepaints);
    printf("window_input_checks: %u\n", windowInputChecks);
    printf("window_vs_engine: %.2f\n", engineSeconds > 0 ? windowSeconds / engineSeconds : 0.0);
    // The target: the window's loop within 1.5 x the engine's time plus 0.5 s.
    printf("window_within_target: %s\n", windowSeconds <= 1.5 * engineSeconds + 0.5 ? "yes" : "no");
    printf("outputs_identical: %s\n", same && engineTotals.files == windowTotals.files ? "yes" : "no");
    RemoveTree(engineOut);
    RemoveTree(g_windowDestination);
    pFrame->SendMessage(WM_CLOSE);
    Pump();
    return 0;
}
