// The FAT32 quick and deep scans on volumes made by mkfs.fat and mtools (see
// tests/fixtures/make-fatscan-volumes): U holds fatscan.img, V the damaged loop.img,
// G reuse.img, H names.img.
// The catalogue rows are checked against the builder's manifest and, natively,
// against Sleuth Kit's fls on the same image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Engine.h"
#include "FatDateTime.h"
#include "FatDeepScanner.h"
#include "FatImage.h"
#include "FatQuickScanner.h"
#include "Fixtures.h"
#include "RecoverSupport.h"
#include "ScanTable.h"
#include "platform/Platform.h"

namespace {

const wchar_t kLostFolder[] = L"$已删除和丢失的文件";
constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ULL;

struct Row {
    std::wstring fn;
    uint64_t size, modified, id, pid, record, firSector;
    int isDeleted, isDir;
};

std::vector<Row> Rows(char drive) {
    CScanTable table(drive);
    CSqliteQuery q = table.Database().ExecQuery(
        table.Sql("select fn,size,modified,id,pid,record,firSector,isDeleted,isDir from [%c] order by record"));
    std::vector<Row> rows;
    for (; !q.Eof(); q.NextRow()) {
        rows.push_back({platform::Utf8ToWide(q.GetStringField(0)), q.GetUInt64Field(1), q.GetUInt64Field(2),
                        q.GetUInt64Field(3), q.GetUInt64Field(4), q.GetUInt64Field(5), q.GetUInt64Field(6),
                        q.GetIntField(7), q.GetIntField(8)});
    }
    return rows;
}

// Each row's full path ('/' between names), following pid to the folder row with
// that id; rows whose parent chain does not reach the root get "?" in front.
std::multimap<std::wstring, Row> ByPath(const std::vector<Row>& rows, uint64_t root) {
    std::map<uint64_t, const Row*> folders;
    for (const Row& r : rows)
        if (r.isDir != 0) folders.emplace(r.id, &r);  // the first inserted, as a walk meets it
    std::multimap<std::wstring, Row> out;
    for (const Row& r : rows) {
        std::wstring path = r.fn;
        uint64_t parent = r.pid;
        int steps = 0;
        while (parent != root && steps++ < 300) {
            auto it = folders.find(parent);
            if (it == folders.end()) break;
            path = it->second->fn + L"/" + path;
            parent = it->second->pid;
        }
        out.emplace(parent == root ? path : L"?" + path, r);
    }
    return out;
}

struct Expected { std::wstring name; uint64_t size; bool isDir; bool deleted; uint64_t mtime; };
std::map<std::wstring, Expected> Manifest(const std::string& file) {
    std::map<std::wstring, Expected> rows;
    for (const auto& r : fixtures::ReadTable(file).rows) {
        if (r.size() < 6) continue;
        rows[platform::Utf8ToWide(r[0])] = {platform::Utf8ToWide(r[1]), std::stoull(r[2]), r[3] == "1",
                                            r[4] == "1", r[5].empty() ? 0 : std::stoull(r[5])};
    }
    return rows;
}

std::string U8(const std::wstring& text) { return platform::WideToUtf8(text); }

// Records the folder callbacks; refuses the folders named in `refuse`.
struct FolderLog {
    std::vector<std::wstring> names;
    std::set<std::wstring> refuse;
};
bool OnFolder(const wchar_t* name, void* user) {
    FolderLog* log = static_cast<FolderLog*>(user);
    log->names.push_back(name);
    return log->refuse.count(name) == 0;
}

// Records the deep scan's callbacks; answers false from the step numbered `stopAt`.
struct ScanLog {
    uint32_t total = 0, totalHigh = 99, scale = 0;
    std::vector<uint32_t> steps;
    int done = 0;
    int startsAfterDone = 0;
    size_t stopAt = SIZE_MAX;
};
void OnStart(uint32_t low, uint32_t high, uint32_t scale, void* user) {
    ScanLog* log = static_cast<ScanLog*>(user);
    log->total = low;
    log->totalHigh = high;
    log->scale = scale;
}
bool OnStep(uint32_t low, uint32_t high, void* user) {
    ScanLog* log = static_cast<ScanLog*>(user);
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(log->done, 0) << "step after done";
    log->steps.push_back(low);
    return log->steps.size() < log->stopAt;
}
void OnDone(void* user) { ++static_cast<ScanLog*>(user)->done; }

class FatScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        manifest_ = Manifest("fatscan.tsv");
        ASSERT_FALSE(manifest_.empty()) << "fixture manifest missing";
        ASSERT_TRUE(image_.ok);
    }
    std::multimap<std::wstring, Row> QuickScan(char drive, FolderLog* log) {
        EXPECT_TRUE(ScanFat32Quick(drive, OnFolder, log));
        return ByPath(Rows(drive), image_.rootCluster);
    }
    uint32_t ClusterCount() const {
        return (image_.totalSectors + image_.sectorsPerCluster - 1) / image_.sectorsPerCluster;
    }
    // A row matches the manifest's entry: size, kind, deleted mark (a live folder
    // holding deleted entries is marked 2) and write time.
    static void ExpectMatches(const Row& row, const Expected& x, const std::wstring& path) {
        EXPECT_EQ(row.size, x.size) << U8(path);
        EXPECT_EQ(row.isDir != 0, x.isDir) << U8(path);
        EXPECT_EQ(row.isDeleted == 1, x.deleted) << U8(path);
        if (x.mtime) {
            EXPECT_EQ(row.modified, kUnixEpochAsFileTime + x.mtime * 10000000ULL) << U8(path);
        }
    }

    std::map<std::wstring, Expected> manifest_;
    FatImage image_{fixtures::Path("fatscan.img")};
};

TEST_F(FatScanTest, QuickScanFindsEveryLiveAndDeletedEntryAtItsPath) {
    FolderLog log;
    const auto rows = QuickScan('U', &log);
    for (const auto& m : manifest_) {
        ASSERT_EQ(rows.count(m.first), 1u) << "quick scan: " << U8(m.first);
        ExpectMatches(rows.find(m.first)->second, m.second, m.first);
    }
    // Nothing else: no orphans, no lost-files folder, no "." rows.
    EXPECT_EQ(rows.size(), manifest_.size());
    // The folder removed with mdeltree was entered like a live one.
    EXPECT_NE(std::find(log.names.begin(), log.names.end(), L"Removed folder"), log.names.end());
    EXPECT_NE(std::find(log.names.begin(), log.names.end(), L"Sub dir"), log.names.end());
}

TEST_F(FatScanTest, QuickScanRowsCarryRunningRecordsAndFirstSectors) {
    FolderLog log;
    const auto rows = QuickScan('U', &log);
    std::set<uint64_t> records;
    for (const auto& r : rows) records.insert(r.second.record);
    ASSERT_EQ(records.size(), rows.size());
    EXPECT_EQ(*records.begin(), 1u);
    EXPECT_EQ(*records.rbegin(), rows.size());
    const Row& file = rows.find(L"docs/Report 2024.docx")->second;
    EXPECT_EQ(file.firSector, image_.firstDataSector + (file.id - 2) * image_.sectorsPerCluster);
    const Row& empty = rows.find(L"Empty file.txt")->second;
    EXPECT_EQ(empty.id, 0u);
    EXPECT_EQ(empty.firSector, image_.firstDataSector + (image_.rootCluster - 2) * image_.sectorsPerCluster);
}

