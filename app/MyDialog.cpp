/*
 * Every dialog derived from this class greys the system menu's Close item once it is initialised.
 */
#include "MyDialog.h"

IMPLEMENT_DYNAMIC(CMyDialog, CDialog)

BEGIN_MESSAGE_MAP(CMyDialog, CDialog)
END_MESSAGE_MAP()

BOOL CMyDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (HMENU hSys = ::GetSystemMenu(m_hWnd, FALSE)) ::EnableMenuItem(hSys, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    return TRUE;
}
