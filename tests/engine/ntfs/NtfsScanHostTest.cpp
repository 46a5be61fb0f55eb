// Volumes that hold another NTFS volume as a file (make-ntfs-host-volumes):
//   H: ntfs-host/host.img        a sound host: a stored image (five small
//                                files, three of 20,000 bytes, one with an
//                                attribute list, 1,800 empty ones whose numbers
//                                reach past the host's first table run), the
//                                host's own files, then the host's table stored
//                                as a file (an image of its records), then a
//                                third of the host's files deleted
//   I: ntfs-host/host-nomap.img  record 0 and the mirror's copy without their
//                                magic: nothing maps the table, and the stored
//                                records lie before the host's records of the
//                                same numbers
//   J: ntfs-host/host-wiped.img  the host's record of the number the stored
//                                big1.bin has, wiped
// The records found inside the stored files are another volume's: no scan
// lists them live or in a host folder, and none is recovered sound with bytes
// not its own. Sleuth Kit's listing of the sound host (fls -r -p) is the truth
// of the host's files; inner.tsv holds the stored files as written.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CatalogueText.h"
#include "Engine.h"
#include "Fixtures.h"
#include "RecoverSupport.h"
#include "ScanSupport.h"
#include "platform/Platform.h"

using namespace scantest;

namespace {

const char* const kFls = "ntfs-host/host.fls.tsv";

struct Volume {
    char drive;
    const char* name;
    bool quick;  // a map the quick scan can walk
};
const Volume kHost{'H', "host", true}, kNoMap{'I', "host-nomap", false}, kWiped{'J', "host-wiped", true};

// The stored files as written: name -> sha256 of their bytes.
std::map<std::wstring, std::string> StoredFiles() {
    std::map<std::wstring, std::string> out;
    const fixtures::Table t = fixtures::ReadTable("ntfs-host/inner.tsv");
    for (const auto& row : t.rows) out[platform::Utf8ToWide(row[0])] = row[3];
    return out;
}

bool IsStoredName(const std::wstring& name, const std::map<std::wstring, std::string>& stored) {
    // linked.txt's other names, and the empty files.
    return stored.count(name) || name.rfind(L"linked_", 0) == 0 ||
           (name.size() == 5 && name[0] == L'e' && name.find_first_not_of(L"0123456789", 1) == std::wstring::npos);
}

std::wstring LostFolder(char drive) {
    return std::wstring(1, wchar_t(drive)) + L":\\" + kLostFilesFolderName + L"\\";
}

// The host's own entries as fls lists them, less the record a copy wiped.
std::vector<FlsEntry> HostEntries(const Volume& v) {
    uint64_t wiped = ~uint64_t(0);
    if (&v == &kWiped) {
        std::ifstream in(fixtures::Path("ntfs-host/host-wiped.count"));
        EXPECT_TRUE(in >> wiped);
    }
    std::vector<FlsEntry> out;
    for (const FlsEntry& e : FlsEntries(kFls, v.drive))
        if (e.record != wiped) out.push_back(e);
    return out;
}

// Both scans: every host entry at its path with fls's id and deleted mark; no
// stored file live, nor in a host folder.
TEST(NtfsScanHost, StoredFilesAreNoHostFilesAndHostFilesKeepTheirPaths) {
    const auto stored = StoredFiles();
    ASSERT_EQ(stored.size(), 9u);
    for (const Volume* v : {&kHost, &kNoMap, &kWiped}) {
        for (const bool deep : {false, true}) {
            if (!deep && !v->quick) continue;
            SCOPED_TRACE(std::string(v->name) + (deep ? " deep" : " quick"));
            Recorder r;
            ASSERT_TRUE(r.Scan(v->drive, deep));
            const auto tree = ListTree(v->drive);
            const auto fls = HostEntries(*v);
            ASSERT_GT(fls.size(), 1900u);
            const FlsComparison seen = CompareWithFls(tree, fls);
            EXPECT_EQ(seen.missing, 0u) << seen.examples;
            EXPECT_EQ(seen.wrong, 0u) << seen.examples;
            size_t live = 0, outside = 0, listed = 0;
            std::string examples;
            for (const auto& [path, row] : tree) {
                if (!IsStoredName(row.name, stored)) continue;
                ++listed;
                const bool inLost = path.rfind(LostFolder(v->drive), 0) == 0;
                if (row.isDeleted && inLost) continue;
                live += !row.isDeleted;
                outside += !inLost;
                if (live + outside <= 6) examples += "\n  " + platform::WideToUtf8(path);
            }
            EXPECT_EQ(live, 0u) << examples;
            EXPECT_EQ(outside, 0u) << examples;
            // The deep scan finds the stored records (in the lost-files folder).
            if (deep) {
                EXPECT_GE(listed, 9u);
            }
        }
    }
}

// The stored files' data lie in the stored volume's clusters, which the host
// reads as its own: a stored file with data outside its record is damaged
// data; what is told sound is its own bytes.
TEST(NtfsScanHost, NoStoredFileIsReadSoundWithBytesNotItsOwn) {
    const auto stored = StoredFiles();
    for (const Volume* v : {&kHost, &kNoMap, &kWiped}) {
        SCOPED_TRACE(v->name);
        Recorder r;
        ASSERT_TRUE(r.Scan(v->drive, true));
        size_t read = 0, damaged = 0;
        for (const auto& [path, row] : ListTree(v->drive)) {
            const auto file = stored.find(row.name);
            if (file == stored.end() || row.isDir) continue;
            SCOPED_TRACE(platform::WideToUtf8(path));
            std::vector<uint8_t> memory(row.size ? row.size : 1);
            void* buffer = memory.data();
            SetLastErrorCode(0);
            const uint32_t copied = ReadEntryData(v->drive, true, uint32_t(row.record), uint32_t(row.record >> 32),
                                                  &buffer);
            const int error = GetEngineError();
            ++read;
            if (error == ENGINE_ERR_DAMAGED_DATA || copied == 0) {
                damaged += error == ENGINE_ERR_DAMAGED_DATA;
                continue;
            }
            EXPECT_EQ(error, 0);
            EXPECT_EQ(recovertest::Sha256Of(std::string(memory.begin(), memory.begin() + copied)), file->second);
        }
        EXPECT_GE(read, 8u);
        // The three of 20,000 bytes keep their data outside their records.
        EXPECT_GE(damaged, 3u);
    }
}

// The host's table stored on the host before a third of its files were
// deleted: the deleted files stay deleted at their paths in the deep scan, and
// a recovery of the deleted rows writes each with its bytes.
TEST(NtfsScanHost, FilesDeletedAfterTheHostsImageStayDeletedAndAreRecovered) {
    std::ifstream in(fixtures::Path("ntfs-host/host.deleted"));
    std::vector<std::string> deleted;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) deleted.push_back(line);
    ASSERT_GT(deleted.size(), 600u);
    Recorder r;
    ASSERT_TRUE(r.Scan(kHost.drive, true));
    const auto tree = ListTree(kHost.drive);
    std::map<std::string, std::wstring> outs;  // one folder of output per host folder: names repeat
    size_t notDeleted = 0, wrongBytes = 0;
    std::string examples;
    for (const std::string& path : deleted) {
        std::wstring at = L"H:\\" + platform::Utf8ToWide(path);
        for (wchar_t& c : at)
            if (c == L'/') c = L'\\';
        const auto row = tree.find(at);
        if (row == tree.end() || !row->second.isDeleted) {
            if (++notDeleted <= 3) examples += "\n  listed live or not at all: " + path;
            continue;
        }
        // "d<folder>/h<number>.txt" holds "host <folder> <number>\n".
        const int folder = std::stoi(path.substr(1, path.find('/') - 1));
        const int number = std::stoi(path.substr(path.find("/h") + 2));
        const std::string written = "host " + std::to_string(folder) + " " + std::to_string(number) + "\n";
        const std::string hostFolder = path.substr(0, path.find('/'));
        if (!outs.count(hostFolder)) outs[hostFolder] = recovertest::OutputFolder("host-deleted-" + hostFolder);
        recovertest::Recording rec;
        rec = recovertest::Recover(row->second.record, outs[hostFolder], rec, true, kHost.drive, true);
        std::string bytes;
        if ((rec.announced.size() != 1 || !recovertest::ReadOutput(rec.announced[0], &bytes) || bytes != written) &&
            ++wrongBytes <= 3)
            examples += "\n  not recovered with its bytes: " + path;
    }
    EXPECT_EQ(notDeleted, 0u) << examples;
    EXPECT_EQ(wrongBytes, 0u) << examples;
}

}  // namespace
