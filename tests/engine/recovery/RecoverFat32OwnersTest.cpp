// FAT32 deleted files whose clusters other files took, each way a card meets
// (tests/fixtures/make-fatowner-volumes): a same-size file written over one, a
// rename's old entry, a lost chain, an entry marked deleted with its chain
// left, two deleted rows on one cluster, a taker behind an unreadable
// directory sector or a damaged folder entry, a bad sector of the FAT in use
// with mirroring off (the failing-reads preload), a later file written in
// pieces around an older one, files written over others whose stamps cannot
// order them (an empty creation stamp, a clock's reset, equal stamps), and
// same-size files of one stamp written over others in another folder. Every
// row's verdict and bytes are those the fixture took from the bytes written,
// quick scan and deep, for the file recovered alone, read into memory and
// recovered in its folder.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Engine.h"
#include "Fixtures.h"
#include "RecoverSupport.h"
#include "ScanTable.h"
#include "platform/Platform.h"

using namespace recovertest;

namespace {

constexpr char kOwnersDrive = 'O';  // fatowner/owners.img

struct Truth {
    std::string folder, name, sha256;
    bool deleted = false;
    uint64_t first = 0, size = 0;
    int verdict = 0;
};

std::vector<Truth> ReadTruth() {
    const fixtures::Table t = fixtures::ReadTable("fatowner/owners.tsv");
    std::vector<Truth> out;
    for (const auto& row : t.rows) {
        if (row.size() < 7) continue;
        Truth e;
        e.folder = row[0];
        e.name = row[1];
        e.deleted = row[2] == "1";
        e.first = std::stoull(row[3]);
        e.size = std::stoull(row[4]);
        e.verdict = std::stoi(row[5]);
        e.sha256 = row[6];
        out.push_back(e);
    }
    return out;
}

struct Listed {
    uint64_t record = 0, id = 0, pid = 0, size = 0;
    bool isDir = false;
    std::string fn;
};

std::vector<Listed> Rows() {
    std::vector<Listed> out;
    CScanTable table(kOwnersDrive);
    CSqliteQuery q = table.Database().ExecQuery(table.Sql("select record,id,pid,size,isDir,fn from [%c]"));
    for (; !q.Eof(); q.NextRow()) {
        Listed r;
        r.record = q.GetUInt64Field(0);
        r.id = q.GetUInt64Field(1);
        r.pid = q.GetUInt64Field(2);
        r.size = q.GetUInt64Field(3);
        r.isDir = q.GetUInt64Field(4) != 0;
        r.fn = q.GetStringField(5);
        out.push_back(r);
    }
    return out;
}

// A deleted short name has lost its first character.
bool SameName(const std::string& listed, const std::string& name) {
    if (listed.size() != name.size() || name.empty()) return false;
    for (size_t i = 1; i < name.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(listed[i])) != std::toupper(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// What a RecoverEntry call wrote: per file announced, its name, output path
// and the engine's error when it was done.
struct Written {
    std::vector<std::wstring> names, paths;
    std::map<std::wstring, int> errors;
    bool result = false;
};

bool OnFile(const wchar_t* path, const wchar_t* name, uint32_t, uint32_t, void* user) {
    auto* w = static_cast<Written*>(user);
    w->names.push_back(name);
    w->paths.push_back(path);
    return true;
}
bool OnProgress(uint32_t, uint32_t, void*) { return true; }
void OnDone(void* user) {
    auto* w = static_cast<Written*>(user);
    if (!w->names.empty()) w->errors[w->names.back()] = GetEngineError();
}
void OnExists(const wchar_t*, int, int* answer, void*) { *answer = 1; }

Written RecoverRecord(uint64_t record, const std::wstring& out) {
    Written w;
    SetLastErrorCode(0);
    w.result = RecoverEntry(kOwnersDrive, false, static_cast<uint32_t>(record), static_cast<uint32_t>(record >> 32),
                            out.c_str(), [](int, void*) {}, OnFile, OnProgress, OnDone, OnExists, &w);
    return w;
}

std::string ShaOfFile(const std::wstring& path) {
    std::string bytes;
    return ReadOutput(path, &bytes) ? Sha256Of(bytes) : std::string("missing");
}

uint64_t FailedReads() {
    using Count = unsigned long long (*)();
    static const Count count = reinterpret_cast<Count>(dlsym(RTLD_DEFAULT, "yol_failed_reads"));
    return count ? count() : 0;
}

}  // namespace

TEST(Fat32Owners, ADeletedFileIsSoundOnlyWhereItsClustersHoldItsOwnBytes) {
    const std::vector<Truth> truth = ReadTruth();
    ASSERT_GE(truth.size(), 47u);
    std::string fail;
    std::ifstream failing(fixtures::Path("fatowner/owners.fail"));
    ASSERT_TRUE(std::getline(failing, fail));
    fail.erase(fail.find_last_not_of("\n") + 1);
    setenv("YOL_FAIL_READS", (fixtures::Path("fatowner/owners.img") + ":" + fail).c_str(), 1);
    for (const bool deep : {false, true}) {
        SCOPED_TRACE(deep ? "deep scan" : "quick scan");
        const uint64_t failedBefore = FailedReads();
        ASSERT_TRUE(deep ? ScanFat32Deep(kOwnersDrive, [](uint32_t, uint32_t, uint32_t, void*) {},
                                         [](uint32_t, uint32_t, void*) { return true; }, [](void*) {}, nullptr)
                         : ScanFat32Quick(kOwnersDrive, [](const wchar_t*, void*) { return true; }, nullptr));
        EXPECT_GT(FailedReads(), failedBefore) << "the scan ran over the unreadable sectors";
        const std::vector<Listed> rows = Rows();
        const std::string scan = deep ? "owners-deep-" : "owners-quick-";
        int met = 0;
        for (const Truth& want : truth) {
            SCOPED_TRACE(want.folder + "/" + want.name);
            int found = 0;
            for (const Listed& row : rows) {
                if (row.isDir || row.id != want.first || row.size != want.size || !SameName(row.fn, want.name))
                    continue;
                ++found;
                // Alone.
                const std::wstring alone = OutputFolder(scan + "alone-" + std::to_string(row.record));
                const Written w = RecoverRecord(row.record, alone);
                ASSERT_EQ(w.paths.size(), 1u);
                EXPECT_EQ(w.result, want.verdict == 0);
                EXPECT_EQ(GetEngineError(), want.verdict);
                EXPECT_EQ(ShaOfFile(w.paths[0]), want.sha256);
                // Into memory.
                std::vector<uint8_t> memory(want.size + 1, 0xEE);
                void* buffer = memory.data();
                SetLastErrorCode(0);
                const uint32_t copied = ReadEntryData(kOwnersDrive, false, static_cast<uint32_t>(row.record),
                                                      static_cast<uint32_t>(row.record >> 32), &buffer);
                EXPECT_EQ(GetEngineError(), want.verdict) << "ReadEntryData";
                EXPECT_EQ(Sha256Of(std::string(memory.begin(), memory.begin() + std::min<uint64_t>(copied, want.size))),
                          want.sha256)
                    << "ReadEntryData";
                // In its folder: the folder row that lists it.
                for (const Listed& folder : rows) {
                    if (!folder.isDir || folder.id != row.pid) continue;
                    const std::wstring in = OutputFolder(scan + "folder-" + std::to_string(folder.record));
                    const Written f = RecoverRecord(folder.record, in);
                    const std::wstring name = platform::Utf8ToWide(row.fn);
                    const auto error = f.errors.find(name);
                    ASSERT_NE(error, f.errors.end()) << "in its folder";
                    EXPECT_EQ(error->second, want.verdict) << "in its folder";
                    for (size_t i = 0; i < f.names.size(); ++i) {
                        if (f.names[i] == name) {
                            EXPECT_EQ(ShaOfFile(f.paths[i]), want.sha256) << "in its folder";
                        }
                    }
                    if (want.verdict != 0) {
                        EXPECT_FALSE(f.result) << "in its folder";
                    }
                }
            }
            // Every deleted row lies in a live folder both scans read; the
            // files of a folder whose entry is damaged or marked deleted only
            // a deep scan is sure to find.
            if (deep || (want.folder != "/DMG" && want.folder != "/X")) {
                EXPECT_GE(found, 1) << "not listed";
            }
            met += found != 0;
        }
        EXPECT_GE(met, deep ? 47 : 43);
    }
    unsetenv("YOL_FAIL_READS");
}
