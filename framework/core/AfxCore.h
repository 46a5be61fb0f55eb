// Common ground of the framework layer: the Win32 headers, the ids the framework
// itself answers to, and the message-map records every command target carries.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <stddef.h>

#define afx_msg

class CObject;
class CCmdTarget;
class CCmdUI;
class CWnd;
class CWinApp;
class CDocument;
class CView;
class CFrameWnd;
class CDocTemplate;
struct CCreateContext;

typedef void* POSITION;

// Command and control ids the framework handles itself (the resource scripts
// use the same names).
#define ID_APP_ABOUT 57664
#define ID_APP_EXIT 57665
#define ID_FILE_NEW 57600
#define ID_FILE_OPEN 57601
#define ID_VIEW_TOOLBAR 59392
#define ID_VIEW_STATUS_BAR 59393
#define ID_INDICATOR_CAPS 59137
#define ID_INDICATOR_NUM 59138
#define ID_INDICATOR_SCRL 59139
#define ID_SEPARATOR 0
#define AFX_IDS_APP_TITLE 57344
#define AFX_IDS_IDLEMESSAGE 57345
#define AFX_IDW_PANE_FIRST 0xE900
#define AFX_IDW_STATUS_BAR 0xE801
#define AFX_IDW_RIBBON_BAR 0xE806

// Bar styles: the side a bar sits on, and what a docking pane may do.
#define CBRS_LEFT 0x1000
#define CBRS_TOP 0x2000
#define CBRS_RIGHT 0x4000
#define CBRS_BOTTOM 0x8000
#define CBRS_ALIGN_ANY 0xF000
#define CBRS_FLOAT_MULTI 0x0080

// Frame creation styles that are not window styles.
enum : DWORD { FWS_ADDTOTITLE = 0x00008000L };

// Notification codes carried through OnCmdMsg.
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))

// Messages private to the framework.
enum : UINT {
    WM_SETMESSAGESTRING = 0x0362,
    WM_IDLEUPDATECMDUI = 0x0363,
    WM_KICKIDLE = 0x036A,
    WM_REFLECT_BASE = 0xBC00
};

// Handler signatures of message-map entries.
enum AfxSig : UINT_PTR {
    AfxSig_end = 0,
    AfxSig_vv,        // void ()
    AfxSig_cmdui,     // void (CCmdUI*)
    AfxSig_notify,    // void (NMHDR*, LRESULT*)
    AfxSig_lwl,       // LRESULT (WPARAM, LPARAM)
    AfxSig_is,        // int (LPCREATESTRUCT)
    AfxSig_vwii,      // void (UINT, int, int)
    AfxSig_vMinMax,   // void (MINMAXINFO*)
    AfxSig_vt,        // void (UINT_PTR)
    AfxSig_vWp,       // void (CWnd*, CPoint)
    AfxSig_vW,        // void (CWnd*)
    AfxSig_vws,       // void (UINT, LPCTSTR)
    AfxSig_vwp,       // void (UINT, CPoint)
    AfxSig_bv,        // BOOL ()
    AfxSig_bD,        // BOOL (HDC)
    AfxSig_hDu        // HBRUSH (CDC*, UINT): a control's own colours (reflected WM_CTLCOLOR*)
};

// The reflected colour message of a control: WM_CTLCOLORMSGBOX..WM_CTLCOLORSTATIC
// reach the control as this one, with the control type (CTLCOLOR_STATIC, ...).
#ifndef WM_CTLCOLOR
#define WM_CTLCOLOR 0x0019
#endif

typedef void (CCmdTarget::*AFX_PMSG)();

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;      // control or notification code
    UINT nID;        // first control id (0 for window messages)
    UINT nLastID;    // last control id of a range
    UINT_PTR nSig;   // AfxSig
    AFX_PMSG pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// Filled by OnCmdMsg when a caller only asks whether a handler exists.
struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget;
    AFX_PMSG pmf;
};

// Carried by ON_NOTIFY dispatch.
struct AFX_NOTIFY {
    LRESULT* pResult;
    NMHDR* pNMHDR;
};
