/*
 * Declares a hex-editor window control that shows a byte buffer as rows with an optional address
 * column, a hex column and a text column. The control holds the data pointer and length, the
 * caret, selection and highlight ranges, the scroll position, colours and font. RecalcLayout fills
 * the shared Layout record, which painting, hit-testing through PointToOffset and the scroll-bar
 * update read from. Each layout posts WM_HEXEDIT_UPDATESCROLL to the control itself. Mouse and
 * keyboard handlers move the caret, extend the selection, scroll, search and enter nibbles, and a
 * timer drives auto-scroll while the mouse is dragged.
 */
#pragma once

#include "CWnd.h"

// Hands a run of bytes to the caller: the bytes, their count and the caller's value.
typedef void (*HexEditExportFunc)(const BYTE* data, UINT length, void* user);

// Posted by the control to itself after every layout: update the scroll bars.
enum : UINT { WM_HEXEDIT_UPDATESCROLL = WM_USER + 0x5000 };

// The hex view: rows of an address column, a hex column (two upper-case digits
// and a blank per byte) and a text column. The caret stands on one nibble of one
// byte; a selection is made with Shift and the keys or by dragging the mouse.
// Offsets are unsigned; NONE means "no offset". Data of length 0 is no data.
class CHexEditBase : public CWnd {
    // Lets MFC create instances of this class at run time from its class information.
    DECLARE_DYNCREATE(CHexEditBase)
public:
    // It is the largest UINT, and every offset below MAX_LENGTH is smaller, so NONE can never be a
    // real offset.
    static constexpr UINT NONE = 0xFFFFFFFF;
    // The value is below INT_MAX, so lengths and offsets also fit the int parameters of
    // SearchBytes without going negative.
    static constexpr UINT MAX_LENGTH = 0x7FFFEFFF;
    // A hex row is built in a line of 1,020 characters: three per byte.
    static constexpr UINT MAX_BYTES_PER_ROW = 340;

    CHexEditBase();
    ~CHexEditBase() override;

