/*
 * Builds and maintains the drive tree and owns the data behind its items. AddVolumes makes the
 * root and one item per enumerated volume, each holding a heap copy of its VolumeRecord.
 * AddFolderItem adds folder rows one at a time under the selected item, guarded by the flag
 * NoteSelectedHasChildren sets, so that call must come before the rows or the flag from an earlier
 * selection applies. DeleteChildren and OnDestroy free item data, clearing it from each item
 * first. The selection getters all read through the selected item's TreeItemData.
 */
#include "DriveTreeCtrl.h"

#include "AfxResource.h"
#include "Helpers.h"

BEGIN_MESSAGE_MAP(CDriveTreeCtrl, CTreeCtrl)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

// Indexes into the 16x16 image strip; the bitmap must hold at least six images in this order.
const int kImageRoot = 0;
const int kImageVolume = 1;
const int kImageVolumeSelected = 2;
const int kImageFolder = 3;
const int kImageFolderDeleted = 4;
const int kImageFolderHoldingDeleted = 5;
const COLORREF kMaskColour = RGB(255, 0, 255);
// At most one volume per letter A to Z; the record buffers below have this size.
const int kMaxVolumes = 26;

}  // namespace

BOOL CDriveTreeCtrl::Create(CWnd* pParentWnd, UINT nID, UINT nBitmapID, DWORD dwStyle, const RECT& rect)
{
    if (!CTreeCtrl::Create(dwStyle, rect, pParentWnd, nID)) return FALSE;
    // If the images fail to load, Create returns FALSE although the window already exists.
    return LoadImageList(nBitmapID);
}

BOOL CDriveTreeCtrl::LoadImageList(UINT nBitmapID)
{
    HBITMAP hBitmap = (HBITMAP)::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nBitmapID), IMAGE_BITMAP, 0, 0,
                                            LR_CREATEDIBSECTION);
    if (!hBitmap) return FALSE;
    // The old list is dropped only after the bitmap has loaded, so a failed load keeps the current
    // images.
    m_imageList.DeleteImageList();
    // Add cuts the bitmap into 16x16 images and returns -1 on failure.
    BOOL ok = m_imageList.Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1) && m_imageList.Add(hBitmap, kMaskColour) >= 0;
    ::DeleteObject(hBitmap);
    if (!ok) return FALSE;
    SetImageList(m_imageList.m_hImageList, TVSIL_NORMAL);
    return TRUE;
}

// The LPARAM argument is not used; item data is attached later with SetItemData.
HTREEITEM CDriveTreeCtrl::InsertItem(HTREEITEM hParent, LPCWSTR lpszText, LPARAM, int nImage, int nSelectedImage,
                                     BOOL bChildren)
{
    TVINSERTSTRUCTW tvis = {};
    tvis.hParent = hParent;
    tvis.hInsertAfter = TVI_LAST;
    // With bChildren the item shows an expand button before any child exists.
    tvis.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | (bChildren ? TVIF_CHILDREN : 0);
    tvis.item.pszText = const_cast<LPWSTR>(lpszText);
    tvis.item.iImage = nImage;
    // -1 means the same image is used when the item is selected.
    tvis.item.iSelectedImage = nSelectedImage == -1 ? nImage : nSelectedImage;
    tvis.item.cChildren = bChildren ? 1 : 0;
    return CTreeCtrl::InsertItem(&tvis);
}

HTREEITEM CDriveTreeCtrl::InsertRootItem(LPCWSTR lpszText, int nImage, int nSelectedImage)
{
    m_hRoot = InsertItem(TVI_ROOT, lpszText, 0, nImage, nSelectedImage, FALSE);
    if (m_hRoot) SetItemState(m_hRoot, TVIS_BOLD, TVIS_BOLD);
    return m_hRoot;
}

void CDriveTreeCtrl::SetRootText(LPCWSTR lpszText)
{
    if (m_hRoot) SetItemText(m_hRoot, lpszText);
}

HTREEITEM CDriveTreeCtrl::AddVolumes()
{
    InsertRootItem(L"我的电脑", kImageRoot, kImageRoot);
    VolumeRecord records[kMaxVolumes] = {};
    int count = 0;
    // If enumeration fails, the root stays without volumes.
    if (!EnumerateVolumes(records, &count)) return m_hRoot;
    // Clamped, so a reported count larger than the buffer never reads past it.
    if (count > kMaxVolumes) count = kMaxVolumes;
    for (int i = 0; i < count; ++i) {
        // Each volume item owns its own heap copy, since the stack array is gone on return.
        VolumeRecord* pCopy = new VolumeRecord(records[i]);
        HTREEITEM hItem = InsertItem(m_hRoot, FormatVolumeLabel(*pCopy), 0, kImageVolume, kImageVolumeSelected, FALSE);
        if (!hItem) {
            delete pCopy;
            continue;
        }
        // The record keeps its item handle in itemSlot.
        pCopy->itemSlot = (int32_t)(INT_PTR)hItem;
        SetItemData(hItem, (DWORD_PTR)TreeItemData::ForVolume(pCopy, hItem));
    }
    Expand(m_hRoot, TVE_EXPAND);
    return m_hRoot;
}

