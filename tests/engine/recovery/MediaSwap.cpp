/*
 * Test helpers that replace, empty or remove the image file behind a drive letter, scan a letter
 * as NTFS or FAT32, and walk its folder tree. ListAll drives ListFolder from the root. OnRow turns
 * each row into a '|'-joined text line in the Listing passed as user data and collects the
 * folder's subfolder ids. FolderRecords splits those lines back apart. Each folder id is queued
 * once, so folders that point back at each other still end the walk.
 */
#include "MediaSwap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Engine.h"
#include "Fixtures.h"
#include "platform/Platform.h"

namespace fs = std::filesystem;

namespace swaptest {

bool CopyBytes(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    // The copy counts only if the input was read to its end without error and the output then
    // flushes; a source that cannot be opened fails here.
    return in.good() || in.eof() ? bool(out.flush()) : false;
}

void PutIn(const Kind& k, const char* source) {
    const std::string path = fixtures::Path(k.image), fresh = path + ".new";
    ASSERT_TRUE(CopyBytes(fixtures::Path(source), fresh)) << source;
    std::error_code ec;
    // A rename makes the letter's file a new one. Where the rename fails, the bytes are written
    // over the existing file and the leftover .new file is removed.
    fs::rename(fresh, path, ec);
    if (ec) {
        ASSERT_TRUE(CopyBytes(fresh, path)) << path;
        fs::remove(fresh, ec);
    }
}

void EmptyIt(const Kind& k) {
    // The temporary stream truncates and closes at the end of this statement, so the size check
    // below sees the emptied file.
    std::ofstream(fixtures::Path(k.image), std::ios::binary | std::ios::trunc);
    ASSERT_EQ(fs::file_size(fixtures::Path(k.image)), 0u);
}

#ifndef _WIN32
void MoveItAway(const Kind& k) {
    const std::string path = fixtures::Path(k.image);
    std::error_code ec;
    fs::rename(path, path + ".gone", ec);
    ASSERT_FALSE(ec) << ec.message();
    fs::remove(path + ".gone", ec);
}
#endif

namespace {
void OnStart(uint32_t, uint32_t, uint32_t, void*) {}
bool OnStep(uint32_t, uint32_t, void*) { return true; }
void OnDone(void*) {}
bool OnFolder(const wchar_t*, void*) { return true; }

bool OnRow(const FileRow* row, int, bool, void* user) {
    Listing& l = *static_cast<Listing*>(user);
    char numbers[160];
    // After path and name come size, deleted, isDir, id, record, first sector and modified, the
    // order FolderRecords relies on.
    std::snprintf(numbers, sizeof numbers, "|%llu|%d|%d|%llu|%llu|%llu|%llu", (unsigned long long)row->size,
                  row->isDeleted, row->isDir, (unsigned long long)row->id, (unsigned long long)row->record,
                  (unsigned long long)row->firSector, (unsigned long long)row->modified);
    const std::string text = platform::WideToUtf8(std::wstring(row->path) + L"|" + row->fn) + numbers;
    l.rows.insert(text);
    if (row->isDir) l.folders.push_back(row->id);
    if (!row->isDir) l.files.push_back(FileRowRef{row->record, row->size, text});
    // Only live files under 64 MiB count. On equal sizes the first row seen is kept, since the
    // comparison is strict.
    if (!row->isDir && !row->isDeleted && row->size > l.biggestSize && row->size < (64u << 20)) {
        l.biggestSize = row->size;
        l.biggestRecord = row->record;
    }
    return true;
}
}  // namespace

bool Scan(const Kind& k, bool deep) {
    if (k.ntfs) return ScanNtfsVolume(k.drive, OnStart, OnStep, OnDone, nullptr, deep);
    return deep ? ScanFat32Deep(k.drive, OnStart, OnStep, OnDone, nullptr) : ScanFat32Quick(k.drive, OnFolder, nullptr);
}

uint64_t RootId(const Kind& k, const char* source) {
    if (k.ntfs) return 5;
    unsigned char boot[48] = {};
    std::ifstream(fixtures::Path(source), std::ios::binary).read(reinterpret_cast<char*>(boot), sizeof boot);
    // The 32-bit little-endian value at bytes 44 to 47 of the source's boot sector; a missing or
    // short file leaves zeros and gives 0.
    return uint32_t(boot[44] | boot[45] << 8 | boot[46] << 16 | uint32_t(boot[47]) << 24);
}

Listing ListAll(const Kind& k, uint64_t root) {
    Listing l;
    std::set<uint64_t> listed{root};
    std::vector<uint64_t> pending{root};
    while (!pending.empty()) {
        const uint64_t folder = pending.back();
        pending.pop_back();
        // Cleared per folder, so the loop below queues only this folder's subfolders. The 64-bit
        // id goes to ListFolder split into low and high halves.
        l.folders.clear();
        ListFolder(k.drive, uint32_t(folder), uint32_t(folder >> 32), [](int, int, void*) {}, OnRow, [](void*) {},
                   0, nullptr, false, &l);
        for (uint64_t id : l.folders)
            if (listed.insert(id).second) pending.push_back(id);
    }
    return l;
}

std::vector<uint64_t> FolderRecords(const Listing& listing) {
    std::vector<uint64_t> folders;
    for (const std::string& row : listing.rows) {
        std::vector<std::string> field;
        // `at <= size` keeps a trailing empty field. For example, "\|A|0|0|1|7|12" splits into 7
        // fields: field[4] "1" marks a folder and field[6] gives record 12.
        for (size_t at = 0, bar; at <= row.size(); at = bar + 1) {
            bar = row.find('|', at);
            if (bar == std::string::npos) bar = row.size();
            field.push_back(row.substr(at, bar - at));
        }
        if (field.size() > 6 && field[4] == "1") folders.push_back(std::stoull(field[6]));
    }
    return folders;
}

}  // namespace swaptest
