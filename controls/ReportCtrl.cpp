/*
 * Wraps a report-mode list view so that each row carries a heap record, ReportRowData, in its item
 * data. The record holds the caller's own row value and a text and background colour for each
 * column. Every path that adds or removes rows or columns keeps the records in step: InsertRow
 * attaches one, the delete paths free it and pass the user value to FreeRowUserData, and column
 * changes widen or narrow every record. GetItem and SetItem translate lParam, so callers only see
 * their own value. An in-place edit box, check modes, separator-bounded sorting and custom-draw
 * colours all build on the same records.
 */
#include "ReportCtrl.h"

#include <errno.h>
#include <oleauto.h>
#include <stdarg.h>
#include <stdlib.h>
#include <wchar.h>

#include <algorithm>

namespace {

// Styles every report list has, and the ones it never has.
const DWORD kForcedStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LVS_REPORT;
// The list view must not destroy the image lists it is given: their owners do.
const DWORD kForcedShared = LVS_SHAREIMAGELISTS;
// LVS_TYPEMASK is cleared before LVS_REPORT is added, so any other view type a caller asks for
// turns into report view.
const DWORD kRemovedStyle = LVS_NOSCROLL | LVS_EDITLABELS | LVS_TYPEMASK;
// Full-row select and subitem images are added back by every extended-style setter below.
const DWORD kForcedExStyle = LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES;

// The pieces of lpszText between separators, empty pieces dropped, nothing trimmed.
std::vector<CString> SplitText(LPCWSTR lpszText, wchar_t sep)
{
    std::vector<CString> parts;
    CString cur;
    for (const wchar_t* p = lpszText ? lpszText : L""; ; ++p) {
        // Example: "a,,b," split on ',' gives "a" and "b". A null text gives no pieces.
        if (*p == sep || *p == 0) {
            if (!cur.IsEmpty()) parts.push_back(cur);
            cur = L"";
            if (*p == 0) break;
        } else {
            cur += *p;
        }
    }
    return parts;
}

}  // namespace

// Every column starts with the system window-text and window colours; a negative count gives empty
// vectors.
ReportRowData::ReportRowData(int nColumns, DWORD_PTR dwUserData)
    : dwData(dwUserData),
      textColors((size_t)std::max(nColumns, 0), ::GetSysColor(COLOR_WINDOWTEXT)),
      bkColors((size_t)std::max(nColumns, 0), ::GetSysColor(COLOR_WINDOW))
{
}

void ReportRowData::InsertColumn(int nIndex)
{
    // The index is clamped to 0..size, so an out-of-range insert lands at the front or end instead
    // of failing. Both vectors stay the same length.
    size_t i = (size_t)std::min<int>(std::max(nIndex, 0), (int)textColors.size());
    textColors.insert(textColors.begin() + i, ::GetSysColor(COLOR_WINDOWTEXT));
    bkColors.insert(bkColors.begin() + i, ::GetSysColor(COLOR_WINDOW));
}

void ReportRowData::RemoveColumn(int nIndex)
{
    // Out-of-range indexes leave the record unchanged.
    if (nIndex < 0 || (size_t)nIndex >= textColors.size()) return;
    textColors.erase(textColors.begin() + nIndex);
    bkColors.erase(bkColors.begin() + nIndex);
}

// All six mouse-button messages share one handler, which reads the real message id from the
// current MSG.
BEGIN_MESSAGE_MAP(CReportCtrl, CListCtrl)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_LBUTTONDOWN, OnMouseButton)
    ON_MESSAGE(WM_LBUTTONDBLCLK, OnMouseButton)
    ON_MESSAGE(WM_MBUTTONDOWN, OnMouseButton)
    ON_MESSAGE(WM_MBUTTONDBLCLK, OnMouseButton)
    ON_MESSAGE(WM_RBUTTONDOWN, OnMouseButton)
    ON_MESSAGE(WM_RBUTTONDBLCLK, OnMouseButton)
    ON_MESSAGE(WM_DRAWITEM, OnDrawItemMsg)
    ON_MESSAGE(WM_SETREDRAW, OnSetRedraw)
    ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
    ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, OnColumnClick)
END_MESSAGE_MAP()

CReportCtrl::CReportCtrl() : m_pEdit(new CEdit) {}

LRESULT CReportCtrl::OnSetRedraw(WPARAM wParam, LPARAM)
{
    // The list view keeps this to itself (its window stays visible).
    m_bRedrawHeld = wParam == FALSE;
    return Default();
}

CReportCtrl::~CReportCtrl()
{
    // The separator is allocated with new[] by SetSeparatorText; the edit control was allocated in
    // the constructor and is owned here.
    delete[] m_pszSeparator;
    delete m_pEdit;
}

// Removed bits are cleared before the forced ones are set, so the forced bits always win.
DWORD CReportCtrl::ForceStyle(DWORD dwStyle) { return (dwStyle & ~kRemovedStyle) | kForcedStyle | kForcedShared; }

BOOL CReportCtrl::Create(CWnd* pParentWnd, UINT nID, const RECT* pRect, DWORD dwStyle)
{
    // Without a rectangle the list fills its parent's client area; with neither, it starts
    // empty-sized.
    RECT rect = {};
    if (pRect)
        rect = *pRect;
    else if (pParentWnd)
        pParentWnd->GetClientRect(&rect);
    return CListCtrl::Create(ForceStyle(dwStyle), rect, pParentWnd, nID);
}

BOOL CReportCtrl::PreCreateWindow(CREATESTRUCT& cs)
{
    // The style is forced at each creation path: here for windows this class creates, and in
    // OnCreate for the create struct that the list view itself reads.
    cs.style = ForceStyle(cs.style);
    return CListCtrl::PreCreateWindow(cs);
}

int CReportCtrl::OnCreate(LPCREATESTRUCT lpcs)
{
    lpcs->style = ForceStyle(lpcs->style);
    if (Default() == -1) return -1;
    // Setting the current extended style again adds the forced extended bits now that the list
    // view exists.
    SetExtendedStyle(GetExtendedStyle());
    return 0;
}

void CReportCtrl::PreSubclassWindow()
{
    // A window being created is still unknown to the list view here: only the
    // window style can be changed; the extended list style follows in OnCreate.
    ::SetWindowLongW(m_hWnd, GWL_STYLE, (LONG)ForceStyle(GetStyle()));
    // A list view that already exists has a header. For it, SetExtendedStyle(0) leaves exactly the
    // forced extended bits.
    if (SendMessage(LVM_GETHEADER)) SetExtendedStyle(0);
    CListCtrl::PreSubclassWindow();
}

BOOL CReportCtrl::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    // The caller's masks are rewritten so forced bits can't be removed and removed bits can't be
    // added. Example: ModifyStyle(LVS_REPORT, LVS_EDITLABELS) keeps report view and does not turn
    // on label editing.
    dwRemove = (dwRemove & ~(kForcedStyle | kForcedShared)) | kRemovedStyle;
    dwAdd = (dwAdd & ~kRemovedStyle) | kForcedStyle | kForcedShared;
    return CListCtrl::ModifyStyle(dwRemove, dwAdd, nFlags);
}

BOOL CReportCtrl::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT)
{
    DWORD style = GetExtendedStyle();
    // Forced extended bits are taken out of dwRemove and added back. The result is FALSE when the
    // style would not change.
    DWORD newStyle = (style & ~(dwRemove & ~kForcedExStyle)) | dwAdd | kForcedExStyle;
    if (newStyle == style) return FALSE;
    SetExtendedStyle(newStyle);
    return TRUE;
}

DWORD CReportCtrl::SetExtendedStyle(DWORD dwNewStyle) { return CListCtrl::SetExtendedStyle(dwNewStyle | kForcedExStyle); }

