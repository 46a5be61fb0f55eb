/*
 * Supplies the helpers the recovery tests share. Catalogue rebuilds drive X's scan table from
 * recover/fat32.tsv, giving each row FILETIME times derived from the manifest's Unix seconds.
 * Recover wraps RecoverEntry with callbacks that log into a Recording, reached through the user
 * pointer. The output helpers turn the tests' wide, backslash-joined paths into native paths, so
 * the same test code reads files on Windows and POSIX. Catalogue needs drive X's FAT32 volume to
 * be open already, because it reads the cluster-to-sector geometry from it.
 */
#include "RecoverSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Fat32Volume.h"
#include "Fixtures.h"
#include "ScanTable.h"
#include "Sha256.h"
#include "platform/Platform.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace recovertest {
namespace {

// Unix seconds plus this value, times 10^7, gives FILETIME ticks: 1 becomes 116444736010000000.
constexpr uint64_t kUnixEpoch = 11644473600ull;  // 1970 in seconds since 1601
// 86400 seconds at 10^7 ticks each; Catalogue places accessed and created 10 and 20 of these days
// before modified.
constexpr uint64_t kDay = 864000000000ull;       // in 100 ns

// On POSIX the path is converted to UTF-8 and every backslash becomes a slash, so paths built by
// Join open there too; Windows takes the wide path unchanged.
fs::path Native(const std::wstring& path) {
#ifdef _WIN32
    return fs::path(path);
#else
    std::string utf8 = platform::WideToUtf8(path);
    std::replace(utf8.begin(), utf8.end(), '\\', '/');
    return fs::path(utf8);
#endif
}

std::wstring FromNative(const fs::path& path) {
#ifdef _WIN32
    return path.wstring();
#else
    return platform::Utf8ToWide(path.string());
#endif
}

// "/docs/a.txt" gives "/docs"; "/a.txt" (slash at 0) and a name with no slash both give empty,
// which Catalogue reads as the root.
std::wstring ParentOf(const std::wstring& path) {
    const size_t slash = path.rfind(L'/');
    return slash == 0 || slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

void OnStart(int count, void* user) {
    static_cast<Recording*>(user)->events.push_back("start " + std::to_string(count));
}

// The file count lets OnProgress pick out the n-th file; returning false tells the engine to
// refuse this file.
bool OnFile(const wchar_t* path, const wchar_t* name, uint32_t, uint32_t, void* user) {
    auto* r = static_cast<Recording*>(user);
    ++r->files;
    r->events.push_back("file " + Narrow(name));
    r->announced.push_back(path);
    return !r->refuseFile;
}

// The two halves are rejoined: high 1, low 0 gives 4294967296. The answer is false for every chunk
// while the file count equals refuseProgressOfFile, and for every chunk once capped is set, since
// nothing clears it during the call.
bool OnProgress(uint32_t low, uint32_t high, void* user) {
    auto* r = static_cast<Recording*>(user);
    const uint64_t done = (uint64_t(high) << 32) | low;
    r->events.push_back("progress " + std::to_string(done));
    if (done > r->byteCap) r->capped = true;
    return r->files != r->refuseProgressOfFile && !r->capped;
}

void OnDone(void* user) { static_cast<Recording*>(user)->events.push_back("done"); }

// Only the last path component after either separator is logged, with the incoming values, before
// the answer is overwritten with existsAnswer.
void OnExists(const wchar_t* path, int unused, int* answer, void* user) {
    auto* r = static_cast<Recording*>(user);
    std::wstring p = path;
    r->events.push_back("exists " + Narrow(p.substr(p.find_last_of(L"\\/") + 1)) + " " + std::to_string(unused) +
                        " " + std::to_string(*answer));
    *answer = r->existsAnswer;
}

}  // namespace

std::string Narrow(const std::wstring& text) { return platform::WideToUtf8(text); }

// All items are read before any row is inserted, so Find can resolve a parent listed after its
// child. Records run 1..n in manifest order, and extra rows continue the count.
std::vector<Item> Catalogue(std::vector<ExtraRow>* extra) {
    CFat32Volume* volume = GetFat32Volume(kDrive, false);
    EXPECT_NE(volume, nullptr);
    if (!volume) return {};
    const fixtures::Table table = fixtures::ReadTable("recover/fat32.tsv");
    EXPECT_FALSE(table.rows.empty());
    std::vector<Item> items;
    for (const auto& cells : table.rows) {
        Item it;
        it.path = platform::Utf8ToWide(cells[0]);
        it.name = platform::Utf8ToWide(cells[1]);
        it.size = std::strtoull(cells[2].c_str(), nullptr, 10);
        it.sha256 = cells[3];
        // A zero Unix time leaves all three times zero rather than setting them to 1970.
        const uint64_t unix = std::strtoull(cells[4].c_str(), nullptr, 10);
        it.modified = unix ? (unix + kUnixEpoch) * 10000000ull : 0;
        it.accessed = unix ? it.modified - 10 * kDay : 0;
        it.created = unix ? it.modified - 20 * kDay : 0;
        it.attributes = static_cast<uint32_t>(std::strtoul(cells[5].c_str(), nullptr, 16));
        it.isDir = cells[6] == "1";
        it.deleted = cells[7] == "1";
        it.firstCluster = static_cast<uint32_t>(std::strtoul(cells[8].c_str(), nullptr, 10));
        items.push_back(it);
    }
    // Cluster 0 means no data and gives sector 0 without consulting the geometry.
    auto sectorOf = [&](uint32_t cluster) -> uint64_t {
        return cluster ? static_cast<uint64_t>(volume->BootSector().ClusterToSector(cluster)) : 0;
    };
    // Any earlier table for the drive is dropped, rows go in between BeginInsert and CommitInsert,
    // and lost files and the folder tree are worked out from the root cluster only after the
    // commit.
    CScanTable scan;
    scan.SetDrive(kDrive);
    scan.DropTable();
    scan.BeginInsert();
    uint64_t record = 0;
    for (Item& it : items) {
        const std::wstring parent = ParentOf(it.path);
        const uint32_t pid = parent.empty() ? kRootCluster : Find(items, parent).firstCluster;
        it.record = ++record;
        scan.InsertRow(it.name.c_str(), it.size, it.created, it.modified, it.accessed, it.attributes, it.firstCluster,
                       pid, it.deleted, it.isDir, it.record, sectorOf(it.firstCluster));
    }
    if (extra) {
        for (ExtraRow& row : *extra) {
            row.record = ++record;
            // Extra rows get no access time, are never deleted, count as folders when attribute
            // 0x10 is set, and take their sector from dataCluster, not from id.
            scan.InsertRow(row.name.c_str(), row.size, row.created, row.modified, 0, row.attributes, row.id, row.pid, false,
                           (row.attributes & 0x10) != 0, row.record, sectorOf(row.dataCluster));
        }
    }
    scan.CommitInsert();
    scan.GatherLostFiles(kRootCluster);
    scan.FinishFolderTree(kRootCluster);
    return items;
}

// On a miss it records a non-fatal failure and returns a shared default Item (cluster 0, record
// 0), so the caller can go on.
const Item& Find(const std::vector<Item>& items, const std::wstring& path) {
    for (const Item& it : items)
        if (it.path == path) return it;
    ADD_FAILURE() << "not in the manifest: " << Narrow(path);
    static const Item none;
    return none;
}

Recording Recover(uint64_t record, const std::wstring& destination, Recording r, bool withExists, char drive,
                  bool isNtfs) {
    return Recover(record, destination.c_str(), r, withExists, drive, isNtfs);
}

// The Recording is taken by value, filled by the callbacks through &r, and returned. The 64-bit
// record is split into low and high halves for the entry point.
Recording Recover(uint64_t record, const wchar_t* destination, Recording r, bool withExists, char drive,
                  bool isNtfs) {
    r.result = RecoverEntry(drive, isNtfs, static_cast<uint32_t>(record), static_cast<uint32_t>(record >> 32),
                            destination, OnStart, OnFile, OnProgress, OnDone, withExists ? OnExists : nullptr, &r);
    return r;
}

// Errors go into ec: a failed change is reported through EXPECT, yet the object still exists and
// the destructor still goes back.
CurrentFolder::CurrentFolder(const std::wstring& folder) {
    std::error_code ec;
    m_previous = FromNative(fs::current_path(ec));
    fs::current_path(Native(folder), ec);
    EXPECT_FALSE(ec) << ec.message();
}

CurrentFolder::~CurrentFolder() {
    std::error_code ec;
    fs::current_path(Native(m_previous), ec);
}

// Owner write permission is added to every old entry first, so recovered read-only files do not
// stop remove_all; only the creation error is checked.
std::wstring OutputFolder(const std::string& test) {
    const fs::path base = fs::path(fixtures::Path("recover-out"));
    const fs::path folder = base / test;
    std::error_code ec;
    if (fs::exists(folder, ec)) {
        for (const auto& e : fs::recursive_directory_iterator(folder, ec))
            fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add, ec);
        fs::remove_all(folder, ec);
    }
    fs::create_directories(folder, ec);
    EXPECT_FALSE(ec) << ec.message();
    return FromNative(folder);
}