bool Collect(const void* data, uint32_t length, void* context) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
    return true;
}

TEST_F(FatScanTest, RowsLeadBackToTheirDataLiveAndDeleted) {
    FolderLog log;
    const auto rows = QuickScan('U', &log);
    CFatDeepScanner scanner('U');
    ASSERT_TRUE(scanner.OpenVolume());
    // mtools writes each file into free clusters in order: the data lie contiguous
    // from the first cluster, whether the FAT still links them or not.
    for (const wchar_t* path : {L"docs/Report 2024.docx", L"Deleted long name.txt", L"Large.bin"}) {
        ASSERT_EQ(rows.count(path), 1u) << U8(path);
        const Row& r = rows.find(path)->second;
        FatEntryInfo entry;
        entry.Assign(r.fn, static_cast<uint32_t>(r.id), static_cast<uint32_t>(r.pid), r.size, 0, 0, 0, 0,
                     r.isDeleted != 0, r.firSector);
        std::vector<uint8_t> data;
        ASSERT_TRUE(entry.ReadData(scanner.Volume(), Collect, &data)) << U8(path);
        EXPECT_EQ(data, image_.Read(image_.ClusterOffset(static_cast<uint32_t>(r.id)), static_cast<uint32_t>(r.size)))
            << U8(path);
    }
}

#ifndef _WIN32
// Sleuth Kit's view of the same image: "r/r * 123:\tpath" per entry.
TEST_F(FatScanTest, QuickScanAgreesWithFls) {
    FolderLog log;
    const auto rows = QuickScan('U', &log);
    const std::string command = "fls -r -p '" + fixtures::Path("fatscan.img") + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[4096];
    int checked = 0;
    while (fgets(line, sizeof(line), pipe)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        const size_t tab = text.find('\t');
        if (tab == std::string::npos || text[0] == 'v' || text[0] == 'V') continue;
        if (text.find("(Volume Label Entry)") != std::string::npos) continue;
        const bool folder = text.compare(0, 3, "d/d") == 0;
        const bool deleted = text.find(" * ") != std::string::npos && text.find(" * ") < tab;
        const std::wstring path = platform::Utf8ToWide(text.substr(tab + 1));
        auto it = rows.find(path);
        ASSERT_NE(it, rows.end()) << "fls has " << text.substr(tab + 1);
        EXPECT_EQ(it->second.isDir != 0, folder) << text;
        EXPECT_EQ(it->second.isDeleted == 1, deleted) << text;
        ++checked;
    }
    pclose(pipe);
    EXPECT_EQ(checked, static_cast<int>(manifest_.size()));
}
#endif

TEST_F(FatScanTest, DeepScanFindsEveryEntryAtItsPathOrAmongTheLostFiles) {
    ScanLog log;
    ASSERT_TRUE(ScanFat32Deep('U', OnStart, OnStep, OnDone, &log));
    const auto rows = ByPath(Rows('U'), image_.rootCluster);
    std::multimap<std::wstring, Row> lost;
    for (const auto& r : rows)
        if (r.first.compare(0, 11, kLostFolder) == 0 || r.first.find(L'/') == std::wstring::npos)
            lost.emplace(r.second.fn, r.second);
    for (const auto& m : manifest_) {
        auto at = rows.find(m.first);
        if (at != rows.end()) {
            ExpectMatches(at->second, m.second, m.first);
            continue;
        }
        // Entries of a later cluster that no chain leads to (a deleted folder's)
        // name no folder as their parent: they stand among the lost files, with
        // whatever they hold below them.
        bool found = false;
        for (size_t cut = 0; cut != std::wstring::npos && !found; cut = m.first.find(L'/', cut + 1)) {
            const std::wstring tail = cut == 0 ? m.first : m.first.substr(cut + 1);
            auto range = rows.equal_range(std::wstring(kLostFolder) + L"/" + tail);
            for (auto it = range.first; it != range.second && !found; ++it) {
                EXPECT_EQ(it->second.size, m.second.size) << U8(m.first);
                EXPECT_EQ(it->second.isDir != 0, m.second.isDir) << U8(m.first);
                if (m.second.deleted) {
                    EXPECT_EQ(it->second.isDeleted, 1) << U8(m.first);
                }
                found = true;
            }
        }
        // An orphaned empty file is dropped with the lost files.
        if (!found && !m.second.isDir && m.second.size == 0) continue;
        EXPECT_TRUE(found) << "deep scan: " << U8(m.first);
    }
    // The removed folder and its children were found through their own clusters,
    // the children under the folder.
    for (const wchar_t* path : {L"Removed folder", L"Removed folder/child one.txt", L"Removed folder/Sub dir",
                                L"Removed folder/Sub dir/child two.txt", L"Removed folder/Sub dir/_HILD3.TXT"})
        EXPECT_EQ(rows.count(path) + rows.count(std::wstring(kLostFolder) + L"/" + path), 1u) << U8(path);
}

// The root of fatscan.img runs over many clusters (16 entries each): the deep
// scan must list under the root what every cluster of the root's chain holds,
// as the quick scan does, not only what its first cluster holds.
namespace {
std::set<std::wstring> ListedNames(char drive, uint32_t folder) {
    std::set<std::wstring> names;
    auto onRow = [](const FileRow* row, int, bool, void* user) {
        static_cast<std::set<std::wstring>*>(user)->insert(row->fn);
        return true;
    };
    EXPECT_TRUE(ListFolder(drive, folder, 0, [](int, int, void*) {}, onRow, [](void*) {}, FILTER_NONE, nullptr,
                           false, &names));
    return names;
}
}  // namespace

