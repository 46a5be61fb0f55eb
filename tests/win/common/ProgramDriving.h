// What the tests that drive the started program look up and wait for: the
// drive tree's volume and folder items, the file list's rows by name, and the
// end of a scan started from the frame's commands.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "DriveTreeCtrl.h"
#include "MainFrm.h"
#include "MainListCtrl.h"
#include "TreeItemData.h"

namespace program_driving {

// The volume item of that drive letter, or null.
inline HTREEITEM VolumeItem(CDriveTreeCtrl& tree, char letter)
{
    for (HTREEITEM h = tree.GetChildItem(tree.GetRootItem()); h; h = tree.GetNextSiblingItem(h)) {
        const TreeItemData* pData = tree.GetItemTreeData(h);
        if (pData && pData->volume && pData->volume->driveLetter == letter) return h;
    }
    return nullptr;
}

// The folder item of that name right below hParent, or null.
inline HTREEITEM ChildNamed(CDriveTreeCtrl& tree, HTREEITEM hParent, const std::wstring& name)
{
    for (HTREEITEM h = tree.GetChildItem(hParent); h; h = tree.GetNextSiblingItem(h)) {
        const TreeItemData* pData = tree.GetItemTreeData(h);
        if (pData && pData->row && name == pData->row->fn) return h;
    }
    return nullptr;
}

// The index of the list's row of that name, or -1.
inline int RowNamed(CMainListCtrl& list, const std::wstring& name)
{
    for (int i = 0; i < list.GetItemCount(); ++i)
        if (list.GetRowData(i) && name == list.GetRowData(i)->fn) return i;
    return -1;
}

// Handles this thread's messages until the frame's scan has ended and its end
// message has been handled (true), or the time is up (false). `each` runs after
// every round while the scan still runs.
inline bool PumpUntilScanEnds(CMainFrame& frame, DWORD dwTimeout, const std::function<void()>& each = {})
{
    const DWORD start = ::GetTickCount();
    while (frame.IsScanRunning() && ::GetTickCount() - start < dwTimeout) {
        MSG msg;
        if (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        } else {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
        if (each && frame.IsScanRunning()) each();
    }
    return !frame.IsScanRunning();
}

}  // namespace program_driving
