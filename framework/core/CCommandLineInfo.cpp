/*
 * Records what the command line asks for: the Embedding and Automation flags, compared without
 * regard to case, and the first plain argument as a file to open.
 */
#include "CCommandLineInfo.h"

void CCommandLineInfo::ParseParam(LPCWSTR pszParam, BOOL bFlag, BOOL)
{
    if (bFlag) {
        if (_wcsicmp(pszParam, L"Embedding") == 0) m_bRunEmbedded = TRUE;
        else if (_wcsicmp(pszParam, L"Automation") == 0) m_bRunAutomated = TRUE;
        return;
    }
    // Only the first file name is kept; later plain arguments are ignored.
    if (m_strFileName.IsEmpty()) {
        m_strFileName = pszParam;
        m_nShellCommand = FileOpen;
    }
}