TEST_F(FatScanTest, DeepScanListsTheEntriesOfEveryClusterOfTheRootUnderTheRoot) {
    std::set<std::wstring> expected;  // the manifest's root entries
    for (const auto& m : manifest_)
        if (m.first.find(L'/') == std::wstring::npos) expected.insert(m.first);
    ASSERT_GT(expected.size(), 16u) << "the root must spill over its first cluster";
    for (const wchar_t* name : {L"docs", L"big", L"Removed folder", L"CB", L"README.TXT"})
        ASSERT_EQ(expected.count(name), 1u) << U8(name);

    ScanLog log;
    ASSERT_TRUE(ScanFat32Deep('U', OnStart, OnStep, OnDone, &log));
    std::set<std::wstring> listed = ListedNames('U', image_.rootCluster);
    listed.erase(kLostFolder);
    EXPECT_EQ(listed, expected);
    // Below the root too: every entry of a live folder (whose chain the FAT still
    // holds; "big" spans six clusters) stands at its path, deleted or not.
    const auto rows = ByPath(Rows('U'), image_.rootCluster);
    int checked = 0;
    for (const auto& m : manifest_) {
        bool liveFolder = true;
        for (size_t cut = m.first.find(L'/'); cut != std::wstring::npos; cut = m.first.find(L'/', cut + 1))
            liveFolder = liveFolder && !manifest_.at(m.first.substr(0, cut)).deleted;
        if (!liveFolder) continue;
        EXPECT_EQ(rows.count(m.first), 1u) << U8(m.first);
        ++checked;
    }
    EXPECT_GT(checked, 60);

#ifndef _WIN32
    // Sleuth Kit's root of the same image.
    const std::string command = "fls -p '" + fixtures::Path("fatscan.img") + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[4096];
    std::set<std::wstring> fls;
    while (fgets(line, sizeof(line), pipe)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        const size_t tab = text.find('\t');
        if (tab == std::string::npos || text[0] == 'v' || text[0] == 'V') continue;
        if (text.find("(Volume Label Entry)") != std::string::npos) continue;
        fls.insert(platform::Utf8ToWide(text.substr(tab + 1)));
    }
    pclose(pipe);
    EXPECT_EQ(listed, fls);
#endif
}

