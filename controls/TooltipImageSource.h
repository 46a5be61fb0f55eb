#pragma once

#include <windows.h>
#include <commctrl.h>

// A frame that gives the ribbon tooltips a picture per command. The program's
// tooltips ask their top-level frame through this interface, so a frame that is
// not one simply has no pictures.
class CTooltipImageSource {
public:
    virtual ~CTooltipImageSource() = default;
    // The image list whose image 0 shows beside the tip of a command, or none.
    virtual HIMAGELIST GetTooltipImages(UINT nCmdID) const = 0;
};
