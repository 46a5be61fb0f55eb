#pragma once

#include "CString.h"

// What the command line asks for: nothing (a new document), or a file to open.
class CCommandLineInfo {
public:
    enum { FileNew, FileOpen, FileNothing } m_nShellCommand = FileNew;
    CString m_strFileName;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;

    virtual ~CCommandLineInfo() = default;
    virtual void ParseParam(LPCWSTR pszParam, BOOL bFlag, BOOL bLast);
};