// Q holds stepback.img: folder "Grown" grew, after the volume had once been full,
// into lower clusters a deleted file had freed, so its chain steps back from its
// first cluster to clusters the deep scan reads before it (the first of them a
// deleted folder's first cluster, and a long name runs over into it). Every
// entry of every cluster of the chain, live or deleted, file or folder, stands
// under "Grown" with its whole name, as the manifest and fls have it; nothing of
// it among the lost files or under the deleted folder.
TEST(FatStepBackTest, DeepScanListsAFolderWhoseChainStepsBackUnderTheFolder) {
    const auto manifest = Manifest("stepback.tsv");
    ASSERT_GT(manifest.size(), 16u) << "fixture manifest missing";
    FatImage image(fixtures::Path("stepback.img"));
    ASSERT_TRUE(image.ok);
    ScanLog log;
    ASSERT_TRUE(ScanFat32Deep('Q', OnStart, OnStep, OnDone, &log));
    const auto rows = ByPath(Rows('Q'), image.rootCluster);
    int checked = 0;
    for (const auto& m : manifest) {
        if (m.first.compare(0, 5, L"Grown") != 0) continue;
        ASSERT_EQ(rows.count(m.first), 1u) << "deep scan: " << U8(m.first);
        const Row& row = rows.find(m.first)->second;
        EXPECT_EQ(row.size, m.second.size) << U8(m.first);
        EXPECT_EQ(row.isDir != 0, m.second.isDir) << U8(m.first);
        EXPECT_EQ(row.isDeleted == 1, m.second.deleted) << U8(m.first);
        ++checked;
    }
    EXPECT_EQ(checked, 21);
    for (const auto& r : rows) EXPECT_NE(r.first.compare(0, 11, kLostFolder), 0) << U8(r.first);
    // The folder's names as its listing shows them.
    std::set<std::wstring> expected;
    for (const auto& m : manifest)
        if (m.first.compare(0, 6, L"Grown/") == 0 && m.first.find(L'/', 6) == std::wstring::npos)
            expected.insert(m.second.name);
    const auto grown = rows.find(L"Grown");
    ASSERT_NE(grown, rows.end());
    EXPECT_EQ(ListedNames('Q', static_cast<uint32_t>(grown->second.id)), expected);

#ifndef _WIN32
    // Sleuth Kit's entries of the folder, live and deleted.
    FILE* pipe = popen(("fls -r -p '" + fixtures::Path("stepback.img") + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[4096];
    int fromFls = 0;
    while (fgets(line, sizeof(line), pipe)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        const size_t tab = text.find('\t');
        if (tab == std::string::npos || text.compare(tab + 1, 6, "Grown/") != 0) continue;
        const std::wstring path = platform::Utf8ToWide(text.substr(tab + 1));
        auto it = rows.find(path);
        ASSERT_NE(it, rows.end()) << "fls has " << text.substr(tab + 1);
        EXPECT_EQ(it->second.isDeleted == 1, text.find(" * ") < tab) << text;
        ++fromFls;
    }
    pclose(pipe);
    EXPECT_EQ(fromFls, 20);
#endif
}

TEST_F(FatScanTest, DeepScanStepsAThousandTimesOverTheWholeVolume) {
    ScanLog log;
    ASSERT_TRUE(ScanFat32Deep('U', OnStart, OnStep, OnDone, &log));
    const uint32_t total = ClusterCount();
    const uint32_t step = total / 1000;
    EXPECT_EQ(log.total, total);
    EXPECT_EQ(log.totalHigh, 0u);
    EXPECT_EQ(log.scale, 1000u);
    ASSERT_EQ(log.steps.size(), total / step);
    for (size_t i = 0; i < log.steps.size(); ++i) EXPECT_EQ(log.steps[i], (i + 1) * step);
    EXPECT_EQ(log.done, 1);
}

TEST_F(FatScanTest, DeepScanStoppedAtItsFirstStepKeepsWhatItReadAndStartsFromAnEmptyTable) {
    FolderLog folders;
    const auto quick = QuickScan('U', &folders);
    const uint32_t step = ClusterCount() / 1000;
    size_t beyond = 0;
    for (const auto& r : quick) beyond += r.second.pid >= step - 1 ? 1 : 0;
    ASSERT_GT(beyond, 0u) << "the quick scan must leave rows the stopped scan cannot find";

    ScanLog log;
    log.stopAt = 1;
    ASSERT_TRUE(ScanFat32Deep('U', OnStart, OnStep, OnDone, &log));
    EXPECT_EQ(log.steps, std::vector<uint32_t>{step});
    EXPECT_EQ(log.done, 1);
    const auto rows = ByPath(Rows('U'), image_.rootCluster);
    // Clusters 0 to step - 2 were read: the root's first cluster among them.
    ASSERT_LT(image_.rootCluster, step - 1);
    EXPECT_EQ(rows.count(L"README.TXT"), 1u);
    for (const auto& r : rows) {
        if (r.second.fn == kLostFolder) continue;
        EXPECT_LT(r.second.pid, step - 1u) << U8(r.first);
    }
}

TEST_F(FatScanTest, DeepScanOfASmallRangeStepsBeforeEveryCluster) {
    ScanLog log;
    CFatDeepScanner scanner('U');
    ASSERT_TRUE(scanner.Scan(OnStart, OnStep, OnDone, &log, 2, 502));
    EXPECT_EQ(log.total, 500u);
    ASSERT_EQ(log.steps.size(), 500u);
    for (uint32_t n = 1; n <= 500; ++n) EXPECT_EQ(log.steps[n - 1], n);
    EXPECT_EQ(log.done, 1);

    ScanLog none;
    CFatDeepScanner empty('U');
    EXPECT_FALSE(empty.Scan(OnStart, OnStep, OnDone, &none, 10, 10));
    EXPECT_EQ(none.scale, 0u) << "start called for an empty range";
    EXPECT_EQ(none.done, 0);
}

// W holds fatscan.img cut short in the middle of a cluster. The deep scan reads
// the volume many clusters at a time; the read that meets the cut comes back
// short, and every whole cluster before it must still be searched.
TEST_F(FatScanTest, DeepScanOfAVolumeCutShortSearchesEveryWholeClusterBeforeTheCut) {
    std::ifstream cutFile(fixtures::Path("fatscan-cut.img"), std::ios::binary | std::ios::ate);
    const uint64_t cutSize = static_cast<uint64_t>(cutFile.tellg());
    ASSERT_GT(cutSize, image_.ClusterOffset(3));
    uint32_t whole = 2;
    while (image_.ClusterOffset(whole) + image_.bytesPerCluster <= cutSize) ++whole;
    ASSERT_NE(image_.ClusterOffset(whole), cutSize) << "the cut must fall inside a cluster";

    ScanLog full, cut;
    CFatDeepScanner fullScanner('U');
    ASSERT_TRUE(fullScanner.Scan(OnStart, OnStep, OnDone, &full, 2, whole));
    const std::vector<Row> expected = Rows('U');
    CFatDeepScanner cutScanner('W');
    ASSERT_TRUE(cutScanner.Scan(OnStart, OnStep, OnDone, &cut, 2, whole + 3000));
    const std::vector<Row> got = Rows('W');
    ASSERT_GT(expected.size(), 10u);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(U8(got[i].fn), U8(expected[i].fn)) << i;
        EXPECT_EQ(got[i].id, expected[i].id) << U8(got[i].fn);
        EXPECT_EQ(got[i].pid, expected[i].pid) << U8(got[i].fn);
        EXPECT_EQ(got[i].size, expected[i].size) << U8(got[i].fn);
        EXPECT_EQ(got[i].isDeleted, expected[i].isDeleted) << U8(got[i].fn);
        EXPECT_EQ(got[i].isDir, expected[i].isDir) << U8(got[i].fn);
    }
}

TEST_F(FatScanTest, ScansRefuseMissingCallbacksAndLeaveTheTableAlone) {
    FolderLog log;
    const size_t before = QuickScan('U', &log).size();
    ScanLog scan;
    EXPECT_FALSE(ScanFat32Quick('U', nullptr, &log));
    EXPECT_FALSE(ScanFat32Deep('U', nullptr, OnStep, OnDone, &scan));
    EXPECT_FALSE(ScanFat32Deep('U', OnStart, nullptr, OnDone, &scan));
    EXPECT_FALSE(ScanFat32Deep('U', OnStart, OnStep, nullptr, &scan));
    EXPECT_EQ(scan.scale, 0u);
    EXPECT_EQ(Rows('U').size(), before);
    // A letter without a FAT32 volume.
    EXPECT_FALSE(ScanFat32Quick('X', OnFolder, &log));
    EXPECT_FALSE(ScanFat32Deep('X', OnStart, OnStep, OnDone, &scan));
}

TEST_F(FatScanTest, RefusedFolderEndsItsClusterButNotTheWalk) {
    FolderLog log;
    log.refuse = {L"SUB2"};
    const auto rows = QuickScan('U', &log);
    struct Case { const wchar_t* path; bool present; };
    const Case cases[] = {
        {L"CB/FILE1.TXT", true}, {L"CB/SUB1", true}, {L"CB/SUB1/IN1.TXT", true}, {L"CB/FILE2.TXT", true},
        {L"CB/SUB2", true},  // inserted before it is offered
        {L"CB/SUB2/IN2.TXT", false}, {L"CB/FILE3.TXT", false},
        {L"big/Long file name number 39.bin", true}, {L"Removed folder/Sub dir/child two.txt", true},
    };
    for (const Case& c : cases) EXPECT_EQ(rows.count(c.path), c.present ? 1u : 0u) << U8(c.path);
}

TEST_F(FatScanTest, PlausibilityOfPatchedRealEntries) {
    const std::vector<FatDirEntry> root = image_.Directory(image_.rootCluster);
    FatDirEntry readme, docs;
    for (const FatDirEntry& e : root) {
        if (e.NameIs("README  TXT")) readme = e;
        if (e.NameIs("DOCS       ")) docs = e;
    }
    ASSERT_TRUE(readme.NameIs("README  TXT"));
    ASSERT_TRUE(docs.IsDirectory());
    CFatDeepScanner scanner('U');
    ASSERT_TRUE(scanner.OpenVolume());
    auto patched = [](const FatDirEntry& e, uint32_t offset, uint32_t value, int width) {
        uint8_t raw[32];
        std::memcpy(raw, e.Bytes(), 32);
        for (int i = 0; i < width; ++i) raw[offset + i] = static_cast<uint8_t>(value >> (8 * i));
        return FatDirEntry(raw);
    };
    auto date = [](int y, int m, int d) { return static_cast<uint32_t>(((y - 1980) << 9) | (m << 5) | d); };
    const int year = ScanTimeYear();
    const uint32_t last = scanner.ClusterCount();
    const uint32_t beyond = last + 1;
    struct Case { FatDirEntry entry; bool plausible; const char* what; };
    const Case cases[] = {
        {readme, true, "as written"},
        {patched(readme, 0x18, date(1984, 6, 1), 2), false, "written in 1984"},
        {patched(readme, 0x18, date(year + 1, 1, 1), 2), false, "written next year"},
        {patched(readme, 0x10, date(1984, 6, 1), 2), false, "created in 1984"},
        {patched(readme, 0x12, date(2000, 13, 1), 2), false, "accessed in month 13"},
        {patched(readme, 0x18, date(2000, 1, 0), 2), false, "written on day 0"},
        {patched(readme, 0x16, 24u << 11, 2), false, "written at 24:00"},
        {patched(readme, 0x0E, 25u << 11, 2), true, "creation time is not tested"},
        {patched(readme, 0x10, 0, 2), true, "no creation date"},
        {patched(readme, 0x12, 0, 2), true, "no access date"},
        {patched(readme, 0x18, 0, 2), false, "no write date"},
        {patched(readme, 0x10, date(1980, 1, 1), 2), true, "created at the epoch"},
        {patched(readme, 0x12, date(1980, 1, 2), 2), false, "accessed the day after the epoch"},
        {patched(patched(readme, 0x18, date(1980, 1, 1), 2), 0x16, 0, 2), true, "written at the epoch"},
        {patched(patched(readme, 0x18, date(1980, 1, 1), 2), 0x16, 2, 2), false, "written 4 s after the epoch"},
        {patched(readme, 0x0B, 0x60, 1), false, "attribute bit 0x40"},
        {patched(readme, 0x00, ' ', 1), false, "blank first"},
        {patched(docs, 0x1C, 4096, 4), true, "folder of 4096 bytes"},
        {patched(docs, 0x1C, 4097, 4), false, "folder of 4097 bytes"},
        {patched(docs, 0x1C, 2u << 20, 4), false, "folder of 2 MiB"},
        {patched(readme, 0x1C, 4097, 4), true, "file of 4097 bytes"},
        {patched(patched(readme, 0x1A, beyond & 0xFFFF, 2), 0x14, beyond >> 16, 2), false,
         "first cluster beyond the volume"},
        {patched(patched(readme, 0x1A, last & 0xFFFF, 2), 0x14, last >> 16, 2), true, "last cluster"},
    };
    // The quick scan reaches its entries through the tree: dates never refuse one.
    CFatQuickScanner walker('U');
    ASSERT_TRUE(walker.OpenVolume());
    for (const Case& c : cases) {
        const FatDirEntry& e = c.entry;
        EXPECT_EQ(scanner.IsPlausibleEntry(e), c.plausible) << c.what;
        const bool dated = std::strstr(c.what, "written") || std::strstr(c.what, "created") ||
                           std::strstr(c.what, "accessed") || std::strstr(c.what, "date");
        EXPECT_EQ(walker.IsPlausibleEntry(e), c.plausible || dated) << c.what;
    }
    EXPECT_TRUE(scanner.IsRealDirectory(docs));
    EXPECT_FALSE(scanner.IsRealDirectory(readme));
    EXPECT_FALSE(scanner.IsRealDirectory(patched(docs, 0x0E, docs.U16(0x0E) ^ 2, 2))) << "creation time differs";
    EXPECT_TRUE(scanner.IsRealDirectory(patched(docs, 0x0D, docs.Byte(0x0D) ^ 1, 1))) << "10-ms byte differs";
}

// The deep scan passes over slots of file data before copying any entry: every
// slot it passes over must be one that parsing only clears a long-name run at
// (not an end mark, not a long-name entry, not a short entry IsPlausibleEntry
// keeps). Real entries of the volume, each field patched to edge values, stand
// among random bytes at every position of a run of slots.
TEST_F(FatScanTest, DeepScanPassesOverOnlySlotsThatCannotBeEntries) {
    CFatDeepScanner scanner('U');
    ASSERT_TRUE(scanner.OpenVolume());
    std::vector<FatDirEntry> real = image_.Directory(image_.rootCluster);
    ASSERT_GT(real.size(), 4u);
    const int year = ScanTimeYear();
    auto date = [](int y, int m, int d) { return static_cast<uint16_t>(((y - 1980) << 9) | (m << 5) | d); };
    const uint16_t dates[] = {0, 0x0021, date(1984, 12, 31), date(1985, 1, 1), date(2000, 6, 15),
                              date(year, 12, 31), date(year + 1, 1, 1), date(2000, 0, 1), date(2000, 13, 1),
                              date(2000, 1, 0), 0xFFFF};
    const uint8_t attributes[] = {0x00, 0x01, 0x0F, 0x10, 0x20, 0x3F, 0x40, 0x80, 0xC0, 0x08};
    const uint8_t firstBytes[] = {0x00, 0x20, 0x2E, 0x41, 0xE5, 0x05};
    const uint32_t count = scanner.ClusterCount();
    const uint32_t clusters[] = {0, 2, count, count + 1, (count | 0xFFFF) + 1, count | 0xFFFF, 0x10000, 0xFFFFFFFF};
    std::mt19937 random(7);
    auto byte = [&] { return static_cast<uint8_t>(random()); };
    auto put16 = [](uint8_t* raw, uint32_t offset, uint16_t value) {
        raw[offset] = static_cast<uint8_t>(value);
        raw[offset + 1] = static_cast<uint8_t>(value >> 8);
    };
    // Would parsing do more with the slot than clear the long-name run?
    auto matters = [&](const uint8_t* raw) {
        const FatDirEntry entry(raw);
        if (entry.FirstByte() == FatDirEntry::kEndMark || entry.IsLongName()) return true;
        return (entry.Attributes() & 0xC0) == 0 && scanner.IsPlausibleEntry(entry);
    };
    constexpr uint32_t kSlots = 64;
    size_t kept = 0, passedOver = 0, candidates = 0;
    for (int round = 0; round < 4000; ++round) {
        std::vector<uint8_t> bytes(kSlots * FatDirEntry::kSize);
        for (uint8_t& b : bytes) b = byte();
        // A few slots hold a real entry with some fields patched.
        for (int n = 0; n < 3; ++n) {
            uint8_t* raw = bytes.data() + (random() % kSlots) * FatDirEntry::kSize;
            std::memcpy(raw, real[random() % real.size()].Bytes(), FatDirEntry::kSize);
            if (random() % 2) raw[FatDirEntry::kAttributesOffset] = attributes[random() % sizeof attributes];
            if (random() % 3 == 0) raw[FatDirEntry::kNameOffset] = firstBytes[random() % sizeof firstBytes];
            for (uint32_t offset : {FatDirEntry::kCreateDateOffset, FatDirEntry::kAccessDateOffset,
                                    FatDirEntry::kWriteDateOffset})
                if (random() % 3 == 0) put16(raw, offset, dates[random() % (sizeof dates / sizeof dates[0])]);
            if (random() % 4 == 0) put16(raw, FatDirEntry::kWriteTimeOffset, static_cast<uint16_t>(random()));
            if (random() % 3 == 0) {
                const uint32_t cluster = clusters[random() % (sizeof clusters / sizeof clusters[0])];
                put16(raw, FatDirEntry::kClusterLowOffset, static_cast<uint16_t>(cluster));
                put16(raw, FatDirEntry::kClusterHighOffset, static_cast<uint16_t>(cluster >> 16));
            }
            ++candidates;
        }
        for (uint32_t i = 0; i < kSlots;) {
            const uint32_t next = scanner.NextSlotThatMayMatter(bytes.data(), i, kSlots);
            ASSERT_GE(next, i);
            ASSERT_LE(next, kSlots);
            for (uint32_t k = i; k < next; ++k) {
                ++passedOver;
                ASSERT_FALSE(matters(bytes.data() + k * FatDirEntry::kSize)) << "round " << round << " slot " << k;
            }
            if (next < kSlots && matters(bytes.data() + next * FatDirEntry::kSize)) ++kept;
            i = next + 1;
        }
    }
    // The test means something only if real entries were kept and random
    // bytes were passed over.
    EXPECT_GT(kept, candidates / 10);
    EXPECT_GT(passedOver, size_t(4000) * kSlots * 9 / 10);
    // Without date checks nothing is passed over.
    CFatQuickScanner walker('U');
    ASSERT_TRUE(walker.OpenVolume());
    std::vector<uint8_t> noise(kSlots * FatDirEntry::kSize, 0xFF);
    EXPECT_EQ(walker.NextSlotThatMayMatter(noise.data(), 3, kSlots), 3u);
}

TEST(FatEntryNames, DeepScanNameTest) {
    struct Case { std::wstring name; bool valid; };
    const Case cases[] = {
        {L"", true}, {L"plain.txt", true}, {L"中文.txt", true}, {std::wstring(L"a\x1F"), true},
        {std::wstring(L"a\x1E"), false}, {std::wstring(L"a\x01"), false}, {L"what?.txt", false},
        {L"a\"b", false}, {L"a*b", false}, {L"a/b", false}, {L"a:b", false}, {L"a<b", false},
        {L"a>b", false}, {L"a\\b", false}, {L"a|b", false},
    };
    for (const Case& c : cases) {
        FatEntryInfo entry;
        entry.name = c.name;
        EXPECT_EQ(IsValidEntryName(&entry), c.valid) << U8(c.name);
    }
    EXPECT_FALSE(IsValidEntryName(nullptr));
}

// loop.img: a folder chain that runs back to its start, a folder entry that leads
// back to its grandparent, and a folder whose "." entry does not match.
class FatLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        manifest_ = Manifest("loop.tsv");
        ASSERT_FALSE(manifest_.empty());
        ASSERT_TRUE(image_.ok);
    }
    std::map<std::wstring, Expected> manifest_;
    FatImage image_{fixtures::Path("loop.img")};
};

