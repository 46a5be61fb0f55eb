#pragma once

#include "CImageList.h"
#include "CTreeCtrl.h"
#include "Engine.h"
#include "TreeItemData.h"

// The drive tree: the root "我的电脑", one item per NTFS or FAT32 volume, and
// under each volume the folders of its scan catalogue as they are listed. Every
// item but the root carries a TreeItemData, freed with its item.
class CDriveTreeCtrl : public CTreeCtrl {
public:
    CDriveTreeCtrl() = default;

    BOOL Create(CWnd* pParentWnd, UINT nID, UINT nBitmapID, DWORD dwStyle, const RECT& rect);
    BOOL LoadImageList(UINT nBitmapID);
    HTREEITEM InsertItem(HTREEITEM hParent, LPCWSTR lpszText, LPARAM lParam, int nImage, int nSelectedImage = -1,
                         BOOL bChildren = FALSE);
    HTREEITEM InsertRootItem(LPCWSTR lpszText, int nImage, int nSelectedImage);
    void SetRootText(LPCWSTR lpszText);
    HTREEITEM GetRootItem() const { return m_hRoot; }

    HTREEITEM AddVolumes();
    // Reads what the letter holds now (the volume enumeration) and brings its
    // volume item up to date: record (kind, label, root, boot sector) and
    // text. A card swapped for one of the other file system, or formatted
    // anew, is then scanned as what it is. Nothing changes when the letter
    // holds no NTFS or FAT32 volume now, or has no item. TRUE when the item
    // was brought up to date.
    BOOL RefreshVolume(char chDrive);
    void AddFolderItem(const FileRow& row);
    void NoteSelectedHasChildren();
    TreeItemData* GetSelectedItemData() const;
    VolumeRecord* GetSelectedVolume() const;
    FileRow* GetSelectedRow() const;
    HTREEITEM GetSelectedVolumeItem() const;
    void DeleteVolumeChildren();
    void DeleteChildren(HTREEITEM hItem);
    void ExpandSelected();
    void SelectChildRow(const FileRow* pRow);

    // A folder name as the tree shows it: the recycle bins' names replaced.
    static CString FolderItemText(LPCWSTR lpszName);
    TreeItemData* GetItemTreeData(HTREEITEM hItem) const { return (TreeItemData*)GetItemData(hItem); }

protected:
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    CImageList m_imageList;
    HTREEITEM m_hRoot = nullptr;
    BYTE m_bSelectedHadChildren = 0;
};