void CReportCtrl::SetGridLines(BOOL bSet)
{
    DWORD style = GetExtendedStyle();
    SetExtendedStyle(bSet ? (style | LVS_EX_GRIDLINES) : (style & ~LVS_EX_GRIDLINES));
}

void CReportCtrl::SetCheckMode(int nMode)
{
    // The mode is stored first so that EnforceSingleCheck below sees it. Any open edit is
    // committed before the check boxes change.
    m_nCheckMode = nMode;
    EndEdit(TRUE);
    DWORD style = GetExtendedStyle();
    if (nMode != RC_CHKBOX_NONE) {
        // Entering single mode keeps only the first checked row and unchecks the rows after it.
        EnforceSingleCheck(-1);
        style |= LVS_EX_CHECKBOXES;
    } else {
        style &= ~LVS_EX_CHECKBOXES;
    }
    SetExtendedStyle(style);
}

BOOL CReportCtrl::HasColumnHeader() const { return (GetStyle() & LVS_NOCOLUMNHEADER) == 0; }

CWnd* CReportCtrl::GetHeaderWnd() const { return CWnd::FromHandle((HWND)SendMessage(LVM_GETHEADER)); }

BOOL CReportCtrl::IsSortable() const
{
    if (!HasColumnHeader()) return FALSE;
    HWND hHeader = (HWND)SendMessage(LVM_GETHEADER);
    // Sortable is read from the header's button style; SortByColumn refuses to sort without it.
    return hHeader && (::GetWindowLongW(hHeader, GWL_STYLE) & HDS_BUTTONS) != 0;
}