// Each name is first asserted absent at the root, so that finding it still absent afterwards shows
// nothing was written there.
void ExpectRefusedWithoutDestination(const std::string& test, const std::vector<Target>& targets, char drive,
                                     bool isNtfs) {
    const std::wstring scratch = OutputFolder(test);
    const CurrentFolder here(scratch);
    // The engine's own existence test, on the very path a missing folder gives.
    auto atRoot = [](const Target& t) { return platform::PathExists(L"\\" + t.name, nullptr); };
    for (const Target& t : targets) ASSERT_FALSE(atRoot(t)) << "already at the root: " << Narrow(t.name);
    for (const wchar_t* destination : {static_cast<const wchar_t*>(nullptr), L""}) {
        for (const Target& t : targets) {
            SCOPED_TRACE(Narrow(t.name) + (destination ? " into \"\"" : " into null"));
            SetLastErrorCode(0);
            const Recording r = Recover(t.record, destination, Recording(), true, drive, isNtfs);
            EXPECT_FALSE(r.result);
            EXPECT_EQ(GetEngineError(), ENGINE_ERR_CREATE_FOLDER);
            EXPECT_TRUE(r.announced.empty());
            EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "done"), 0);
            EXPECT_FALSE(atRoot(t));
        }
    }
    EXPECT_TRUE(NamesIn(scratch).empty());
}