TEST_F(FatLoopTest, QuickScanEndsAndFindsEachEntryOnce) {
    FolderLog log;
    ASSERT_TRUE(ScanFat32Quick('V', OnFolder, &log));
    const auto rows = ByPath(Rows('V'), image_.rootCluster);
    for (const auto& m : manifest_) {
        const bool hidden = m.first == L"Notreal/hidden.txt";
        EXPECT_EQ(rows.count(m.first), hidden ? 0u : 1u) << U8(m.first);
    }
    // The entry leading back to Outer is a row of Inner, and is not entered.
    ASSERT_EQ(rows.count(L"Outer/Inner/LOOPBACK"), 1u);
    EXPECT_NE(rows.find(L"Outer/Inner/LOOPBACK")->second.isDir, 0);
    EXPECT_EQ(std::count(log.names.begin(), log.names.end(), L"LOOPBACK"), 0);
    EXPECT_EQ(std::count(log.names.begin(), log.names.end(), L"Outer"), 1);
    EXPECT_EQ(std::count(log.names.begin(), log.names.end(), L"Notreal"), 0);
    EXPECT_EQ(rows.size(), manifest_.size());  // LOOPBACK in, hidden.txt out
}

TEST_F(FatLoopTest, DeepScanEnds) {
    ScanLog log;
    ASSERT_TRUE(ScanFat32Deep('V', OnStart, OnStep, OnDone, &log));
    EXPECT_EQ(log.done, 1);
    const auto rows = ByPath(Rows('V'), image_.rootCluster);
    EXPECT_EQ(rows.count(L"Notreal/hidden.txt"), 1u) << "the deep scan reads the folder's cluster itself";
    EXPECT_EQ(rows.count(L"Outer/Inner/deepest.txt"), 1u);
}

