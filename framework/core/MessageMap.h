// The message-map macros. A class declares its map with DECLARE_MESSAGE_MAP and
// defines it between BEGIN_MESSAGE_MAP(Class, Base) and END_MESSAGE_MAP; lookups
// walk from the class's own entries to its base's, so a derived entry wins.
#pragma once

#include "AfxCore.h"
#include "CPoint.h"

// Declares the static map getter that derived classes name as their base link, and a virtual
// getter so lookups start from the object's dynamic class; it leaves access at protected, so any
// members written after it without a label are protected.
#define DECLARE_MESSAGE_MAP()                                   \
protected:                                                      \
    static const AFX_MSGMAP* GetThisMessageMap();        \
    const AFX_MSGMAP* GetMessageMap() const override;

// Opens both the getter's body and the entry array; the ThisClass and TheBaseClass typedefs are
// what AFX_MAP_FN and END_MESSAGE_MAP refer to, and the sizeof requires the class to be complete
// at this point.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                           \
    {                                                                                 \
        typedef theClass ThisClass;                                                   \
        typedef baseClass TheBaseClass;                                               \
        (void)sizeof(ThisClass);                                                      \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

// Closes the array with a zero-message AfxSig_end entry and pairs the base's getter with the first
// entry, so the chain to the base is followed through a function and not a copied table.
#define END_MESSAGE_MAP()                                                      \
            {0, 0, 0, 0, AfxSig_end, (AFX_PMSG)0}                              \
        };                                                                     \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, \
                                              &_messageEntries[0]};            \
        return &messageMap;                                                    \
    }

// Casts a typed handler to the generic member pointer stored in an entry; the
// static_cast checks the handler's signature at compile time.
#define AFX_MAP_FN(type, fn) \
    static_cast<AFX_PMSG>(reinterpret_cast<void (ThisClass::*)()>(static_cast<type>(&ThisClass::fn)))

// Entry fields run message, notification code, first id, last id, signature, handler; a single
// command stores the same id twice, a range of one.
#define ON_COMMAND(id, fn) \
    {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), AfxSig_vv, AFX_MAP_FN(void (ThisClass::*)(), fn)},
// The handler takes no arguments, so it cannot tell which id in the range fired.
#define ON_COMMAND_RANGE(id, idLast, fn) \
    {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(idLast), AfxSig_vv, AFX_MAP_FN(void (ThisClass::*)(), fn)},
// Shares WM_COMMAND with ON_COMMAND but carries CN_UPDATE_COMMAND_UI as its code and hands the
// handler a CCmdUI pointer.
#define ON_UPDATE_COMMAND_UI(id, fn)                             \
    {WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(id), AfxSig_cmdui, \
     AFX_MAP_FN(void (ThisClass::*)(CCmdUI*), fn)},
// The control's notification code goes in the code field and its id in both id fields, so the
// entry matches one code from one control.
#define ON_CONTROL(code, id, fn) \
    {WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(id), AfxSig_vv, AFX_MAP_FN(void (ThisClass::*)(), fn)},
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
// The message is offset by WM_REFLECT_BASE and the ids are zero, because the entry lives in the
// control's own map rather than the parent's.
#define ON_CONTROL_REFLECT(code, fn)                                        \
    {WM_COMMAND + WM_REFLECT_BASE, (UINT)(code), 0, 0, AfxSig_vv, \
     AFX_MAP_FN(void (ThisClass::*)(), fn)},
// The code passes through WORD first, so a negative notification code such as -2 is stored as
// 0xFFFE and not sign-extended to 0xFFFFFFFE.
#define ON_NOTIFY(code, id, fn)                                       \
    {WM_NOTIFY, (UINT)(WORD)(code), (UINT)(id), (UINT)(id), AfxSig_notify, \
     AFX_MAP_FN(void (ThisClass::*)(NMHDR*, LRESULT*), fn)},
#define ON_NOTIFY_REFLECT(code, fn)                                         \
    {WM_NOTIFY + WM_REFLECT_BASE, (UINT)(WORD)(code), 0, 0, AfxSig_notify, \
     AFX_MAP_FN(void (ThisClass::*)(NMHDR*, LRESULT*), fn)},