std::wstring Join(const std::wstring& folder, const std::wstring& name) { return folder + L"\\" + name; }

// The buffer is cleared only after the open succeeds, so on failure the caller's string keeps what
// it held.
bool ReadOutput(const std::wstring& path, std::string* bytes) {
#ifdef _WIN32
    FILE* f = _wfopen(path.c_str(), L"rb");
#else
    FILE* f = std::fopen(Native(path).c_str(), "rb");
#endif
    if (!f) return false;
    bytes->clear();
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes->append(buffer, n);
    std::fclose(f);
    return true;
}

std::string Sha256Of(const std::string& bytes) {
    fixtures::Sha256 hash;
    hash.Update(bytes.data(), bytes.size());
    return hash.HexDigest();
}

std::vector<std::wstring> NamesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    std::error_code ec;
    // The error_code overload makes an unreadable folder yield an empty list instead of throwing.
    for (const auto& e : fs::directory_iterator(Native(folder), ec)) names.push_back(FromNative(e.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

bool IsFolder(const std::wstring& path) {
    std::error_code ec;
    return fs::is_directory(Native(path), ec);
}

void WriteOutput(const std::wstring& path, const std::string& bytes) {
#ifdef _WIN32
    FILE* f = _wfopen(path.c_str(), L"wb");
#else
    FILE* f = std::fopen(Native(path).c_str(), "wb");
#endif
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// On POSIX a timespec becomes FILETIME ticks: 0 s and 150 ns give 116444736000000001. readOnly is
// set there only when no one has write permission, and created and attributes stay 0.
OutputInfo Inspect(const std::wstring& path) {
    OutputInfo info;
#ifdef _WIN32
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return info;
    auto value = [](const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    info.exists = true;
    info.attributes = data.dwFileAttributes;
    info.readOnly = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    info.created = value(data.ftCreationTime);
    info.accessed = value(data.ftLastAccessTime);
    info.modified = value(data.ftLastWriteTime);
#else
    struct stat st;
    if (stat(Native(path).c_str(), &st) != 0) return info;
    auto value = [](const struct timespec& t) {
        return (uint64_t(t.tv_sec) + kUnixEpoch) * 10000000ull + uint64_t(t.tv_nsec) / 100;
    };
    info.exists = true;
    info.readOnly = (st.st_mode & 0222) == 0;
    info.accessed = value(st.st_atim);
    info.modified = value(st.st_mtim);
#endif
    return info;
}

// Keys join the levels with '/', starting from prefix; folders are walked recursively and add
// their files to the map rather than being keys themselves.
std::map<std::string, std::string> FilesBelow(const std::wstring& folder, const std::string& prefix) {
    std::map<std::string, std::string> files;
    for (const std::wstring& name : NamesIn(folder)) {
        const std::wstring path = Join(folder, name);
        const std::string shown = prefix + Narrow(name);
        if (IsFolder(path)) {
            for (const auto& f : FilesBelow(path, shown + "/")) files.insert(f);
            continue;
        }
        std::string bytes;
        EXPECT_TRUE(ReadOutput(path, &bytes)) << shown;
        files[shown] = bytes;
    }
    return files;
}

namespace {
void QuietStart(uint32_t, uint32_t, uint32_t, void*) {}
bool QuietStep(uint32_t, uint32_t, void*) { return true; }
void QuietDone(void*) {}
}  // namespace

// The step callback always answers true, so the scan is never cancelled.
bool ScanNtfsQuietly(char drive, bool deep) {
    return ScanNtfsVolume(drive, QuietStart, QuietStep, QuietDone, nullptr, deep);
}

}  // namespace recovertest