BOOL CDriveTreeCtrl::RefreshVolume(char chDrive)
{
    VolumeRecord records[kMaxVolumes] = {};
    int count = 0;
    if (!m_hRoot || !EnumerateVolumes(records, &count)) return FALSE;
    if (count > kMaxVolumes) count = kMaxVolumes;
    const VolumeRecord* pNow = nullptr;
    for (int i = 0; i < count && !pNow; ++i)
        if (records[i].driveLetter == chDrive) pNow = &records[i];
    // Fails with no root, a failed enumeration, or no volume on that letter now.
    if (!pNow) return FALSE;
    for (HTREEITEM hItem = GetChildItem(m_hRoot); hItem; hItem = GetNextSiblingItem(hItem)) {
        TreeItemData* pData = GetItemTreeData(hItem);
        if (!pData || !pData->volume || pData->volume->driveLetter != chDrive) continue;
        // In place: the folder items below point at this record.
        const int32_t itemSlot = pData->volume->itemSlot;
        *pData->volume = *pNow;
        // The fresh record carries its own itemSlot, so the saved one is put back after the copy.
        pData->volume->itemSlot = itemSlot;
        SetItemText(hItem, FormatVolumeLabel(*pData->volume));
        // Only the first item with that letter is updated.
        return TRUE;
    }
    return FALSE;
}

CString CDriveTreeCtrl::FolderItemText(LPCWSTR lpszName)
{
    CString text(lpszName);
    // Each bin gets a different count of leading "$", so the three stay distinct; any name that
    // merely contains one of these words is rewritten too, so "OldRecycled" also changes.
    text.Replace(L"RECYCLER", L"$回收站删除的文件");
    text.Replace(L"$RECYCLE.BIN", L"$$回收站删除的文件");
    text.Replace(L"Recycled", L"$$$回收站删除的文件");
    return text;
}

void CDriveTreeCtrl::AddFolderItem(const FileRow& row)
{
    HTREEITEM hSelected = GetSelectedItem();
    // Rows go only under an item that had no children when NoteSelectedHasChildren last ran, so
    // folders already in the tree are not added twice.
    if (!hSelected || m_bSelectedHadChildren) return;
    TreeItemData* pSelected = GetItemTreeData(hSelected);
    // Only items under a volume take folders; the root carries no data.
    if (!pSelected || !pSelected->volume || !pSelected->volumeItem) return;
    TreeItemData* pData = TreeItemData::ForFolder(*pSelected, row);
    // isDeleted 0 is a plain folder, 1 a deleted one, any other value one holding deleted entries.
    int image = row.isDeleted == 0 ? kImageFolder : row.isDeleted == 1 ? kImageFolderDeleted : kImageFolderHoldingDeleted;
    // isDir 2 gives the item an expand button before its children are listed.
    HTREEITEM hItem = InsertItem(hSelected, FolderItemText(row.fn), 0, image, image, row.isDir == 2);
    if (!hItem) {
        // Inserting failed, so the data the item would have owned is freed here.
        delete pData;
        return;
    }
    SetItemData(hItem, (DWORD_PTR)pData);
}

void CDriveTreeCtrl::NoteSelectedHasChildren()
{
    HTREEITEM hSelected = GetSelectedItem();
    m_bSelectedHadChildren = hSelected && GetChildItem(hSelected) ? 1 : 0;
}

TreeItemData* CDriveTreeCtrl::GetSelectedItemData() const
{
    HTREEITEM hSelected = GetSelectedItem();
    return hSelected ? GetItemTreeData(hSelected) : nullptr;
}

VolumeRecord* CDriveTreeCtrl::GetSelectedVolume() const
{
    TreeItemData* pData = GetSelectedItemData();
    return pData ? pData->volume : nullptr;
}

FileRow* CDriveTreeCtrl::GetSelectedRow() const
{
    TreeItemData* pData = GetSelectedItemData();
    return pData ? pData->row : nullptr;
}

HTREEITEM CDriveTreeCtrl::GetSelectedVolumeItem() const
{
    TreeItemData* pData = GetSelectedItemData();
    return pData ? pData->volumeItem : nullptr;
}

void CDriveTreeCtrl::DeleteVolumeChildren()
{
    HTREEITEM hVolume = GetSelectedVolumeItem();
    if (hVolume) DeleteChildren(hVolume);
}

void CDriveTreeCtrl::DeleteChildren(HTREEITEM hItem)
{
    // Each child's data goes before its item, so a selection moving onto a
    // sibling while items go never meets freed data.
    while (HTREEITEM hChild = GetChildItem(hItem)) {
        // Depth first: grandchildren go before their parent's data.
        DeleteChildren(hChild);
        TreeItemData* pData = GetItemTreeData(hChild);
        SetItemData(hChild, 0);
        delete pData;
        DeleteItem(hChild);
    }
}

void CDriveTreeCtrl::ExpandSelected()
{
    HTREEITEM hSelected = GetSelectedItem();
    if (hSelected) Expand(hSelected, TVE_EXPAND);
}

void CDriveTreeCtrl::SelectChildRow(const FileRow* pRow)
{
    HTREEITEM hSelected = GetSelectedItem();
    if (!pRow || !hSelected) return;
    for (HTREEITEM h = GetChildItem(hSelected); h; h = GetNextSiblingItem(h)) {
        TreeItemData* pData = GetItemTreeData(h);
        // Compared by id and record rather than by pointer, so a row object other than the item's
        // own still matches.
        if (pData && pData->row && pData->row->id == pRow->id && pData->row->record == pRow->record) {
            SelectItem(h);
            return;
        }
    }
}

void CDriveTreeCtrl::OnDestroy()
{
    // Volume items keep their place; only their children and data go here, and the control removes
    // the items as it is destroyed.
    if (m_hRoot) {
        for (HTREEITEM hVolume = GetChildItem(m_hRoot); hVolume; hVolume = GetNextSiblingItem(hVolume)) {
            DeleteChildren(hVolume);
            TreeItemData* pData = GetItemTreeData(hVolume);
            SetItemData(hVolume, 0);
            delete pData;
        }
    }
    // Cleared, so later calls see no root.
    m_hRoot = nullptr;
    CTreeCtrl::OnDestroy();
}
