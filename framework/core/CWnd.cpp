/*
 * Binds window handles to CWnd objects and routes their messages. Each thread keeps a permanent
 * map for attached objects and a map of temporary wrappers that FromHandle makes on demand and
 * DeleteTempMap frees at idle time. CreateEx arms a CBT hook so the new window is attached and
 * subclassed to AfxWndProc before its first creation message. AfxWndProc records the current
 * message for Default and calls WindowProc; OnWndMsg then sends commands, notifications and
 * control colour messages through child reflection and command maps, and looks up every other
 * message in the message map, whose entry DispatchEntry unpacks by signature.
 */
#include "CWnd.h"

#include "CDC.h"

#include <memory>
#include <unordered_map>

#include "AfxResource.h"
#include "CCmdUI.h"
#include "CException.h"
#include "CFrameWnd.h"

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

namespace {

// Window objects belong to the thread that made their windows.
thread_local std::unordered_map<HWND, CWnd*> t_permanent;
// Owns the wrappers made by FromHandle; they live until DeleteTempMap or until Attach claims their
// handle.
thread_local std::unordered_map<HWND, std::unique_ptr<CWnd>> t_temporary;
// The object to attach to the next window this thread creates; the hook consumes it once.
thread_local CWnd* t_pWndInit = nullptr;
thread_local HHOOK t_hHookCbt = nullptr;
// The message being handled; AfxWndProc saves and restores it around every call, so nested sends
// see their own message.
thread_local MSG t_lastMsg = {};
// A window whose control commands are swallowed as handled and whose notifications are left
// unhandled while it is set.
thread_local HWND t_hLockout = nullptr;

// Reports whether a command is enabled without changing anything on screen.
class CTestCmdUI : public CCmdUI {
public:
    BOOL m_bEnabled = TRUE;
    // Only the enabled state is recorded; check and text calls do nothing, so the probe leaves
    // menus and buttons untouched.
    void Enable(BOOL bOn) override { m_bEnabled = bOn; m_bEnableChanged = TRUE; }
    void SetCheck(int) override {}
    void SetText(LPCTSTR) override {}
};

}  // namespace

const MSG* AfxGetCurrentMessage() { return &t_lastMsg; }

HWND CWnd::SetNotifyLockout(HWND hWnd)
{
    // The previous window is returned so nested lockouts can restore it.
    HWND old = t_hLockout;
    t_hLockout = hWnd;
    return old;
}

CWnd::~CWnd()
{
    // Only the object the permanent map names destroys the window; a wrapper with a cleared
    // handle, or one that was never attached, leaves it alone.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
        HWND h = m_hWnd;
        ::DestroyWindow(h);
        // WM_NCDESTROY through AfxWndProc normally detaches first; this catches a window whose
        // messages never reached AfxWndProc.
        if (m_hWnd) Detach();
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    auto it = t_permanent.find(hWnd);
    return it == t_permanent.end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (!hWnd) return nullptr;
    if (CWnd* p = FromHandlePermanent(hWnd)) return p;
    // operator[] inserts an empty slot the first time, so one wrapper per handle is reused until
    // DeleteTempMap.
    auto& slot = t_temporary[hWnd];
    if (!slot) {
        slot.reset(new CWnd);
        slot->m_hWnd = hWnd;
    }
    return slot.get();
}

void CWnd::DeleteTempMap()
{
    CDC::DeleteTempMap();
    // Handles are cleared before the wrappers are destroyed, so their destructors do nothing to
    // the windows.
    for (auto& kv : t_temporary) kv.second->m_hWnd = nullptr;
    t_temporary.clear();
}

BOOL CWnd::Attach(HWND hWndNew)
{
    // Fails for a null handle or an object that already has a window; a handle already mapped to
    // another object is taken over.
    if (!hWndNew || m_hWnd) return FALSE;
    m_hWnd = hWndNew;
    t_permanent[hWndNew] = this;
    // The temporary wrapper is discarded so FromHandle now answers with this object; pointers to
    // the wrapper given out earlier no longer hold a window.
    auto it = t_temporary.find(hWndNew);
    if (it != t_temporary.end()) {
        it->second->m_hWnd = nullptr;
        t_temporary.erase(it);
    }
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND h = m_hWnd;
    if (h) {
        auto it = t_permanent.find(h);
        // Only the entry naming this object is removed, so detaching a copy cannot unmap the
        // owner.
        if (it != t_permanent.end() && it->second == this) t_permanent.erase(it);
    }
    m_hWnd = nullptr;
    return h;
}

