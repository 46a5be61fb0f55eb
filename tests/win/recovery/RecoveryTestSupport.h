// What the recovery tests share: the manifests of the mapped volumes, fresh
// output folders, the output files seen through the system's calls, the
// started program driven as its user drives it, and a watcher that answers
// each question box by its text.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "AppStartFixture.h"
#include "CString.h"
#include "WinTestSupport.h"

class CYolView;
class CDriveTreeCtrl;

namespace rectest {

constexpr char kNtfs = 'X';       // ntfs/road.img
constexpr char kFat32 = 'Y';      // recover/fat32.img
constexpr char kFat32C512 = 'W';  // recover/fat32-c512.img: 512-byte sectors and clusters
constexpr char kFat32Small = 'V';  // recover/fat32-small.img: 300 files of 64 to 2,000 bytes

// One manifest line: path from the root with '\' between names.
struct Truth {
    std::wstring path;
    std::wstring name;
    bool isDir = false;
    bool deleted = false;
    uint64_t size = 0;
    std::string sha256;
    uint64_t modified = 0;  // FILETIME
    uint64_t created = 0;   // FILETIME; 0 when the manifest does not know it
    uint64_t accessed = 0;  // FILETIME; 0 when the manifest does not know it
    uint32_t attributes = 0;
    // A deleted file whose contents are still on the volume (no later file
    // took its clusters).
    bool kept = true;
};
std::vector<Truth> Manifest(char drive);
// A manifest by its path in the fixture folder: an NTFS builder's or a FAT32 one's.
std::vector<Truth> ManifestFile(const char* manifest, bool ntfs);
const Truth& Find(const std::vector<Truth>& truth, const std::wstring& path);
std::string ImageSha256(char drive);

std::string Narrow(const std::wstring& text);
std::wstring FreshFolder(const std::wstring& name);
std::wstring Join(const std::wstring& a, const std::wstring& b);
bool Exists(const std::wstring& path);
std::string ReadAll(const std::wstring& path);
std::string Sha256Of(const std::string& bytes);
void WriteAll(const std::wstring& path, const std::string& bytes);
// Every file under a folder, as paths relative to it.
std::vector<std::wstring> FilesUnder(const std::wstring& folder);
// The file at `at` equals the manifest: size, bytes and, for live entries whose
// times and flags the manifest knows, the modification time and the read-only
// and hidden bits.
void ExpectRecovered(const Truth& t, const std::wstring& at);
// The file at `at` is the manifest's entry whole: its times where the manifest
// knows them (read before the bytes are; creation times only where the
// destination's file system keeps them: Wine on a Linux file system does not),
// then its size and bytes.
void ExpectLanded(const Truth& t, const std::wstring& at);
// Whether files in that folder keep the creation time they are given (looked
// at once, in the first folder asked about).
bool KeepsCreationTimes(const std::wstring& folder);

// Answers every message box of this thread by its text, once each; the answerer
// may also act while the box is open (it runs as the box activates).
class BoxAnswerer : public DialogAnswerer {
public:
    explicit BoxAnswerer(Answer answer) : DialogAnswerer(nullptr, std::move(answer), 0xFFFF, L"RecoveryTestAnswered") {}
};

// Runs fn from the thread's queue: after every message posted before it.
void PostCall(std::function<void()> fn);

// The progress dialog's window.
HWND ProgressWindow();

// Clicks Cancel (posts it) as soon as the progress dialog shows a status text
// starting with the given text.
class CancelOnStatus {
public:
    explicit CancelOnStatus(const std::wstring& text);
    ~CancelOnStatus();
    bool Clicked() const { return m_bClicked; }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    static CancelOnStatus* s_self;
    HHOOK m_hook;
    std::wstring m_text;
    bool m_bClicked = false;
};

class RecoveryFixture : public AppStartFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    HTREEITEM VolumeItem(char letter);
    HTREEITEM FolderItem(char letter, const std::wstring& name);
    // Scans the volume as the user does (its tree item, then the scan command);
    // the scan's end lists the root into the file list and the tree. The
    // deep scan for FAT32, the quick one for NTFS, or the given command.
    void ScanAndShow(char letter, UINT command = 0);
    // Selects a tree item the way a click does.
    void SelectTreeItem(HTREEITEM hItem);
    // Pumps messages until the frame has handled the scan's end.
    void WaitForScan();
    int RowNamed(const std::wstring& name);
    void Tick(int row);
    void Command(UINT id);  // a ribbon or menu command sent to the frame
    void ViewCommand(UINT id);

    CMainFrame* m_pFrame = nullptr;
    CYolView* m_pView = nullptr;
    CDriveTreeCtrl* m_pTree = nullptr;
};

// The destination the test's folder prompt answers and what it was asked.
extern std::wstring g_destination;
extern int g_prompts;
extern char g_promptDrive;

}  // namespace rectest
