/*
 * Creates and frees drive-tree item data and keeps a process-wide count of live items. The
 * constructor increments the count. The destructor releases the row copy and any owned volume
 * record, then decrements it.
 */
#include "TreeItemData.h"

std::atomic<int> TreeItemData::s_nLive{0};

TreeItemData::TreeItemData(VolumeRecord* pVolume, FileRow* pRow, bool bOwnsVolume, HTREEITEM hVolumeItem)
    : volume(pVolume), row(pRow), ownsVolume(bOwnsVolume), volumeItem(hVolumeItem)
{
    ++s_nLive;
}

TreeItemData* TreeItemData::ForVolume(VolumeRecord* pVolume, HTREEITEM hVolumeItem)
{
    return new TreeItemData(pVolume, nullptr, true, hVolumeItem);
}

TreeItemData* TreeItemData::ForFolder(const TreeItemData& parent, const FileRow& row)
{
    return new TreeItemData(parent.volume, CopyFileRow(&row), false, parent.volumeItem);
}

TreeItemData::~TreeItemData()
{
    if (row) FreeFileRow(row);
    if (ownsVolume) delete volume;
    --s_nLive;
}