LRESULT CALLBACK AfxCbtHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    // HCBT_CREATEWND comes before WM_NCCREATE, so the object is attached in time for the creation
    // messages. Clearing the pending object first stops windows created during this creation from
    // attaching to it.
    if (code == HCBT_CREATEWND && t_pWndInit) {
        HWND hWnd = (HWND)wParam;
        CWnd* pWnd = t_pWndInit;
        t_pWndInit = nullptr;
        pWnd->Attach(hWnd);
        pWnd->PreSubclassWindow();
        WNDPROC old = (WNDPROC)::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, (LONG_PTR)&AfxWndProc);
        // An earlier procedure is kept as the one to chain to, unless it is AfxWndProc itself or
        // one was already set.
        if (old != &AfxWndProc && !pWnd->m_pfnSuper) pWnd->m_pfnSuper = old;
    }
    return ::CallNextHookEx(t_hHookCbt, code, wParam, lParam);
}

namespace {

void HookWindowCreate(CWnd* pWnd)
{
    // The hook is installed once per thread and stays installed; UnhookWindowCreate only clears
    // the pending object.
    if (!t_hHookCbt) t_hHookCbt = ::SetWindowsHookExW(WH_CBT, AfxCbtHookProc, nullptr, ::GetCurrentThreadId());
    t_pWndInit = pWnd;
}

void UnhookWindowCreate()
{
    t_pWndInit = nullptr;
}

}  // namespace

// Used by the dialog code, which creates its windows through the dialog manager.
void AfxHookWindowCreate(CWnd* pWnd) { HookWindowCreate(pWnd); }
void AfxUnhookWindowCreate() { UnhookWindowCreate(); }

LPCWSTR CWnd::GetDefaultClassName()
{
    // The class uses DefWindowProcW, because the hook installs AfxWndProc on each window. If
    // registration fails for any other reason, it is tried again on the next call.
    static const wchar_t* name = L"YolWnd";
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc = {};
        wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = AfxGetInstanceHandle();
        wc.hCursor = ::LoadCursorW(nullptr, (LPCWSTR)IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.lpszClassName = name;
        registered = ::RegisterClassW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }
    return name;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    // Only fills in a class when the caller named none.
    if (!cs.lpszClass) cs.lpszClass = GetDefaultClassName();
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, int x,
                    int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
    CREATESTRUCT cs = {};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = dwStyle;
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = lpParam;
    if (!PreCreateWindow(cs)) {
        // A refusal also ends in PostNcDestroy, as any other failed creation does.
        PostNcDestroy();
        return FALSE;
    }
    HookWindowCreate(this);
    HWND hWnd = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, cs.style, cs.x, cs.y, cs.cx, cs.cy,
                                  cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    // If the hook never fired, the pending object is still this: no window was made, and nothing
    // else will call PostNcDestroy. If the hook fired and creation still failed, WM_NCDESTROY has
    // already done so.
    bool neverMade = t_pWndInit == this;
    UnhookWindowCreate();
    // Every failure ends in PostNcDestroy, as a window destroyed during its
    // creation does, so that self-deleting objects are gone in either case.
    if (!hWnd && neverMade) PostNcDestroy();
    return hWnd != nullptr;
}