BOOL CReportCtrl::SetSortable(BOOL bSet)
{
    if (!HasColumnHeader()) return FALSE;
    HWND hHeader = (HWND)SendMessage(LVM_GETHEADER);
    if (!hHeader) return FALSE;
    LONG style = ::GetWindowLongW(hHeader, GWL_STYLE);
    ::SetWindowLongW(hHeader, GWL_STYLE, bSet ? (style | HDS_BUTTONS) : (style & ~HDS_BUTTONS));
    // Turning sorting off forgets the sort column, so the next click sorts ascending.
    if (!bSet) ResetSortState();
    ::RedrawWindow(hHeader, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    return TRUE;
}

void CReportCtrl::FitToParent()
{
    if (!m_hWnd) return;
    CWnd* pParent = GetParent();
    if (!pParent) return;
    RECT rect;
    pParent->GetClientRect(&rect);
    MoveWindow(&rect, TRUE);
}

// ---- Columns ----

int CReportCtrl::GetColumnCount() const
{
    HWND hHeader = (HWND)SendMessage(LVM_GETHEADER);
    // Without a header window the count is 0, which makes every column loop in this class do
    // nothing.
    return hHeader ? (int)::SendMessageW(hHeader, HDM_GETITEMCOUNT, 0, 0) : 0;
}

BOOL CReportCtrl::SetColumns(LPCWSTR lpszSpec)
{
    // Rows are deleted before columns, so their records are freed whole rather than narrowed
    // column by column.
    DeleteRows(RC_ITEM_ALL);
    DeleteAllColumns();
    EndEdit(TRUE);
    BOOL bAdded = FALSE;
    // The spec is a ';'-separated list of "heading,width,align" entries. Example:
    // "Name,150;Size,80,2" gives a left-aligned column 150 wide and a right-aligned one 80 wide.
    for (const CString& part : SplitText(lpszSpec, L';')) {
        std::vector<CString> tokens = SplitText(part, L',');
        if (tokens.empty()) continue;
        // Width defaults to 100; a width that isn't a number reads as 0. For alignment, 1 means
        // centre, 2 means right, and anything else means left.
        int nWidth = tokens.size() > 1 ? (int)wcstol(tokens[1], nullptr, 10) : 100;
        int nAlign = tokens.size() > 2 ? (int)wcstol(tokens[2], nullptr, 10) : 0;
        int nFormat = nAlign == 1 ? LVCFMT_CENTER : (nAlign == 2 ? LVCFMT_RIGHT : LVCFMT_LEFT);
        // Each column is appended at the current end; the result is TRUE if at least one column
        // went in.
        if (InsertColumn(GetColumnCount(), tokens[0], nFormat, nWidth, -1) >= 0) bAdded = TRUE;
    }
    return bAdded;
}

int CReportCtrl::InsertColumn(int nCol, const LVCOLUMNW* pColumn)
{
    EndEdit(TRUE);
    int nIndex = CListCtrl::InsertColumn(nCol, pColumn);
    // The list view may put the column at another index than nCol, so the records widen at the
    // index it actually used.
    if (nIndex >= 0) UpdateRowDataColumns(nIndex, TRUE);
    return nIndex;
}

int CReportCtrl::InsertColumn(int nCol, LPCWSTR lpszHeading, int nFormat, int nWidth, int nSubItem)
{
    // Through this class's own insert, so that an edit ends and the rows' cells follow.
    const LVCOLUMNW column = MakeColumn(lpszHeading, nFormat, nWidth, nSubItem);
    return InsertColumn(nCol, &column);
}

BOOL CReportCtrl::DeleteColumn(int nCol)
{
    EndEdit(TRUE);
    BOOL ok = CListCtrl::DeleteColumn(nCol);
    // Records narrow only when the list view really removed the column.
    if (ok) UpdateRowDataColumns(nCol, FALSE);
    return ok;
}

BOOL CReportCtrl::DeleteAllColumns()
{
    // Deletes from the front until none are left. A failed delete stops the loop instead of
    // spinning, and the result is TRUE either way.
    while (GetColumnCount() > 0)
        if (!DeleteColumn(0)) break;
    return TRUE;
}

void CReportCtrl::UpdateRowDataColumns(int nCol, BOOL bInserted)
{
    for (int i = 0, n = GetItemCount(); i < n; ++i) {
        ReportRowData* pData = GetRowRecord(i);
        if (!pData) continue;
        if (bInserted)
            pData->InsertColumn(nCol);
        else
            pData->RemoveColumn(nCol);
    }
}

CString CReportCtrl::GetColumnHeading(int nCol) const
{
    HWND hHeader = (HWND)SendMessage(LVM_GETHEADER);
    if (!HasColumnHeader() || !hHeader) return CString();
    wchar_t text[256] = {};
    HDITEMW item = {};
    item.mask = HDI_TEXT;
    item.pszText = text;
    // At most 255 characters plus the terminator fit in the buffer; a longer heading comes back
    // cut.
    item.cchTextMax = 255;
    if (!::SendMessageW(hHeader, HDM_GETITEMW, nCol, (LPARAM)&item)) return CString();
    return CString(text);
}

BOOL CReportCtrl::SetColumnHeading(int nCol, LPCWSTR lpszHeading)
{
    HWND hHeader = (HWND)SendMessage(LVM_GETHEADER);
    if (!HasColumnHeader() || !hHeader) return FALSE;
    HDITEMW item = {};
    item.mask = HDI_TEXT;
    // A null heading sets an empty one.
    item.pszText = const_cast<LPWSTR>(lpszHeading ? lpszHeading : L"");
    return (BOOL)::SendMessageW(hHeader, HDM_SETITEMW, nCol, (LPARAM)&item);
}

int CReportCtrl::GetColumnEditStyle(int nCol) const
{
    HWND hHeader = (HWND)SendMessage(LVM_GETHEADER);
    if (!HasColumnHeader() || !hHeader) return ES_LEFT;
    HDITEMW item = {};
    item.mask = HDI_FORMAT;
    if (!::SendMessageW(hHeader, HDM_GETITEMW, nCol, (LPARAM)&item)) return ES_LEFT;
    // Header alignment is mapped to an edit style, so the in-place edit lines up with the column's
    // text.
    if (item.fmt & HDF_CENTER) return ES_CENTER;
    if (item.fmt & HDF_RIGHT) return ES_RIGHT;
    return ES_LEFT;
}

// ---- Rows ----

ReportRowData* CReportCtrl::GetRowRecord(int nRow) const
{
    if (!IsValidRow(nRow)) return nullptr;
    // The item data is read as this class's record; InsertRow attaches one to every row it adds.
    return reinterpret_cast<ReportRowData*>(CListCtrl::GetItemData(nRow));
}

void CReportCtrl::AttachRowRecord(int nRow, DWORD_PTR dwUserData)
{
    ReportRowData* pData = new ReportRowData(GetColumnCount(), dwUserData);
    // If the row won't take the pointer, the record is freed at once so that it is not lost.
    if (!CListCtrl::SetItemData(nRow, (DWORD_PTR)pData)) delete pData;
}

int CReportCtrl::InsertRow(const LVITEMW* pItem)
{
    if (!pItem) return -1;
    EndEdit(TRUE);
    // A new row breaks the current order, so the next column click sorts ascending again.
    ResetSortState();
    int nIndex = CListCtrl::InsertItem(pItem);
    // The caller's lParam is kept inside the record, and the list's own lParam then holds the
    // record pointer.
    if (nIndex >= 0) AttachRowRecord(nIndex, (pItem->mask & LVIF_PARAM) ? (DWORD_PTR)pItem->lParam : 0);
    return nIndex;
}

int CReportCtrl::InsertRow(UINT nMask, int nIndex, LPCWSTR lpszText, UINT nState, UINT nStateMask, int nImage,
                           LPARAM lParam)
{
    LVITEMW item = {};
    item.mask = nMask;
    item.iItem = nIndex;
    item.pszText = const_cast<LPWSTR>(lpszText ? lpszText : L"");
    item.state = nState;
    item.stateMask = nStateMask;
    item.iImage = nImage;
    item.lParam = lParam;
    return InsertRow(&item);
}

int CReportCtrl::InsertRow(int nIndex, LPCWSTR lpszText) { return InsertRow(LVIF_TEXT, nIndex, lpszText, 0, 0, 0, 0); }

int CReportCtrl::InsertRow(int nIndex, LPCWSTR lpszText, int nImage)
{
    return InsertRow(LVIF_TEXT | LVIF_IMAGE, nIndex, lpszText, 0, 0, nImage, 0);
}

int CReportCtrl::InsertRowTextList(int nIndex, LPCWSTR lpszText, va_list args)
{
    int nRow = InsertRow(nIndex, lpszText);
    if (nRow < 0) return nRow;
    // Extra texts fill columns 1 onward until a null pointer or the last column. The argument list
    // must end with a null unless it supplies a text for every column.
    for (int nCol = 1, n = GetColumnCount(); nCol < n; ++nCol) {
        LPCWSTR lpsz = va_arg(args, LPCWSTR);
        if (!lpsz) break;
        CListCtrl::SetItemText(nRow, nCol, lpsz);
    }
    return nRow;
}

int CReportCtrl::InsertRowTexts(int nIndex, LPCWSTR lpszText, ...)
{
    va_list args;
    va_start(args, lpszText);
    const int nRow = InsertRowTextList(nIndex, lpszText, args);
    va_end(args);
    return nRow;
}

int CReportCtrl::AppendRowTexts(LPCWSTR lpszText, ...)
{
    va_list args;
    va_start(args, lpszText);
    // An index beyond the end makes the list view append the row.
    const int nRow = InsertRowTextList(0x7FFFFFFF, lpszText, args);
    va_end(args);
    return nRow;
}

BOOL CReportCtrl::DeleteRow(int nRow, BOOL bSelectNextItem)
{
    // Deleting the row being edited discards the edit; an edit on any other row is committed.
    EndEdit(nRow != m_nEditRow);
    // The next row is selected before the delete, while its index still refers to the right row.
    if (bSelectNextItem) SetRowState(nRow + 1, RC_ITEM_SELECTED);
    ReportRowData* pData = GetRowRecord(nRow);
    if (pData) {
        // The item data is cleared before the record is deleted, so no freed pointer stays in the
        // row. The user value is handed to FreeRowUserData last.
        CListCtrl::SetItemData(nRow, 0);
        DWORD_PTR dwData = pData->dwData;
        delete pData;
        FreeRowUserData(dwData);
    }
    return CListCtrl::DeleteItem(nRow);
}

void CReportCtrl::FreeRowRecords()
{
    for (int i = 0, n = GetItemCount(); i < n; ++i) {
        ReportRowData* pData = GetRowRecord(i);
        if (!pData) continue;
        CListCtrl::SetItemData(i, 0);
        DWORD_PTR dwData = pData->dwData;
        delete pData;
        FreeRowUserData(dwData);
    }
}

int CReportCtrl::DeleteRows(DWORD dwStates)
{
    // An open edit is discarded, not committed, because its row may be about to go.
    EndEdit(FALSE);
    // RC_ITEM_ALL overrides any other bits: every record is freed and then the list is cleared in
    // one call.
    if (dwStates & RC_ITEM_ALL) {
        int nCount = GetItemCount();
        FreeRowRecords();
        CListCtrl::DeleteAllItems();
        return nCount;
    }
    int nDeleted = 0;
    SetRedraw(FALSE);
    // The index only advances when nothing was removed, because a delete shifts the next row into
    // position i.
    for (int i = 0; i < GetItemCount();) {
        if (RowMatchesState(i, dwStates) && DeleteRow(i, FALSE))
            ++nDeleted;
        else
            ++i;
    }
    SetRedraw(TRUE);
    return nDeleted;
}

int CReportCtrl::MoveRow(int nRow, int nNewIndex)
{
    if (!IsValidRow(nRow)) return -1;
    EndEdit(TRUE);
    // The target is clamped into the list; a move onto the row itself returns at once.
    int nTarget = std::max(0, std::min(nNewIndex, GetItemCount() - 1));
    if (nTarget == nRow) return nRow;
    ResetSortState();
    DWORD dwState = GetRowState(nRow);
    // The record pointer travels with the row, so its colours and user value move with it.
    DWORD_PTR pData = CListCtrl::GetItemData(nRow);
    const int nCols = GetColumnCount();
    std::vector<int> images((size_t)nCols);
    std::vector<CString> texts((size_t)nCols);
    for (int c = 0; c < nCols; ++c) {
        images[(size_t)c] = GetCellImage(nRow, c);
        texts[(size_t)c] = CListCtrl::GetItemText(nRow, c);
    }
    // The base DeleteItem is called directly, so the record is not freed as it would be by
    // DeleteRow.
    CListCtrl::DeleteItem(nRow);
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    item.iItem = nTarget;
    item.pszText = const_cast<LPWSTR>(L"");
    int nIndex = CListCtrl::InsertItem(&item);
    if (nIndex < 0) return -1;
    for (int c = 0; c < nCols; ++c) {
        CListCtrl::SetItemText(nIndex, c, texts[(size_t)c]);
        SetCellImage(nIndex, c, images[(size_t)c]);
    }
    // State is set last, because SetRowState can uncheck the rows below this one in single-check
    // mode.
    CListCtrl::SetItemData(nIndex, pData);
    SetRowState(nIndex, dwState);
    return nIndex;
}

BOOL CReportCtrl::SwapRows(int nRow1, int nRow2)
{
    EndEdit(TRUE);
    // Validity is checked after EndEdit, so an open edit is committed even when the swap is
    // refused.
    if (!IsValidRow(nRow1) || !IsValidRow(nRow2)) return FALSE;
    if (nRow1 == nRow2) return TRUE;
    ResetSortState();
    DWORD dwState1 = GetRowState(nRow1), dwState2 = GetRowState(nRow2);
    for (int c = 0, n = GetColumnCount(); c < n; ++c) {
        CString t1 = CListCtrl::GetItemText(nRow1, c), t2 = CListCtrl::GetItemText(nRow2, c);
        int i1 = GetCellImage(nRow1, c), i2 = GetCellImage(nRow2, c);
        CListCtrl::SetItemText(nRow1, c, t2);
        CListCtrl::SetItemText(nRow2, c, t1);
        SetCellImage(nRow1, c, i2);
        SetCellImage(nRow2, c, i1);
    }
    // Records are swapped as pointers, which carries each row's colours and user value with it.
    DWORD_PTR p1 = CListCtrl::GetItemData(nRow1), p2 = CListCtrl::GetItemData(nRow2);
    CListCtrl::SetItemData(nRow1, p2);
    CListCtrl::SetItemData(nRow2, p1);
    SetRowState(nRow1, dwState2);
    SetRowState(nRow2, dwState1);
    return TRUE;
}

// ---- Cells ----

BOOL CReportCtrl::SetCellText(int nRow, int nCol, LPCWSTR lpszText)
{
    // Any direct text change clears the sort state, since the column may no longer be in order.
    EndEdit(TRUE);
    ResetSortState();
    return CListCtrl::SetItemText(nRow, nCol, lpszText ? lpszText : L"");
}

BOOL CReportCtrl::SetCellText(int nRow, int nCol, wchar_t ch)
{
    wchar_t text[2] = {ch, 0};
    return SetCellText(nRow, nCol, (LPCWSTR)text);
}

BOOL CReportCtrl::SetCellText(int nRow, int nCol, int nValue)
{
    CString s;
    s.Format(L"%d", nValue);
    return SetCellText(nRow, nCol, (LPCWSTR)s);
}

BOOL CReportCtrl::SetCellText(int nRow, int nCol, long nValue) { return SetCellText(nRow, nCol, (int)nValue); }

BOOL CReportCtrl::SetCellText(int nRow, int nCol, unsigned int nValue)
{
    CString s;
    s.Format(L"%u", nValue);
    return SetCellText(nRow, nCol, (LPCWSTR)s);
}

BOOL CReportCtrl::SetCellText(int nRow, int nCol, unsigned long nValue)
{
    return SetCellText(nRow, nCol, (unsigned int)nValue);
}

BOOL CReportCtrl::SetCellText(int nRow, int nCol, double dValue, int nPrecision)
{
    CString s;
    // A negative precision trims trailing zeros and then a trailing point: 2.500000 gives "2.5"
    // and 3.000000 gives "3".
    if (nPrecision < 0) {
        s.Format(L"%f", dValue);
        s.TrimRight(L"0");
        s.TrimRight(L".");
    } else {
        CString format;
        // Builds a format such as "%.2f" for precision 2, so 3.14159 becomes "3.14".
        format.Format(L"%%.%df", nPrecision);
        s.Format(format, dValue);
    }
    return SetCellText(nRow, nCol, (LPCWSTR)s);
}

BOOL CReportCtrl::SetCellText(int nRow, int nCol, const COleDateTime& date, DWORD dwFlags)
{
    CString s;
    // A date that is not valid produces empty cell text.
    if (date.GetStatus() == COleDateTime::valid) s = date.Format(dwFlags, LOCALE_USER_DEFAULT);
    return SetCellText(nRow, nCol, (LPCWSTR)s);
}

BOOL CReportCtrl::SetCellImage(int nRow, int nCol, int nImage)
{
    LVITEMW item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = nRow;
    item.iSubItem = nCol;
    item.iImage = nImage;
    return CListCtrl::SetItem(&item);
}

int CReportCtrl::GetCellImage(int nRow, int nCol) const
{
    LVITEMW item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = nRow;
    item.iSubItem = nCol;
    // -1 when the cell can't be read.
    return CListCtrl::GetItem(&item) ? item.iImage : -1;
}

// A row or column outside the list means every row or every column. Example: nRow -1 with nCol 2
// colours column 2 of every row. Columns a record doesn't have are skipped.
static void SetCellColors(CReportCtrl* pList, int nRow, int nCol, COLORREF color, bool bText,
                          ReportRowData* (*get)(const CReportCtrl*, int))
{
    const int nRows = pList->GetItemCount(), nCols = pList->GetColumnCount();
    const bool rowIn = nRow >= 0 && nRow < nRows, colIn = nCol >= 0 && nCol < nCols;
    for (int r = rowIn ? nRow : 0; r < (rowIn ? nRow + 1 : nRows); ++r) {
        ReportRowData* pData = get(pList, r);
        if (!pData) continue;
        std::vector<COLORREF>& colors = bText ? pData->textColors : pData->bkColors;
        for (int c = colIn ? nCol : 0; c < (colIn ? nCol + 1 : nCols); ++c)
            if ((size_t)c < colors.size()) colors[(size_t)c] = color;
    }
}

void CReportCtrl::SetCellTextColor(int nRow, int nCol, COLORREF color, BOOL bRedraw)
{
    // -1 resets the cells to the system window-text colour.
    if (color == (COLORREF)-1) color = ::GetSysColor(COLOR_WINDOWTEXT);
    SetCellColors(this, nRow, nCol, color, true,
                  [](const CReportCtrl* p, int r) { return p->GetRowRecord(r); });
    // Colours live only in the records, so the cells change on screen only after a repaint runs
    // custom draw.
    if (bRedraw) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
}

void CReportCtrl::SetCellBkColor(int nRow, int nCol, COLORREF color, BOOL bRedraw)
{
    if (color == (COLORREF)-1) color = ::GetSysColor(COLOR_WINDOW);
    SetCellColors(this, nRow, nCol, color, false,
                  [](const CReportCtrl* p, int r) { return p->GetRowRecord(r); });
    if (bRedraw) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
}

COLORREF CReportCtrl::QueryCellTextColor(int nRow, int nCol) const
{
    ReportRowData* pData = GetRowRecord(nRow);
    // -1 when the row has no record or the column lies outside it.
    if (!pData || nCol < 0 || (size_t)nCol >= pData->textColors.size()) return (COLORREF)-1;
    return pData->textColors[(size_t)nCol];
}

COLORREF CReportCtrl::QueryCellBkColor(int nRow, int nCol) const
{
    ReportRowData* pData = GetRowRecord(nRow);
    if (!pData || nCol < 0 || (size_t)nCol >= pData->bkColors.size()) return (COLORREF)-1;
    return pData->bkColors[(size_t)nCol];
}

BOOL CReportCtrl::SetRowData(int nRow, DWORD_PTR dwData)
{
    ReportRowData* pData = GetRowRecord(nRow);
    if (!pData) return FALSE;
    pData->dwData = dwData;
    // The record pointer is written back as the item data; the user value itself lives only in the
    // record.
    return CListCtrl::SetItemData(nRow, (DWORD_PTR)pData);
}

DWORD_PTR CReportCtrl::GetRowData(int nRow) const
{
    ReportRowData* pData = GetRowRecord(nRow);
    return pData ? pData->dwData : 0;
}

BOOL CReportCtrl::GetItem(LVITEMW* pItem) const
{
    if (!pItem) return FALSE;
    BOOL ok = CListCtrl::GetItem(pItem);
    // lParam is turned from the record pointer back into the caller's own value.
    if (ok && (pItem->mask & LVIF_PARAM) && pItem->lParam)
        pItem->lParam = (LPARAM)reinterpret_cast<ReportRowData*>(pItem->lParam)->dwData;
    return ok;
}

BOOL CReportCtrl::SetItem(const LVITEMW* pItem)
{
    if (!pItem) return FALSE;
    LVITEMW item = *pItem;
    // With LVIF_PARAM, the caller's value goes into the record and the record stays as the item's
    // lParam. For a row without a record, lParam is passed through unchanged.
    if (item.mask & LVIF_PARAM) {
        ReportRowData* pData = GetRowRecord(item.iItem);
        if (pData) {
            pData->dwData = (DWORD_PTR)item.lParam;
            item.lParam = (LPARAM)pData;
        }
    }
    return CListCtrl::SetItem(&item);
}

BOOL CReportCtrl::SetItem(int nRow, int nSubItem, UINT nMask, LPCWSTR lpszText, int nImage, UINT nState,
                          UINT nStateMask, LPARAM lParam)
{
    LVITEMW item = {};
    item.mask = nMask;
    item.iItem = nRow;
    item.iSubItem = nSubItem;
    item.pszText = const_cast<LPWSTR>(lpszText);
    item.iImage = nImage;
    item.state = nState;
    item.stateMask = nStateMask;
    item.lParam = lParam;
    return SetItem(&item);
}

// ---- States ----

DWORD CReportCtrl::GetRowState(int nRow) const
{
    // The state-image index sits in bits 12 and up. Index 2 or more counts as checked; 0 and 1
    // count as unchecked.
    UINT state = GetItemState(nRow, LVIS_SELECTED | LVIS_FOCUSED | LVIS_STATEIMAGEMASK);
    // Each aspect sets exactly one bit of its pair, so every row has three bits and a query can
    // ask for either side.
    DWORD result = (state & LVIS_SELECTED) ? RC_ITEM_SELECTED : RC_ITEM_UNSELECTED;
    result |= (((state & LVIS_STATEIMAGEMASK) >> 12) > 1) ? RC_ITEM_CHECKED : RC_ITEM_UNCHECKED;
    result |= (state & LVIS_FOCUSED) ? RC_ITEM_FOCUSED : RC_ITEM_UNFOCUSED;
    return result;
}

BOOL CReportCtrl::RowMatchesState(int nRow, DWORD dwStates) const
{
    // Zero matches no row, RC_ITEM_ALL matches every valid row, and otherwise all requested bits
    // must be present. Example: SELECTED|CHECKED matches only rows that are both.
    if (!IsValidRow(nRow) || dwStates == 0) return FALSE;
    if (dwStates & RC_ITEM_ALL) return TRUE;
    return (GetRowState(nRow) & dwStates) == dwStates;
}

int CReportCtrl::CountRows(DWORD dwStates) const
{
    if (dwStates & RC_ITEM_ALL) return GetItemCount();
    int nCount = 0;
    for (int i = 0, n = GetItemCount(); i < n; ++i)
        if (RowMatchesState(i, dwStates)) ++nCount;
    return nCount;
}

int CReportCtrl::FindNextRow(DWORD dwStates, int nAfter) const
{
    // A start below -1 is treated as -1, so the search begins at row 0.
    for (int i = std::max(nAfter, -1) + 1, n = GetItemCount(); i < n; ++i)
        if (RowMatchesState(i, dwStates)) return i;
    return -1;
}

int CReportCtrl::FindPrevRow(DWORD dwStates, int nBefore) const
{
    // A start outside the list (above it, or negative) searches from the last row.
    const int nCount = GetItemCount();
    if (nBefore < 0 || nBefore > nCount) nBefore = nCount;
    for (int i = nBefore - 1; i >= 0; --i)
        if (RowMatchesState(i, dwStates)) return i;
    return -1;
}

BOOL CReportCtrl::ApplyRowState(int nRow, DWORD dwChange)
{
    if (dwChange == 0 || !IsValidRow(nRow)) return FALSE;
    BOOL ok = TRUE;
    // Each requested change is applied in this order, and ok stays TRUE only if every one of them
    // succeeded.
    if (dwChange & RC_ITEM_SELECTED) ok &= SetItemState(nRow, LVIS_SELECTED, LVIS_SELECTED);
    if (dwChange & RC_ITEM_UNSELECTED) ok &= SetItemState(nRow, 0, LVIS_SELECTED);
    if (dwChange & RC_ITEM_CHECKED) ok &= CListCtrl::SetCheck(nRow, TRUE);
    if (dwChange & RC_ITEM_UNCHECKED) ok &= CListCtrl::SetCheck(nRow, FALSE);
    if (dwChange & RC_ITEM_FOCUSED) ok &= SetItemState(nRow, LVIS_FOCUSED, LVIS_FOCUSED);
    if (dwChange & RC_ITEM_UNFOCUSED) ok &= SetItemState(nRow, 0, LVIS_FOCUSED);
    return ok ? TRUE : FALSE;
}

BOOL CReportCtrl::SetRowState(int nRow, DWORD dwChange)
{
    BOOL ok = ApplyRowState(nRow, dwChange);
    // In single-check mode, checking a row unchecks every row below it.
    if (dwChange & RC_ITEM_CHECKED) EnforceSingleCheck(nRow);
    return ok;
}

int CReportCtrl::SetRowsState(DWORD dwStates, DWORD dwChange)
{
    if (dwStates == 0 || dwChange == 0) return 0;
    int nCount = 0;
    for (int i = 0, n = GetItemCount(); i < n; ++i) {
        if (!RowMatchesState(i, dwStates)) continue;
        SetRowState(i, dwChange);
        ++nCount;
    }
    // After bulk checking, single mode keeps only the first checked row.
    if (dwChange & RC_ITEM_CHECKED) EnforceSingleCheck(-1);
    return nCount;
}

void CReportCtrl::InvertRows(int nType)
{
    for (int i = 0, n = GetItemCount(); i < n; ++i) {
        DWORD state = GetRowState(i);
        // nType 0 inverts the selection and 1 inverts the checks; other values change nothing.
        if (nType == 0)
            SetRowState(i, (state & RC_ITEM_SELECTED) ? RC_ITEM_UNSELECTED : RC_ITEM_SELECTED);
        else if (nType == 1)
            SetRowState(i, (state & RC_ITEM_CHECKED) ? RC_ITEM_UNCHECKED : RC_ITEM_CHECKED);
    }
}

BOOL CReportCtrl::SetCheck(int nRow, BOOL bCheck)
{
    BOOL ok = CListCtrl::SetCheck(nRow, bCheck);
    if (ok && bCheck) EnforceSingleCheck(nRow);
    return ok;
}

void CReportCtrl::EnforceSingleCheck(int nRow)
{
    // Acts only in single-check mode. Rows after nRow are unchecked and rows above it are
    // untouched, so -1 keeps the first checked row.
    if (m_nCheckMode != RC_CHKBOX_SINGLE) return;
    if (nRow < 0) {
        nRow = FindNextRow(RC_ITEM_CHECKED, -1);
        if (nRow < 0) return;
    }
    for (int i = nRow + 1, n = GetItemCount(); i < n; ++i)
        if (CListCtrl::GetCheck(i)) CListCtrl::SetCheck(i, FALSE);
}

// ---- Images ----

HIMAGELIST CReportCtrl::SetSmallImageList(CImageList* pImageList)
{
    return SetImageList(pImageList ? pImageList->m_hImageList : nullptr, LVSIL_SMALL);
}

HIMAGELIST CReportCtrl::GetSmallImageList() const { return GetImageList(LVSIL_SMALL); }

HIMAGELIST CReportCtrl::LoadSmallImages(UINT nBitmapID, COLORREF crMask)
{
    // If the view still shows the list this object owns, that list is detached and not returned,
    // since it is about to be destroyed. Any other list is returned to the caller.
    HIMAGELIST hPrevious = GetImageList(LVSIL_SMALL);
    // Take the old list out of the view before it is destroyed.
    if (hPrevious == m_imgSmall.m_hImageList) {
        SetImageList(nullptr, LVSIL_SMALL);
        hPrevious = nullptr;
    }
    m_imgSmall.DeleteImageList();
    if (m_imgSmall.Load(nBitmapID, 16, crMask)) {
        ImageList_SetImageCount(m_imgSmall.m_hImageList, ImageList_GetImageCount(m_imgSmall.m_hImageList));
        SetImageList(m_imgSmall.m_hImageList, LVSIL_SMALL);
    }
    return hPrevious;
}

HIMAGELIST CReportCtrl::SetHeaderImageList(CImageList* pImageList)
{
    HWND hHeader = (HWND)SendMessage(LVM_GETHEADER);
    if (!hHeader) return nullptr;
    return (HIMAGELIST)::SendMessageW(hHeader, HDM_SETIMAGELIST, 0,
                                      (LPARAM)(pImageList ? pImageList->m_hImageList : nullptr));
}

HIMAGELIST CReportCtrl::LoadHeaderImages(UINT nBitmapID, COLORREF crMask)
{
    HWND hHeader = (HWND)SendMessage(LVM_GETHEADER);
    HIMAGELIST hPrevious = hHeader ? (HIMAGELIST)::SendMessageW(hHeader, HDM_GETIMAGELIST, 0, 0) : nullptr;
    // A second load replaces the first list instead of leaking it.
    if (hPrevious && hPrevious == m_imgHeader.m_hImageList) {
        ::SendMessageW(hHeader, HDM_SETIMAGELIST, 0, 0);
        // The owned list is not returned because it is destroyed next.
        hPrevious = nullptr;
    }
    m_imgHeader.DeleteImageList();
    if (m_imgHeader.Load(nBitmapID, 16, crMask) && hHeader)
        ::SendMessageW(hHeader, HDM_SETIMAGELIST, 0, (LPARAM)m_imgHeader.m_hImageList);
    return hPrevious;
}

BOOL CReportCtrl::SetHeaderImage(int nCol, int nImage, BOOL bOnLeft)
{
    HWND hHeader = (HWND)SendMessage(LVM_GETHEADER);
    if (!hHeader) return FALSE;
    // A header without an image list borrows the list view's small image list.
    if (!::SendMessageW(hHeader, HDM_GETIMAGELIST, 0, 0))
        ::SendMessageW(hHeader, HDM_SETIMAGELIST, 0, (LPARAM)GetImageList(LVSIL_SMALL));
    HDITEMW item = {};
    item.mask = HDI_FORMAT;
    // The current format is read first, so only the image bits are added to it.
    if (!::SendMessageW(hHeader, HDM_GETITEMW, nCol, (LPARAM)&item)) return FALSE;
    item.mask |= HDI_IMAGE;
    item.fmt |= HDF_IMAGE;
    // With bOnLeft FALSE the image is drawn after the text.
    if (!bOnLeft) item.fmt |= HDF_BITMAP_ON_RIGHT;
    item.iImage = nImage;
    return (BOOL)::SendMessageW(hHeader, HDM_SETITEMW, nCol, (LPARAM)&item);
}

int CReportCtrl::GetHeaderImage(int nCol) const
{
    HWND hHeader = (HWND)SendMessage(LVM_GETHEADER);
    if (!hHeader) return -1;
    HDITEMW item = {};
    item.mask = HDI_IMAGE;
    if (!::SendMessageW(hHeader, HDM_GETITEMW, nCol, (LPARAM)&item)) return -1;
    return item.iImage;
}

void CReportCtrl::DetachImageLists()
{
    // Every list is detached from the windows, so that OnDestroy can then destroy this object's
    // lists.
    SetImageList(nullptr, LVSIL_SMALL);
    SetImageList(nullptr, LVSIL_NORMAL);
    HWND hHeader = (HWND)SendMessage(LVM_GETHEADER);
    if (hHeader) ::SendMessageW(hHeader, HDM_SETIMAGELIST, 0, 0);
}

// ---- Editing ----

void CReportCtrl::SetEditable(BOOL bSet)
{
    if (!bSet) EndEdit(TRUE);
    m_bEditable = bSet;
}

BOOL CReportCtrl::IsEditing() const
{
    // Editing needs the editable flag and a cell inside the list; row or column -1, the idle
    // value, means no edit is open.
    return m_bEditable && IsValidRow(m_nEditRow) && m_nEditCol >= 0 && m_nEditCol < GetColumnCount();
}

BOOL CReportCtrl::StartEdit(int nRow, int nCol)
{
    if (!m_bEditable || !IsValidRow(nRow) || nCol < 0 || nCol >= GetColumnCount()) return FALSE;
    // A click on the cell already being edited keeps the current edit.
    if (nRow == m_nEditRow && nCol == m_nEditCol && IsEditing()) return TRUE;
    EndEdit(TRUE);
    m_nEditRow = nRow;
    m_nEditCol = nCol;
    // The edited row becomes the only selected row, and it also gets the focus.
    SetRowsState(RC_ITEM_SELECTED, RC_ITEM_UNSELECTED);
    SetRowState(nRow, RC_ITEM_SELECTED | RC_ITEM_FOCUSED);
    int nAlign = GetColumnEditStyle(nCol);
    // The edit box's alignment is fixed when it is created, so a column with a different alignment
    // gets a new edit window.
    if (nAlign != m_nEditAlign) {
        m_nEditAlign = nAlign;
        if (m_pEdit->m_hWnd) m_pEdit->DestroyWindow();
    }
    if (!m_pEdit->m_hWnd) {
        RECT r = {0, 0, 1, 1};
        if (!m_pEdit->Create(WS_CHILD | WS_BORDER | ES_AUTOHSCROLL | ES_NOHIDESEL | (DWORD)nAlign, r, this, 0)) {
            // A failed create leaves no edit open.
            m_nEditRow = m_nEditCol = -1;
            return FALSE;
        }
    }
    m_pEdit->SetFont(GetFont(), TRUE);
    RECT rect = {};
    GetSubItemRect(nRow, nCol, LVIR_LABEL, &rect);
    // Skips the 16-pixel cell image so the edit covers only the text; column 0's label rectangle
    // already leaves its image out.
    if (nCol > 0 && GetImageList(LVSIL_SMALL) && GetCellImage(nRow, nCol) >= 0) rect.left += 16;
    m_pEdit->MoveWindow(&rect, TRUE);
    m_pEdit->SetWindowText(CListCtrl::GetItemText(nRow, nCol));
    m_pEdit->ShowWindow(SW_SHOW);
    // All the text is selected, so typing replaces it.
    m_pEdit->SetSel(0, -1);
    m_pEdit->SetFocus();
    return TRUE;
}

BOOL CReportCtrl::EndEdit(BOOL bCommit)
{
    if (!IsEditing()) return FALSE;
    CString text;
    if (m_pEdit->m_hWnd) m_pEdit->GetWindowText(text);
    const int nRow = m_nEditRow, nCol = m_nEditCol;
    // The edit state is cleared before the text is written and the parent is told, so any call
    // back into this class sees no open edit.
    m_nEditRow = m_nEditCol = -1;
    BOOL bWritten = FALSE;
    // Only a commit with changed text is written; the parent receives row and column in
    // WM_LIST_CELL_EDITED.
    if (bCommit && text.Compare(CListCtrl::GetItemText(nRow, nCol)) != 0) {
        CListCtrl::SetItemText(nRow, nCol, text);
        ResetSortState();
        bWritten = TRUE;
    }
    if (m_pEdit->m_hWnd) m_pEdit->ShowWindow(SW_HIDE);
    if (bWritten) {
        CWnd* pParent = GetParent();
        if (pParent) pParent->SendMessage(WM_LIST_CELL_EDITED, (WPARAM)nRow, (LPARAM)nCol);
    }
    // TRUE only when the cell text was changed.
    return bWritten;
}

// ---- Messages ----

void CReportCtrl::OnDestroy()
{
    // Records are freed while the rows still exist. The image lists are taken out of the windows
    // before this object's own lists are destroyed.
    DeleteRows(RC_ITEM_ALL);
    if (m_pEdit->m_hWnd) m_pEdit->DestroyWindow();
    DetachImageLists();
    m_imgSmall.DeleteImageList();
    m_imgHeader.DeleteImageList();
    Default();
}

LRESULT CReportCtrl::OnMouseButton(WPARAM, LPARAM lParam)
{
    // The handler receives no message id, so it is read from the current message; with none, a
    // left button press is assumed.
    const MSG* pMsg = AfxGetCurrentMessage();
    const UINT nMessage = pMsg ? pMsg->message : WM_LBUTTONDOWN;
    LVHITTESTINFO hit = {};
    // Signed casts keep points left of or above the client area negative.
    hit.pt.x = (short)LOWORD(lParam);
    hit.pt.y = (short)HIWORD(lParam);
    SubItemHitTest(&hit);
    const int nRow = hit.iItem, nCol = hit.iSubItem;
    // Check and editing state are sampled before Default lets the list view act on the click, so
    // the code can tell what the click changed.
    const BOOL bWasChecked = IsValidRow(nRow) && CListCtrl::GetCheck(nRow);
    const BOOL bWasEditing = IsEditing();
    EndEdit(TRUE);
    const bool bLeft = nMessage == WM_LBUTTONDOWN || nMessage == WM_LBUTTONDBLCLK;
    const BOOL bWasSelectedFocused = bLeft && RowMatchesState(nRow, RC_ITEM_SELECTED | RC_ITEM_FOCUSED);
    LRESULT result = Default();
    const BOOL bNowChecked = IsValidRow(nRow) && CListCtrl::GetCheck(nRow);
    BOOL bHandled = OnCheckChanged(nRow, bWasChecked, bNowChecked, nMessage);
    // A left click on a row that was already selected and focused starts an edit, unless the click
    // changed a check or ended an edit.
    if (bLeft && m_bEditable && !bHandled && !bWasEditing && bWasSelectedFocused) StartEdit(nRow, nCol);
    return result;
}

BOOL CReportCtrl::OnCheckChanged(int nRow, BOOL bWasChecked, BOOL bNowChecked, UINT nMessage)
{
    // Compares as booleans, so any non-zero check value counts as checked; an unchanged check, or
    // a list without check boxes, does nothing.
    if (!IsValidRow(nRow) || m_nCheckMode == RC_CHKBOX_NONE || (!bWasChecked) == (!bNowChecked)) return FALSE;
    // Single mode clears every other check when one is set. Disabled mode puts the old check back
    // and stops, sending nothing.
    if (m_nCheckMode == RC_CHKBOX_SINGLE && bNowChecked) {
        SetRowsState(RC_ITEM_CHECKED, RC_ITEM_UNCHECKED);
        SetRowState(nRow, RC_ITEM_CHECKED);
    } else if (m_nCheckMode == RC_CHKBOX_DISABLED) {
        SetRowState(nRow, bWasChecked ? RC_ITEM_CHECKED : RC_ITEM_UNCHECKED);
        return TRUE;
    }
    // The row whose check changed becomes the only selected row; the parent receives that row and
    // the mouse message in WM_LIST_CHECK_CHANGED.
    SetRowsState(RC_ITEM_SELECTED, RC_ITEM_UNSELECTED);
    SetRowState(nRow, RC_ITEM_SELECTED | RC_ITEM_FOCUSED);
    CWnd* pParent = GetParent();
    if (pParent) pParent->SendMessage(WM_LIST_CHECK_CHANGED, (WPARAM)nRow, (LPARAM)nMessage);
    return TRUE;
}

BOOL CReportCtrl::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        // Row and column are read before EndEdit resets them to -1.
        const int nRow = m_nEditRow, nCol = m_nEditCol;
        if (IsEditing()) {
            switch (pMsg->wParam) {
            case VK_TAB:
                EndEdit(TRUE);
                // Tab moves the edit to the next column, wrapping to column 0 of the same row.
                StartEdit(nRow, nCol + 1 < GetColumnCount() ? nCol + 1 : 0);
                return TRUE;
            case VK_RETURN:
                EndEdit(TRUE);
                return TRUE;
            case VK_ESCAPE:
                EndEdit(FALSE);
                return TRUE;
            case VK_UP:
                // Up and down move the edit only inside the list; at either end the key goes on to
                // the list view.
                if (nRow > 0) {
                    EndEdit(TRUE);
                    StartEdit(nRow - 1, nCol);
                    EnsureVisible(nRow - 1, FALSE);
                    return TRUE;
                }
                break;
            case VK_DOWN:
                if (nRow < GetItemCount() - 1) {
                    EndEdit(TRUE);
                    StartEdit(nRow + 1, nCol);
                    EnsureVisible(nRow + 1, FALSE);
                    return TRUE;
                }
                break;
            default:
                break;
            }
        } else if (pMsg->wParam == VK_SPACE) {
            // Outside an edit, Space never reaches the list view, so its check boxes change only
            // by mouse or from code.
            return TRUE;
        }
    }
    return CListCtrl::PreTranslateMessage(pMsg);
}

