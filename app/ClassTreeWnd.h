#pragma once

#include "DriveTreeCtrl.h"

// The drive tree the pane creates; it adds nothing of its own.
class CClassTreeWnd : public CDriveTreeCtrl {
protected:
    DECLARE_MESSAGE_MAP()
};