// writer.img (R): folders whose "." entries carry another 10-ms byte than their
// entries, and files dated as devices and other writers date them; bigclaim.img
// (S): the same volume with a boot sector claiming about 1.8 TB. Sleuth Kit's
// fls is the truth for both.
class FatForeignTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(image_.ok); }
    FatImage image_{fixtures::Path("fatfault/writer.img")};
};

#ifndef _WIN32
// fls -r -p: path -> deleted, for files and folders (orphans left out: no
// directory leads to them).
std::map<std::wstring, bool> FlsEntries(const std::string& image) {
    std::map<std::wstring, bool> entries;
    FILE* pipe = popen(("fls -r -p '" + image + "'").c_str(), "r");
    if (!pipe) return entries;
    char line[4096];
    while (fgets(line, sizeof(line), pipe)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        const size_t tab = text.find('\t');
        if (tab == std::string::npos || text[0] == 'v' || text[0] == 'V' || text[0] == '-') continue;
        if (text.find("(Volume Label Entry)") != std::string::npos) continue;
        entries[platform::Utf8ToWide(text.substr(tab + 1))] = text.find(" * ") < tab;
    }
    pclose(pipe);
    return entries;
}

TEST_F(FatForeignTest, QuickScanListsEveryEntryFlsListsInFoldersStampedApartAndWithDevicesDates) {
    const auto fls = FlsEntries(fixtures::Path("fatfault/writer.img"));
    ASSERT_GE(fls.size(), 30u);
    FolderLog log;
    ASSERT_TRUE(ScanFat32Quick('R', OnFolder, &log));
    const auto rows = ByPath(Rows('R'), image_.rootCluster);
    for (const auto& f : fls) {
        auto it = rows.find(f.first);
        ASSERT_NE(it, rows.end()) << "fls has " << U8(f.first);
        EXPECT_EQ(it->second.isDeleted == 1, f.second) << U8(f.first);
    }
    // Every folder, live and removed, was entered.
    for (const wchar_t* folder : {L"Holiday photos 2023", L"Inner folder", L"Second folder with a long name",
                                  L"Removed folder one", L"Nested removed folder", L"Removed folder two", L"Dates"})
        EXPECT_EQ(std::count(log.names.begin(), log.names.end(), folder), 1) << U8(folder);
    // A write stamp that names no moment after the epoch still converts.
    EXPECT_EQ(rows.find(L"Dates/Kept camera 1980.jpg")->second.modified,
              kUnixEpochAsFileTime + 315532800ULL * 10000000ULL);
}

// T: a volume Debian's fusefat filled, a writer other than mtools. Both scans
// find every entry fls lists, live and deleted, at its path (the quick scan) or
// by its name (the deep scan).
TEST_F(FatForeignTest, AnotherWritersVolumeAgreesWithFls) {
    const std::string path = fixtures::Path("fatfault/fusefat.img");
    if (!std::ifstream(path).good()) GTEST_SKIP() << "fusefat.img was not made (needs fusefat, /dev/fuse and root)";
    const auto fls = FlsEntries(path);
    ASSERT_GE(fls.size(), 25u);
    FatImage image(path);
    FolderLog log;
    ASSERT_TRUE(ScanFat32Quick('T', OnFolder, &log));
    const auto rows = ByPath(Rows('T'), image.rootCluster);
    int deleted = 0;
    for (const auto& f : fls) {
        auto it = rows.find(f.first);
        ASSERT_NE(it, rows.end()) << "fls has " << U8(f.first);
        EXPECT_EQ(it->second.isDeleted == 1, f.second) << U8(f.first);
        deleted += f.second;
    }
    EXPECT_GE(deleted, 5);
    ScanLog scan;
    ASSERT_TRUE(ScanFat32Deep('T', OnStart, OnStep, OnDone, &scan));
    std::set<std::wstring> names;
    for (const Row& r : Rows('T')) names.insert(r.fn);
    for (const auto& f : fls) EXPECT_EQ(names.count(f.first.substr(f.first.rfind(L'/') + 1)), 1u) << U8(f.first);
}