LRESULT CReportCtrl::OnDrawItemMsg(WPARAM wParam, LPARAM lParam)
{
    LPDRAWITEMSTRUCT pDraw = (LPDRAWITEMSTRUCT)lParam;
    // Only the subclassed sort header is drawn here; other owner-drawn children get the default
    // handling.
    if (m_bSortHeaderAttached && pDraw && pDraw->hwndItem == m_wndSortHeader.m_hWnd) {
        m_wndSortHeader.DrawItem(pDraw);
        return TRUE;
    }
    return DefWindowProc(WM_DRAWITEM, wParam, lParam);
}

void CReportCtrl::OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult)
{
    NMLVCUSTOMDRAW* pDraw = (NMLVCUSTOMDRAW*)pNMHDR;
    const DWORD stage = pDraw->nmcd.dwDrawStage;
    // Item-level notifications are requested at both prepaint stages, so each subitem arrives with
    // its own stage.
    if (stage == CDDS_PREPAINT || stage == CDDS_ITEMPREPAINT) {
        *pResult = CDRF_NOTIFYITEMDRAW;
        return;
    }
    if (stage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) {
        ReportRowData* pData = reinterpret_cast<ReportRowData*>(pDraw->nmcd.lItemlParam);
        const int nCol = pDraw->iSubItem;
        // The record comes from the item's lParam; cells beyond its columns keep the default
        // colours.
        if (pData && nCol >= 0 && (size_t)nCol < pData->textColors.size()) {
            pDraw->clrText = pData->textColors[(size_t)nCol];
            pDraw->clrTextBk = pData->bkColors[(size_t)nCol];
        }
        *pResult = CDRF_DODEFAULT;
    }
}