// The handler gets the raw wParam and lParam and its return value becomes the message result; code
// and ids stay zero.
#define ON_MESSAGE(message, fn) \
    {(UINT)(message), 0, 0, 0, AfxSig_lwl, AFX_MAP_FN(LRESULT (ThisClass::*)(WPARAM, LPARAM), fn)},

// Each ON_WM_* macro names its handler, so the class must use that exact name and signature;
// CWnd's versions pass the message to Default.
#define ON_WM_CREATE() \
    {WM_CREATE, 0, 0, 0, AfxSig_is, AFX_MAP_FN(int (ThisClass::*)(LPCREATESTRUCT), OnCreate)},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, AfxSig_vv, AFX_MAP_FN(void (ThisClass::*)(), OnDestroy)},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, AfxSig_vv, AFX_MAP_FN(void (ThisClass::*)(), OnPaint)},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, AfxSig_vv, AFX_MAP_FN(void (ThisClass::*)(), OnClose)},
// AfxSig_vwii passes the size type and the new width and height as separate arguments.
#define ON_WM_SIZE() \
    {WM_SIZE, 0, 0, 0, AfxSig_vwii, AFX_MAP_FN(void (ThisClass::*)(UINT, int, int), OnSize)},
#define ON_WM_GETMINMAXINFO()                   \
    {WM_GETMINMAXINFO, 0, 0, 0, AfxSig_vMinMax, \
     AFX_MAP_FN(void (ThisClass::*)(MINMAXINFO*), OnGetMinMaxInfo)},
#define ON_WM_TIMER() {WM_TIMER, 0, 0, 0, AfxSig_vt, AFX_MAP_FN(void (ThisClass::*)(UINT_PTR), OnTimer)},
#define ON_WM_CONTEXTMENU()                 \
    {WM_CONTEXTMENU, 0, 0, 0, AfxSig_vWp, \
     AFX_MAP_FN(void (ThisClass::*)(CWnd*, CPoint), OnContextMenu)},
#define ON_WM_SETFOCUS() {WM_SETFOCUS, 0, 0, 0, AfxSig_vW, AFX_MAP_FN(void (ThisClass::*)(CWnd*), OnSetFocus)},
#define ON_WM_SETTINGCHANGE()                  \
    {WM_SETTINGCHANGE, 0, 0, 0, AfxSig_vws, \
     AFX_MAP_FN(void (ThisClass::*)(UINT, LPCTSTR), OnSettingChange)},
#define ON_WM_ERASEBKGND() {WM_ERASEBKGND, 0, 0, 0, AfxSig_bD, AFX_MAP_FN(BOOL (ThisClass::*)(HDC), OnEraseBkgnd)},
// The mouse macros share AfxSig_vwp, so one decoding of the key flags and the point serves all of
// them.
#define ON_WM_MOUSEMOVE() \
    {WM_MOUSEMOVE, 0, 0, 0, AfxSig_vwp, AFX_MAP_FN(void (ThisClass::*)(UINT, CPoint), OnMouseMove)},
#define ON_WM_LBUTTONDOWN() \
    {WM_LBUTTONDOWN, 0, 0, 0, AfxSig_vwp, AFX_MAP_FN(void (ThisClass::*)(UINT, CPoint), OnLButtonDown)},
#define ON_WM_LBUTTONUP() \
    {WM_LBUTTONUP, 0, 0, 0, AfxSig_vwp, AFX_MAP_FN(void (ThisClass::*)(UINT, CPoint), OnLButtonUp)},
#define ON_WM_RBUTTONUP() \
    {WM_RBUTTONUP, 0, 0, 0, AfxSig_vwp, AFX_MAP_FN(void (ThisClass::*)(UINT, CPoint), OnRButtonUp)},
#define ON_WM_MOUSELEAVE() {WM_MOUSELEAVE, 0, 0, 0, AfxSig_vv, AFX_MAP_FN(void (ThisClass::*)(), OnMouseLeave)},
// A control's answer to its parent's WM_CTLCOLOR* for it: HBRUSH CtlColor(CDC*, UINT nCtlType);
// a null brush leaves the message to the parent.
#define ON_WM_CTLCOLOR_REFLECT() \
    {WM_CTLCOLOR + WM_REFLECT_BASE, 0, 0, 0, AfxSig_hDu, AFX_MAP_FN(HBRUSH (ThisClass::*)(CDC*, UINT), CtlColor)},
