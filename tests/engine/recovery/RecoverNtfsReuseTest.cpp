// A deleted NTFS file whose clusters a later file took (the ntfs-3g driver's
// volume of tests/fixtures/make-ntfs-reuse-volumes): the volume's $Bitmap marks
// them in use, so its bytes are written as they lie (what Sleuth Kit's icat
// reads too) and flagged; a deleted file whose clusters are free, and the live
// files, are exact.
#include <gtest/gtest.h>

#include <string>

#include "Engine.h"
#include "Fixtures.h"
#include "RecoverSupport.h"
#include "ScanTable.h"

using namespace recovertest;

namespace {

constexpr char kReuse = 'Y';  // ntfs-reuse/reuse.img

void NoStart(uint32_t, uint32_t, uint32_t, void*) {}
bool NoStep(uint32_t, uint32_t, void*) { return true; }
void NoDone(void*) {}

// The sha256 column of a manifest, by path.
std::string ShaOf(const std::string& table, const std::string& path) {
    return fixtures::ReadTable(table).Find("path", path, "sha256");
}

TEST(NtfsReusedClusters, ADeletedFileWhoseClustersAreInUseIsFlaggedWithTheBytesFound) {
    ASSERT_TRUE(ScanNtfsVolume(kReuse, NoStart, NoStep, NoDone, nullptr, false));
    struct Case {
        const char* path;
        int verdict;
        bool asWritten;  // else as icat reads it now
    };
    const Case cases[] = {
        {"/old.bin", ENGINE_ERR_DAMAGED_DATA, false},
        {"/gone.bin", 0, true},
        {"/keep.bin", 0, true},
        {"/fill.bin", 0, true},
    };
    const std::wstring out = OutputFolder("ntfs-reused-clusters");
    CScanTable table(kReuse);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string name = std::string(c.path).substr(1);
        CSqliteQuery q = table.Database().ExecQuery(table.Sql("select record from [%c] where fn=?"),
                                                    {SqlValue::Str(name)});
        ASSERT_FALSE(q.Eof()) << "not listed";
        const uint64_t record = q.GetUInt64Field(0);
        const std::string written = ShaOf("ntfs-reuse/reuse.tsv", c.path);
        const std::string want = c.asWritten ? written : ShaOf("ntfs-reuse/reuse-read.tsv", c.path);
        ASSERT_FALSE(want.empty());
        if (!c.asWritten) {
            EXPECT_NE(want, written) << "the clusters were not taken";
        }

        SetLastErrorCode(0);
        const Recording r = Recover(record, out, Recording(), true, kReuse, true);
        EXPECT_EQ(r.result, c.verdict == 0);
        EXPECT_EQ(GetEngineError(), c.verdict);
        std::string bytes;
        ASSERT_EQ(r.announced.size(), 1u);
        ASSERT_TRUE(ReadOutput(r.announced[0], &bytes));
        EXPECT_EQ(Sha256Of(bytes), want);

        std::string memory(bytes.size(), '\xEE');
        void* buffer = &memory[0];
        SetLastErrorCode(0);
        EXPECT_EQ(ReadEntryData(kReuse, true, static_cast<uint32_t>(record), static_cast<uint32_t>(record >> 32),
                                &buffer),
                  bytes.size());
        EXPECT_EQ(GetEngineError(), c.verdict);
        EXPECT_EQ(Sha256Of(memory), want);
    }
}

}  // namespace
