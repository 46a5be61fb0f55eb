// engine_bench list and search over generated catalogue rows, or over a drive's
// rows after a quick scan.
//
//   engine_bench list [ENTRIES]            lists one folder of ENTRIES generated rows
//                                          (default 10000: a tenth folders, the rest files)
//   engine_bench search [ROWS] [PATTERN]   one flat "like" search over ROWS generated rows
//                                          (default 1000000, pattern %12345%), after a
//                                          recursive scoped search of the same pattern
//   engine_bench list <L> PATH             lists the folder PATH ("\\docs\\sub") of drive L
//   engine_bench search <L> PATTERN        one flat "like" search over drive L's rows
//
// Rows are inserted through CScanTable the way a scan inserts them, so the time
// of the insert and the clean-up is printed too.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchCommands.h"
#include "BenchSupport.h"
#include "CatalogueSearch.h"
#include "DriveScan.h"
#include "Engine.h"
#include "ScanTable.h"
#include "platform/Platform.h"

using namespace bench;

namespace {

constexpr char kDrive = 'G';
constexpr uint64_t kRoot = 5;

const wchar_t* const kExtensions[] = {L"txt", L"jpg", L"doc", L"pdf", L"png", L"zip", L"mp3", L"xls"};

// `folders` folders under the root, then `files` files spread over them (or in the
// root when there are no folders); a quarter of the files deleted.
void Generate(uint64_t folders, uint64_t files, bool filesInRoot) {
    const auto start = std::chrono::steady_clock::now();
    CScanTable table;
    table.SetDrive(kDrive);
    table.DropTable();
    table.BeginInsert();
    uint64_t record = 0;
    wchar_t name[64];
    for (uint64_t i = 0; i < folders; ++i) {
        std::swprintf(name, 64, L"folder%06llu", static_cast<unsigned long long>(i));
        table.InsertRow(name, 0, 0, 0, 0, 0x10, 100 + i, kRoot, false, true, ++record, 0);
    }
    for (uint64_t i = 0; i < files; ++i) {
        std::swprintf(name, 64, L"name%07llu.%ls", static_cast<unsigned long long>(i), kExtensions[i % 8]);
        const uint64_t parent = filesInRoot || folders == 0 ? kRoot : 100 + i % folders;
        table.InsertRow(name, 1000 + i, 0, 0, 0, 0x20, 100 + folders + i, parent, i % 4 == 0, false, ++record,
                        i * 8);
    }
    table.CommitInsert();
    table.GatherLostFiles(kRoot);
    table.FinishFolderTree(kRoot);
    std::printf("rows: %llu\n", static_cast<unsigned long long>(folders + files));
    std::printf("insert_and_cleanup_seconds: %.3f\n", Since(start));
}

int List(int argc, char** argv) {
    const uint64_t entries = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 10000;
    Generate(entries / 10, entries - entries / 10, true);
    Counter counter;
    const auto start = std::chrono::steady_clock::now();
    ListFolder(kDrive, kRoot, 0, OnListStart, OnListRow, OnListDone, 0, nullptr, false, &counter);
    const double seconds = Since(start);
    std::printf("listed: %llu\n", static_cast<unsigned long long>(counter.rows));
    std::printf("seconds: %.3f\n", seconds);
    return 0;
}

int Search(int argc, char** argv) {
    const uint64_t rows = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1000000;
    const std::string pattern = argc > 3 ? argv[3] : "%12345%";
    const std::wstring wide(pattern.begin(), pattern.end());
    Generate(1000, rows > 1000 ? rows - 1000 : 0, false);

    Counter scoped;
    auto start = std::chrono::steady_clock::now();
    SearchFiles(kDrive, nullptr, nullptr, OnSearchRow, nullptr, L"G:\\", wide.c_str(), false, 0, true, false, 0, 0,
                -1, 0, 0, 0, 0, kRoot, 0, &scoped);
    std::printf("scoped_matches: %llu\n", static_cast<unsigned long long>(scoped.rows));
    std::printf("scoped_seconds: %.3f\n", Since(start));

    Counter flat;
    const std::wstring flatPattern = wide + L"/q";
    start = std::chrono::steady_clock::now();
    SearchFiles(kDrive, nullptr, nullptr, OnSearchRow, nullptr, L"G:\\", flatPattern.c_str(), false, 0, true, false,
                0, 0, -1, 0, 0, 0, 0, kRoot, 0, &flat);
    const double seconds = Since(start);
    std::printf("matches: %llu\n", static_cast<unsigned long long>(flat.rows));
    std::printf("seconds: %.3f\n", seconds);
    return 0;
}

int ListDrive(char letter, const std::string& path) {
    ScannedDrive drive;
    if (!ScanDrive(letter, false, &drive)) return 1;
    CScanTable table(letter);
    const std::wstring text = std::wstring(1, wchar_t(letter)) + L":" + platform::Utf8ToWide(path);
    const uint64_t folder = ResolveFolderPath(table, drive.rootId, text);
    if (folder == ~uint64_t(0)) {
        std::fprintf(stderr, "engine_bench: no folder %s on drive %c\n", path.c_str(), letter);
        return 1;
    }
    Counter counter;
    const auto start = std::chrono::steady_clock::now();
    ListFolder(letter, static_cast<uint32_t>(folder), static_cast<uint32_t>(folder >> 32), OnListStart, OnListRow,
               OnListDone, 0, nullptr, false, &counter);
    const double seconds = Since(start);
    std::printf("rows: %llu\n", static_cast<unsigned long long>(counter.rows));
    std::printf("seconds: %.3f\n", seconds);
    return 0;
}

int SearchDrive(char letter, const std::string& pattern) {
    ScannedDrive drive;
    if (!ScanDrive(letter, false, &drive)) return 1;
    const std::wstring root = std::wstring(1, wchar_t(letter)) + L":\\";
    const std::wstring flat = platform::Utf8ToWide(pattern) + L"/q";
    Counter counter;
    const auto start = std::chrono::steady_clock::now();
    SearchFiles(letter, nullptr, nullptr, OnSearchRow, nullptr, root.c_str(), flat.c_str(), false, 0, true, false, 0,
                0, -1, 0, 0, 0, 0, static_cast<uint32_t>(drive.rootId), static_cast<uint32_t>(drive.rootId >> 32),
                &counter);
    const double seconds = Since(start);
    std::printf("matches: %llu\n", static_cast<unsigned long long>(counter.rows));
    std::printf("seconds: %.3f\n", seconds);
    return 0;
}

}  // namespace

int BenchList(int argc, char** argv) {
    if (argc > 2 && DriveLetterArgument(argv[2])) {
        if (argc == 4) return ListDrive(DriveLetterArgument(argv[2]), argv[3]);
        std::fprintf(stderr, "usage: engine_bench list <L> PATH\n");
        return 2;
    }
    return List(argc, argv);
}

int BenchSearch(int argc, char** argv) {
    if (argc > 2 && DriveLetterArgument(argv[2])) {
        if (argc == 4) return SearchDrive(DriveLetterArgument(argv[2]), argv[3]);
        std::fprintf(stderr, "usage: engine_bench search <L> PATTERN\n");
        return 2;
    }
    return Search(argc, argv);
}
