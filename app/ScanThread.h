#pragma once

#include <cstdint>

#include "CString.h"
#include "Engine.h"
#include "Thread.h"

// Sent (SendMessage) to the main window when a scan is over: wParam a ScanResult,
// lParam the drive letter. The worker waits until it has been handled.
const UINT WM_SCAN_FINISHED = WM_USER + 1007;

enum ScanResult : int {
    SCAN_RESULT_DONE = 0,         // finished, or stopped by a confirmed Cancel (rows found are kept)
    SCAN_RESULT_OPEN_FAILED = 1,  // the engine could not open the volume: nothing was scanned
    SCAN_RESULT_INVALID = 2,      // the volume record is not a valid NTFS or FAT32 volume
    SCAN_RESULT_OUT_OF_MEMORY = 3, // memory ran out: the scan ended early; the rows found are kept and listed
    SCAN_RESULT_FAILED = 4         // the scan threw (GetFailure tells why); whatever the catalogue holds is listed
};

// Runs one scan of one volume on a worker thread per Start: NTFS or FAT32, quick
// or deep, with the progress dialog showing its progress and asking about Cancel.
// Made as CThreadHost<CScanThread>.
class CScanThread : public CThread {
    DECLARE_DYNAMIC(CScanThread)
public:
    CScanThread();

    // On the main thread before Start. The record is copied: a worker its frame
    // gave up on may run on after the drive tree that holds the record is gone.
    // The main window (AfxGetMainWnd) is the one notified unless SetNotifyWindow
    // named another.
    void SetVolume(VolumeRecord* pVolume, bool bDeep);
    void SetNotifyWindow(HWND hWnd) { m_hNotifyWnd = hWnd; }
    VolumeRecord* GetVolume() const { return m_pVolume; }
    bool IsDeep() const { return m_bDeep; }

    // The scan body, on the worker.
    void ScanVolume();
    // On the main thread, from the WM_SCAN_FINISHED handler: tells the user when
    // the volume could not be opened, memory ran out, or the scan failed
    // (lpszFailure: why). TRUE when a message was shown.
    static BOOL ReportResult(WPARAM wParam, LPARAM lParam, LPCWSTR lpszFailure = nullptr);
    // Why the last scan failed (SCAN_RESULT_FAILED), for the WM_SCAN_FINISHED
    // handler: the worker sets it before it sends the message and waits.
    const CString& GetFailure() const { return m_strFailure; }
    static CString FormatOpenFailure(char chDrive);

    // The texts of the running scan (kept until the next scan sets them).
    static CString GetStatusFormat();
    static CString GetNote();
    static uint64_t GetTotal();

    static const wchar_t kNtfsQuickFormat[];
    static const wchar_t kDeepFormat[];
    static const wchar_t kQuickNote[];
    static const wchar_t kDeepNote[];
    static const wchar_t kFolderFormat[];

protected:
    DWORD ThreadHandler() override;
    void RunJob() override { ScanVolume(); }
    virtual void OnHandlerBegin() {}
    virtual void OnHandlerEnd() {}

    // Each answers FALSE when the engine failed before reporting its start.
    BOOL ScanNtfs();
    BOOL ScanFat32();

    static void OnNtfsScanStart(uint32_t totalLow, uint32_t totalHigh, uint32_t scale, void* user);
    static void OnFatScanStart(uint32_t totalLow, uint32_t totalHigh, uint32_t scale, void* user);
    static bool OnScanStep(uint32_t doneLow, uint32_t doneHigh, void* user);
    static void OnScanDone(void* user);
    static bool OnFatFolderEnter(const wchar_t* folderName, void* user);

    bool ShouldStop();

    VolumeRecord* m_pVolume = nullptr;  // &m_volume once a volume was set
    VolumeRecord m_volume = {};
    bool m_bDeep = false;
    bool m_bStarted = false;
    HWND m_hNotifyWnd = nullptr;
    CString m_strFailure;
};