// ---- Sorting ----

void CReportCtrl::OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult)
{
    NMLISTVIEW* pList = (NMLISTVIEW*)pNMHDR;
    const int nCol = pList->iSubItem;
    // A click on a new column sorts ascending and a click on the current column flips direction.
    // Example: clicking column 2 three times gives ascending, descending, then ascending.
    SortByColumn(nCol, nCol != m_nSortCol || !m_bSortAscending);
    *pResult = 0;
}

void CReportCtrl::ResetSortState()
{
    m_nSortCol = -1;
    m_bSortAscending = TRUE;
}

void CReportCtrl::SetSeparatorText(LPCWSTR lpszText)
{
    delete[] m_pszSeparator;
    m_pszSeparator = nullptr;
    if (lpszText) {
        size_t n = wcslen(lpszText) + 1;
        m_pszSeparator = new wchar_t[n];
        // The copy includes the terminator.
        wmemcpy(m_pszSeparator, lpszText, n);
    }
}

int CReportCtrl::FindSeparatorRow(int nAfter, int nCol) const
{
    if (!m_pszSeparator) return -1;
    for (int i = std::max(nAfter, -1) + 1, n = GetItemCount(); i < n; ++i)
        if (CListCtrl::GetItemText(i, nCol) == m_pszSeparator) return i;
    return -1;
}