    BOOL Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr) override;
    BOOL Create(LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                CCreateContext* pContext = nullptr);
    BOOL CreateEx(DWORD dwExStyle, LPCWSTR lpszWindowName, DWORD dwStyle, int x, int y, int nWidth, int nHeight,
                  HWND hWndParent, UINT nID, LPVOID lpParam = nullptr);
    BOOL CreateEx(DWORD dwExStyle, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, LPVOID lpParam = nullptr);
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void PostNcDestroy() override;
    virtual void SetReadonly(bool bReadOnly, bool bRedraw = true);
    // The base version does nothing; derived controls override it to handle their own commands.
    virtual void OnExtendedCommand(UINT) {}

    static void RegisterWindowClasses();
    static LRESULT CALLBACK WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

    // Data.
    void SetData(const BYTE* pData, UINT nLength, bool bRedraw = true);
    void SetDataPtr(BYTE* pData, UINT nLength, bool bRedraw = true);
    UINT CopyData(BYTE* pBuffer, UINT nBufferLength) const;
    bool ExportData(HexEditExportFunc pFunc, void* user) const;
    bool ExportSelection(HexEditExportFunc pFunc, void* user) const;
    // Reports 0 whenever HasData is false, so a null pointer with a nonzero stored length still
    // reads as empty.
    UINT GetDataLength() const { return HasData() ? m_nLength : 0; }
    const BYTE* GetData() const { return m_pData; }
    // Both tests are needed: a non-null pointer with length 0 counts as no data, as does a null
    // pointer.
    bool HasData() const { return m_pData != nullptr && m_nLength > 0; }
    bool IsReadonly() const { return m_bReadOnly; }

    // Layout and look.
    void SetBytesPerRow(UINT nBytesPerRow, bool bFitToWidth, bool bRedraw = true);
    void SetShowAddress(bool bShow, bool bRedraw = true);
    void SetShowAnsi(bool bShow, bool bRedraw = true);
    void SetShowAscii(bool bShow, bool bRedraw = true);
    void SetAddressSize(BYTE nDigits, bool bRedraw = true);
    void SetAddressColors(COLORREF background, COLORREF text, bool bRedraw = true);
    void SetTextColumnColors(COLORREF background, COLORREF text, bool bRedraw = true);
    void SetHighlightColors(COLORREF frame, COLORREF background, COLORREF text, bool bRedraw = true);
    void SetHexColors(COLORREF background, COLORREF text, bool bRedraw = true);
    void SetSelectionNoFocusColors(COLORREF background, COLORREF text, bool bRedraw = true);
    void SetSelectionFocusColors(COLORREF text, COLORREF background, bool bRedraw = true);
    void SetControlColor(COLORREF background, bool bRedraw = true);
    UINT GetBytesPerRow() const { return m_nBytesPerRow; }
    bool IsShowAnsi() const { return m_bShowAnsi; }
    bool IsShowAscii() const { return m_bShowAscii; }
    bool IsShowAddress() const { return m_bShowAddress; }

    // Ranges.
    bool IsSelection() const { return m_nSelectionBegin != NONE && m_nSelectionEnd != NONE; }
    bool IsHighlighted() const { return m_nHighlightBegin != NONE && m_nHighlightEnd != NONE; }
    bool GetSelection(UINT& begin, UINT& end) const;
    bool GetHighlighted(UINT& begin, UINT& end) const;
    void SetSelection(UINT begin, UINT end, bool bMakeVisible = true, bool bRedraw = true);
    void SetHighlighted(UINT begin, UINT end, bool bMakeVisible = true, bool bRedraw = true);
    void SelectAll();

    // Caret and scrolling.
    void SetEditCaretPos(UINT nOffset, bool bHighNibble);
    void MoveCaret(int nDelta, bool bHighNibble);
    void MakeVisible(UINT begin, UINT end, bool bRedraw);
    void SetFirstRow(UINT nRow, bool bRedraw);
    void SetHScrollPos(UINT nPixels, bool bRedraw);
    void ScrollRows(int nDelta, bool bRedraw);
    void ScrollPixels(int nDelta, bool bRedraw);
    UINT GetCaretOffset() const { return m_nCaretOffset; }
    bool IsCaretHighNibble() const { return m_bHighNibble; }
    UINT GetFirstRow() const { return m_nFirstRow; }

    // Search.
    bool FindData(const char* text, bool bForward, bool bCaseSensitive);
    // A static helper that works only on the buffers and lengths passed in, without touching any
    // control state.
    static int SearchBytes(const BYTE* data, int n, const BYTE* pattern, int m, int direction, bool bCaseSensitive);
    bool EnterNibble(UINT ch);

    void NotifyParent(WORD code);

    // The layout record.
    struct Layout {
        int fullRows, lastRowHeight, visibleRows, lineHeight, charWidth, bytesPerRow;
        int hexX, hexWidth, textX, textWidth, addressX, addressWidth;
        CRect dataRect;
    };
    // Returns a reference to the member record, so later RecalcLayout calls change what the caller
    // sees. Until the first layout every field is zero, because m_layout is value-initialised.
    const Layout& GetLayout() const { return m_layout; }
    void RecalcLayout(HDC hDC);
    void UpdateScrollBars();
    // With no window handle this returns false, so a control that has not been created yet is
    // never multi-line. GetStyle is called only once m_hWnd is set.
    bool IsMultiLine() const { return m_hWnd && (GetStyle() & 0x0004) != 0; }
    bool PointToOffset(CPoint pt, UINT& nOffset, bool& bHighNibble);

