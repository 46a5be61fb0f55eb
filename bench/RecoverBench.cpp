// engine_bench recover <L> quick|deep OUT [--deleted-only]: scans the drive,
// then recovers into OUT with RecoverEntry every entry of the root folder (the
// folders with everything below them, the lost-files folder included) or, with
// --deleted-only, every deleted or orphaned file row one by one (all into OUT; a
// name met twice replaces the earlier copy). Prints the scan time, then files
// and bytes written whole, the files that came out short or ended as damaged
// data (zeros standing for clusters the volume no longer maps), the seconds
// of the recovery and what it read of the volume (reads and bytes_read: the
// read system calls' count and bytes, see bench::ProcessReads).
// With YOL_BENCH_VERDICTS=FILE it also writes one line a file to FILE: the
// path, the engine's error for it, the bytes written and the size announced
// (a file the destination had no room for among them, with
// ENGINE_ERR_WRITE_FILE; and one line an entry whose RecoverEntry answered
// false), so that two builds' verdicts can be compared file by file.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchCommands.h"
#include "BenchSupport.h"
#include "DriveScan.h"
#include "Engine.h"
#include "ScanTable.h"
#include "platform/Platform.h"

namespace {

struct Tally {
    uint64_t size = 0;     // of the file being written
    uint64_t written = 0;  // of the file being written
    uint64_t files = 0;
    uint64_t bytes = 0;
    uint64_t incomplete = 0;
    uint64_t damaged = 0;       // ended with ENGINE_ERR_DAMAGED_DATA, whatever their length
    uint64_t damagedShort = 0;  // of them, written shorter than their size
    uint64_t lost = 0;          // announced, not written: nothing of them on the volume (ENGINE_ERR_DATA_LOST)
    std::FILE* verdicts = nullptr;  // YOL_BENCH_VERDICTS
    std::string path;               // of the file being written
};

bool OnFile(const wchar_t* outputPath, const wchar_t* fileName, uint32_t sizeLow, uint32_t sizeHigh, void* user) {
    auto* t = static_cast<Tally*>(user);
    if (t->verdicts)
        t->path = platform::WideToUtf8(outputPath ? outputPath : L"") + "|" + platform::WideToUtf8(fileName ? fileName : L"");
    t->size = uint64_t(sizeHigh) << 32 | sizeLow;
    t->written = 0;
    SetLastErrorCode(0);  // the engine's error is a file's own only from here
    return true;
}
bool OnProgress(uint32_t low, uint32_t high, void* user) {
    static_cast<Tally*>(user)->written = uint64_t(high) << 32 | low;
    return true;
}
void OnFileDone(void* user) {
    auto* t = static_cast<Tally*>(user);
    if (t->verdicts)
        std::fprintf(t->verdicts, "%s\t%d\t%" PRIu64 "\t%" PRIu64 "\n", t->path.c_str(), GetEngineError(), t->written,
                     t->size);
    // A damaged file is written to its full length, zeros where clusters are lost.
    if (GetEngineError() == ENGINE_ERR_DAMAGED_DATA) {
        ++t->damaged;
        if (t->written != t->size) ++t->damagedShort;
    } else if (GetEngineError() == ENGINE_ERR_DATA_LOST) {
        ++t->lost;
    } else if (GetEngineError() != ENGINE_ERR_WRITE_FILE && t->written == t->size) {
        ++t->files;
        t->bytes += t->written;
    } else {
        ++t->incomplete;
    }
}
void OnExists(const wchar_t*, int, int* answer, void*) { *answer = 0; }  // replace

void OnListStart(int, int, void*) {}
bool OnListRow(const FileRow* row, int, bool, void* user) {
    static_cast<std::vector<uint64_t>*>(user)->push_back(row->record);
    return true;
}
void OnListDone(void*) {}

std::vector<uint64_t> RecordsToRecover(char letter, const ScannedDrive& drive, bool deletedOnly) {
    std::vector<uint64_t> records;
    if (deletedOnly) {
        CScanTable table(letter);
        for (CSqliteQuery q = table.Database().ExecQuery(
                 table.Sql("select record from [%c] where isDeleted=1 and isDir=0 order by record"));
             !q.Eof(); q.NextRow())
            records.push_back(q.GetUInt64Field(0));
    } else {
        ListFolder(letter, static_cast<uint32_t>(drive.rootId), static_cast<uint32_t>(drive.rootId >> 32),
                   OnListStart, OnListRow, OnListDone, 0, nullptr, false, &records);
    }
    return records;
}

int Recover(char letter, bool deep, const std::wstring& out, bool deletedOnly) {
    ScannedDrive drive;
    if (!ScanDrive(letter, deep, &drive)) return 1;
    std::printf("scan_seconds: %.3f\n", drive.seconds);
    const std::vector<uint64_t> records = RecordsToRecover(letter, drive, deletedOnly);
    std::printf("entries: %zu\n", records.size());
    platform::CreateFolder(out);  // fails harmlessly when it exists

    Tally tally;
    if (const char* verdicts = std::getenv("YOL_BENCH_VERDICTS")) tally.verdicts = std::fopen(verdicts, "w");
    uint64_t failed = 0;
    uint64_t bytesBefore = 0, callsBefore = 0, bytesAfter = 0, callsAfter = 0;
    const bool counted = bench::ProcessReads(&bytesBefore, &callsBefore);
    const auto begin = std::chrono::steady_clock::now();
    for (const uint64_t record : records)
        if (!RecoverEntry(letter, drive.ntfs, static_cast<uint32_t>(record), static_cast<uint32_t>(record >> 32),
                          out.c_str(), nullptr, OnFile, OnProgress, OnFileDone, OnExists, &tally)) {
            ++failed;
            if (tally.verdicts)
                std::fprintf(tally.verdicts, "entry %" PRIu64 " failed\t%d\n", record, GetEngineError());
        }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const bool countedAfter = bench::ProcessReads(&bytesAfter, &callsAfter);
    if (tally.verdicts) std::fclose(tally.verdicts);
    std::printf("failed_entries: %" PRIu64 "\n", failed);
    std::printf("incomplete_files: %" PRIu64 "\n", tally.incomplete);
    std::printf("damaged_files: %" PRIu64 "\n", tally.damaged);
    std::printf("lost_files: %" PRIu64 "\n", tally.lost);
    std::printf("damaged_short_files: %" PRIu64 "\n", tally.damagedShort);
    std::printf("files: %" PRIu64 "\n", tally.files);
    std::printf("bytes: %" PRIu64 "\n", tally.bytes);
    std::printf("seconds: %.3f\n", seconds);
    if (counted && countedAfter) {
        std::printf("reads: %" PRIu64 "\n", callsAfter - callsBefore);
        std::printf("bytes_read: %" PRIu64 "\n", bytesAfter - bytesBefore);
    }
    return 0;
}

}  // namespace

int BenchRecover(int argc, char** argv) {
    bool deep = false;
    const bool deletedOnly = argc == 6 && std::strcmp(argv[5], "--deleted-only") == 0;
    if ((argc == 5 || deletedOnly) && DriveLetterArgument(argv[2]) && ScanDepthArgument(argv[3], &deep))
        return Recover(DriveLetterArgument(argv[2]), deep, platform::Utf8ToWide(argv[4]), deletedOnly);
    std::fprintf(stderr, "usage: engine_bench recover <L> quick|deep OUT [--deleted-only]\n");
    return 2;
}
