/*
 * An empty message map, so every message goes to the drive tree.
 */
#include "ClassTreeWnd.h"

BEGIN_MESSAGE_MAP(CClassTreeWnd, CDriveTreeCtrl)
END_MESSAGE_MAP()
