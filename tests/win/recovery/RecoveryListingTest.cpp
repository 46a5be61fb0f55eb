// The file list after a scan holds every row the engine lists for the folder,
// whatever the names read from the volume: the FAT32 recovery volume's root has
// two names patched on disk that Windows forbids ("..\evil.txt", "a:bstream.txt").
// The quick scan reads them from the directory and they are listed; the deep
// scan's name test keeps such names out of its catalogue (a carved cluster
// holding them is more likely not a directory), so there the list must simply
// equal the engine's rows.
#include <gtest/gtest.h>

#include <algorithm>

#include "DriveTreeCtrl.h"
#include "Engine.h"
#include "MainListCtrl.h"
#include "RecoveryTestSupport.h"
#include "YolView.h"
#include "resource.h"

using namespace rectest;

namespace {

class RecoveryListing : public RecoveryFixture {
protected:
    std::vector<std::wstring> ListRowNames()
    {
        std::vector<std::wstring> names;
        CMainListCtrl& list = m_pView->GetList();
        for (int i = 0; i < list.GetItemCount(); ++i)
            if (list.GetRowData(i)) names.push_back(list.GetRowData(i)->fn);
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<std::wstring> EngineRootNames(char drive)
    {
        const uint64_t rootId = m_pTree->GetItemTreeData(VolumeItem(drive))->volume->rootId;
        std::vector<std::wstring> names;
        ListFolder(
            drive, (uint32_t)rootId, (uint32_t)(rootId >> 32), [](int, int, void*) {},
            [](const FileRow* row, int, bool, void* user) {
                static_cast<std::vector<std::wstring>*>(user)->push_back(row->fn);
                return true;
            },
            [](void*) {}, FILTER_NONE, "", false, &names);
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(RecoveryListing, RootListHoldsEveryEngineRowWhateverItsName)
{
    for (UINT scan : {ID_QUICK_SCAN, ID_DEEP_SCAN}) {
        SCOPED_TRACE(scan == ID_QUICK_SCAN ? "quick" : "deep");
        SelectTreeItem(VolumeItem(kFat32));
        Command(scan);
        WaitForScan();
        const std::vector<std::wstring> engine = EngineRootNames(kFat32);
        ASSERT_FALSE(engine.empty());
        EXPECT_EQ(ListRowNames(), engine);
        if (scan != ID_QUICK_SCAN) continue;
        for (const wchar_t* odd : {L"..\\evil.txt", L"a:bstream.txt"})
            EXPECT_TRUE(std::find(engine.begin(), engine.end(), std::wstring(odd)) != engine.end()) << Narrow(odd);
    }
}

}  // namespace