protected:
    bool m_bAutoDelete = false;
    bool m_bOwnsData = true;
    // Starts zeroed until RecalcLayout fills it.
    Layout m_layout = {};
    BYTE* m_pData = nullptr;
    UINT m_nBytesPerRow = 16;
    BYTE m_nAddressDigits = 8;
    // Begin and end both start as NONE, so the control starts with no highlight and IsHighlighted
    // is false.
    UINT m_nHighlightEnd = NONE;
    UINT m_nHighlightBegin = NONE;
    // Both ends start as NONE, so the control starts with no selection.
    UINT m_nSelectionBegin = NONE;
    UINT m_nSelectionEnd = NONE;
    // With m_bHighNibble true, the caret starts on the high nibble of byte 0.
    UINT m_nCaretOffset = 0;
    int m_nCaretHeight = 0;
    UINT m_nLength = 0;
    UINT m_nFirstRow = 0;
    UINT m_nMaxFirstRow = 0;
    UINT m_nHScrollPos = 0;
    UINT m_nMaxHScrollPos = 0;
    int m_nCaretWidth = 0;
    // The anchor and the moving end start as NONE, meaning no selection is being extended.
    UINT m_nAnchor = NONE;
    UINT m_nMovingEnd = NONE;
    UINT m_nBinaryDataFormat = 0;
    // Starts true, so the layout is marked as needing a recalculation before it is first used.
    bool m_bRecalc = true;
    bool m_bCaretCreated = false;
    bool m_bHighNibble = true;
    bool m_bFitToWidth = false;
    bool m_bShowAddress = false;
    bool m_bShowAscii = false;
    bool m_bShowAnsi = true;
    bool m_bReserved = false;
    bool m_bReadOnly = false;
    // Colours use the Win32 COLORREF layout 0x00BBGGRR, so the lowest byte is red and the third
    // byte is blue.
    COLORREF m_crAddressBk = 0xF9FFFF, m_crAddressText = 0xBF0000;
    COLORREF m_crTextBk = 0xF9FFFF, m_crTextText = 0x000000;
    COLORREF m_crHighlightBk = 0xD25A00, m_crHighlightText = 0x00C800, m_crHighlightFrame = 0xFFFF00;
    COLORREF m_crHexText = 0x141414, m_crHexBk = 0xF9FFFF;
    COLORREF m_crControlBk = 0xD2D2D2;
    COLORREF m_crSelNoFocusText, m_crSelNoFocusBk, m_crSelFocusText, m_crSelFocusBk;
    CString m_strCopy, m_strPaste;
    HFONT m_hFont = nullptr;
    // Records whether m_hFont belongs to the control, as opposed to a font supplied from outside.
    bool m_bOwnsFont = false;
    CRect m_rcDragStart;
    CPoint m_ptAutoScroll;
    // The auto-scroll fields share one timer, AUTOSCROLL_TIMER; the delay and countdown are 16-bit
    // tick counts.
    int m_nAutoScrollDirection = 0;
    WORD m_nAutoScrollDelay = 0;
    WORD m_nAutoScrollCountdown = 0;
    bool m_bAutoScrollRunning = false;

    // A window timer identifier only has to be unique among the timers of this one window.
    static constexpr UINT_PTR AUTOSCROLL_TIMER = 1024;

    void FreeData();
    void ReplaceData(BYTE* pData, UINT nLength, bool bOwned, bool bRedraw);
    void AfterLayoutChange(bool bRedraw);
    void InvalidateIf(bool bRedraw);
    bool HasTextColumn() const { return m_bShowAnsi || m_bShowAscii; }
    void DestroyEditCaret();
    void UpdateDragSelection();
    void StartAutoScroll(CPoint pt, int direction, WORD delay);
    void StopAutoScroll();
    int HexCharX(UINT column) const;
    static void OrderedRange(UINT a, UINT b, UINT& begin, UINT& end);
    void ClampRange(UINT& begin, UINT& end) const;

    // Painting.
    void PaintAddresses(HDC hDC, UINT firstByte, UINT lastByte);
    void PaintHex(HDC hDC, UINT firstByte, UINT lastByte);
    void PaintText(HDC hDC, UINT firstByte, UINT lastByte, bool bAscii);
    int BuildHighlightOutline(POINT* pts) const;

    afx_msg LRESULT OnUpdateScroll(WPARAM, LPARAM);
    afx_msg LRESULT OnChar(WPARAM, LPARAM);
    afx_msg LRESULT OnSetFontMsg(WPARAM, LPARAM);
    afx_msg LRESULT OnGetFontMsg(WPARAM, LPARAM);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnKillFocusMsg(WPARAM, LPARAM);
    afx_msg void OnPaint();
    afx_msg LRESULT OnSetFocusMsg(WPARAM, LPARAM);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg LRESULT OnVScroll(WPARAM, LPARAM);
    afx_msg LRESULT OnHScroll(WPARAM, LPARAM);
    // Inside a dialog, this makes Tab, Enter, the arrow keys and the other keys reach the control
    // instead of being used for dialog navigation.
    afx_msg LRESULT OnGetDlgCode(WPARAM, LPARAM) { return DLGC_WANTALLKEYS; }
    // Reporting the background as already erased leaves all drawing to OnPaint and avoids a flash
    // of the default background.
    afx_msg BOOL OnEraseBkgnd(HDC) { return TRUE; }
    afx_msg void OnLButtonDown(UINT nFlags, CPoint pt);
    afx_msg LRESULT OnLButtonDblClk(WPARAM, LPARAM);
    afx_msg void OnMouseMove(UINT nFlags, CPoint pt);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint pt);
    afx_msg LRESULT OnKeyDown(WPARAM, LPARAM);
    // The message counts as handled and returns 0 without any default processing, so no context
    // menu is shown.
    afx_msg LRESULT OnContextMenuMsg(WPARAM, LPARAM) { return 0; }
    afx_msg LRESULT OnMouseWheel(WPARAM, LPARAM);
    // Routes the Select All edit command to the same SelectAll used by code that calls the control
    // directly.
    afx_msg void OnEditSelectAll() { SelectAll(); }
    DECLARE_MESSAGE_MAP()
};
