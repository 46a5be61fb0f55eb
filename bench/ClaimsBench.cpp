// claims_bench <L> quick|deep [ROUNDS]: scans the FAT32 drive, then
// builds the claims table the recovery weighs each file's clusters by
// (ClusterOwnersOf: who owns each cluster the rows read) ROUNDS times (default
// 3), afresh each time. Prints the rows (deleted: deleted or orphaned file
// rows), the heap held before the table is built, the most held while it is
// built and what it holds once built, above that mark (heap_peak_bytes,
// heap_kept_bytes: every allocation, SQLite's query included), and each per
// deleted row (bytes_per_deleted_row_peak, bytes_per_deleted_row_kept), the
// table's own count of what it keeps (table_bytes) and the best build's
// seconds. The heap is counted by this program's own malloc (HeapCount.h, a
// program of its own so that engine_bench is timed without it); under the
// sanitizers only the seconds are printed. The process's peak
// resident set (VmHWM) is printed beside it for a second opinion.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "BenchSupport.h"
#include "ClusterOwnersOf.h"
#include "DriveScan.h"
#include "Fat32Volume.h"
#include "HeapCount.h"
#include "RecoveryCaches.h"
#include "ScanTable.h"

namespace {

uint64_t Count(char letter, const char* where) {
    CScanTable table(letter);
    std::string sql = std::string("select count(*) from [%c]") + where;
    CSqliteQuery q = table.Database().ExecQuery(table.Sql(sql.c_str()));
    return q.Eof() ? 0 : q.GetUInt64Field(0);
}

// The process's peak resident set in KiB (Linux's /proc/self/status); 0 where unknown.
uint64_t PeakResidentKib() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[128];
    unsigned long long kib = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %llu", &kib) == 1) break;
    std::fclose(status);
    return kib;
}

int Claims(char letter, bool deep, int rounds) {
    ScannedDrive drive;
    if (!ScanDrive(letter, deep, &drive)) return 1;
    if (drive.ntfs) {
        std::fprintf(stderr, "claims_bench: %c: holds NTFS, not FAT32\n", letter);
        return 1;
    }
    std::printf("scan_seconds: %.3f\n", drive.seconds);
    const uint64_t rows = Count(letter, "");
    const uint64_t deleted = Count(letter, " where isDeleted=1 and isDir=0");
    std::printf("rows: %" PRIu64 "\n", rows);
    std::printf("deleted_rows: %" PRIu64 "\n", deleted);
    CFat32Volume* volume = GetFat32Volume(letter, false);
    if (!volume) return 1;
    double best = 0;
    size_t before = 0, peak = 0, kept = 0, tableBytes = 0;
    const uint64_t residentBefore = PeakResidentKib();
    for (int round = 0; round < rounds; ++round) {
        ForgetRecoveryCaches(letter);
        std::unique_ptr<CClusterOwners> uncached;
        before = bench::HeapInUse();
        bench::HeapMarkPeak();
        const auto start = std::chrono::steady_clock::now();
        const CClusterOwners* owners = ClusterOwnersOf(letter, volume, &uncached);
        const double seconds = bench::Since(start);
        if (!owners) {
            std::fprintf(stderr, "claims_bench: the claims table could not be built\n");
            return 1;
        }
        peak = bench::HeapPeak() - before;
        kept = bench::HeapInUse() - before;
        tableBytes = owners->Bytes();
        if (round == 0 || seconds < best) best = seconds;
    }
    std::printf("table_bytes: %zu\n", tableBytes);
    if (bench::HeapCounted()) {
        std::printf("heap_before_bytes: %zu\n", before);
        std::printf("heap_peak_bytes: %zu\n", peak);
        std::printf("heap_kept_bytes: %zu\n", kept);
        if (deleted) {
            std::printf("bytes_per_deleted_row_peak: %.1f\n", double(peak) / double(deleted));
            std::printf("bytes_per_deleted_row_kept: %.1f\n", double(kept) / double(deleted));
        }
    }
    std::printf("resident_peak_kib_before: %" PRIu64 "\n", residentBefore);
    std::printf("resident_peak_kib_after: %" PRIu64 "\n", PeakResidentKib());
    std::printf("build_seconds_best: %.3f\n", best);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool deep = false;
    const int rounds = argc == 4 ? std::atoi(argv[3]) : 3;
    if ((argc == 3 || argc == 4) && rounds > 0 && DriveLetterArgument(argv[1]) && ScanDepthArgument(argv[2], &deep))
        return Claims(DriveLetterArgument(argv[1]), deep, rounds);
    std::fprintf(stderr, "usage: claims_bench <L> quick|deep [ROUNDS]\n");
    return 2;
}
