// A scan that fails in the started program: the worker's scan throws (its
// catalogue cannot be indexed), or memory runs out while the worker starts.
// Either way the user is told once, the drive tree and the scan commands come
// back, and the next scan runs. V is the FAT32 road volume (4 entries at its
// root, folders of 200, 201 and 10,000 files).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "AllocationCounter.h"
#include "AppStartFixture.h"
#include "ProgramDriving.h"
#include "ProgressDlg.h"
#include "ScanDatabase.h"
#include "ScanThread.h"
#include "Thread.h"
#include "YolView.h"
#include "resource.h"

namespace {

std::string Narrow(const std::wstring& text)
{
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? (size_t)n : 1, '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], n, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

bool EndsWith(const std::wstring& text, const std::wstring& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class ScanFailureTest : public AppWindowsFixture {
protected:
    void TearDown() override
    {
        MessageBoxWatcher boxes;
        Close();
        for (const auto& b : boxes.Boxes()) ADD_FAILURE() << "box at close: " << Narrow(b.text);
    }

    void SelectVolume()
    {
        HTREEITEM hVolume = program_driving::VolumeItem(*m_pTree, 'V');
        ASSERT_NE(hVolume, nullptr);
        m_pTree->SelectItem(hVolume);
        PumpMessages();
    }
    // The scan command's state as the menus and the ribbon ask for it.
    bool ScanCommandEnabled(UINT id)
    {
        HMENU hMenu = ::CreatePopupMenu();
        ::AppendMenuW(hMenu, MF_STRING, id, L"x");
        m_pFrame->SendMessage(WM_INITMENUPOPUP, (WPARAM)hMenu, 0);
        UINT state = ::GetMenuState(hMenu, id, MF_BYCOMMAND);
        ::DestroyMenu(hMenu);
        return (state & MF_GRAYED) == 0;
    }
    // After a failed scan: nothing runs, and everything a scan takes is back.
    void ExpectFrameUsable(UINT command)
    {
        EXPECT_FALSE(m_pFrame->IsScanRunning());
        EXPECT_TRUE(m_pFrame->m_bDriveSelected);
        EXPECT_TRUE(::IsWindowEnabled(m_pTree->m_hWnd));
        EXPECT_TRUE(::IsWindowEnabled(m_pFrame->m_hWnd));
        EXPECT_FALSE(::IsWindowVisible(GetProgressDlgHolder().m_pDlg->m_hWnd));
        EXPECT_TRUE(ScanCommandEnabled(command));
    }
    // A scan from the command that runs to its end without a message.
    void ScanCleanly(UINT command)
    {
        MessageBoxWatcher boxes;
        SelectVolume();
        m_pFrame->SendMessage(WM_COMMAND, command);
        EXPECT_TRUE(m_pFrame->IsScanRunning());
        EXPECT_TRUE(program_driving::PumpUntilScanEnds(*m_pFrame, 120000));
        PumpMessages();
        for (const auto& b : boxes.Boxes()) ADD_FAILURE() << Narrow(b.text);
        EXPECT_EQ(m_pView->GetList().GetItemCount(), 4);
        EXPECT_TRUE(::IsWindowEnabled(m_pTree->m_hWnd));
    }
};

// The catalogue cannot build the drive's index once the rows are in: a table
// holds the index's name. The engine throws out of the scan on the worker.
TEST_F(ScanFailureTest, AScanThatThrowsIsToldOnceAndTheFrameComesBack)
{
    for (UINT command : {ID_QUICK_SCAN, ID_DEEP_SCAN}) {
        SelectVolume();
        GetScanDatabase().ExecDml("DROP INDEX IF EXISTS [IDX_V_PID]; CREATE TABLE [IDX_V_PID] (taken INT)");
        {
            MessageBoxWatcher boxes;
            m_pFrame->SendMessage(WM_COMMAND, command);
            EXPECT_TRUE(m_pFrame->IsScanRunning());
            ASSERT_TRUE(program_driving::PumpUntilScanEnds(*m_pFrame, 120000)) << "the scan's end never came";
            PumpMessages();
            ASSERT_EQ(boxes.Boxes().size(), 1u) << command;
            const std::wstring& text = boxes.Boxes()[0].text;
            EXPECT_EQ(text.rfind(L"扫描驱动器 V:时出错：", 0), 0u) << Narrow(text);
            EXPECT_NE(text.find(L"IDX_V_PID"), std::wstring::npos) << Narrow(text);
            EXPECT_TRUE(EndsWith(text, L"。操作没有完成。")) << Narrow(text);
            EXPECT_EQ(boxes.Boxes()[0].caption, L"Tamsel数据恢复");
        }
        ExpectFrameUsable(command);
        // The worker is gone and holds nothing.
        for (DWORD start = ::GetTickCount(); m_pFrame->m_pScanThread->IsAlive() && ::GetTickCount() - start < 20000;)
            PumpMessages();
        EXPECT_FALSE(m_pFrame->m_pScanThread->IsAlive());
        EXPECT_EQ(CThread::GetClassLockCount(L"CScanThread"), 0);

        GetScanDatabase().ExecDml("DROP TABLE [IDX_V_PID]");
        ScanCleanly(command);
    }
}

// Every start makes the worker's command queue anew; its first block is the
// first allocation of that size on the way.
const size_t kCommandQueueBlock = 512;

TEST_F(ScanFailureTest, MemoryRunningOutWhileTheWorkerStartsIsToldOnceAndTheFrameComesBack)
{
    SelectVolume();
    {
        MessageBoxWatcher boxes;
        {
            allocationcounter::FailingAllocation fail(kCommandQueueBlock, 1);
            m_pFrame->SendMessage(WM_COMMAND, ID_QUICK_SCAN);
            ASSERT_TRUE(allocationcounter::Failed());
        }
        PumpMessages();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, L"开始扫描时出错：内存不足。操作没有完成。");
    }
    ExpectFrameUsable(ID_QUICK_SCAN);
    EXPECT_FALSE(m_pFrame->m_pScanThread->IsAlive());
    EXPECT_EQ(CThread::GetClassLockCount(L"CScanThread"), 0);
    ScanCleanly(ID_QUICK_SCAN);
}

}  // namespace