BOOL CWnd::Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, CCreateContext* pContext)
{
    // WS_CHILD is always added and the rectangle becomes position and size: {10, 20, 110, 70}
    // gives x 10, y 20, width 100 and height 50. The ID goes where a child's menu handle goes.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                    (HMENU)(UINT_PTR)nID, pContext);
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd) return FALSE;
    return ::DestroyWindow(m_hWnd);
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (!Attach(hWnd)) return FALSE;
    PreSubclassWindow();
    WNDPROC old = (WNDPROC)::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, (LONG_PTR)&AfxWndProc);
    // Storing AfxWndProc as the super procedure would make DefWindowProc call itself.
    if (old != &AfxWndProc) m_pfnSuper = old;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    HWND hControl = ::GetDlgItem(pParent->m_hWnd, (int)nID);
    return hControl ? SubclassWindow(hControl) : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
    // The earlier procedure is restored before detaching, so the window works on without this
    // object.
    if (m_pfnSuper) ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, (LONG_PTR)m_pfnSuper);
    m_pfnSuper = nullptr;
    return Detach();
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A subclassed window passes unhandled messages to its earlier procedure; otherwise they go to
    // the system default.
    if (m_pfnSuper) return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    // Only meaningful inside a handler, where t_lastMsg holds the message being handled.
    return DefWindowProc(t_lastMsg.message, t_lastMsg.wParam, t_lastMsg.lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT lResult = 0;
    if (!OnWndMsg(message, wParam, lParam, &lResult)) lResult = DefWindowProc(message, wParam, lParam);
    return lResult;
}

