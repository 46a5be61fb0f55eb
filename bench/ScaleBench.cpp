// engine_bench scale [ROWS] [BIGGEST]: the catalogue of a large volume. Inserts
// ROWS generated rows (default 4000000) through CScanTable as a scan does, with
// names, times, sizes and a folder tree like those of a system drive: a twelfth
// of the rows are folders, each under an earlier folder, and one folder holds
// BIGGEST entries (default 1% of the rows). Then lists that folder and runs one
// flat name search. Each row also fills what the scan keeps beside the
// catalogue of the volume it read (CScannedIdentity): a sequence number by the
// row's record position, as an NTFS scan keeps, and a directory entry's 32
// bytes by its record, as a FAT32 scan keeps (a scan fills one of the two;
// both here, the most a row can cost). Prints the seconds of each step, the
// rows, the catalogue's peak heap (SQLite's own count), what the identity
// record holds once sealed, and the process's peak resident set, and the peak
// heap per row. When the catalogue runs out of memory the steps that
// remain are still tried, and the figures say how far it got.
#include <sqlite3.h>
#include <sys/resource.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchCommands.h"
#include "BenchSupport.h"
#include "Engine.h"
#include "ScanTable.h"
#include "ScannedIdentity.h"
#include "SqliteException.h"

using namespace bench;

namespace {

constexpr char kDrive = 'S';
constexpr uint64_t kRoot = 5;

// Deterministic pseudo-random numbers (xorshift).
struct Random {
    uint64_t state = 0x9E3779B97F4A7C15ull;
    uint64_t Next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
};

const wchar_t* const kStems[] = {L"IMG_", L"DSC", L"report_", L"msvcp", L"微软雅黑_", L"照片_", L"kernel32_",
                                 L"setup-log-", L"Untitled ", L"文档"};
const wchar_t* const kExtensions[] = {L"jpg", L"dll", L"txt", L"docx", L"png", L"exe", L"mui", L"manifest", L"log"};

// Runs one step; an exception (out of memory, most likely) is printed, not fatal.
template <typename F>
bool Step(const char* name, F f) {
    const auto start = std::chrono::steady_clock::now();
    try {
        f();
    } catch (const std::exception& e) {
        std::printf("%s_error: %s\n", name, e.what());
        std::printf("%s_seconds: %.3f\n", name, Since(start));
        return false;
    }
    std::printf("%s_seconds: %.3f\n", name, Since(start));
    return true;
}

}  // namespace

int BenchScale(int argc, char** argv) {
    const uint64_t rows = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 4000000;
    const uint64_t biggest = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : rows / 100;
    const uint64_t folders = rows / 12 > 1 ? rows / 12 : 1;
    const uint64_t bigFolder = 100;  // the id of the first folder
    Random random;
    uint64_t inserted = 0;

    CScanTable table;
    Step("insert", [&] {
        table.SetDrive(kDrive);
        table.DropTable();
        uint8_t boot[CScannedIdentity::kBootSectorBytes] = {};
        table.RememberVolume(boot);
        table.BeginInsert();
        uint8_t entry[CScannedIdentity::kEntryBytes] = {};
        wchar_t name[96];
        const uint64_t time0 = 132000000000000000ull;  // a FILETIME of 2019
        for (uint64_t i = 0; i < rows; ++i) {
            const uint64_t r = random.Next();
            const bool folder = i < folders;
            const uint64_t id = 100 + i;
            uint64_t pid;
            if (folder)
                pid = i == 0 ? kRoot : 100 + r % i;
            else if (i - folders < biggest)
                pid = bigFolder;
            else
                pid = 100 + r % folders;
            if (folder)
                std::swprintf(name, 96, L"%ls%llu", kStems[r % 10], static_cast<unsigned long long>(i));
            else
                std::swprintf(name, 96, L"%ls%08llx_%llu.%ls", kStems[r % 10],
                              static_cast<unsigned long long>(r >> 20 & 0xFFFFFFFF),
                              static_cast<unsigned long long>(i), kExtensions[(r >> 8) % 9]);
            const uint64_t when = time0 + (r >> 4) % 50000000000000000ull;
            table.InsertRow(name, folder ? 0 : (r >> 12) % 5000000, when, when + 1000000, when + 2000000,
                            folder ? 0x10 : 0x20, id, pid, r % 5 == 0, folder, 16 + i, 8000000 + i * 8);
            table.RememberSequence(16 + i, static_cast<uint16_t>(r));
            std::memcpy(entry, &r, sizeof r);
            table.RememberDirEntry(i + 1, 0x400000 + i * 32, entry);
            ++inserted;
        }
    });
    std::printf("rows: %" PRIu64 "\n", inserted);
    if (table.IsInserting()) Step("commit", [&] { table.CommitInsert(); });
    Step("cleanup", [&] {
        table.GatherLostFiles(kRoot);
        table.FinishFolderTree(kRoot);
    });
    Counter listed;
    Step("list_biggest", [&] {
        ListFolder(kDrive, uint32_t(bigFolder), 0, OnListStart, OnListRow, OnListDone, 0, nullptr, false, &listed);
    });
    std::printf("listed: %" PRIu64 "\n", listed.rows);
    Counter matches;
    Step("search", [&] {
        SearchFiles(kDrive, nullptr, nullptr, OnSearchRow, nullptr, L"S:\\", L"%照片_%1234%/q", false, 0, true, false,
                    0, 0, -1, 0, 0, 0, 0, uint32_t(kRoot), 0, &matches);
    });
    std::printf("matches: %" PRIu64 "\n", matches.rows);

    const CScannedIdentity* identity = ScannedIdentityOf(kDrive);
    const size_t identityBytes = identity ? identity->HeapBytes() : 0;
    std::printf("identity_heap_bytes: %zu\n", identityBytes);
    std::printf("identity_heap_bytes_per_row: %.1f\n", inserted ? double(identityBytes) / double(inserted) : 0.0);
    const int64_t heap = sqlite3_memory_highwater(0);
    std::printf("catalogue_heap_now_bytes: %lld\n", static_cast<long long>(sqlite3_memory_used()));
    std::printf("catalogue_heap_peak_bytes: %lld\n", static_cast<long long>(heap));
    std::printf("catalogue_heap_peak_bytes_per_row: %.1f\n", inserted ? double(heap) / double(inserted) : 0.0);
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("process_peak_kib: %ld\n", usage.ru_maxrss);
    std::printf("process_peak_bytes_per_row: %.1f\n", inserted ? usage.ru_maxrss * 1024.0 / double(inserted) : 0.0);
    return 0;
}
