/*
 * Wraps the common status control as a pane of fixed height, with one part per indicator ID. ID 0
 * marks the message part, which takes no measured width and starts with the idle message. The
 * other parts get their widths by measuring each indicator's string resource, and ApplyParts turns
 * the widths into part edges after every resize. Cached texts let the idle-time update skip
 * setting text that has not changed.
 */
#include "CStatusBar.h"

#include "AfxResource.h"
#include "CCmdUI.h"
#include "CFrameWnd.h"
#include "CVisualManager.h"

IMPLEMENT_DYNAMIC(CStatusBar, CBasePane)

BEGIN_MESSAGE_MAP(CStatusBar, CBasePane)
    ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

// Bar height in pixels, also the fixed size reported to the frame.
const int kHeight = 22;

// An indicator shows its text while enabled and nothing while disabled.
class CStatusCmdUI : public CCmdUI {
public:
    CStatusBar* m_pBar = nullptr;
    CString m_strText;
    void Enable(BOOL bOn) override
    {
        m_bEnableChanged = TRUE;
        // A disabled indicator is blanked, and the control is touched only when the text differs
        // from the cached one.
        CString want = bOn ? m_strText : CString();
        if (m_pBar->GetPaneText((int)m_nIndex) != want) m_pBar->SetPaneText((int)m_nIndex, want);
    }
    void SetCheck(int) override {}
    void SetText(LPCTSTR lpszText) override { m_pBar->SetPaneText((int)m_nIndex, lpszText); }
};

}  // namespace

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    // Only WS_CHILD and WS_VISIBLE are kept from the caller's style. The CCS flags stop the
    // control from placing and sizing itself.
    DWORD style = (dwStyle & (WS_CHILD | WS_VISIBLE)) | WS_CHILD | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER |
                  SBARS_SIZEGRIP | WS_CLIPSIBLINGS;
    if (!CreateEx(0, STATUSCLASSNAMEW, nullptr, style, 0, 0, 0, kHeight, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                  (HMENU)(UINT_PTR)nID))
        return FALSE;
    SetFont(CVisualManager::GetInstance()->GetFont());
    if (CFrameWnd* pFrame = dynamic_cast<CFrameWnd*>(pParentWnd)) pFrame->AddPane(this);
    return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    // IDs, texts and widths are replaced together so their indexes stay in step.
    m_ids.assign(lpIDArray, lpIDArray + nIDCount);
    m_texts.assign((size_t)nIDCount, CString());
    m_widths.assign((size_t)nIDCount, 0);
    HDC hdc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(hdc, CVisualManager::GetInstance()->GetFont());
    for (int i = 0; i < nIDCount; ++i) {
        // ID 0 gets no measured width.
        if (m_ids[(size_t)i] == 0) continue;
        CString text;
        text.LoadString(m_ids[(size_t)i]);
        SIZE s = {};
        ::GetTextExtentPoint32W(hdc, text, text.GetLength(), &s);
        // The width is the string's width plus 16.
        m_widths[(size_t)i] = s.cx + 16;
    }
    ::SelectObject(hdc, old);
    ::ReleaseDC(m_hWnd, hdc);
    ApplyParts();
    // A leading ID 0 starts out showing the idle message.
    if (nIDCount > 0 && m_ids[0] == 0) {
        CString idle;
        idle.LoadString(AFX_IDS_IDLEMESSAGE);
        SetPaneText(0, idle);
    }
    return TRUE;
}

void CStatusBar::ApplyParts()
{
    if (m_ids.empty() || !m_hWnd) return;
    CRect rc;
    GetClientRect(&rc);
    // Fixed panes from the right, before the size grip; the message pane takes the rest.
    std::vector<int> edges(m_ids.size());
    // Edges run right to left, starting 18 pixels before the right edge. With widths 0, 60 and 80
    // and a 400-wide client, the edges become 242, 302 and 382, and the last is then set to -1 so
    // that part reaches the right border.
    int edge = rc.right - 18;
    for (size_t i = m_ids.size(); i-- > 0;) {
        edges[i] = edge;
        if (i > 0) edge -= m_widths[i];
    }
    edges.back() = -1;
    SendMessage(SB_SETPARTS, (WPARAM)edges.size(), (LPARAM)edges.data());
}

CString CStatusBar::GetPaneText(int nIndex) const
{
    if (nIndex < 0 || nIndex >= (int)m_texts.size()) return CString();
    return m_texts[(size_t)nIndex];
}

BOOL CStatusBar::SetPaneText(int nIndex, LPCWSTR lpszNewText)
{
    if (nIndex < 0 || nIndex >= (int)m_texts.size()) return FALSE;
    // The cache is written first so GetPaneText answers without asking the control.
    m_texts[(size_t)nIndex] = lpszNewText;
    return (BOOL)SendMessage(SB_SETTEXTW, (WPARAM)nIndex, (LPARAM)lpszNewText);
}

int CStatusBar::CalcFixedSize(const CRect&) { return kHeight; }

void CStatusBar::OnSize(UINT, int, int)
{
    // The control handles the resize first, and the parts then follow the new width.
    Default();
    ApplyParts();
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    for (size_t i = 0; i < m_ids.size(); ++i) {
        if (m_ids[i] == 0) continue;
        CStatusCmdUI state;
        state.m_pBar = this;
        state.m_nID = m_ids[i];
        state.m_nIndex = (UINT)i;
        // The indicator's string is loaded again on each pass, and Enable chooses between it and a
        // blank.
        state.m_strText.LoadString(m_ids[i]);
        state.DoUpdate(pTarget, bDisableIfNoHndler);
    }
}