BOOL CReportCtrl::SubclassSortHeader()
{
    HWND hHeader = (HWND)SendMessage(LVM_GETHEADER);
    if (!hHeader || m_bSortHeaderAttached) return FALSE;
    // The header is subclassed only once; a second call returns FALSE.
    m_bSortHeaderAttached = m_wndSortHeader.SubclassWindow(hHeader);
    return m_bSortHeaderAttached;
}

void CReportCtrl::ClearSortArrow()
{
    if (m_bSortHeaderAttached) m_wndSortHeader.SetSortArrow(-1, TRUE);
}

void CReportCtrl::SortByColumn(int nCol, BOOL bAscending)
{
    EndEdit(TRUE);
    if (nCol < 0 || nCol >= GetColumnCount() || !IsSortable()) return;
    m_nSortCol = nCol;
    m_bSortAscending = bAscending;

    // Walks the blocks between separator rows: c is the last separator (or -1) and b the next one
    // (or the row count). Example: 6 rows with a separator at row 2 sorts rows 0-1 and 3-5, and
    // row 2 stays in place.
    int c = -1;
    int b = FindSeparatorRow(-1, nCol);
    for (;;) {
        const bool bLast = b < 0;
        if (bLast) b = GetItemCount();
        SortRange(c + 1, b - 1);
        if (bLast) break;
        c = b;
        b = FindSeparatorRow(c, nCol);
    }

    CWnd* pParent = GetParent();
    if (pParent) pParent->SendMessage(WM_LIST_SORTED, (WPARAM)nCol, (LPARAM)(bAscending ? 1 : 0));
    if (m_bSortHeaderAttached) {
        // Focus moves to the list before the header arrow is updated.
        SetFocus();
        m_wndSortHeader.SetSortArrow(nCol, bAscending);
    }
}