LRESULT CWnd::DispatchEntry(const AFX_MSGMAP_ENTRY* e, WPARAM wParam, LPARAM lParam)
{
    AFX_PMSG pfn = e->pfn;
    // The entry's signature decides how wParam and lParam are unpacked and how the handler's
    // result becomes the LRESULT; an unknown signature gives 0.
    switch (e->nSig) {
    case AfxSig_vv:
        (this->*pfn)();
        return 0;
    case AfxSig_bv:
        return (this->*reinterpret_cast<BOOL (CCmdTarget::*)()>(pfn))();
    case AfxSig_lwl:
        return (this->*reinterpret_cast<LRESULT (CCmdTarget::*)(WPARAM, LPARAM)>(pfn))(wParam, lParam);
    case AfxSig_is:
        return (this->*reinterpret_cast<int (CCmdTarget::*)(LPCREATESTRUCT)>(pfn))((LPCREATESTRUCT)lParam);
    case AfxSig_vwii:
        (this->*reinterpret_cast<void (CCmdTarget::*)(UINT, int, int)>(pfn))((UINT)wParam, (short)LOWORD(lParam),
                                                                           (short)HIWORD(lParam));
        return 0;
    case AfxSig_vMinMax:
        (this->*reinterpret_cast<void (CCmdTarget::*)(MINMAXINFO*)>(pfn))((MINMAXINFO*)lParam);
        return 0;
    case AfxSig_vt:
        (this->*reinterpret_cast<void (CCmdTarget::*)(UINT_PTR)>(pfn))((UINT_PTR)wParam);
        return 0;
    case AfxSig_vWp:
        (this->*reinterpret_cast<void (CCmdTarget::*)(CWnd*, CPoint)>(pfn))(FromHandle((HWND)wParam),
                                                                           CPoint(lParam));
        return 0;
    case AfxSig_vW:
        (this->*reinterpret_cast<void (CCmdTarget::*)(CWnd*)>(pfn))(FromHandle((HWND)wParam));
        return 0;
    case AfxSig_vws:
        (this->*reinterpret_cast<void (CCmdTarget::*)(UINT, LPCTSTR)>(pfn))((UINT)wParam, (LPCTSTR)lParam);
        return 0;
    case AfxSig_vwp:
        (this->*reinterpret_cast<void (CCmdTarget::*)(UINT, CPoint)>(pfn))((UINT)wParam, CPoint(lParam));
        return 0;
    case AfxSig_bD:
        return (this->*reinterpret_cast<BOOL (CCmdTarget::*)(HDC)>(pfn))((HDC)wParam);
    default:
        return 0;
    }
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_COMMAND) {
        // An unhandled command returns FALSE, so WindowProc passes it to DefWindowProc.
        if (!OnCommand(wParam, lParam)) return FALSE;
        *pResult = 0;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        LRESULT lResult = 0;
        if (!OnNotify(wParam, lParam, &lResult)) return FALSE;
        *pResult = lResult;
        return TRUE;
    }
    // In these messages lParam is the control's handle, so a control with its own object can
    // choose the brush first.
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        // A control that paints its own colours answers for itself.
        CWnd* pChild = FromHandlePermanent((HWND)lParam);
        if (pChild && pChild != this && pChild->OnChildNotify(message, wParam, lParam, pResult)) return TRUE;
    }
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(GetMessageMap(), message, 0, 0);
    if (!e) return FALSE;
    *pResult = DispatchEntry(e, wParam, lParam);
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT nID = LOWORD(wParam);
    HWND hWndCtrl = (HWND)lParam;
    int nCode = HIWORD(wParam);
    // A null lParam means a menu item or accelerator. Its update handler is asked for its state,
    // and if it disables the command, the command is swallowed as handled.
    if (!hWndCtrl) {
        // A menu item or accelerator: refuse it while its update handler disables it.
        nCode = CN_COMMAND;
        CTestCmdUI state;
        state.m_nID = nID;
        OnCmdMsg(nID, (int)CN_UPDATE_COMMAND_UI, &state, nullptr);
        if (!state.m_bEnabled) return TRUE;
    } else {
        // While this window is locked out, control commands count as handled and reach no handler.
        if (t_hLockout == m_hWnd) return TRUE;
        CWnd* pChild = FromHandlePermanent(hWndCtrl);
        LRESULT ignored = 0;
        // The control's own reflected handler gets the first chance.
        if (pChild && pChild->OnChildNotify(WM_COMMAND, wParam, lParam, &ignored)) return TRUE;
        // BN_CLICKED is 0, the code of a plain command.
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* pNMHDR = (NMHDR*)lParam;
    // FALSE sends a locked-out notification on to DefWindowProc.
    if (t_hLockout == m_hWnd) return FALSE;
    CWnd* pChild = FromHandlePermanent(pNMHDR->hwndFrom);
    if (pChild && pChild->OnChildNotify(WM_NOTIFY, 0, lParam, pResult)) return TRUE;
    AFX_NOTIFY notify = {pResult, pNMHDR};
    // The low word of the notification code and WM_NOTIFY are packed into nCode: a code whose low
    // word is 0xFFFE gives 0x004EFFFE.
    return OnCmdMsg((UINT)pNMHDR->idFrom, (int)MAKELONG(LOWORD(pNMHDR->code), WM_NOTIFY), &notify, nullptr);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_COMMAND) {
        const AFX_MSGMAP_ENTRY* e =
            FindMessageEntry(GetMessageMap(), WM_COMMAND + WM_REFLECT_BASE, HIWORD(wParam), 0);
        if (!e) return FALSE;
        (this->*e->pfn)();
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        NMHDR* pNMHDR = (NMHDR*)lParam;
        const AFX_MSGMAP_ENTRY* e =
            FindMessageEntry(GetMessageMap(), WM_NOTIFY + WM_REFLECT_BASE, LOWORD(pNMHDR->code), 0);
        if (!e) return FALSE;
        (this->*reinterpret_cast<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(e->pfn))(pNMHDR, pResult);
        return TRUE;
    }
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        const AFX_MSGMAP_ENTRY* e = FindMessageEntry(GetMessageMap(), WM_CTLCOLOR + WM_REFLECT_BASE, 0, 0);
        if (!e) return FALSE;
        HBRUSH hBrush = (this->*reinterpret_cast<HBRUSH (CCmdTarget::*)(CDC*, UINT)>(e->pfn))(
            CDC::FromHandle((HDC)wParam), message - WM_CTLCOLORMSGBOX);
        // A null brush means the control declined, so the parent's own map is tried next.
        if (!hBrush) return FALSE;
        *pResult = (LRESULT)hBrush;
        return TRUE;
    }
    return FALSE;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg)
{
    // Windows without an object are skipped. If hWndStop is not an ancestor, the walk goes up to
    // the top-level window.
    for (HWND hWnd = pMsg->hwnd; hWnd; hWnd = ::GetParent(hWnd)) {
        CWnd* pWnd = FromHandlePermanent(hWnd);
        if (pWnd && pWnd->PreTranslateMessage(pMsg)) return TRUE;
        if (hWnd == hWndStop) break;
    }
    return FALSE;
}