TEST_F(FatForeignTest, DeepScanKeepsEntriesWithoutCreationOrAccessDatesAndAtTheEpoch) {
    const auto fls = FlsEntries(fixtures::Path("fatfault/writer.img"));
    ScanLog log;
    ASSERT_TRUE(ScanFat32Deep('R', OnStart, OnStep, OnDone, &log));
    const auto rows = ByPath(Rows('R'), image_.rootCluster);
    std::set<std::wstring> names;
    for (const auto& r : rows) names.insert(r.second.fn);
    int dated = 0;
    for (const auto& f : fls) {
        if (f.first.compare(0, 6, L"Dates/") != 0 && f.first.find(L".TXT") == std::wstring::npos) continue;
        ++dated;
        const std::wstring name = f.first.substr(f.first.rfind(L'/') + 1);
        EXPECT_EQ(names.count(name), 1u) << U8(f.first);
    }
    EXPECT_EQ(dated, 10);
}
#endif

TEST_F(FatForeignTest, RealDirectoryIgnoresTheTenMillisecondByteButNotTheStamp) {
    CFatDeepScanner scanner('R');
    ASSERT_TRUE(scanner.OpenVolume());
    FatDirEntry folder;
    for (const FatDirEntry& e : image_.Directory(image_.rootCluster))
        if (e.IsDirectory() && e.FirstByte() != 0xE5 && e.FirstCluster() > 2) folder = e;
    ASSERT_TRUE(folder.IsDirectory());
    const std::vector<uint8_t> dot = image_.Read(image_.ClusterOffset(folder.FirstCluster()), 32);
    ASSERT_EQ(dot.size(), 32u);
    ASSERT_NE(dot[0x0D], folder.Byte(0x0D)) << "the fixture stamps them apart";
    EXPECT_TRUE(scanner.IsRealDirectory(folder));
    auto patched = [](const FatDirEntry& e, uint32_t offset, uint8_t value) {
        uint8_t raw[32];
        std::memcpy(raw, e.Bytes(), 32);
        raw[offset] = value;
        return FatDirEntry(raw);
    };
    EXPECT_FALSE(scanner.IsRealDirectory(patched(folder, 0x0E, folder.Byte(0x0E) ^ 1))) << "two seconds apart";
    EXPECT_FALSE(scanner.IsRealDirectory(patched(folder, 0x10, folder.Byte(0x10) ^ 1))) << "another day";
}

// One raised byte of the sector count: the scans and the recovery stay within
// what the image holds and find what the sound volume shows.
TEST_F(FatForeignTest, ClaimedSectorsBeyondTheDeviceBoundTheDeepScanAndTheRecovery) {
    FatImage big(fixtures::Path("fatfault/bigclaim.img"));
    ASSERT_GT(uint64_t(big.totalSectors) * big.bytesPerSector, uint64_t(1) << 40);
    const uint32_t clustersOnDevice = static_cast<uint32_t>(
        (image_.totalSectors + image_.sectorsPerCluster - 1) / image_.sectorsPerCluster);
    ScanLog log;
    ASSERT_TRUE(ScanFat32Deep('S', OnStart, OnStep, OnDone, &log));
    EXPECT_LE(log.total, clustersOnDevice);
    EXPECT_EQ(log.done, 1);
    ScanLog sound;
    ASSERT_TRUE(ScanFat32Deep('R', OnStart, OnStep, OnDone, &sound));
    const std::vector<Row> expected = Rows('R');
    const std::vector<Row> got = Rows('S');
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(U8(got[i].fn), U8(expected[i].fn));
    // Deep recovery of each file found: the bytes of the sound volume.
    int compared = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        if (got[i].isDir || got[i].size == 0) continue;
        std::vector<uint8_t> a(got[i].size), b(got[i].size);
        void* pa = a.data();
        void* pb = b.data();
        const uint32_t na = ReadEntryData('S', false, uint32_t(got[i].record), 0, &pa);
        const uint32_t nb = ReadEntryData('R', false, uint32_t(expected[i].record), 0, &pb);
        EXPECT_EQ(na, nb) << U8(got[i].fn);
        EXPECT_TRUE(a == b) << U8(got[i].fn);
        ++compared;
    }
    EXPECT_GT(compared, 20);
    FolderLog folders;
    ASSERT_TRUE(ScanFat32Quick('S', OnFolder, &folders));
    EXPECT_EQ(Rows('S').size(), (ScanFat32Quick('R', OnFolder, &folders), Rows('R').size()));
}

}  // namespace

// G holds reuse.img, H names.img (see tests/fixtures/make-fatscan-volumes).
namespace {

struct Listed {
    std::wstring fn;
    uint64_t id = 0, record = 0;
};
std::vector<Listed> ListedRows(char drive, uint64_t folder) {
    std::vector<Listed> rows;
    auto onRow = [](const FileRow* row, int, bool, void* user) {
        static_cast<std::vector<Listed>*>(user)->push_back({row->fn, row->id, row->record});
        return true;
    };
    ListFolder(drive, static_cast<uint32_t>(folder), static_cast<uint32_t>(folder >> 32), [](int, int, void*) {},
               onRow, [](void*) {}, FILTER_NONE, nullptr, false, &rows);
    return rows;
}
const Listed* FindListed(const std::vector<Listed>& rows, const std::wstring& fn) {
    for (const Listed& r : rows)
        if (r.fn == fn) return &r;
    return nullptr;
}
bool ScanBy(char drive, bool deep) {
    if (deep) {
        ScanLog log;
        return ScanFat32Deep(drive, OnStart, OnStep, OnDone, &log);
    }
    FolderLog log;
    return ScanFat32Quick(drive, OnFolder, &log);
}
const char* ScanName(bool deep) { return deep ? "deep scan" : "quick scan"; }

#ifndef _WIN32
// Sleuth Kit's paths of an image, with the inode of each ("r/r * 5:\tname").
std::map<std::string, std::string> FlsPaths(const std::string& image) {
    std::map<std::string, std::string> paths;
    FILE* pipe = popen(("fls -r -p '" + image + "'").c_str(), "r");
    if (!pipe) return paths;
    char line[4096];
    while (fgets(line, sizeof(line), pipe)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        const size_t tab = text.find('\t');
        const size_t colon = text.rfind(':', tab);
        if (tab == std::string::npos || colon == std::string::npos || text.find('$', tab) == tab + 1 ||
            text.find("(Volume Label Entry)") != std::string::npos)
            continue;
        const size_t space = text.rfind(' ', colon);
        paths[text.substr(tab + 1)] = text.substr(space + 1, colon - space - 1);
    }
    pclose(pipe);
    return paths;
}
std::string Icat(const std::string& image, const std::string& inode) {
    std::string bytes;
    FILE* pipe = popen(("icat '" + image + "' " + inode).c_str(), "r");
    if (!pipe) return bytes;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) bytes.append(buffer, n);
    pclose(pipe);
    return bytes;
}
#endif

}  // namespace