BOOL CReportCtrl::SortRange(int nFirst, int nLast)
{
    // Needs at least two valid rows; a one-row block is left alone.
    if (nFirst >= nLast || !IsValidRow(nFirst) || !IsValidRow(nLast)) return FALSE;
    const int n = nLast - nFirst + 1;
    std::vector<int> rows((size_t)n);
    for (int i = 0; i < n; ++i) rows[(size_t)i] = nFirst + i;
    OnSortBegin(nFirst, nLast);
    // The sort reorders row numbers, not rows, so every comparison reads cells while the list is
    // still in its old order.
    QuickSortRows(rows.data(), 0, n - 1);
    OnSortEnd();

    struct Snapshot {
        DWORD_PTR pData;
        DWORD dwState;
        std::vector<int> images;
        std::vector<CString> texts;
    };
    const int nCols = GetColumnCount();
    std::vector<Snapshot> snaps((size_t)n);
    // Every row in the range is copied out before any is written, since writing a row overwrites
    // one that may not have been read yet.
    for (int i = 0; i < n; ++i) {
        const int r = rows[(size_t)i];
        Snapshot& s = snaps[(size_t)i];
        s.dwState = GetRowState(r);
        s.pData = CListCtrl::GetItemData(r);
        s.images.resize((size_t)nCols);
        s.texts.resize((size_t)nCols);
        for (int col = 0; col < nCols; ++col) {
            s.images[(size_t)col] = GetCellImage(r, col);
            s.texts[(size_t)col] = CListCtrl::GetItemText(r, col);
        }
    }
    // Every cell of the range is written again: one repaint afterwards instead
    // of one per cell. A list whose repaints are already held off (its caller's
    // batch, or hidden) is left as it is.
    const bool bHoldRedraw = !m_bRedrawHeld;
    if (bHoldRedraw) SetRedraw(FALSE);
    for (int i = 0; i < n; ++i) {
        const int r = nFirst + i;
        const Snapshot& s = snaps[(size_t)i];
        // State goes first; a single-mode uncheck of later rows is overwritten when those rows get
        // their own snapshot states.
        SetRowState(r, s.dwState);
        CListCtrl::SetItemData(r, s.pData);
        for (int col = 0; col < nCols; ++col) {
            SetCellImage(r, col, s.images[(size_t)col]);
            CListCtrl::SetItemText(r, col, s.texts[(size_t)col]);
        }
    }
    if (bHoldRedraw) {
        SetRedraw(TRUE);
        Invalidate();
    }
    return TRUE;
}

