#pragma once

#include <atomic>

#include <windows.h>
#include <commctrl.h>

#include "Engine.h"

// The data of one drive-tree item. A volume item owns its copy of the volume's
// record and has no row; a folder item owns a copy of its folder's row and
// points to the record of its volume, which the volume item owns. The
// ownership is stated by the owner, never inferred from a missing row.
struct TreeItemData {
    // A volume item: takes the heap record.
    static TreeItemData* ForVolume(VolumeRecord* pVolume, HTREEITEM hVolumeItem);
    // A folder item: copies the row; the volume stays its volume item's.
    static TreeItemData* ForFolder(const TreeItemData& parent, const FileRow& row);
    ~TreeItemData();
    TreeItemData(const TreeItemData&) = delete;
    TreeItemData& operator=(const TreeItemData&) = delete;

    VolumeRecord* volume;
    FileRow* row;
    bool ownsVolume;
    // The volume's tree item. The record's 32-bit item slot holds it too, but a
    // handle does not fit there in a 64-bit process.
    HTREEITEM volumeItem;

    // Items alive in the process; what a leak or a double free would upset.
    static int LiveCount() { return s_nLive.load(); }

private:
    TreeItemData(VolumeRecord* pVolume, FileRow* pRow, bool bOwnsVolume, HTREEITEM hVolumeItem);
    static std::atomic<int> s_nLive;
};
