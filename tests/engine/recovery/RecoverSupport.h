// What the recovery tests share: the fixture volume's manifest turned into
// catalogue rows the way a scan records them, a recorder of the recovery
// callbacks, and a look at the output files through the system's own calls.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Engine.h"

namespace recovertest {

constexpr char kDrive = 'X';  // recover/fat32.img
constexpr uint32_t kRootCluster = 2;

// One manifest line with the catalogue row made for it.
struct Item {
    std::wstring path;  // "/docs/a.txt"
    std::wstring name;
    uint64_t size = 0;
    std::string sha256;
    uint64_t modified = 0;  // FILETIME
    uint64_t accessed = 0;
    uint64_t created = 0;
    uint32_t attributes = 0;
    bool isDir = false;
    bool deleted = false;
    uint32_t firstCluster = 0;
    uint64_t record = 0;
};

// A catalogue row of the tests' own making, placed among the manifest's rows.
struct ExtraRow {
    std::wstring name;
    uint32_t id = 0;
    uint32_t pid = 0;
    uint64_t size = 0;
    uint32_t attributes = 0x20;
    uint32_t dataCluster = 0;  // whose data it points at; 0: none
    uint64_t record = 0;       // set by Catalogue
    uint64_t created = 0, modified = 0;  // FILETIME
};

// Rebuilds drive X's table from the manifest (and the extra rows), with first
// sectors from the volume's own geometry; the records are the rows' positions.
std::vector<Item> Catalogue(std::vector<ExtraRow>* extra = nullptr);
const Item& Find(const std::vector<Item>& items, const std::wstring& path);

// The recovery callbacks of one RecoverEntry call, in the order they came.
struct Recording {
    std::vector<std::string> events;  // "start N", "file NAME", "exists NAME", "progress N", "done"
    std::vector<std::wstring> announced;
    int existsAnswer = 0;
    int refuseProgressOfFile = 0;  // answer false to the first chunk of this many-th file (1-based)
    bool refuseFile = false;
    // A file may write no more than this: beyond it progress is refused (and
    // `capped` set), so that a recovery of damaged sizes always ends.
    uint64_t byteCap = UINT64_MAX;
    bool capped = false;
    int files = 0;
    bool result = false;
};
// On X as FAT32, or on another drive of either kind.
Recording Recover(uint64_t record, const std::wstring& destination, Recording recording = Recording(),
                  bool withExists = true, char drive = kDrive, bool isNtfs = false);

// The same with the destination as the entry point takes it (null allowed).
Recording Recover(uint64_t record, const wchar_t* destination, Recording recording = Recording(),
                  bool withExists = true, char drive = kDrive, bool isNtfs = false);

// Makes the folder the process's current folder for its lifetime, then goes back.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::wstring& folder);
    ~CurrentFolder();
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    std::wstring m_previous;
};

// One entry to recover and the name its output would carry.
struct Target {
    uint64_t record = 0;
    std::wstring name;
};
// Recovers each target into a null and into an empty destination, from a fresh
// scratch folder made current: every call must fail with
// ENGINE_ERR_CREATE_FOLDER, announce no file, and write nothing, neither in the
// scratch folder nor at the root of its drive (where "\name" would land).
void ExpectRefusedWithoutDestination(const std::string& test, const std::vector<Target>& targets, char drive,
                                     bool isNtfs);

// A fresh, empty folder for one test's output.
std::wstring OutputFolder(const std::string& test);
std::wstring Join(const std::wstring& folder, const std::wstring& name);

// The output side, through the system's calls.
bool ReadOutput(const std::wstring& path, std::string* bytes);
std::string Sha256Of(const std::string& bytes);
// Names in a folder, sorted; empty when it cannot be read.
std::vector<std::wstring> NamesIn(const std::wstring& folder);
bool IsFolder(const std::wstring& path);
void WriteOutput(const std::wstring& path, const std::string& bytes);
struct OutputInfo {
    bool exists = false;
    bool readOnly = false;
    uint32_t attributes = 0;  // Windows only
    uint64_t created = 0, accessed = 0, modified = 0;  // FILETIME; created on Windows only
};
OutputInfo Inspect(const std::wstring& path);

std::string Narrow(const std::wstring& text);

// An NTFS scan of the drive whose progress nobody watches.
bool ScanNtfsQuietly(char drive, bool deep);

// Every file below the output folder (recursively), as "path" to its bytes.
std::map<std::string, std::string> FilesBelow(const std::wstring& folder, const std::string& prefix = "");

}  // namespace recovertest