void CReportCtrl::QuickSortRows(int* a, int nLow, int nHigh)
{
    // Partition as usual, then recurse into the smaller part and loop on the
    // larger one, so the stack stays within log2(n) frames on any input.
    while (nLow < nHigh) {
        // The pivot is a row number from the middle of the range, compared by its cell text.
        const int pivot = a[nLow + (nHigh - nLow) / 2];
        int i = nLow, j = nHigh;
        do {
            // Descending order swaps the comparison signs instead of reversing the result
            // afterwards.
            if (m_bSortAscending) {
                while (CompareItems(a[i], pivot) < 0) ++i;
                while (CompareItems(a[j], pivot) > 0) --j;
            } else {
                while (CompareItems(a[i], pivot) > 0) ++i;
                while (CompareItems(a[j], pivot) < 0) --j;
            }
            if (i <= j) {
                if (i != j) std::swap(a[i], a[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - nLow < nHigh - i) {
            if (nLow < j) QuickSortRows(a, nLow, j);
            nLow = i;
        } else {
            if (i < nHigh) QuickSortRows(a, i, nHigh);
            nHigh = j;
        }
    }
}

int CReportCtrl::CompareItems(int nRowA, int nRowB)
{
    // Compares the two rows' texts in the sort column at their current indexes.
    return CompareTexts(CListCtrl::GetItemText(nRowA, m_nSortCol), CListCtrl::GetItemText(nRowB, m_nSortCol));
}

int CReportCtrl::CompareTexts(const CString& a, const CString& b)
{
    uint64_t ua, ub;
    // Both texts must parse the same way: hex first, then decimal, then date, and otherwise plain
    // text. Example: "10" and "9" both read as hex, so "10" sorts after "9"; "1.5" and "2%" fall
    // through to decimal.
    if (ParseHexText(a, ua) && ParseHexText(b, ub)) return CompareUnsigned(ua, ub);
    double da, db;
    if (ParseDecimalText(a, da) && ParseDecimalText(b, db)) return CompareDoubles(da, db);
    if (ParseDateText(a, da) && ParseDateText(b, db)) return CompareDates(da, db);
    int r = a.Compare(b);
    // Compare's result is reduced to -1, 0 or 1.
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

BOOL CReportCtrl::ParseHexText(LPCWSTR lpszText, uint64_t& value)
{
    if (!lpszText || !*lpszText) return FALSE;
    wchar_t* end = nullptr;
    // errno is cleared so that a later ERANGE comes only from this call.
    errno = 0;
    unsigned long long v = wcstoull(lpszText, &end, 16);
    // The whole text must be consumed; wcstoull itself accepts leading spaces, a sign and a 0x
    // prefix.
    if (!end || *end != 0 || end == lpszText) return FALSE;
    // Too large even for 64 bits: not a number this rule can order.
    if (errno == ERANGE) return FALSE;
    value = (uint64_t)v;
    return TRUE;
}

BOOL CReportCtrl::ParseDecimalText(LPCWSTR lpszText, double& value)
{
    if (!lpszText || !*lpszText) return FALSE;
    wchar_t* end = nullptr;
    double v = wcstod(lpszText, &end);
    if (!end || end == lpszText) return FALSE;
    // One trailing '%' is allowed, so "12.5%" reads as 12.5.
    if (*end != 0 && !(end[0] == L'%' && end[1] == 0)) return FALSE;
    value = v;
    return TRUE;
}

BOOL CReportCtrl::ParseDateText(LPCWSTR lpszText, double& value)
{
    if (!lpszText || !*lpszText) return FALSE;
    DATE date = 0;
    // The user's locale decides which texts count as dates; the result is an OLE DATE, a count of
    // days.
    if (FAILED(::VarDateFromStr(const_cast<LPOLESTR>(lpszText), LOCALE_USER_DEFAULT, 0, &date))) return FALSE;
    value = date;
    return TRUE;
}
