// engine_bench scan <L> quick|deep: rows, deleted, folders, seconds, the bytes
// and reads the scan took of the volume (bytes_read, reads), and what the scan
// keeps beside the catalogue of the volume it read (CScannedIdentity: sequence
// numbers or directory entries), in all and per row (identity_heap_bytes,
// identity_bytes_per_row).
// engine_bench dump <L> quick|deep OUT.tsv: scans, then writes every row reached
// from the root by listing folders, sorted by full path.
#include "BenchCommands.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "DriveScan.h"
#include "Engine.h"
#include "ScanTable.h"
#include "ScannedIdentity.h"
#include "platform/Platform.h"

namespace {

enum class Kind { None, Ntfs, Fat32 };

struct Volume {
    Kind kind = Kind::None;
    uint64_t rootId = 0;
};

// The kind and root folder id from the boot sector, as EnumerateVolumes decides them.
Volume ReadVolumeKind(char letter) {
    Volume volume;
    bool ntfs = false;
    if (ReadDriveKind(letter, &ntfs, &volume.rootId)) volume.kind = ntfs ? Kind::Ntfs : Kind::Fat32;
    return volume;
}


// Runs the scan of either file system; false (with a message) when the drive
// holds neither or the scan fails.
bool RunScan(char letter, bool deep, const Volume&, double* seconds) {
    ScannedDrive drive;
    if (!ScanDrive(letter, deep, &drive)) return false;
    *seconds = drive.seconds;
    return true;
}

struct Listing {
    std::vector<FileRow*> rows;
};

void OnListStart(int, int, void*) {}
bool OnListRow(const FileRow* row, int, bool, void* user) {
    static_cast<Listing*>(user)->rows.push_back(CopyFileRow(row));
    return true;
}
void OnListDone(void*) {}

std::string Line(const FileRow& r) {
    const std::string name = platform::WideToUtf8(r.fn);
    const std::string full = platform::WideToUtf8(r.path) + name;
    char numbers[400];
    std::snprintf(numbers, sizeof numbers,
                  "\t%" PRIu64 "\t%d\t%d\t%" PRIu64 "\t%" PRIu64 "\t%" PRIu64 "\t%u\t%" PRIu64 "\t%" PRIu64
                  "\t%" PRIu64 "\t%" PRIu64,
                  r.size, r.isDeleted, r.isDir, r.created, r.modified, r.accessed, r.attributes, r.id, r.pid,
                  r.record, r.firSector);
    return full + '\t' + name + numbers;
}

}  // namespace

namespace {

int ScanCommand(char letter, bool deep) {
    const Volume volume = ReadVolumeKind(letter);
    double seconds = 0;
    uint64_t bytesBefore = 0, callsBefore = 0, bytesAfter = 0, callsAfter = 0;
    const bool counted = bench::ProcessReads(&bytesBefore, &callsBefore);
    if (!RunScan(letter, deep, volume, &seconds)) return 1;
    const bool countedAfter = bench::ProcessReads(&bytesAfter, &callsAfter);
    CScanTable table(letter);
    // The three counts in one pass over the table: the process's wall time is
    // what compare-scans measures.
    CSqliteQuery counts = table.Database().ExecQuery(
        table.Sql("select count(*),sum(isDeleted=1),sum(isDir<>0) from [%c]"));
    std::printf("rows: %" PRId64 "\n", counts.GetInt64Field(0));
    std::printf("deleted: %" PRId64 "\n", counts.GetInt64Field(1));
    std::printf("folders: %" PRId64 "\n", counts.GetInt64Field(2));
    std::printf("seconds: %.3f\n", seconds);
    const CScannedIdentity* identity = ScannedIdentityOf(letter);
    const size_t identityBytes = identity ? identity->HeapBytes() : 0;
    const int64_t rows = counts.GetInt64Field(0);
    std::printf("identity_heap_bytes: %zu\n", identityBytes);
    std::printf("identity_bytes_per_row: %.1f\n", rows > 0 ? double(identityBytes) / double(rows) : 0.0);
    // What the scan read of the volume, and in how many reads.
    if (counted && countedAfter) {
        std::printf("bytes_read: %" PRIu64 "\n", bytesAfter - bytesBefore);
        std::printf("reads: %" PRIu64 "\n", callsAfter - callsBefore);
    }
    return 0;
}

int DumpCommand(char letter, bool deep, const char* outputPath) {
    const Volume volume = ReadVolumeKind(letter);
    double seconds = 0;
    if (!RunScan(letter, deep, volume, &seconds)) return 1;
    std::vector<std::pair<std::string, std::string>> lines;  // (full path, line)
    // Folders by id, each listed once: a damaged volume can make a folder its
    // own ancestor, and the deep scan finds some folders more than once.
    std::set<uint64_t> listed{volume.rootId};
    std::vector<uint64_t> pending{volume.rootId};
    while (!pending.empty()) {
        const uint64_t folder = pending.back();
        pending.pop_back();
        Listing listing;
        ListFolder(letter, uint32_t(folder), uint32_t(folder >> 32), OnListStart, OnListRow, OnListDone, 0, nullptr,
                   false, &listing);
        for (FileRow* row : listing.rows) {
            if (!row) continue;
            const std::string line = Line(*row);
            lines.emplace_back(line.substr(0, line.find('\t')), line);
            if (row->isDir && listed.insert(row->id).second) pending.push_back(row->id);
            FreeFileRow(row);
        }
    }
    std::sort(lines.begin(), lines.end());
    FILE* out = std::fopen(outputPath, "wb");
    if (!out) {
        std::fprintf(stderr, "engine_bench: cannot write %s\n", outputPath);
        return 1;
    }
    std::fputs("path\tname\tsize\tisDeleted\tisDir\tcreated\tmodified\taccessed\tattributes\tid\tpid\trecord\t"
               "firSector\n",
               out);
    for (const auto& line : lines) std::fprintf(out, "%s\n", line.second.c_str());
    std::fclose(out);
    std::printf("rows: %zu\n", lines.size());
    std::printf("seconds: %.3f\n", seconds);
    return 0;
}

// A drive letter argument, upper-cased; 0 when it is not one letter.
char LetterArgument(const char* text) {
    if (std::strlen(text) != 1) return 0;
    const char c = text[0];
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    return c >= 'A' && c <= 'Z' ? c : 0;
}

bool ScanKindArgument(const char* text, bool* deep) {
    *deep = std::strcmp(text, "deep") == 0;
    return *deep || std::strcmp(text, "quick") == 0;
}

}  // namespace

int BenchScan(int argc, char** argv) {
    bool deep = false;
    if (argc == 4 && LetterArgument(argv[2]) && ScanKindArgument(argv[3], &deep))
        return ScanCommand(LetterArgument(argv[2]), deep);
    std::fprintf(stderr, "usage: engine_bench scan <L> quick|deep\n");
    return 2;
}

int BenchDump(int argc, char** argv) {
    bool deep = false;
    if (argc == 5 && LetterArgument(argv[2]) && ScanKindArgument(argv[3], &deep))
        return DumpCommand(LetterArgument(argv[2]), deep, argv[4]);
    std::fprintf(stderr, "usage: engine_bench dump <L> quick|deep OUT.tsv\n");
    return 2;
}