void CWnd::UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    CCmdUI state;
    for (HWND hChild = ::GetTopWindow(m_hWnd); hChild; hChild = ::GetNextWindow(hChild, GW_HWNDNEXT)) {
        state.m_nID = (UINT)::GetDlgCtrlID(hChild);
        // Windows with ID 0 or -1 are skipped.
        if (state.m_nID == 0 || state.m_nID == (UINT)-1) continue;
        // FromHandle may make temporary wrappers; DeleteTempMap frees them later.
        state.m_pOther = FromHandle(hChild);
        state.DoUpdate(pTarget, bDisableIfNoHndler);
    }
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep)
{
    for (HWND hChild = ::GetTopWindow(m_hWnd); hChild; hChild = ::GetNextWindow(hChild, GW_HWNDNEXT)) {
        ::SendMessageW(hChild, message, wParam, lParam);
        // The recursion uses temporary wrappers for windows that have no object, and only descends
        // into windows that have children.
        if (bDeep && ::GetTopWindow(hChild)) FromHandle(hChild)->SendMessageToDescendants(message, wParam, lParam, TRUE);
    }
}

CFrameWnd* CWnd::GetParentFrame() const
{
    // The search starts at the parent, so a frame never returns itself.
    for (HWND h = ::GetParent(m_hWnd); h; h = ::GetParent(h)) {
        CWnd* p = FromHandlePermanent(h);
        if (p && p->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return static_cast<CFrameWnd*>(p);
    }
    return nullptr;
}

CFrameWnd* CWnd::GetTopLevelFrame() const
{
    CFrameWnd* pFrame = nullptr;
    CWnd* p = FromHandlePermanent(m_hWnd);
    if (p && p->IsKindOf(RUNTIME_CLASS(CFrameWnd))) pFrame = static_cast<CFrameWnd*>(p);
    // Climbs to the outermost frame; a frame that has no parent frame returns itself, and a window
    // under no frame returns nullptr.
    for (CFrameWnd* up = p ? p->GetParentFrame() : GetParentFrame(); up; up = up->GetParentFrame()) pFrame = up;
    return pFrame;
}

void CWnd::GetWindowText(CString& text) const
{
    int n = ::GetWindowTextLengthW(m_hWnd);
    ::GetWindowTextW(m_hWnd, text.GetBuffer(n + 1), n + 1);
    text.ReleaseBuffer();
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD style = GetStyle();
    // Example: style 0x30, with 0x10 removed and 0x40 added, gives 0x60.
    DWORD newStyle = (style & ~dwRemove) | dwAdd;
    if (style == newStyle) return FALSE;
    ::SetWindowLongW(m_hWnd, GWL_STYLE, (LONG)newStyle);
    // Frame-related flags passed in nFlags make the system apply the new style; without flags the
    // window is not touched.
    if (nFlags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

int CWnd::MessageBox(LPCWSTR text, LPCWSTR caption, UINT type)
{
    CString title;
    if (!caption) {
        // With no caption given, the application title resource is used.
        title.LoadString(AFX_IDS_APP_TITLE);
        caption = title;
    }
    return ::MessageBoxW(m_hWnd, text, caption, type);
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    // A window with no attached object, such as one detached earlier, gets only default handling.
    if (!pWnd) return ::DefWindowProcW(hWnd, message, wParam, lParam);

    // Saved so a message sent from inside a handler does not overwrite the outer message that
    // Default relies on.
    MSG saved = t_lastMsg;
    t_lastMsg.hwnd = hWnd;
    t_lastMsg.message = message;
    t_lastMsg.wParam = wParam;
    t_lastMsg.lParam = lParam;
    LRESULT lResult = 0;
    // No exception may cross back into the system's code: report it here.
    try {
        if (message == WM_NCDESTROY) {
            lResult = pWnd->WindowProc(message, wParam, lParam);
            WNDPROC super = pWnd->m_pfnSuper;
            // The earlier procedure is put back only if AfxWndProc is still installed, so a
            // procedure installed later on top is not undone.
            if (super && (WNDPROC)::GetWindowLongPtrW(hWnd, GWLP_WNDPROC) == &AfxWndProc)
                ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, (LONG_PTR)super);
            pWnd->m_pfnSuper = nullptr;
            pWnd->Detach();
            // PostNcDestroy may delete the object, so pWnd is not used after it.
            pWnd->PostNcDestroy();
        } else {
            lResult = pWnd->WindowProc(message, wParam, lParam);
        }
    } catch (...) {
        AfxReportHandlerException(hWnd, message, wParam, lParam);
        lResult = 0;
    }
    // Restored after normal return and after a reported exception alike.
    t_lastMsg = saved;
    return lResult;
}