TEST(FatReusedFolderTest, ALiveFolderMadeInADeletedFoldersClusterKeepsItsEntries) {
    FatImage image(fixtures::Path("reuse.img"));
    ASSERT_TRUE(image.ok);
    for (bool deep : {false, true}) {
        ASSERT_TRUE(ScanBy('G', deep));
        const auto rows = ByPath(Rows('G'), image.rootCluster);
        const auto bbb = rows.find(L"C/BBB");
        const auto aaa = rows.find(L"_AA");
        ASSERT_NE(bbb, rows.end()) << ScanName(deep);
        ASSERT_NE(aaa, rows.end()) << ScanName(deep);
        EXPECT_EQ(aaa->second.isDeleted, 1);
        // The live folder lists its files, each once; the deleted one none.
        std::set<std::wstring> names;
        for (const Listed& r : ListedRows('G', bbb->second.id)) names.insert(r.fn);
        EXPECT_EQ(names, (std::set<std::wstring>{L"b4.bin", L"b5.bin"})) << ScanName(deep);
        EXPECT_TRUE(ListedRows('G', aaa->second.id).empty()) << ScanName(deep);
        EXPECT_EQ(rows.count(L"C/BBB/b4.bin"), 1u) << ScanName(deep);
        EXPECT_EQ(rows.count(L"C/BBB/b5.bin"), 1u) << ScanName(deep);
        EXPECT_EQ(rows.size(), 5u) << ScanName(deep);
        // Recovered, the deleted folder is an empty folder and the live one holds its files.
        const std::wstring out = recovertest::OutputFolder(std::string("reuse-") + ScanName(deep));
        EXPECT_TRUE(recovertest::Recover(aaa->second.record, out, recovertest::Recording(), true, 'G').result);
        EXPECT_TRUE(recovertest::NamesIn(recovertest::Join(out, L"_AA")).empty());
        EXPECT_TRUE(recovertest::Recover(bbb->second.record, out, recovertest::Recording(), true, 'G').result);
        EXPECT_EQ(recovertest::NamesIn(recovertest::Join(out, L"BBB")),
                  (std::vector<std::wstring>{L"b4.bin", L"b5.bin"}));
#ifndef _WIN32
        // Sleuth Kit puts the files under C/BBB and nothing under _AA; the bytes are icat's.
        const std::string path = fixtures::Path("reuse.img");
        const auto fls = FlsPaths(path);
        std::set<std::string> fromFls, fromScan;
        for (const auto& f : fls) fromFls.insert(f.first);
        for (const auto& r : rows) fromScan.insert(U8(r.first));
        EXPECT_EQ(fromScan, fromFls) << ScanName(deep);
        for (const char* name : {"b4.bin", "b5.bin"}) {
            std::string bytes;
            ASSERT_TRUE(recovertest::ReadOutput(recovertest::Join(out, L"BBB/" + platform::Utf8ToWide(name)), &bytes));
            EXPECT_EQ(bytes, Icat(path, fls.at(std::string("C/BBB/") + name))) << name;
            EXPECT_FALSE(bytes.empty());
        }
#endif
    }
}

namespace {
// names.tsv: the sha256 of each file's bytes by the path it was written at.
std::map<std::string, std::string> NameShas() {
    std::map<std::string, std::string> shas;
    for (const auto& r : fixtures::ReadTable("names.tsv").rows)
        if (r.size() >= 3) shas[r[0]] = r[2];
    return shas;
}
std::string ShaOfOutput(const std::wstring& path) {
    std::string bytes;
    if (!recovertest::ReadOutput(path, &bytes)) return "missing";
    return recovertest::Sha256Of(bytes);
}
}  // namespace

TEST(FatSharedNamesTest, EntriesShownUnderOneNameAreEachListedAndWrittenToTheirOwnFile) {
    FatImage image(fixtures::Path("names.img"));
    ASSERT_TRUE(image.ok);
    const auto shas = NameShas();
    ASSERT_EQ(shas.size(), 5u) << "fixture manifest missing";
    // The two GBK names: alike where the ANSI code page cannot read them
    // (UTF-8, natively), apart under code page 936.
    const std::wstring gbkName = platform::AnsiToWide("\xD6\xD0\xCE\xC4.TXT");
    const std::wstring otherName = platform::AnsiToWide("\xCE\xC4\xD6\xD0.TXT");
    const std::wstring secondOut =
        gbkName == otherName ? gbkName.substr(0, gbkName.rfind(L'.')) + L" (2).TXT" : otherName;
    for (bool deep : {false, true}) {
        ASSERT_TRUE(ScanBy('H', deep));
        const std::vector<Listed> root = ListedRows('H', image.rootCluster);
        std::vector<uint64_t> shortRecords;
        for (const Listed& r : root)
            if (r.fn == L"_BC.TXT") shortRecords.push_back(r.record);
        ASSERT_EQ(shortRecords.size(), 2u) << ScanName(deep);
        const Listed* gbk = FindListed(root, L"GBK");
        ASSERT_NE(gbk, nullptr);
        const std::vector<Listed> inGbk = ListedRows('H', gbk->id);
        ASSERT_EQ(inGbk.size(), 2u) << ScanName(deep);
        EXPECT_EQ((std::set<std::wstring>{inGbk[0].fn, inGbk[1].fn}), (std::set<std::wstring>{gbkName, otherName}));

        // Each listed row recovered on its own into one folder, twice over:
        // both files are there with their own bytes, the first found under the
        // shown name; the second round asks about the names it meets again.
        const std::wstring out = recovertest::OutputFolder(std::string("names-") + ScanName(deep));
        for (int round = 0; round < 2; ++round) {
            for (uint64_t record : shortRecords) {
                const recovertest::Recording r = recovertest::Recover(record, out, recovertest::Recording(), true, 'H');
                EXPECT_TRUE(r.result);
                EXPECT_EQ(std::count_if(r.events.begin(), r.events.end(),
                                        [](const std::string& e) { return e.compare(0, 6, "exists") == 0; }),
                          round == 0 ? 0 : 1);
            }
        }
        EXPECT_EQ(ShaOfOutput(recovertest::Join(out, L"_BC.TXT")), shas.at("ABC.TXT")) << ScanName(deep);
        EXPECT_EQ(ShaOfOutput(recovertest::Join(out, L"_BC (2).TXT")), shas.at("XBC.TXT")) << ScanName(deep);
        // The folder of the two names that read alike.
        EXPECT_TRUE(recovertest::Recover(gbk->record, out, recovertest::Recording(), true, 'H').result);
        const std::wstring folder = recovertest::Join(out, L"GBK");
        EXPECT_EQ(recovertest::NamesIn(folder).size(), 2u);
        EXPECT_EQ(ShaOfOutput(recovertest::Join(folder, gbkName)), shas.at("GBK/ONE.TXT")) << ScanName(deep);
        EXPECT_EQ(ShaOfOutput(recovertest::Join(folder, secondOut)), shas.at("GBK/TWO.TXT")) << ScanName(deep);
    }
}
